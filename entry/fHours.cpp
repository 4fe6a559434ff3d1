/*
 * Runs the manual hours window. The constructor builds the menu, date picker, account selectors,
 * comment box and hours field, then seeds them from the configuration and the caller's comment
 * list. Leaving the hours field rewrites its text through ReadHoursText and FormatHours, and so
 * does saving while the text holds a time separator. A save gathers the picked day, the accounts,
 * the comment and the text into a TManualHours. CheckManualHours may refuse it and BookManualHours
 * writes it, after which the comment goes to the top of the list and commentsChanged is emitted.
 * ShowAddHours runs the window modally and passes each new comment list on to its caller.
 */
#include "entry/fHours.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "ui/Shell.h"
#include "base/TimeText.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "entry/HoursAccounts.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

// Both hooks stay empty until another part of the program sets them. The constructor disables the
// matching View entry while a hook is empty, and the menu lambdas check the hook again before
// calling it.
std::function<void(QWidget*)> TfrmHours::OpenReports;
std::function<void(QWidget*)> TfrmHours::OpenDataManager;

namespace {
// Translates a UTF-8 literal through the program's localizer.
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Window

TfrmHours::TfrmHours(QWidget* parent, const QStringList& comments) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmHours"));
    setWindowTitle(Tr("Hours Entry"));
    BuildControls();

    // 1
    dtpDate->setDate(Today());
    dtpDate->setEnabled(Config->AllowDateChange);
    // Reports needs both its hook and GateReports() to be enabled; Data Manager needs only its
    // hook.
    mnuReports->setEnabled(static_cast<bool>(OpenReports) && GateReports());
    mnuDataManager->setEnabled(static_cast<bool>(OpenDataManager));

    // 2, 5-8: column order, type-ahead, terms, rows by rank; 3 fills the lists after the column order.
    AccountRows->ApplySettings();
    FillHoursLists(*AccountRows);

    // 4, 5
    cboComments->addItems(comments);
    // No item is preselected and the edit text is cleared, so each window opens with an empty
    // comment.
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(QString());
    SetCommentTypeAhead(cboComments, Config->AutoFill);

    // 9
    UpdatedAccounts = false;

    // The centring over the owner's top-level window happens before RestorePlace, so any placement
    // RestorePlace sets is the one that stays.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
    RestorePlace();
}

void TfrmHours::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 0);
    main->setSpacing(6);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    main->setMenuBar(MainMenu);
    QMenu* mnuFile = AddNamedMenu(MainMenu, "mnuFile", "&File");
    // Exit and Cancel both reject the dialog, which ends a modal exec without an accepted result.
    mnuExit = AddNamedAction(mnuFile, "mnuExit", "E&xit", this, &QDialog::reject);
    QMenu* mnuView = AddNamedMenu(MainMenu, "mnuView", "&View");
    mnuReports = AddNamedAction(mnuView, "mnuReports", "&Reports", this, [this] {
        if (OpenReports)
            OpenReports(this);
    });
    mnuDataManager = AddNamedAction(mnuView, "mnuDataManager", "&Data Manager", this, [this] {
        if (OpenDataManager)
            OpenDataManager(this);
    });
    QMenu* mnuHelp = AddNamedMenu(MainMenu, "mnuHelp", "&Help");
    mnuAddHoursHelp = AddNamedAction(mnuHelp, "mnuAddHours", "&Add Hours", this,
                                     [] { OpenHelpTopic(QStringLiteral("addhours")); });
    mnuContents = AddNamedAction(mnuHelp, "mnuContents", "&Contents", this, [] { OpenHelpTopic({}); });
    mnuKeywordSearch = AddNamedAction(mnuHelp, "mnuKeywordSearch", "&Keyword Search", this,
                                      [] { OpenHelpTopic(QStringLiteral("index")); });

    dtpDate = AddDateRow(this, main, "dtpDate", &lblDate);
    AccountRows = new TAccountRows(this, 150, TTaskWording::Singular);
    spBox = AddRowsBox(this, main, AccountRows);

    spDivider = new QFrame(this);
    spDivider->setObjectName(QStringLiteral("spDivider"));
    spDivider->setFrameShape(QFrame::HLine);
    spDivider->setFrameShadow(QFrame::Sunken);
    main->addWidget(spDivider);

    cboComments = MakeCommentBox(this, &lblComments);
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
    // Save is the default button and Cancel never takes that role, so Enter anywhere in the window
    // means save.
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

    connect(AccountRows, &TAccountRows::projectChosen, this, [this] {
        // The comment is cleared only when HoursProjectChosen returns true; the choice itself is
        // handled inside that call.
        if (HoursProjectChosen(*AccountRows)) {
            cboComments->setCurrentIndex(-1);
            cboComments->setEditText(QString());
        }
    });
    connect(AccountRows, &TAccountRows::clientChosen, this, [this] { HoursClientChosen(*AccountRows); });
    connect(AccountRows, &TAccountRows::accountAdded, this, [this](TAccountKind kind) { AccountAdded(kind); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Focus leaving the hours field is caught in eventFilter so that the typed text gets
    // normalised.
    edtHours->installEventFilter(this);
    AccountRows->SetTabNeighbours(dtpDate, {cboComments, edtHours, btnSave, btnCancel});
}

bool TfrmHours::eventFilter(QObject* watched, QEvent* event)
{
    // The text is rewritten first, and the base filter still receives every event.
    if (watched == edtHours && event->type() == QEvent::FocusOut)
        edtHoursExit();
    return TRecordWindow::eventFilter(watched, event);
}

void TfrmHours::FormShow()
{
    // The clock's rule for the row labels: the firm's terms in English; another language
    // keeps the words its file just gave them.
    AccountRows->ApplyTerms();
}

// ---------------------------------------------------------------------------------------------
// Selectors

void TfrmHours::edtHoursExit() { edtHours->setText(FormatHours(ReadHoursText(edtHours->text()))); }

void TfrmHours::AccountAdded(TAccountKind kind)
{
    // The kind is ignored: any addition sets the flag and refills all three lists.
    Q_UNUSED(kind);
    UpdatedAccounts = true;
    FillHoursLists(*AccountRows);
}

// ---------------------------------------------------------------------------------------------
// Save

bool TfrmHours::btnSaveClick()
{
    // Enter takes the default button without leaving the field: read "h:mm" here as well.
    const QString sep = CurrentTimeLocale().separator;
    // A text such as "1:30" with ":" as the separator is rewritten through edtHoursExit before it
    // is read. Text without the separator is passed on as typed, and CheckManualHours judges it.
    if (!sep.isEmpty() && edtHours->text().contains(sep))
        edtHoursExit();

    TManualHours entry;
    entry.day = dtpDate->date();
    entry.entered = edtHours->text();
    entry.project = AccountRows->SelectedProjectID();
    entry.task = AccountRows->SelectedTaskID();
    entry.client = AccountRows->SelectedClientID();
    entry.comment = cboComments->currentText();
    // A non-empty refusal is shown and nothing is written; all fields keep their values so the
    // entry can be corrected.
    if (const QString refusal = CheckManualHours(entry); !refusal.isEmpty()) {
        Warn(refusal);
        return false;
    }
    // Any exception from BookManualHours is shown as a warning and the method reports false, with
    // the fields left as they were.
    try {
        BookManualHours(entry);
    } catch (const std::exception& e) {
        Warn(QString::fromUtf8(e.what()));
        return false;
    }
    const QString& entered = entry.entered;
    const QString& comment = entry.comment;

    // On success the status bar echoes the entered text and the hours field is emptied. Date,
    // accounts and comment stay for the next entry.
    StatusBar1->showMessage(entered + QLatin1Char(' ') + Tr("hours saved."));
    edtHours->clear();

    // An empty comment leaves the list alone. Otherwise the comment is inserted at index 0 whether
    // or not the list already holds it, and the list as ListedComments reads it is emitted.
    if (!comment.isEmpty()) {
        cboComments->insertItem(0, comment);
        cboComments->setEditText(comment);
        emit commentsChanged(CommentItems());
    }
    return true;
}

QStringList TfrmHours::CommentItems() const { return ListedComments(cboComments); }

// ---------------------------------------------------------------------------------------------
// The main window's command

void ShowAddHours(QWidget* owner, const QStringList& comments, const std::function<void(const QStringList&)>& takeComments)
{
    // The window lives on the stack for the length of exec. The connection uses it as context, so
    // the connection ends when the window is destroyed.
    TfrmHours frm(owner, comments);
    // Without takeComments, the new comment lists never leave the window.
    if (takeComments)
        QObject::connect(&frm, &TfrmHours::commentsChanged, &frm, takeComments);
    frm.exec();
}
