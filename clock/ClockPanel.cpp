#include "clock/ClockPanel.h"
#include "clock/TotalsColours.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Clock.h"
#include "app/Icons.h"
#include "app/Messages.h"
#include "app/Shell.h"
#include "clock/AccountCombo.h"
#include "clock/CommentHistory.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "datamanager/fAddField.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
const QString kTimeChargeEditMode = QStringLiteral("* Time Charge Edit Mode *");
const QString kDateEditMode = QStringLiteral("* Date Edit Mode *");
const QString kNotPunchedOut = QStringLiteral("You have not punched out of the current project.");

QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }


QLabel* MakeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(Tr(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(Tr(hint));
    b->setAccessibleName(Tr(hint));
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QLineEdit* MakeTotalField(QWidget* parent, const char* name, const char* hint, const char* accessible)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setToolTip(Tr(hint));
    e->setAccessibleName(Tr(accessible));
    e->setAlignment(Qt::AlignCenter);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Enter moves on like Tab does.
void FocusNext(QWidget* from)
{
    for (QWidget* n = from->nextInFocusChain(); n && n != from; n = n->nextInFocusChain()) {
        if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(from->window()) &&
            !from->isAncestorOf(n) && !n->focusProxy()) {
            n->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Plain selection of a row by its ID, no change notification (as a program setting it).

// Picture 16 of the menu pictures is the pause sign, 26 the resume sign.
void ShowPauseLook(const QWidget* owner, const TPauseLook& look, std::initializer_list<QAction*> entries,
                   QToolButton* button)
{
    Q_UNUSED(owner);
    const QIcon icon = PauseIcon(look.picture == 26);
    for (QAction* a : entries)
        if (a) {
            a->setText(look.caption);
            a->setIcon(icon);
        }
    button->setToolTip(look.hint);
    button->setIcon(icon);
    button->setChecked(look.picture == 26);
}
}  // namespace

TClockPanel::TClockPanel(QWidget* frame)
    : QWidget(frame), m_frame(frame), m_logic(*this), m_special(*this, m_logic), m_totals(*this, m_logic), m_last(*this)
{
    setObjectName(QStringLiteral("pnlClock"));
    tmrUpdate.setObjectName(QStringLiteral("tmrUpdate"));
    tmrPunchOut.setObjectName(QStringLiteral("tmrPunchOut"));
    tmrPunchOut.setSingleShot(false);
    tmrUpdate.setInterval(60000);
    // Skipped while the database is busy; otherwise the punch-out stops the timer whatever its outcome.
    connect(&tmrPunchOut, &QTimer::timeout, this, [this] { m_totals.AutoPunchOutTick(); });
    connect(&tmrUpdate, &QTimer::timeout, this, [this] { TotalsTimerTick(); });
    connect(this, &TClockPanel::pauseRequested, this, [this] { m_special.Pause(); });
    connect(this, &TClockPanel::lunchRequested, this, [this] { m_special.BreakForLunch(); });
    connect(this, &TClockPanel::dayPunchRequested, this, [this] { m_special.DayPunch(); });
    connect(this, &TClockPanel::holidayPunchRequested, this, [this] { m_special.HolidayPunch(); });
    connect(this, &TClockPanel::sickdayPunchRequested, this, [this] { m_special.SickdayPunch(); });
    connect(this, &TClockPanel::cancelTimeChargeRequested, this, [this] { m_last.CancelTimeCharge(); });
    connect(this, &TClockPanel::editLastTimeChargeRequested, this, [this] { m_last.EditLastTimeCharge(); });
    BuildControls();
    ResetLayout();
}

TClockPanel::~TClockPanel() = default;

// ---------------------------------------------------------------------------------------------
// Controls

void TClockPanel::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 8);
    main->setSpacing(6);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    lblDate = MakeLabel(this, "lblDate", "Date");
    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    // Dates show as numbers in the user's order, never with month names.
    if (Config && !Config->ShortDateFormat.isEmpty())
        DateEdit1->setDisplayFormat(Config->ShortDateFormat);
    DateEdit1->setAccessibleName(Tr("Date"));
    DateEdit1->setDate(Today());
    lblDate->setBuddy(DateEdit1);
    dateRow->addWidget(lblDate);
    dateRow->addWidget(DateEdit1, 1);
    main->addLayout(dateRow);

    spBox = new QFrame(this);
    spBox->setObjectName(QStringLiteral("spBox"));
    spBox->setFrameShape(QFrame::StyledPanel);
    spBox->setFrameShadow(QFrame::Sunken);
    auto* box = new QVBoxLayout(spBox);
    box->setContentsMargins(8, 6, 8, 8);
    box->setSpacing(4);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(4);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    box->addLayout(m_rowsLayout);

    auto makeAccountRow = [this](const char* rowName, const char* lblName, const char* lblText, const char* cboName,
                                 const char* btnName, const char* hint, QLabel** lbl, TAccountCombo** cbo,
                                 QToolButton** btn) {
        auto* row = new QWidget(spBox);
        row->setObjectName(QString::fromLatin1(rowName));
        auto* g = new QGridLayout(row);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(1);
        *lbl = MakeLabel(row, lblName, lblText);
        *cbo = new TAccountCombo(row);
        (*cbo)->setObjectName(QString::fromLatin1(cboName));
        (*cbo)->setAccessibleName(Tr(lblText));
        (*cbo)->setMinimumWidth(120);
        (*cbo)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (*lbl)->setBuddy(*cbo);
        *btn = MakeToolButton(row, btnName, QStringLiteral("+"), hint);
        g->addWidget(*lbl, 0, 0, 1, 2);
        g->addWidget(*cbo, 1, 0);
        g->addWidget(*btn, 1, 1);
        g->setColumnStretch(0, 1);
        return row;
    };
    m_rowClient = makeAccountRow("rowClient", "lblClient", "Client", "cboClient", "btnNewClient", "New client",
                                 &lblClient, &cboClient, &btnNewClient);
    m_rowProject = makeAccountRow("rowProject", "lblProject", "Project", "cboProject", "btnNewProject",
                                  "New project", &lblProject, &cboProject, &btnNewProject);
    m_rowTask = makeAccountRow("rowTask", "lblTask", "Task", "cboTask", "btnNewTask", "New task", &lblTask,
                               &cboTask, &btnNewTask);

    m_rowItem = new QWidget(spBox);
    m_rowItem->setObjectName(QStringLiteral("rowItem"));
    {
        auto* g = new QGridLayout(m_rowItem);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(1);
        lbItem = MakeLabel(m_rowItem, "lbItem", "Item");
        lbAmount = MakeLabel(m_rowItem, "lbAmount", "Amount");
        cboItem = new TAccountCombo(m_rowItem);
        cboItem->setObjectName(QStringLiteral("cboItem"));
        cboItem->setAccessibleName(Tr("Item"));
        cboItem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        lbItem->setBuddy(cboItem);
        cboNumItems = new QComboBox(m_rowItem);
        cboNumItems->setObjectName(QStringLiteral("cboNumItems"));
        cboNumItems->setEditable(true);
        cboNumItems->setInsertPolicy(QComboBox::NoInsert);
        for (int i = 1; i <= 10; ++i)
            cboNumItems->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        cboNumItems->setCurrentIndex(-1);
        cboNumItems->setAccessibleName(Tr("Amount"));
        cboNumItems->setFixedWidth(cboNumItems->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 36);
        lbAmount->setBuddy(cboNumItems);
        btnExpenses = MakeToolButton(m_rowItem, "btnExpenses", QStringLiteral("$"), "Expense entry");
        g->addWidget(lbItem, 0, 0);
        g->addWidget(lbAmount, 0, 1, 1, 2);
        g->addWidget(cboItem, 1, 0);
        g->addWidget(cboNumItems, 1, 1);
        g->addWidget(btnExpenses, 1, 2);
        g->setColumnStretch(0, 1);
    }

    spDivider = new QFrame(spBox);
    spDivider->setObjectName(QStringLiteral("spDivider"));
    spDivider->setFrameShape(QFrame::HLine);
    spDivider->setFrameShadow(QFrame::Sunken);
    box->addSpacing(2);
    box->addWidget(spDivider);

    auto* io = new QGridLayout;
    io->setHorizontalSpacing(4);
    io->setVerticalSpacing(3);
    edtIn = new QLineEdit(spBox);
    edtIn->setObjectName(QStringLiteral("edtIn"));
    edtIn->setAccessibleName(Tr("In time"));
    edtIn->setToolTip(Tr("Start time of the charge"));
    btnIn = new QPushButton(Tr("&In"), spBox);
    btnIn->setObjectName(QStringLiteral("btnIn"));
    btnIn->setToolTip(Tr("Start billing"));
    btnIn->setAccessibleName(Tr("Start billing"));
    lblComments = MakeLabel(spBox, "lblComments", "Comments");
    cboComments = new QComboBox(spBox);
    cboComments->setObjectName(QStringLiteral("cboComments"));
    cboComments->setEditable(true);
    cboComments->setInsertPolicy(QComboBox::NoInsert);
    cboComments->setAccessibleName(Tr("Comments"));
    cboComments->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboComments->setMinimumContentsLength(8);
    lblComments->setBuddy(cboComments);
    btnPause = MakeToolButton(spBox, "btnPause", QString(), "Pause time billing");
    btnPause->setIcon(PauseIcon(false));
    btnPause->setCheckable(true);
    edtOut = new QLineEdit(spBox);
    edtOut->setObjectName(QStringLiteral("edtOut"));
    edtOut->setAccessibleName(Tr("Out time"));
    edtOut->setToolTip(Tr("End time of the charge"));
    btnOut = new QPushButton(Tr("&Out"), spBox);
    btnOut->setObjectName(QStringLiteral("btnOut"));
    btnOut->setToolTip(Tr("Stop billing"));
    btnOut->setAccessibleName(Tr("Stop billing"));
    for (QPushButton* b : {btnIn, btnOut}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Out")) + 40);
    }
    for (QLineEdit* e : {edtIn, edtOut})
        e->setAlignment(Qt::AlignCenter);
    io->addWidget(edtIn, 0, 0);
    io->addWidget(btnIn, 0, 1);
    io->addWidget(lblComments, 1, 0, 1, 2);
    io->addWidget(cboComments, 2, 0);
    io->addWidget(btnPause, 2, 1, Qt::AlignLeft);
    io->addWidget(edtOut, 3, 0);
    io->addWidget(btnOut, 3, 1);
    io->setColumnStretch(0, 1);
    box->addLayout(io);
    main->addWidget(spBox);

    auto* totals = new QGridLayout;
    totals->setHorizontalSpacing(6);
    totals->setVerticalSpacing(1);
    lblTimeSpent = MakeLabel(this, "lblTimeSpent", "Time Spent");
    lblProjTotal = MakeLabel(this, "lblProjTotal", "Proj. Total");
    lblDayTotal = MakeLabel(this, "lblDayTotal", "Day Total");
    edtTimeSpent = MakeTotalField(this, "edtTimeSpent", "Time spent", "Time Spent");
    edtProjTotal = MakeTotalField(this, "edtProjTotal", "Time spent on this project", "Proj. Total");
    edtDayTotal = MakeTotalField(this, "edtDayTotal", "Total time spent on this project today", "Day Total");
    const int totalWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16;
    int col = 0;
    for (auto [l, e] : {std::pair{lblTimeSpent, edtTimeSpent}, std::pair{lblProjTotal, edtProjTotal},
                        std::pair{lblDayTotal, edtDayTotal}}) {
        l->setBuddy(e);
        e->setMinimumWidth(totalWidth);
        totals->addWidget(l, 0, col, Qt::AlignHCenter);
        totals->addWidget(e, 1, col);
        ++col;
    }
    main->addLayout(totals);
    main->addStretch(1);

    // Signals
    connect(cboProject, &QComboBox::activated, this, [this] { cboProjectChange(); });
    connect(cboClient, &QComboBox::activated, this, [this] { cboClientChange(); });
    connect(cboTask, &QComboBox::activated, this, [this] { cboTaskChange(); });
    connect(btnIn, &QPushButton::clicked, this, [this] { PunchInClick(); });
    connect(btnOut, &QPushButton::clicked, this, [this] { PunchOutClick(); });
    connect(btnNewProject, &QToolButton::clicked, this, [this] { NewRecord(1); });
    connect(btnNewTask, &QToolButton::clicked, this, [this] { NewRecord(2); });
    connect(btnNewClient, &QToolButton::clicked, this, [this] { NewRecord(3); });
    connect(btnExpenses, &QToolButton::clicked, this, &TClockPanel::expensesRequested);
    connect(btnPause, &QToolButton::clicked, this, [this] {
        // The pause state is the clock's, not the button's: it follows bPause.
        btnPause->setChecked(bPause);
        emit pauseRequested();
    });
    connect(DateEdit1, &QDateEdit::editingFinished, this, [this] { DateEditDone(); });

    // Keys, focus and type-ahead of the selectors, fields and buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{DateEdit1, cboClient, cboProject, cboTask, cboItem, cboComments,
                                                      edtIn, edtOut, btnIn, btnOut, cboNumItems})
        w->installEventFilter(this);
    cboComments->lineEdit()->installEventFilter(this);
    cboNumItems->lineEdit()->installEventFilter(this);
    // The calendar is made on first use (it costs start-up time); see HookCalendar.

    // Start: nothing punched in.
    SetCommentsEnabled(false);
    btnPause->setEnabled(false);
    edtOut->setEnabled(false);
    setMinimumWidth(230);
}

void TClockPanel::SetTabOrder()
{
    std::vector<QWidget*> order{DateEdit1};
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        QWidget* row = m_rowsLayout->itemAt(i)->widget();
        if (row == m_rowClient)
            order.insert(order.end(), {cboClient, btnNewClient});
        else if (row == m_rowProject)
            order.insert(order.end(), {cboProject, btnNewProject});
        else if (row == m_rowTask)
            order.insert(order.end(), {cboTask, btnNewTask});
        else if (row == m_rowItem)
            order.insert(order.end(), {cboItem, cboNumItems, btnExpenses});
    }
    order.insert(order.end(), {edtIn, btnIn, cboComments, btnPause, edtOut, btnOut});
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// ---------------------------------------------------------------------------------------------
// Menus

void TClockPanel::BuildMenus(QMenu* clockMenu, QMenu* trayMenu)
{
    auto add = [this](QMenu* m, const char* name, const char* text) {
        QAction* a = m->addAction(Tr(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    if (clockMenu) {
        m_mnuRecent = clockMenu->addMenu(Tr("&Recent Accounts"));
        m_mnuRecent->setObjectName(QStringLiteral("mnuRecentAccounts"));
        m_mnuRecent->menuAction()->setObjectName(QStringLiteral("mnuRecentAccountsItem"));
        mnuPunchIn = add(clockMenu, "mnuPunchIn", "Punch &In");
        mnuPunchOut = add(clockMenu, "mnuPunchOut", "Punch &Out");
        mnuCancelTimeCharge = add(clockMenu, "mnuCancelTimeCharge", "&Cancel time charge");
        mnuEditLastTimeCharge = add(clockMenu, "mnuEditLastTimeCharge", "&Edit last time charge");
        mnuEditLastTimeCharge->setEnabled(false);
        mnuPreviousAccount = add(clockMenu, "mnuPreviousAccount", "Pre&vious Account");
        mnuAddHours = add(clockMenu, "mnuAddHours", "Add Hou&rs");
        mnuTimesheetEntry = add(clockMenu, "mnuTimesheetEntry", "&Timesheet Entry");
        mnuTimesheetEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        clockMenu->addSeparator();
        mnuPause = add(clockMenu, "mnuPause", "&Pause");
        mnuPause->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
        mnuPause->setEnabled(false);
        mnuBreakForLunch = add(clockMenu, "mnuBreakForLunch", "&Break for Lunch");
        mnuDayPunch = add(clockMenu, "mnuDayPunch", "&Day Punch");
        mnuHolidayPunch = add(clockMenu, "mnuHolidayPunch", "&Holiday Punch");
        mnuSickdayPunch = add(clockMenu, "mnuSickdayPunch", "&Sickday Punch");
        clockMenu->addSeparator();
        mnuClearFields = add(clockMenu, "mnuClearFields", "C&lear fields");

        connect(mnuPunchIn, &QAction::triggered, this, [this] { PunchInClick(); });
        connect(mnuPunchOut, &QAction::triggered, this, [this] { PunchOutClick(); });
        connect(mnuCancelTimeCharge, &QAction::triggered, this, &TClockPanel::cancelTimeChargeRequested);
        connect(mnuEditLastTimeCharge, &QAction::triggered, this, &TClockPanel::editLastTimeChargeRequested);
        connect(mnuPreviousAccount, &QAction::triggered, this, [this] { PreviousAccount(true); });
        connect(mnuAddHours, &QAction::triggered, this, &TClockPanel::addHoursRequested);
        connect(mnuTimesheetEntry, &QAction::triggered, this, &TClockPanel::timesheetRequested);
        connect(mnuPause, &QAction::triggered, this, &TClockPanel::pauseRequested);
        connect(mnuBreakForLunch, &QAction::triggered, this, &TClockPanel::lunchRequested);
        connect(mnuDayPunch, &QAction::triggered, this, &TClockPanel::dayPunchRequested);
        connect(mnuHolidayPunch, &QAction::triggered, this, &TClockPanel::holidayPunchRequested);
        connect(mnuSickdayPunch, &QAction::triggered, this, &TClockPanel::sickdayPunchRequested);
        connect(mnuClearFields, &QAction::triggered, this, [this] { ClearFields(); });
    }
    if (trayMenu) {
        tmnuPunchIn = add(trayMenu, "tmnuPunchIn", "Punch &In");
        tmnuPunchOut = add(trayMenu, "tmnuPunchOut", "Punch &Out");
        m_mnuProjectQuick = trayMenu->addMenu(Tr("Project &Quick Punch"));
        m_mnuProjectQuick->setObjectName(QStringLiteral("tmnuProjectQuickPunch"));
        m_mnuTaskQuick = trayMenu->addMenu(Tr("&Task Quick Punch"));
        m_mnuTaskQuick->setObjectName(QStringLiteral("tmnuTaskQuickPunch"));
        tmnuPause = add(trayMenu, "tmnuPause", "&Pause");
        tmnuPause->setEnabled(false);

        connect(tmnuPunchIn, &QAction::triggered, this, [this] { PunchInClick(); });
        connect(tmnuPunchOut, &QAction::triggered, this, [this] { PunchOutClick(); });
        connect(tmnuPause, &QAction::triggered, this, &TClockPanel::pauseRequested);
    }
}

QAction* TClockPanel::FrameAction(const QString& name) const
{
    QWidget* w = m_frame ? m_frame : window();
    return w ? w->findChild<QAction*>(name) : nullptr;
}

void TClockPanel::SetActionEnabled(QAction* a, bool on)
{
    // Entries whose windows are not part of the program yet stay disabled whatever the rules say.
    if (a)
        a->setEnabled(on && !a->property("notBuilt").toBool());
}

void TClockPanel::ApplyMenuRules()
{
    const bool sec = SecurityOn();
    SetActionEnabled(FrameAction(QStringLiteral("mnuLogin")), sec && !Config->ForceLogin && Config->LoginID.isEmpty());
    SetActionEnabled(FrameAction(QStringLiteral("mnuLogout")), sec && !Config->LoginID.isEmpty());
    SetActionEnabled(FrameAction(QStringLiteral("mnuChangePassword")), sec && !Config->LoginID.isEmpty());
    SetActionEnabled(FrameAction(QStringLiteral("mnuManagePrograms")), Config->TrackPrograms);
    SetActionEnabled(FrameAction(QStringLiteral("mnuReports")),
                     !sec || Config->IsAdmin() || Config->UsersViewReports);
    // A command whose window is not wired up stays disabled rather than doing nothing.
    auto wired = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    SetActionEnabled(mnuAddHours, Config->AllowManualTimeEdits && wired(&TClockPanel::addHoursRequested));
    SetActionEnabled(mnuTimesheetEntry, Config->AllowManualTimeEdits && wired(&TClockPanel::timesheetRequested));
    SetActionEnabled(mnuBreakForLunch, wired(&TClockPanel::lunchRequested));
    SetActionEnabled(mnuDayPunch, wired(&TClockPanel::dayPunchRequested));
    SetActionEnabled(mnuHolidayPunch, wired(&TClockPanel::holidayPunchRequested));
    SetActionEnabled(mnuSickdayPunch, wired(&TClockPanel::sickdayPunchRequested));
    btnExpenses->setEnabled(wired(&TClockPanel::expensesRequested));
}

// ---------------------------------------------------------------------------------------------
// RefreshControls

void TClockPanel::ResetLayout()
{
    for (QWidget* row : {m_rowClient, m_rowProject, m_rowTask, m_rowItem}) {
        m_rowsLayout->removeWidget(row);
        row->setVisible(true);
    }
    for (QWidget* row : {m_rowClient, m_rowProject, m_rowTask, m_rowItem})
        m_rowsLayout->addWidget(row);
    SetTabOrder();
}

void TClockPanel::ApplyRowOrder()
{
    struct Ranked {
        int rank;
        int design;
        QWidget* row;
    };
    std::vector<Ranked> rows{{Config->ClientRank, 1, m_rowClient},
                             {Config->ProjRank, 2, m_rowProject},
                             {Config->TaskRank, 3, m_rowTask}};
    // Equal ranks keep the design order.
    std::stable_sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.design < b.design;
    });
    for (const Ranked& r : rows)
        m_rowsLayout->removeWidget(r.row);
    for (size_t i = 0; i < rows.size(); ++i)
        m_rowsLayout->insertWidget(int(i), rows[i].row);
    SetTabOrder();
}

void TClockPanel::ApplyColumnOrder()
{
    for (TAccountCombo* c : {cboClient, cboProject, cboTask}) {
        const int w0 = c->Column(0).Width, w2 = c->Column(2).Width;
        if ((!Config->IDsInFirstColumn && w0 < w2) || (Config->IDsInFirstColumn && w2 < w0))
            SwapListColumns(c, 0, 2);
    }
}

void TClockPanel::ApplyTypeAhead()
{
    for (TAccountCombo* c : {cboClient, cboProject, cboTask, cboItem})
        c->SetAutoFill(Config->AutoFill);
    SetCommentTypeAhead(cboComments, Config->AutoFill);
}

void TClockPanel::ApplyTerms()
{
    if (Config->Language.compare(QLatin1String("English"), Qt::CaseInsensitive) != 0)
        return;
    lblProject->setText(Config->ProjectTerm);
    lblTask->setText(Config->TaskTerm);
    lblClient->setText(Config->ClientTerm);
    cboProject->setAccessibleName(Config->ProjectTerm);
    cboTask->setAccessibleName(Config->TaskTerm);
    cboClient->setAccessibleName(Config->ClientTerm);
}

void TClockPanel::RefreshControls()
{
    // 1-3: rows at their design places, ordered by rank, switched-off rows closed up.
    ResetLayout();
    ApplyRowOrder();
    m_rowItem->setVisible(Config->ItemVis);
    m_rowTask->setVisible(Config->TaskVis);
    m_rowClient->setVisible(Config->ClientVis);

    // 4
    if (QWidget* w = window(); w && w != this) {
        const bool onTop = Config->AlwaysOnTop;
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
            const bool shown = w->isVisible();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            if (shown)
                w->show();
        }
    }
    // 5; 6: the time client reads Config->TimeServer at each punch.
    ApplyMenuRules();
    // 7-10. A column swap empties the lists, so the selection is taken before it.
    const Selection keep = CurrentSelection();
    ApplyColumnOrder();
    UpdateAccounts(keep);
    ApplyTypeAhead();
    ApplyTerms();
    // 11
    edtIn->setEnabled(Config->AllowManualTimeEdits);
    edtOut->setEnabled(Config->AllowManualTimeEdits && IsPunchedIn());
    DateEdit1->setEnabled(Config->AllowDateChange);
    // 12
    tmrUpdate.setInterval(int(Config->ProjUpdateInterval) * 1000);
    if (Config->ProjUpdateInterval == 0)
        tmrUpdate.stop();
    const double ms = Config->PunchOutAfterXHours * 3600000.0;
    tmrPunchOut.setInterval(int(std::clamp(ms, 0.0, double(std::numeric_limits<int>::max()))));
    // 13
    SetProjectLock();
    // 14: the frame shows or hides the tray icon; it also takes the current icon.
    emit trayIconChanged();
}

// ---------------------------------------------------------------------------------------------
// Accounts

TClockPanel::Selection TClockPanel::CurrentSelection() const
{
    return {GetSelectedID(cboClient), GetSelectedID(cboProject), GetSelectedID(cboTask), GetSelectedID(cboItem)};
}

void TClockPanel::UpdateAccounts() { UpdateAccounts(CurrentSelection()); }

void TClockPanel::UpdateAccounts(const Selection& keep)
{
    ++m_updating;
    FillClients(cboClient);
    SelectByID(cboClient, keep.client);
    FillProjects(cboProject);
    SelectByID(cboProject, keep.project);
    FillTasks(cboTask, keep.project);
    SelectByID(cboTask, keep.task);
    try {
        FillItems(cboItem);
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromStdString(e.what()), MsgIcon::Warning);
    }
    SelectByID(cboItem, keep.item);
    --m_updating;
    BuildQuickPunchMenus();
}

void TClockPanel::BuildQuickPunchMenus()
{
    auto build = [this](QMenu* menu, TAccountCombo* cbo, bool project) {
        if (!menu)
            return;
        menu->clear();
        for (int row = 0; row < cbo->RowCount(); ++row) {
            const QString caption = cbo->Cell(row, 0);
            QString shown = caption;
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            QAction* a = menu->addAction(shown);
            a->setData(caption);
            connect(a, &QAction::triggered, this, [this, caption, project] {
                project ? ProjectQuickPunch(caption) : TaskQuickPunch(caption);
            });
        }
    };
    build(m_mnuProjectQuick, cboProject, true);
    build(m_mnuTaskQuick, cboTask, false);
}

static int RowWithColumn0(TAccountCombo* cbo, const QString& text)
{
    for (int row = 0; row < cbo->RowCount(); ++row)
        if (cbo->Cell(row, 0) == text)
            return row;
    return -1;
}

void TClockPanel::ProjectQuickPunch(const QString& caption)
{
    if (IsPunchedIn() && !m_logic.PunchOut(SelectedProjectID(), false, false, btNormal))
        return;  // the charge is still running: do not start a second one behind it
    QString text = caption;
    text.remove(QLatin1Char('&'));
    cboProject->SetItemIndex(RowWithColumn0(cboProject, text));
    ChangeProject(SelectedProjectID());
    PunchInClick();
}

void TClockPanel::TaskQuickPunch(const QString& caption)
{
    if (IsPunchedIn() && !m_logic.PunchOut(SelectedProjectID(), false, false, btNormal))
        return;
    QString text = caption;
    text.remove(QLatin1Char('&'));
    cboTask->SetItemIndex(RowWithColumn0(cboTask, text));
    PunchInClick();
}

bool TClockPanel::ProjectSelectorAllowed() const
{
    return Config->AllowProjectChangeAfterPunchIn || !IsPunchedIn() || Config->PunchOutOnNewProject ||
           Config->SimultaneousBilling;
}

void TClockPanel::SetProjectLock() { cboProject->setEnabled(ProjectSelectorAllowed()); }

bool TClockPanel::ProjectLockRefuses()
{
    if (ProjectSelectorAllowed())
        return false;
    Warn(kNotPunchedOut);
    SelectByID(cboProject, Config->CurrentProject);
    return true;
}

void TClockPanel::ChangeProject(const QString& projectID)
{
    if (m_logic.ChangeProject(projectID, sLastProject))
        UpdateTime(false);
}

void TClockPanel::cboProjectChange()
{
    if (m_updating)
        return;
    ChangeProject(GetSelectedID(cboProject));
}

void TClockPanel::cboClientChange()
{
    if (m_updating)
        return;
    Config->CurrentClient = GetSelectedID(cboClient);
    const QString project = GetSelectedID(cboProject);
    ++m_updating;
    FillProjects(cboProject, Config->CurrentClient, true);
    const bool kept = SelectByID(cboProject, project);
    --m_updating;
    if (!kept)
        Config->CurrentProject.clear();
    cboProjectChange();
}

void TClockPanel::cboTaskChange()
{
    if (m_updating)
        return;
    if (IsPunchedIn() && Config->PunchOutOnNewTask && !InTimeChargeEditMode())
        m_logic.PunchOut(Config->CurrentProject, false, false, btNormal);
    Config->CurrentTask = GetSelectedID(cboTask);
    const QString project = GetTaskProject(Config->CurrentTask);
    if (!project.isEmpty() && FindListIndex(project, cboProject) >= 0)
        SelectByID(cboProject, project);
    const QString client = GetProjectClient(project);
    if (!client.isEmpty() && FindListIndex(client, cboClient) >= 0)
        SelectByID(cboClient, client);
}

void TClockPanel::PreviousAccount(bool fromMenu)
{
    if (InTimeChargeEditMode())
        return;
    if (fromMenu && IsPunchedIn() && !Config->PunchOutOnNewProject && !Config->SimultaneousBilling) {
        Warn(kNotPunchedOut);
        return;
    }
    if (FindListIndex(sLastProject, cboProject) < 0)
        return;
    std::swap(Config->CurrentProject, sLastProject);
    m_logic.SwitchProject(Config->CurrentProject);
    SelectByID(cboProject, Config->CurrentProject);
}

void TClockPanel::ClearFields()
{
    for (TAccountCombo* c : {cboProject, cboTask, cboClient, cboItem})
        c->SetItemIndex(-1);
    cboNumItems->setCurrentIndex(-1);
    cboNumItems->setEditText(QStringLiteral("0"));
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(QString());
    edtIn->clear();
    edtOut->clear();
}

void TClockPanel::NewRecord(int iTerm)
{
    if (SecurityOn() && Config->IsUser()) {
        static const char* refusals[] = {"", "You lack permission to add projects.",
                                         "You lack permission to add tasks.", "You lack permission to add clients."};
        Warn(QString::fromLatin1(refusals[iTerm]));
        return;
    }
    const QString id = AddAccount(iTerm, QString(), iTerm == 2 ? SelectedProjectID() : QString(), this);
    if (id.isEmpty())
        return;
    UpdateAccounts();
    TAccountCombo* target = iTerm == 1 ? cboProject : iTerm == 2 ? cboTask : cboClient;
    SelectByID(target, id);
}

// ---------------------------------------------------------------------------------------------
// Recent accounts and comments

void TClockPanel::BuildRecentAccountsMenu()
{
    m_recent = std::make_unique<TRecentAccounts>(Config->RecentAccountsFile());
    const QStringList lines = m_recent->Load();
    if (m_mnuRecent) {
        m_mnuRecent->clear();
        for (const QString& line : lines)
            AddRecentMenuEntry(line);
    }
}

void TClockPanel::AddRecentMenuEntry(const QString& line)
{
    if (!m_mnuRecent)
        return;
    // Shown with visible separators: a tab in a menu text would start the shortcut column.
    TRecentAccounts::Account a = TRecentAccounts::Split(line);
    QString shown = a.client + QStringLiteral("  \u2022  ") + a.project + QStringLiteral("  \u2022  ") + a.task;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction* act = m_mnuRecent->addAction(shown);
    act->setData(line);
    connect(act, &QAction::triggered, this, [this, line] { SelectRecentAccount(line); });
}

void TClockPanel::AddRecentAccount(const QString& clientID, const QString& projectID, const QString& taskID)
{
    if (!m_recent)
        m_recent = std::make_unique<TRecentAccounts>(Config->RecentAccountsFile());
    if (!m_recent->Add(clientID, projectID, taskID))
        return;
    AddRecentMenuEntry(TRecentAccounts::Line(clientID, projectID, taskID));
    if (m_mnuRecent && m_mnuRecent->actions().size() > TRecentAccounts::MaxEntries) {
        QAction* first = m_mnuRecent->actions().first();
        m_mnuRecent->removeAction(first);
        first->deleteLater();
    }
}

void TClockPanel::SelectRecentAccount(const QString& line)
{
    const TRecentAccounts::Account a = TRecentAccounts::Split(line);
    SelectByID(cboClient, a.client);
    SelectByID(cboProject, a.project);
    SelectByID(cboTask, a.task);
}

void TClockPanel::LoadComments()
{
    const QString current = cboComments->currentText();
    cboComments->clear();
    cboComments->addItems(CommentHistory::Load());
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(current);
}

void TClockPanel::CommentsExit()
{
    const QString text = cboComments->currentText();
    if (DM && DM->Connected()) {
        try {
            SetOpenRecordComment(SelectedProjectID(), text);
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromStdString(e.what()), MsgIcon::Warning);
        }
    }
    CommentHistory::Append(text);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void TClockPanel::RestoreClock()
{
    DateEdit1->setDate(Today());
    bPause = false;
    TClockLogic::AdoptOpenProject();
    sLastProject = Config->CurrentProject;
    RefreshControls();
    SelectByID(cboProject, Config->CurrentProject);
    SelectByID(cboTask, Config->CurrentTask);
    SelectByID(cboClient, Config->CurrentClient);
    m_logic.SwitchProject(Config->CurrentProject);
    // A charge still running from the last session shows its time at once, not a minute later.
    UpdateTime(false);
    RestoreCaption();
    if (tmrUpdate.interval() > 0)
        tmrUpdate.start();
}

void TClockPanel::PunchInOnStart()
{
    if (Config->PunchInOnStart)
        m_logic.PunchIn(false);
}

void TClockPanel::StopTimers()
{
    tmrUpdate.stop();
    tmrPunchOut.stop();
}

void TClockPanel::SaveSelection()
{
    Config->CurrentProject = SelectedProjectID();
    Config->CurrentTask = SelectedTaskID();
    Config->CurrentClient = SelectedClientID();
}

bool TClockPanel::IsPunchedIn() const { return !edtIn->text().isEmpty() && edtOut->text().isEmpty(); }

void TClockPanel::QuietPunchOut(bool onCurrentProject)
{
    if (!IsPunchedIn())
        return;
    m_logic.PunchOut(onCurrentProject ? Config->CurrentProject : SelectedProjectID(), true, false, btNormal);
}

QIcon TClockPanel::TrayIconForState() const
{
    return ClockIcon(m_running);
}

// While the last charge is being corrected the window makes no punches: the In and Out
// fields hold the times being edited, and a punch would write them as a new charge.
void TClockPanel::PunchInClick()
{
    if (!InTimeChargeEditMode())
        m_logic.PunchIn(false);
}

void TClockPanel::PunchOutClick()
{
    if (!InTimeChargeEditMode())
        m_logic.PunchOut(SelectedProjectID(), false, false, btNormal);
}

// ---------------------------------------------------------------------------------------------
// Caption modes and the date picker

void TClockPanel::RestoreCaption()
{
    QWidget* w = window();
    if (!w)
        return;
    QString caption = QStringLiteral("Hourvane");
    if (Config->ForceLogin)
        caption += QStringLiteral(" - ") + Config->LoginID;
    w->setWindowTitle(caption);
}

bool TClockPanel::InTimeChargeEditMode() const { return CaptionText() == Translate(kTimeChargeEditMode); }

bool TClockPanel::InDateEditMode() const { return CaptionText() == Translate(kDateEditMode); }

void TClockPanel::DateEditDone()
{
    // Editing the last charge owns the caption until it ends.
    if (!InTimeChargeEditMode()) {
        if (DateEdit1->date() != Today()) {
            if (QWidget* w = window())
                w->setWindowTitle(Translate(kDateEditMode));
            tmrUpdate.stop();
        } else {
            RestoreCaption();
            if (tmrUpdate.interval() > 0)
                tmrUpdate.start();
        }
    }
    RefreshTotals();
    edtTimeSpent->clear();
}

// ---------------------------------------------------------------------------------------------
// Keys and focus

void TClockPanel::TimeFieldExit(QLineEdit* field)
{
    if (!Config->AllowManualTimeEdits) {
        Warn(QStringLiteral("Cannot manually enter time."));
        field->clear();
        return;
    }
    if (InTimeChargeEditMode()) {
        if (field == edtIn)
            StopAutoPunchOutTimer(), StartAutoPunchOutTimer();
        return;
    }
    if (field == edtIn) {
        StopAutoPunchOutTimer();
        StartAutoPunchOutTimer();
        m_logic.PunchIn(true);
    } else {
        m_logic.PunchOut(SelectedProjectID(), false, true, btNormal);
    }
}

void TClockPanel::HookCalendar()
{
    m_calendar = DateEdit1->calendarWidget();
    m_calendar->installEventFilter(this);
}

bool TClockPanel::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* w = qobject_cast<QWidget*>(watched);
    // The editable boxes report through their line edits.
    QWidget* owner = w;
    if (w == cboComments->lineEdit())
        owner = cboComments;
    else if (w == cboNumItems->lineEdit())
        owner = cboNumItems;

    if (w == DateEdit1 && !m_calendar &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        HookCalendar();

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
        if (ke->key() == Qt::Key_Minus && mods == Qt::ControlModifier) {
            if (owner != cboNumItems) {
                PreviousAccount(false);
                return true;
            }
        }
        const bool isSelector = owner == cboClient || owner == cboProject || owner == cboTask || owner == cboItem;
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
            owner != btnIn && owner != btnOut && owner != cboNumItems) {
            if (owner == edtIn || owner == edtOut || owner == cboComments || owner == DateEdit1 || isSelector) {
                FocusNext(owner);
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn: {
        if (owner == edtIn || owner == edtOut) {
            auto* e = static_cast<QLineEdit*>(owner);
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
        } else if (owner == cboProject) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && ProjectLockRefuses()) {
                QWidget* next = edtIn->isEnabled() && edtIn->isVisible() ? static_cast<QWidget*>(edtIn) : btnIn;
                QTimer::singleShot(0, next, [next] { next->setFocus(); });
            } else {
                SetProjectLock();
            }
        } else if (owner == cboComments) {
            m_commentOnEntry = cboComments->currentText();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (owner == edtIn || owner == edtOut) {
            auto* e = static_cast<QLineEdit*>(owner);
            if (!e->hasSelectedText())
                e->selectAll();
        }
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason)
            break;
        if (owner == edtIn || owner == edtOut) {
            auto* e = static_cast<QLineEdit*>(owner);
            if (e->isModified()) {
                e->setModified(false);
                TimeFieldExit(e);
            }
        } else if (owner == cboComments && w == cboComments->lineEdit()) {
            CommentsExit();
        } else if (owner == DateEdit1) {
            // editingFinished covers the text; nothing more here.
        }
        break;
    }
    case QEvent::Hide:
        if (w && w == m_calendar)
            QTimer::singleShot(0, this, [this] { DateEditDone(); });
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// ClockView

QDate TClockPanel::WorkingDay() const { return DateEdit1->date(); }
QString TClockPanel::CaptionText() const { return window() ? window()->windowTitle() : QString(); }
QString TClockPanel::InText() const { return edtIn->text(); }
void TClockPanel::SetInText(const QString& text)
{
    edtIn->setText(text);
    SetProjectLock();
}
QString TClockPanel::OutText() const { return edtOut->text(); }
void TClockPanel::SetOutText(const QString& text)
{
    edtOut->setText(text);
    SetProjectLock();
}
void TClockPanel::SetOutEnabled(bool enabled) { edtOut->setEnabled(enabled); }
QString TClockPanel::SelectedClientID() const { return GetSelectedID(cboClient); }
QString TClockPanel::SelectedProjectID() const { return GetSelectedID(cboProject); }
QString TClockPanel::SelectedTaskID() const { return GetSelectedID(cboTask); }
QString TClockPanel::SelectedItemID() const { return GetSelectedID(cboItem); }
QString TClockPanel::AmountText() const { return cboNumItems->currentText(); }
bool TClockPanel::SelectClient(const QString& id) { return SelectByID(cboClient, id); }
bool TClockPanel::SelectTask(const QString& id) { return SelectByID(cboTask, id); }
bool TClockPanel::SelectItem(const QString& id) { return SelectByID(cboItem, id); }
bool TClockPanel::SelectAmount(const QString& text)
{
    const int i = cboNumItems->findText(text, Qt::MatchExactly);
    cboNumItems->setCurrentIndex(i);
    if (i < 0)
        cboNumItems->setEditText(QString());
    return i >= 0;
}
void TClockPanel::ClearAccountFields()
{
    for (TAccountCombo* c : {cboClient, cboProject, cboTask, cboItem})
        c->SetItemIndex(-1);
    cboNumItems->setCurrentIndex(-1);
    cboNumItems->setEditText(QString());
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(QString());
}
void TClockPanel::FillTaskList(const QString& projectID)
{
    ++m_updating;
    FillTasks(cboTask, projectID);
    --m_updating;
    // The task quick-punch menu must offer the tasks the selector now holds.
    BuildQuickPunchMenus();
}
void TClockPanel::SetProjectSelectorEnabled(bool enabled) { cboProject->setEnabled(enabled); }
QString TClockPanel::ProjectDescription(const QString& projectID) const { return GetProjectDescription(projectID); }
QString TClockPanel::CommentText() const { return cboComments->currentText(); }
void TClockPanel::SetCommentText(const QString& text) { cboComments->setEditText(text); }
void TClockPanel::SetCommentsEnabled(bool enabled)
{
    lblComments->setEnabled(enabled);
    cboComments->setEnabled(enabled);
}
bool TClockPanel::CommentHistoryContains(const QString& text) const
{
    return cboComments->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}
void TClockPanel::InsertCommentHistoryTop(const QString& text)
{
    const QString current = cboComments->currentText();
    cboComments->insertItem(0, text);
    cboComments->setEditText(current);
}
QStringList TClockPanel::CommentList() const
{
    QStringList items;
    for (int i = 0; i < cboComments->count(); ++i)
        items << cboComments->itemText(i);
    return items;
}

void TClockPanel::SetCommentList(const QStringList& items)
{
    const QString typed = cboComments->currentText();
    cboComments->clear();
    cboComments->addItems(items);
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(typed);
}

void TClockPanel::SelectComment(const QString& text)
{
    const int i = cboComments->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cboComments->setCurrentIndex(i);
    // A comment that is not in the history is still the running charge's comment: showing
    // nothing would let the punch-out overwrite it with an empty text.
    if (i < 0)
        cboComments->setEditText(text);
}
QString TClockPanel::TimeSpentText() const { return edtTimeSpent->text(); }
void TClockPanel::SetTimeSpentText(const QString& text) { edtTimeSpent->setText(text); }
QString TClockPanel::DayTotalText() const { return edtDayTotal->text(); }
void TClockPanel::SetDayTotalText(const QString& text) { edtDayTotal->setText(text); }
QString TClockPanel::ProjTotalText() const { return edtProjTotal->text(); }
void TClockPanel::SetProjTotalText(const QString& text) { edtProjTotal->setText(text); }
void TClockPanel::RefreshTotals()
{
    if (DM && DM->Connected())
        m_totals.UpdateDayTotal();
}

void TClockPanel::SetDepositWarning(bool usedUp)
{
    const TDayTotalColours c = DayTotalColours(usedUp, palette().color(QPalette::Button));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c.background);
    pal.setColor(QPalette::Text, c.text);
    edtDayTotal->setPalette(pal);
}

void TClockPanel::TotalsTimerTick() { m_totals.TotalsTick(); }

void TClockPanel::UpdateTime(bool bPunchedOut) { m_totals.UpdateTime(bPunchedOut); }

void TClockPanel::SetTrayState(bool running, const QString& hint)
{
    m_running = running;
    m_trayHint = hint;
    emit trayIconChanged();
}
void TClockPanel::SetEditLastEnabled(bool enabled) { SetActionEnabled(mnuEditLastTimeCharge, enabled); }
void TClockPanel::SetCancelChargeEnabled(bool enabled) { SetActionEnabled(mnuCancelTimeCharge, enabled); }
void TClockPanel::SetPreviousAccountEnabled(bool enabled) { SetActionEnabled(mnuPreviousAccount, enabled); }
void TClockPanel::SetPauseEnabled(bool enabled)
{
    SetActionEnabled(mnuPause, enabled);
    SetActionEnabled(tmnuPause, enabled);
    btnPause->setEnabled(enabled);
}
void TClockPanel::EndPause()
{
    bPause = false;
    ShowPauseLook(this, PauseLook(false), {mnuPause, tmnuPause}, btnPause);
}
void TClockPanel::BeginPause()
{
    bPause = true;
    ShowPauseLook(this, PauseLook(true), {mnuPause, tmnuPause}, btnPause);
}
void TClockPanel::SetWorkingDay(const QDate& day) { DateEdit1->setDate(day); }
void TClockPanel::SetCaptionText(const QString& caption)
{
    if (QWidget* w = window())
        w->setWindowTitle(caption);
}
bool TClockPanel::SelectProject(const QString& id) { return SelectByID(cboProject, id); }
void TClockPanel::SetEditLastCaption(const QString& caption)
{
    if (mnuEditLastTimeCharge)
        mnuEditLastTimeCharge->setText(caption);
}
void TClockPanel::StartAutoPunchOutTimer()
{
    if (Config->PunchOutAfterXHours != 0 && tmrPunchOut.interval() > 0)
        tmrPunchOut.start();
}
void TClockPanel::StopAutoPunchOutTimer() { tmrPunchOut.stop(); }

void TClockPanel::SwitchProject(const QString& projectID) { m_logic.SwitchProject(projectID); }
