#include "entry/fHours.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "app/Messages.h"
#include "app/Shell.h"
#include "app/fMain.h"
#include "clock/AccountCombo.h"
#include "clock/ClockLogic.h"
#include "clock/ClockPanel.h"
#include "base/TextNumbers.h"
#include "base/TimeText.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "datamanager/fAddField.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/LangForms.h"
#include "settings/Localizer.h"

std::function<void(QWidget*)> TfrmHours::OpenReports;
std::function<void(QWidget*)> TfrmHours::OpenDataManager;

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }




}  // namespace

// ---------------------------------------------------------------------------------------------
// Window

TfrmHours::TfrmHours(QWidget* parent, TClockPanel* clock) : QDialog(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("frmHours"));
    setWindowTitle(Tr("Hours Entry"));
    BuildControls();

    // 1
    dtpDate->setDate(Today());
    dtpDate->setEnabled(Config->AllowDateChange);
    mnuReports->setEnabled(static_cast<bool>(OpenReports) &&
                           (!SecurityOn() || Config->IsAdmin() || Config->UsersViewReports));
    mnuDataManager->setEnabled(static_cast<bool>(OpenDataManager));

    // 2: the narrow column is the ID column; names come first unless IDs are asked first.
    if (!Config->IDsInFirstColumn && cboProject->Column(0).Width < cboProject->Column(2).Width)
        for (TAccountCombo* c : {cboProject, cboTask, cboClient})
            SwapListColumns(c, 0, 2);

    // 3, 4
    FillLists();
    if (m_clock)
        cboComments->addItems(m_clock->CommentList());
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(QString());

    // 5
    for (TAccountCombo* c : {cboClient, cboProject, cboTask})
        c->SetAutoFill(Config->AutoFill);
    SetCommentTypeAhead(cboComments, Config->AutoFill);

    // 6-8
    ApplyTerms();
    PlaceRows();

    // 9
    UpdatedAccounts = false;

    if (parent)
        move(parent->window()->geometry().center() - rect().center());
    RestoreFormPosition(this, Config->DefaultIniFile);
}

void TfrmHours::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 0);
    main->setSpacing(6);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    main->setMenuBar(MainMenu);
    auto addAction = [this](QMenu* menu, const char* name, const char* text) {
        QAction* a = menu->addAction(Tr(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* mnuFile = MainMenu->addMenu(Tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = addAction(mnuFile, "mnuExit", "E&xit");
    QMenu* mnuView = MainMenu->addMenu(Tr("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuReports = addAction(mnuView, "mnuReports", "&Reports");
    mnuDataManager = addAction(mnuView, "mnuDataManager", "&Data Manager");
    QMenu* mnuHelp = MainMenu->addMenu(Tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAddHoursHelp = addAction(mnuHelp, "mnuAddHours", "&Add Hours");
    mnuContents = addAction(mnuHelp, "mnuContents", "&Contents");
    mnuKeywordSearch = addAction(mnuHelp, "mnuKeywordSearch", "&Keyword Search");
    connect(mnuExit, &QAction::triggered, this, &QDialog::reject);
    connect(mnuReports, &QAction::triggered, this, [this] {
        if (OpenReports)
            OpenReports(this);
    });
    connect(mnuDataManager, &QAction::triggered, this, [this] {
        if (OpenDataManager)
            OpenDataManager(this);
    });
    connect(mnuAddHoursHelp, &QAction::triggered, this, [] { OpenHelpTopic(QStringLiteral("addhours")); });
    connect(mnuContents, &QAction::triggered, this, [] { OpenHelpTopic({}); });
    connect(mnuKeywordSearch, &QAction::triggered, this, [] { OpenHelpTopic(QStringLiteral("index")); });

    auto* dateRow = new QHBoxLayout;
    lblDate = new QLabel(Tr("Date"), this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    // Dates show as numbers in the user's order, never with month names.
    if (!Config->ShortDateFormat.isEmpty())
        dtpDate->setDisplayFormat(Config->ShortDateFormat);
    dtpDate->setAccessibleName(Tr("Date"));
    lblDate->setBuddy(dtpDate);
    dateRow->addWidget(lblDate);
    dateRow->addWidget(dtpDate, 1);
    main->addLayout(dateRow);

    spBox = new QFrame(this);
    spBox->setObjectName(QStringLiteral("spBox"));
    spBox->setFrameShape(QFrame::StyledPanel);
    spBox->setFrameShadow(QFrame::Sunken);
    m_rowsLayout = new QVBoxLayout(spBox);
    m_rowsLayout->setContentsMargins(8, 6, 8, 8);
    m_rowsLayout->setSpacing(4);
    auto makeRow = [this](const char* rowName, const char* lblName, const char* text, const char* cboName,
                          const char* btnName, const char* hint, QLabel** lbl, TAccountCombo** cbo, QToolButton** btn) {
        auto* row = new QWidget(spBox);
        row->setObjectName(QString::fromLatin1(rowName));
        auto* g = new QGridLayout(row);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(1);
        *lbl = new QLabel(Tr(text), row);
        (*lbl)->setObjectName(QString::fromLatin1(lblName));
        *cbo = new TAccountCombo(row);
        (*cbo)->setObjectName(QString::fromLatin1(cboName));
        (*cbo)->setAccessibleName(Tr(text));
        (*cbo)->setMinimumWidth(150);
        (*cbo)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (*lbl)->setBuddy(*cbo);
        *btn = new QToolButton(row);
        (*btn)->setObjectName(QString::fromLatin1(btnName));
        (*btn)->setText(QStringLiteral("+"));
        (*btn)->setToolTip(Tr(hint));
        (*btn)->setAccessibleName(Tr(hint));
        (*btn)->setFocusPolicy(Qt::StrongFocus);
        g->addWidget(*lbl, 0, 0, 1, 2);
        g->addWidget(*cbo, 1, 0);
        g->addWidget(*btn, 1, 1);
        g->setColumnStretch(0, 1);
        m_rowsLayout->addWidget(row);
        return row;
    };
    rowClient = makeRow("rowClient", "lblClient", "Client", "cboClient", "btnNewClient", "New client", &lblClient,
                        &cboClient, &btnNewClient);
    rowProject = makeRow("rowProject", "lblProject", "Project", "cboProject", "btnNewProject", "New project",
                         &lblProject, &cboProject, &btnNewProject);
    rowTask = makeRow("rowTask", "lblTask", "Task", "cboTask", "btnNewTask", "New task", &lblTask, &cboTask,
                      &btnNewTask);
    main->addWidget(spBox);

    spDivider = new QFrame(this);
    spDivider->setObjectName(QStringLiteral("spDivider"));
    spDivider->setFrameShape(QFrame::HLine);
    spDivider->setFrameShadow(QFrame::Sunken);
    main->addWidget(spDivider);

    lblComments = new QLabel(Tr("Comments"), this);
    lblComments->setObjectName(QStringLiteral("lblComments"));
    cboComments = new QComboBox(this);
    cboComments->setObjectName(QStringLiteral("cboComments"));
    cboComments->setEditable(true);
    cboComments->setInsertPolicy(QComboBox::NoInsert);
    cboComments->setAccessibleName(Tr("Comments"));
    cboComments->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboComments->setMinimumContentsLength(8);
    lblComments->setBuddy(cboComments);
    main->addWidget(lblComments);
    main->addWidget(cboComments);

    auto* hoursRow = new QHBoxLayout;
    lblHours = new QLabel(Tr("Hours"), this);
    lblHours->setObjectName(QStringLiteral("lblHours"));
    edtHours = new QLineEdit(this);
    edtHours->setObjectName(QStringLiteral("edtHours"));
    edtHours->setAccessibleName(Tr("Hours"));
    edtHours->setAlignment(Qt::AlignRight);
    edtHours->setMaximumWidth(edtHours->fontMetrics().horizontalAdvance(QStringLiteral("000.00")) + 24);
    lblHours->setBuddy(edtHours);
    hoursRow->addWidget(lblHours);
    hoursRow->addWidget(edtHours);
    hoursRow->addStretch(1);
    main->addLayout(hoursRow);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(Tr("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(Tr("Save time"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(Tr("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    main->addWidget(StatusBar1);

    connect(cboProject, &QComboBox::activated, this, [this] { cboProjectChange(); });
    connect(cboClient, &QComboBox::activated, this, [this] { cboClientChange(); });
    connect(btnNewProject, &QToolButton::clicked, this, [this] { NewRecord(1); });
    connect(btnNewTask, &QToolButton::clicked, this, [this] { NewRecord(2); });
    connect(btnNewClient, &QToolButton::clicked, this, [this] { NewRecord(3); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtHours->installEventFilter(this);
}

bool TfrmHours::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtHours && event->type() == QEvent::FocusOut)
        edtHoursExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmHours::FillLists()
{
    // The task list is filled before a project is selected, so it offers every task.
    FillProjects(cboProject);
    FillTasks(cboTask, GetSelectedID(cboProject));
    FillClients(cboClient);
    SelectByID(cboClient, Config->CurrentClient);
    SelectByID(cboProject, Config->CurrentProject);
    SelectByID(cboTask, Config->CurrentTask);
}

void TfrmHours::ApplyTerms()
{
    // As on the clock: in English the firm's own words label the rows; another language
    // takes its labels from the language file.
    if (Config->Language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0) {
        lblProject->setText(Config->ProjectTerm);
        lblTask->setText(Config->TaskTerm);
        lblClient->setText(Config->ClientTerm);
    }
    cboProject->setAccessibleName(Config->ProjectTerm);
    cboTask->setAccessibleName(Config->TaskTerm);
    cboClient->setAccessibleName(Config->ClientTerm);
}

void TfrmHours::PlaceRows()
{
    struct Ranked {
        int rank;
        int design;
        QWidget* row;
    };
    std::vector<Ranked> rows{{Config->ClientRank, 1, rowClient}, {Config->ProjRank, 2, rowProject},
                             {Config->TaskRank, 3, rowTask}};
    // Equal ranks keep the design order rather than overlapping.
    std::stable_sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.design < b.design;
    });
    for (const Ranked& r : rows)
        m_rowsLayout->removeWidget(r.row);
    for (size_t i = 0; i < rows.size(); ++i)
        m_rowsLayout->insertWidget(int(i), rows[i].row);
    // A hidden row leaves no gap: the rows below it and the box close up by one row.
    rowTask->setVisible(Config->TaskVis);
    rowClient->setVisible(Config->ClientVis);
    SetTabOrder();
}

void TfrmHours::SetTabOrder()
{
    std::vector<QWidget*> order{dtpDate};
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        QWidget* row = m_rowsLayout->itemAt(i)->widget();
        if (row == rowClient)
            order.insert(order.end(), {cboClient, btnNewClient});
        else if (row == rowProject)
            order.insert(order.end(), {cboProject, btnNewProject});
        else if (row == rowTask)
            order.insert(order.end(), {cboTask, btnNewTask});
    }
    order.insert(order.end(), {cboComments, edtHours, btnSave, btnCancel});
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmHours::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        TranslateOnShow(this);
        // The firm's own terms stand whatever the language file says.
        ApplyTerms();
    }
    KeepFormOnScreen(this);
}

void TfrmHours::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        KeepFormOnScreen(this);
}

void TfrmHours::done(int r)
{
    if (isVisible())
        SaveFormPosition(this, Config->DefaultIniFile);
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------------
// Selectors

void TfrmHours::cboProjectChange()
{
    if (Config->ClearFieldsOnNewProject) {
        cboTask->SetItemIndex(-1);
        cboClient->SetItemIndex(-1);
        cboComments->setCurrentIndex(-1);
        cboComments->setEditText(QString());
    }
    const QString task = GetSelectedID(cboTask);
    FillTasks(cboTask, GetSelectedID(cboProject));
    SelectByID(cboTask, task);
}

void TfrmHours::cboClientChange()
{
    const QString project = GetSelectedID(cboProject);
    FillProjects(cboProject, GetSelectedID(cboClient), true);
    if (!SelectByID(cboProject, project))
        Config->CurrentProject.clear();
    const QString task = GetSelectedID(cboTask);
    FillTasks(cboTask, project);
    SelectByID(cboTask, task);
}

void TfrmHours::edtHoursExit() { edtHours->setText(FormatHours(ReadHoursText(edtHours->text()))); }

void TfrmHours::NewRecord(int iTerm)
{
    if (SecurityOn() && Config->IsUser()) {
        static const char* refusals[] = {"", "You lack permission to add projects.",
                                         "You lack permission to add task.", "You lack permission to add clients."};
        Warn(Translate(QString::fromLatin1(refusals[iTerm])));
        return;
    }
    const QString id = AddAccount(iTerm, QString(), iTerm == 2 ? GetSelectedID(cboProject) : QString(), this);
    if (id.isEmpty())
        return;
    UpdatedAccounts = true;
    FillLists();
    SelectByID(iTerm == 1 ? cboProject : iTerm == 2 ? cboTask : cboClient, id);
}

// ---------------------------------------------------------------------------------------------
// Save

bool TfrmHours::btnSaveClick()
{
    // Enter takes the default button without leaving the field: read "h:mm" here as well.
    const QString sep = CurrentTimeLocale().separator;
    if (!sep.isEmpty() && edtHours->text().contains(sep))
        edtHoursExit();

    TManualHours entry;
    entry.day = dtpDate->date();
    entry.entered = edtHours->text();
    entry.project = GetSelectedID(cboProject);
    entry.task = GetSelectedID(cboTask);
    entry.client = GetSelectedID(cboClient);
    entry.comment = cboComments->currentText();
    if (const QString refusal = CheckManualHours(entry); !refusal.isEmpty()) {
        Warn(refusal);
        return false;
    }
    try {
        BookManualHours(entry);
    } catch (const std::exception& e) {
        Warn(QString::fromUtf8(e.what()));
        return false;
    }
    const QString& entered = entry.entered;
    const QString& comment = entry.comment;

    StatusBar1->showMessage(entered + QLatin1Char(' ') + Tr("hours saved."));
    edtHours->clear();

    if (!comment.isEmpty()) {
        cboComments->insertItem(0, comment);
        cboComments->setEditText(comment);
        if (m_clock)
            m_clock->SetCommentList(CommentItems());
    }
    return true;
}

QStringList TfrmHours::CommentItems() const
{
    QStringList items;
    for (int i = 0; i < cboComments->count(); ++i)
        items << cboComments->itemText(i);
    return items;
}

// ---------------------------------------------------------------------------------------------
// The main window's command

void ShowAddHours(QWidget* owner, TClockPanel* clock)
{
    bool updated = false;
    {
        TfrmHours frm(owner, clock);
        frm.exec();
        updated = frm.UpdatedAccounts;
    }
    if (clock) {
        if (updated)
            clock->UpdateAccounts();
        clock->RefreshTotals();
    }
}

void ShowAddHours(TfrmMain* frame) { ShowAddHours(frame, frame ? frame->Clock() : nullptr); }
