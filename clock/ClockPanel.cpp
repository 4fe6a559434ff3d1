/*
 * Builds the clock panel: a date row, the client, project and task selectors, an item and amount
 * row, the in and out fields with the comment box and pause button, and three read-only totals
 * fields. Widget signals, key events and menu actions are routed to helper objects that the panel
 * owns and builds around itself and its TClockLogic: commands, special punches, last-charge
 * actions and totals. Those helpers read and write the widgets back through the ClockView
 * accessors at the end of the file. Three timers drive it: a one-minute totals refresh, an
 * optional automatic punch-out and an idle check every five seconds. Account-table changes are
 * queued and applied only while no other modal dialog is open. At start-up the panel is
 * constructed, BuildMenus adds the menu entries and RestoreClock fills the lists; StopTimers ends
 * the timers at shutdown.
 */
#include "clock/ClockPanel.h"
#include "clock/fIdleQuestion.h"
#include "clock/TotalsColours.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Clock.h"
#include "ui/Icons.h"
#include "ui/Messages.h"
#include "ui/RecordWindow.h"
#include "ui/Shell.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DataEvents.h"
#include "clock/CommentHistory.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// Converts the UTF-8 literal to a QString and passes it through the program's translator.
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// The object name is set so the label can be found by name; only the visible text is translated.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(Tr(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The button text is shown as given, untranslated, while the translated hint serves as both
// tooltip and accessible name. Strong focus puts the button in the Tab order, so FocusNext can
// land on it.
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

// NoFocus lacks the Tab bit, so neither Tab nor FocusNext ever stops on a totals field; the text
// is set only through the SetXxxText accessors.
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
    // Walks the focus chain from the widget after from until it wraps back to from. It skips
    // disabled or hidden widgets, children of from (such as a combo box's own line edit) and
    // widgets with a focus proxy. When no widget qualifies, the focus stays where it is.
    for (QWidget* n = from->nextInFocusChain(); n && n != from; n = n->nextInFocusChain()) {
        if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(from->window()) &&
            !from->isAncestorOf(n) && !n->focusProxy()) {
            n->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Picture 16 of the menu pictures is the pause sign, 26 the resume sign.
void ShowPauseLook(const QWidget* owner, const TPauseLook& look, std::initializer_list<QAction*> entries,
                   QToolButton* button)
{
    // The owner is not used; the look is applied only to the given actions and the button.
    Q_UNUSED(owner);
    // The same test sets the icon and the checked state, so the button is checked exactly when the
    // look shows the resume sign.
    const QIcon icon = PauseIcon(look.picture == 26);
    // A null entry is skipped; that covers a clock or tray menu that was never built, whose pause
    // action then does not exist.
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

// The helpers receive the panel (as their view) and the logic by reference. The widgets they reach
// through the view exist only once BuildControls has run at the end of this body.
TClockPanel::TClockPanel(QWidget* frame)
    : QWidget(frame), m_frame(frame), m_logic(*this), m_special(*this, m_logic), m_totals(*this, m_logic), m_last(*this),
      m_commands(*this, m_logic, m_totals)
{
    setObjectName(QStringLiteral("pnlClock"));
    tmrUpdate.setObjectName(QStringLiteral("tmrUpdate"));
    tmrPunchOut.setObjectName(QStringLiteral("tmrPunchOut"));
    // The timer repeats; its interval is set by ConfigureClockTimers in RefreshControls, and
    // StartAutoPunchOutTimer starts it only with a non-zero interval.
    tmrPunchOut.setSingleShot(false);
    // One minute between totals refreshes. The timer is not started here but by
    // SetTotalsTimerRunning, which RestoreClock calls.
    tmrUpdate.setInterval(60000);
    // Skipped while the database is busy; otherwise the punch-out stops the timer whatever its outcome.
    connect(&tmrPunchOut, &QTimer::timeout, this, [this] {
        // autoPunchedOut is emitted only when the tick reports that a punch-out happened.
        if (m_totals.AutoPunchOutTick())
            emit autoPunchedOut();
    });
    connect(&tmrUpdate, &QTimer::timeout, this, [this] { TotalsTimerTick(); });
    // m_idle is given references to the idle source and the away-question window, so both are made
    // before it.
    m_idleSource = DesktopIdleSource();
    m_awayQuestion = std::make_unique<TIdleQuestionWindow>(this);
    m_idle = std::make_unique<TIdleWatch>(*this, m_logic, *m_idleSource, *m_awayQuestion);
    tmrIdle.setObjectName(QStringLiteral("tmrIdle"));
    // Unlike the other two timers, the idle check runs every five seconds from construction on,
    // whether or not a charge is running.
    tmrIdle.setInterval(5000);
    connect(&tmrIdle, &QTimer::timeout, this, [this] { m_idle->Tick(); });
    tmrIdle.start();
    // Menu entries only emit these signals; the panel listens to them itself and forwards them to
    // the helpers. Because of these connections, ApplyMenuRules always finds the lunch, day,
    // holiday and sick-day signals connected.
    connect(this, &TClockPanel::pauseRequested, this, [this] { m_special.Pause(); });
    connect(this, &TClockPanel::lunchRequested, this, [this] { m_special.BreakForLunch(); });
    connect(this, &TClockPanel::dayPunchRequested, this, [this] { m_special.DayPunch(); });
    connect(this, &TClockPanel::holidayPunchRequested, this, [this] { m_special.HolidayPunch(); });
    connect(this, &TClockPanel::sickdayPunchRequested, this, [this] { m_special.SickdayPunch(); });
    connect(this, &TClockPanel::cancelTimeChargeRequested, this, [this] { m_last.CancelTimeCharge(); });
    connect(this, &TClockPanel::editLastTimeChargeRequested, this, [this] { m_last.EditLastTimeCharge(); });
    // Time records refresh the totals by themselves; account lists follow here. While another
    // window is open over the clock its lists stay as they are and catch up when it closes.
    connect(&DataEvents(), &TDataEvents::DataChanged, this,
            [this](const QString& table, const QList<qint64>&) { AccountsChanged(table); }, Qt::QueuedConnection);
    // Built last, after the timers and helpers exist.
    BuildControls();
}

TClockPanel::~TClockPanel() = default;

// Changes to TimeHist are ignored here. Any other table name is added once, even when it changes
// several times, and then the queue is tried at once.
void TClockPanel::AccountsChanged(const QString& table)
{
    if (table == QLatin1String("TimeHist"))
        return;
    if (!m_pendingTables.contains(table))
        m_pendingTables << table;
    ApplyPendingChanges();
}

void TClockPanel::ApplyPendingChanges()
{
    // activeModalWidget may be something other than a QDialog; the cast then gives null and the
    // queue is applied. A dialog that is the clock's own window does not hold the queue back
    // either.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog != window()) {
        // Windows opened from that one close first: try again when this one is gone.
        if (m_waitingFor != dialog) {
            m_waitingFor = dialog;
            connect(dialog, &QDialog::finished, this, [this] {
                m_waitingFor = nullptr;
                // Deferred by a zero timer so the closing dialog is gone first. If another modal
                // dialog is still open then, the wait starts again on that one.
                QTimer::singleShot(0, this, [this] { ApplyPendingChanges(); });
            }, Qt::SingleShotConnection);
        }
        return;
    }
    // std::exchange empties the queue before dispatch, so tables that change during DataChanged
    // are queued afresh instead of being lost or handled twice.
    for (const QString& t : std::exchange(m_pendingTables, {}))
        m_commands.DataChanged(t);
}

// ---------------------------------------------------------------------------------------------
// Controls

void TClockPanel::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 8);
    main->setSpacing(6);

    // AddDateRow also hands back the date label through lblDate.
    DateEdit1 = AddDateRow(this, main, "DateEdit1", &lblDate);
    DateEdit1->setDate(Today());
    AccountRows = new TAccountRows(this, 120);
    spBox = AddRowsBox(this, main, AccountRows);
    // The box's layout is taken as the vertical layout AddRowsBox gave it. The item row, the
    // divider and the in/out grid are appended to it in that order.
    auto* box = static_cast<QVBoxLayout*>(spBox->layout());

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
        // Ten amounts, zero-padded to two digits: 3 becomes "03" and 10 stays "10".
        for (int i = 1; i <= 10; ++i)
            cboNumItems->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        // No amount is chosen at the start. NoInsert keeps a typed amount out of the list.
        cboNumItems->setCurrentIndex(-1);
        cboNumItems->setAccessibleName(Tr("Amount"));
        // The width is fixed from the text width of four digits, so the box does not stretch with
        // the grid.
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
    box->addWidget(m_rowItem);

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
    // MakeCommentBox also hands back the comments label through lblComments.
    cboComments = MakeCommentBox(spBox, &lblComments);
    btnPause = MakeToolButton(spBox, "btnPause", QString(), "Pause time billing");
    btnPause->setIcon(PauseIcon(false));
    // The button is checkable so it can show the pause state; the click handler and ShowPauseLook
    // decide whether it is checked.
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
        // With autoDefault off, Enter does not press these buttons as a dialog's default button
        // would; eventFilter decides what Enter does in the fields.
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

    auto* totals = new QGridLayout;
    totals->setHorizontalSpacing(6);
    totals->setVerticalSpacing(1);
    lblTimeSpent = MakeLabel(this, "lblTimeSpent", "Time Spent");
    lblProjTotal = MakeLabel(this, "lblProjTotal", "Proj. Total");
    lblDayTotal = MakeLabel(this, "lblDayTotal", "Day Total");
    edtTimeSpent = MakeTotalField(this, "edtTimeSpent", "Time spent", "Time Spent");
    edtProjTotal = MakeTotalField(this, "edtProjTotal", "Time spent on this project", "Proj. Total");
    edtDayTotal = MakeTotalField(this, "edtDayTotal", "Total time spent on this project today", "Day Total");
    // All three totals share a minimum width taken from the text "00:00:00" plus a margin.
    const int totalWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16;
    int col = 0;
    // Each label sits above its field in its own column: time spent, then project total, then day
    // total.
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
    connect(AccountRows, &TAccountRows::projectChosen, this, [this] {
        // A project added by "+" arrives here with the selector locked; a person's choice never does.
        if (!m_commands.ProjectLockRefuses())
            m_commands.ProjectChosen();
    });
    connect(AccountRows, &TAccountRows::clientChosen, this, [this] { m_commands.ClientChosen(); });
    connect(AccountRows, &TAccountRows::taskChosen, this, [this] { m_commands.TaskChosen(); });
    connect(AccountRows, &TAccountRows::accountAdded, this, [this] { m_commands.UpdateAccounts(); });
    connect(btnIn, &QPushButton::clicked, this, [this] { m_commands.PunchIn(); });
    connect(btnOut, &QPushButton::clicked, this, [this] { m_commands.PunchOut(); });
    connect(btnExpenses, &QToolButton::clicked, this, &TClockPanel::expensesRequested);
    // A click has already toggled the checkable button. Setting it back to bPause before the
    // request leaves any visible change to BeginPause or EndPause.
    connect(btnPause, &QToolButton::clicked, this, [this] {
        // The pause state is the clock's, not the button's: it follows bPause.
        btnPause->setChecked(bPause);
        emit pauseRequested();
    });
    // DateEditDone also runs when the calendar popup closes; see the Hide case in eventFilter.
    connect(DateEdit1, &QDateEdit::editingFinished, this, [this] { m_commands.DateEditDone(); });

    // Keys, focus and type-ahead of the selectors, fields and buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{DateEdit1, AccountRows->cboClient, AccountRows->cboProject,
                                                      AccountRows->cboTask, cboItem, cboComments, edtIn, edtOut, btnIn,
                                                      btnOut, cboNumItems})
        w->installEventFilter(this);
    // The editable boxes receive keys and focus through their own line edits, which need the
    // filter too; eventFilter maps those events back to the box.
    cboComments->lineEdit()->installEventFilter(this);
    cboNumItems->lineEdit()->installEventFilter(this);
    // The calendar is made on first use (it costs start-up time); see HookCalendar.

    // Start: nothing punched in.
    SetCommentsEnabled(false);
    btnPause->setEnabled(false);
    edtOut->setEnabled(false);
    setMinimumWidth(230);
    // The selectors get Tab neighbours: the date edit comes before them, and the listed widgets
    // follow in this order.
    AccountRows->SetTabNeighbours(DateEdit1,
                                  {cboItem, cboNumItems, btnExpenses, edtIn, btnIn, cboComments, btnPause, edtOut, btnOut});
}

// ---------------------------------------------------------------------------------------------
// Menus

void TClockPanel::BuildMenus(QMenu* clockMenu, QMenu* trayMenu)
{
    // Either menu may be absent. Its actions are then not made, and SetActionEnabled and
    // ShowPauseLook check for null before touching one.
    if (clockMenu) {
        m_mnuRecent = AddNamedMenu(clockMenu, "mnuRecentAccounts", "&Recent Accounts");
        m_mnuRecent->menuAction()->setObjectName(QStringLiteral("mnuRecentAccountsItem"));
        mnuPunchIn = AddNamedAction(clockMenu, "mnuPunchIn", "Punch &In", this, [this] { m_commands.PunchIn(); });
        mnuPunchOut = AddNamedAction(clockMenu, "mnuPunchOut", "Punch &Out", this, [this] { m_commands.PunchOut(); });
        mnuCancelTimeCharge = AddNamedAction(clockMenu, "mnuCancelTimeCharge", "&Cancel time charge", this,
                                             &TClockPanel::cancelTimeChargeRequested);
        mnuEditLastTimeCharge = AddNamedAction(clockMenu, "mnuEditLastTimeCharge", "&Edit last time charge", this,
                                               &TClockPanel::editLastTimeChargeRequested);
        // Stays off until SetEditLastEnabled turns it on.
        mnuEditLastTimeCharge->setEnabled(false);
        mnuPreviousAccount = AddNamedAction(clockMenu, "mnuPreviousAccount", "Pre&vious Account", this,
                                            [this] { m_commands.PreviousAccount(true); });
        mnuAddHours = AddNamedAction(clockMenu, "mnuAddHours", "Add Hou&rs", this, &TClockPanel::addHoursRequested);
        mnuTimesheetEntry = AddNamedAction(clockMenu, "mnuTimesheetEntry", "&Timesheet Entry", this,
                                           &TClockPanel::timesheetRequested);
        mnuTimesheetEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        clockMenu->addSeparator();
        mnuPause = AddNamedAction(clockMenu, "mnuPause", "&Pause", this, &TClockPanel::pauseRequested);
        mnuPause->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
        // The pause entries in both menus stay off until SetPauseEnabled turns them on.
        mnuPause->setEnabled(false);
        mnuBreakForLunch = AddNamedAction(clockMenu, "mnuBreakForLunch", "&Break for Lunch", this,
                                          &TClockPanel::lunchRequested);
        mnuDayPunch = AddNamedAction(clockMenu, "mnuDayPunch", "&Day Punch", this, &TClockPanel::dayPunchRequested);
        mnuHolidayPunch = AddNamedAction(clockMenu, "mnuHolidayPunch", "&Holiday Punch", this,
                                         &TClockPanel::holidayPunchRequested);
        mnuSickdayPunch = AddNamedAction(clockMenu, "mnuSickdayPunch", "&Sickday Punch", this,
                                         &TClockPanel::sickdayPunchRequested);
        clockMenu->addSeparator();
        mnuClearFields = AddNamedAction(clockMenu, "mnuClearFields", "C&lear fields", this,
                                        [this] { m_commands.ClearFields(); });
    }
    if (trayMenu) {
        tmnuPunchIn = AddNamedAction(trayMenu, "tmnuPunchIn", "Punch &In", this, [this] { m_commands.PunchIn(); });
        tmnuPunchOut = AddNamedAction(trayMenu, "tmnuPunchOut", "Punch &Out", this, [this] { m_commands.PunchOut(); });
        m_mnuProjectQuick = AddNamedMenu(trayMenu, "tmnuProjectQuickPunch", "Project &Quick Punch");
        m_mnuTaskQuick = AddNamedMenu(trayMenu, "tmnuTaskQuickPunch", "&Task Quick Punch");
        tmnuPause = AddNamedAction(trayMenu, "tmnuPause", "&Pause", this, &TClockPanel::pauseRequested);
        tmnuPause->setEnabled(false);

        // Thousands of entries cost more than the rest of the start together: the quick-punch
        // menus take their selector's rows only when someone opens them.
        for (const auto& [menu, kind] : {std::pair{m_mnuProjectQuick.data(), TAccountKind::Project},
                                         std::pair{m_mnuTaskQuick.data(), TAccountKind::Task}}) {
            connect(menu, &QMenu::aboutToShow, this, [this, kind] { FillQuickPunchMenu(kind); });
            connect(menu, &QMenu::triggered, this,
                    [this, kind](QAction* a) { m_commands.QuickPunch(kind, a->data().toString()); });
        }
    }
}

// Searches the frame, or the panel's window when no frame was given, including all descendants.
// Gives null when nothing by that name exists.
QAction* TClockPanel::FrameAction(const QString& name) const
{
    QWidget* w = m_frame ? m_frame : window();
    return w ? w->findChild<QAction*>(name) : nullptr;
}

void TClockPanel::SetActionEnabled(QAction* a, bool on)
{
    if (a)
        a->setEnabled(on);
}

void TClockPanel::ApplyMenuRules()
{
    // The rules are read once and applied to the frame's login, logout, password, programs and
    // reports entries, each of which may be missing.
    const TClockMenuRules rules = ClockMenuRules();
    SetActionEnabled(FrameAction(QStringLiteral("mnuLogin")), rules.login);
    SetActionEnabled(FrameAction(QStringLiteral("mnuLogout")), rules.logout);
    SetActionEnabled(FrameAction(QStringLiteral("mnuChangePassword")), rules.changePassword);
    SetActionEnabled(FrameAction(QStringLiteral("mnuManagePrograms")), rules.managePrograms);
    SetActionEnabled(FrameAction(QStringLiteral("mnuReports")), rules.reports);
    // A command whose window is not wired up stays disabled rather than doing nothing.
    auto wired = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    // Add Hours and Timesheet Entry need both the manual-time rule and a receiver for their
    // signal.
    SetActionEnabled(mnuAddHours, rules.manualTime && wired(&TClockPanel::addHoursRequested));
    SetActionEnabled(mnuTimesheetEntry, rules.manualTime && wired(&TClockPanel::timesheetRequested));
    SetActionEnabled(mnuBreakForLunch, wired(&TClockPanel::lunchRequested));
    SetActionEnabled(mnuDayPunch, wired(&TClockPanel::dayPunchRequested));
    SetActionEnabled(mnuHolidayPunch, wired(&TClockPanel::holidayPunchRequested));
    SetActionEnabled(mnuSickdayPunch, wired(&TClockPanel::sickdayPunchRequested));
    // The Expenses button follows expensesRequested; the button's own click connection from
    // BuildControls does not count here.
    btnExpenses->setEnabled(wired(&TClockPanel::expensesRequested));
}

// ---------------------------------------------------------------------------------------------
// RefreshControls

void TClockPanel::RefreshControls()
{
    // A column swap empties the lists, so the selection is taken before it.
    RefreshControls(m_commands.Selection());
}

// Order matters: the settings change the rows and columns before the lists are refilled with keep,
// and the project lock is applied last, after the fields are enabled.
void TClockPanel::RefreshControls(const TSelectedAccount& keep)
{
    // 1-3, 7, 9, 10: the rows by rank, switched-off rows closed up, column order, type-ahead and
    // terms; 8 refills the lists keeping the given selection.
    AccountRows->ApplySettings();
    m_rowItem->setVisible(Config->ItemVis);
    cboItem->SetAutoFill(Config->AutoFill);
    SetCommentTypeAhead(cboComments, Config->AutoFill);
    m_commands.UpdateAccounts(keep);

    // 4
    if (QWidget* w = window(); w && w != this) {
        const bool onTop = Config->AlwaysOnTop;
        // The flag is changed only when it differs. Changing a window flag hides a visible window,
        // so it is shown again.
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
            const bool shown = w->isVisible();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            if (shown)
                w->show();
        }
    }
    // 5; 6: the time client reads Config->TimeServer at each punch.
    ApplyMenuRules();
    // 11
    edtIn->setEnabled(Config->AllowManualTimeEdits);
    // The out time can be edited only while punched in and manual edits are allowed.
    edtOut->setEnabled(Config->AllowManualTimeEdits && IsPunchedIn());
    DateEdit1->setEnabled(Config->AllowDateChange);
    // 12: the totals stand still while another day is picked.
    ConfigureClockTimers(tmrUpdate, tmrPunchOut);
    if (InDateEditMode(*this))
        tmrUpdate.stop();
    // 13
    m_commands.ApplyProjectLock();
    // 14: the frame shows or hides the tray icon; it also takes the current icon.
    emit trayIconChanged();
}

// ---------------------------------------------------------------------------------------------
// Accounts

void TClockPanel::BuildQuickPunchMenus()
{
    // Rebuilt when next opened.
    m_quickMenuRows = {kNotBuilt, kNotBuilt};
}

void TClockPanel::FillQuickPunchMenu(TAccountKind kind)
{
    const bool project = kind == TAccountKind::Project;
    QMenu* menu = project ? m_mnuProjectQuick : m_mnuTaskQuick;
    const TAccountCombo* cbo = AccountRows->Selector(kind);
    // Index 0 holds the project menu's mark and index 1 the task menu's.
    quint64& builtFrom = m_quickMenuRows[project ? 0 : 1];
    // Nothing happens when the menu no longer exists or was already built from the selector's
    // current rows.
    if (!menu || builtFrom == cbo->Model()->Generation())
        return;
    menu->clear();
    QList<QAction*> entries;
    entries.reserve(cbo->RowCount());
    for (int row = 0; row < cbo->RowCount(); ++row) {
        const QString caption = cbo->Cell(row, 0);
        QString shown = caption;
        // A single "&" would mark a shortcut letter, so it is doubled for display: "R&D" is stored
        // as "R&&D" and shown as "R&D".
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* a = new QAction(shown, menu);
        a->setData(caption);
        entries << a;
    }
    // All entries are added in one call; the mark is updated only after the menu holds the rows.
    menu->addActions(entries);
    builtFrom = cbo->Model()->Generation();
}

// ---------------------------------------------------------------------------------------------
// Recent accounts and comments

void TClockPanel::BuildRecentAccountsMenu()
{
    // The store is made again from the configured file and its lines are read; the menu is
    // refilled only when it exists.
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
    // For client "C1", project "P2" and task "T3" the entry reads "C1  •  P2  •  T3". The action
    // data keeps the stored line for SelectRecentAccount.
    QString shown = a.client + QStringLiteral("  \u2022  ") + a.project + QStringLiteral("  \u2022  ") + a.task;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction* act = m_mnuRecent->addAction(shown);
    act->setData(line);
    // The line is captured by value, so the entry keeps working after the caller's string is gone.
    connect(act, &QAction::triggered, this, [this, line] { SelectRecentAccount(line); });
}

void TClockPanel::AddRecentAccount(const QString& clientID, const QString& projectID, const QString& taskID)
{
    // Made here when BuildRecentAccountsMenu has not run yet.
    if (!m_recent)
        m_recent = std::make_unique<TRecentAccounts>(Config->RecentAccountsFile());
    // When Add reports false, the menu is left as it is.
    if (!m_recent->Add(clientID, projectID, taskID))
        return;
    AddRecentMenuEntry(TRecentAccounts::Line(clientID, projectID, taskID));
    // New entries go to the end. Once the menu holds more than MaxEntries, the first and oldest
    // entry is removed; one removal per add keeps the count at MaxEntries.
    if (m_mnuRecent && m_mnuRecent->actions().size() > TRecentAccounts::MaxEntries) {
        QAction* first = m_mnuRecent->actions().first();
        m_mnuRecent->removeAction(first);
        // deleteLater rather than delete, because this can run while the menu's own action signals
        // are being handled.
        first->deleteLater();
    }
}

void TClockPanel::SelectRecentAccount(const QString& line)
{
    // The client is selected first, then the project, then the task.
    const TRecentAccounts::Account a = TRecentAccounts::Split(line);
    SelectClient(a.client);
    SelectProject(a.project);
    SelectTask(a.task);
}

void TClockPanel::LoadComments()
{
    // The typed text is kept across the reload. Setting the index to -1 clears any item the refill
    // chose before the text is put back.
    const QString current = cboComments->currentText();
    cboComments->clear();
    cboComments->addItems(CommentHistory::Load());
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(current);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void TClockPanel::RestoreClock()
{
    // The date goes back to today and the pause is cleared. AdoptOpenProject may replace
    // Config->CurrentProject, so it runs before anything below reads that value.
    DateEdit1->setDate(Today());
    bPause = false;
    TClockLogic::AdoptOpenProject();
    // The project left last starts out equal to the current one.
    m_commands.sLastProject = Config->CurrentProject;
    // The lists are filled once, for the stored accounts: the task list holds the current
    // project's tasks from the start, and switching to that project does not read it again.
    const TSelectedAccount stored{Config->CurrentClient, Config->CurrentProject, Config->CurrentTask,
                                  m_commands.Selection().item};
    RefreshControls(stored);
    SelectProject(Config->CurrentProject);
    SelectTask(Config->CurrentTask);
    SelectClient(Config->CurrentClient);
    {
        // For the SwitchProject call only, m_taskListJustFilled holds the current project, so
        // FillTaskList skips a second fill of the list RefreshControls just filled. The old value
        // returns when the block ends.
        const QScopedValueRollback filled(m_taskListJustFilled, std::optional<QString>(Config->CurrentProject));
        m_logic.SwitchProject(Config->CurrentProject);
    }
    // A charge still running from the last session shows its time at once, not a minute later.
    UpdateTime(false);
    m_commands.RestoreCaption();
    SetTotalsTimerRunning(true);
}

void TClockPanel::PunchInOnStart()
{
    // Passes false for bManual.
    if (Config->PunchInOnStart)
        m_logic.PunchIn(false);
}

void TClockPanel::StopTimers()
{
    // Stops all three timers; the idle timer does not start again until the panel is constructed
    // anew.
    tmrUpdate.stop();
    tmrPunchOut.stop();
    tmrIdle.stop();
}

void TClockPanel::SaveSelection()
{
    Config->CurrentProject = SelectedProjectID();
    Config->CurrentTask = SelectedTaskID();
    Config->CurrentClient = SelectedClientID();
}

// The tray icon depends only on the running state last given to SetTrayState.
QIcon TClockPanel::TrayIconForState() const { return ClockIcon(m_running); }

// ---------------------------------------------------------------------------------------------
// Keys and focus

void TClockPanel::HookCalendar()
{
    // Watching the calendar lets the Hide case in eventFilter notice when a date was picked from
    // the popup.
    m_calendar = DateEdit1->calendarWidget();
    m_calendar->installEventFilter(this);
}

bool TClockPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The cast gives null for watched objects that are not widgets; the comparisons below then
    // match nothing.
    QWidget* w = qobject_cast<QWidget*>(watched);
    // The editable boxes report through their line edits.
    QWidget* owner = w;
    if (w == cboComments->lineEdit())
        owner = cboComments;
    else if (w == cboNumItems->lineEdit())
        owner = cboNumItems;

    // The calendar is hooked on the first press or key in the date edit, before its popup can
    // open.
    if (w == DateEdit1 && !m_calendar &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        HookCalendar();

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so keypad Minus and Enter count the same as the main keys.
        const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
        // Ctrl+Minus goes to the previous account everywhere except the amount box, which keeps
        // the key for its own typing.
        if (ke->key() == Qt::Key_Minus && mods == Qt::ControlModifier) {
            if (owner != cboNumItems) {
                m_commands.PreviousAccount(false);
                return true;
            }
        }
        const bool isSelector = owner == AccountRows->cboClient || owner == AccountRows->cboProject ||
                                owner == AccountRows->cboTask || owner == cboItem;
        // The buttons and the amount box keep their own Enter handling. In the time fields, the
        // comment box, the date edit and the selectors, Enter is taken and the focus moves on.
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
            // Deferred, because the line edit's own focus and mouse handling would otherwise clear
            // the selection straight after this event.
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
        } else if (owner == AccountRows->cboProject) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus coming back from the selector's drop-down is left alone. When the lock refuses
            // the project selector, the focus moves on, deferred, to the in field, or to the In
            // button when the field is off or hidden.
            if (reason != Qt::PopupFocusReason && m_commands.ProjectLockRefuses()) {
                QWidget* next = edtIn->isEnabled() && edtIn->isVisible() ? static_cast<QWidget*>(edtIn) : btnIn;
                QTimer::singleShot(0, next, [next] { next->setFocus(); });
            } else {
                m_commands.ApplyProjectLock();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (owner == edtIn || owner == edtOut) {
            auto* e = static_cast<QLineEdit*>(owner);
            // A click that left no selection selects all; a selection made by dragging stays.
            if (!e->hasSelectedText())
                e->selectAll();
        }
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing the focus to a popup, such as a combo drop-down, does not count as leaving the
        // field.
        if (reason == Qt::PopupFocusReason)
            break;
        if (owner == edtIn || owner == edtOut) {
            auto* e = static_cast<QLineEdit*>(owner);
            // isModified is set only by typing, not by setText, so TimeTyped runs for typed times
            // alone. The flag is cleared first so the same edit is reported once.
            if (e->isModified()) {
                e->setModified(false);
                m_commands.TimeTyped(e == edtIn);
            }
        } else if (w == cboComments) {
            // The box itself loses the focus; its line edit hears of it past any event filter.
            m_commands.CommentsExit();
        } else if (owner == DateEdit1) {
            // editingFinished covers the text; nothing more here.
        }
        break;
    }
    case QEvent::Hide:
        // The calendar is hidden once a date is picked or the popup is closed. DateEditDone runs
        // after the hide has finished.
        if (w && w == m_calendar)
            QTimer::singleShot(0, this, [this] { m_commands.DateEditDone(); });
        break;
    default:
        break;
    }
    // The base filter returns false, so every event still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// ClockView

QDate TClockPanel::WorkingDay() const { return DateEdit1->date(); }
// The caption is the title of the panel's window; it is empty when there is none.
QString TClockPanel::CaptionText() const { return window() ? window()->windowTitle() : QString(); }
QString TClockPanel::InText() const { return edtIn->text(); }
void TClockPanel::SetInText(const QString& text)
{
    edtIn->setText(text);
    // The project lock follows the punched-in state, which IsPunchedIn reads from the in and out
    // texts, so every text change applies the lock again.
    m_commands.ApplyProjectLock();
}
QString TClockPanel::OutText() const { return edtOut->text(); }
void TClockPanel::SetOutText(const QString& text)
{
    edtOut->setText(text);
    m_commands.ApplyProjectLock();
}
void TClockPanel::SetOutEnabled(bool enabled) { edtOut->setEnabled(enabled); }
QString TClockPanel::SelectedClientID() const { return AccountRows->SelectedClientID(); }
QString TClockPanel::SelectedProjectID() const { return AccountRows->SelectedProjectID(); }
QString TClockPanel::SelectedTaskID() const { return AccountRows->SelectedTaskID(); }
bool TClockPanel::SelectClient(const QString& id) { return AccountRows->SelectClient(id); }
bool TClockPanel::SelectProject(const QString& id) { return AccountRows->SelectProject(id); }
bool TClockPanel::SelectTask(const QString& id) { return AccountRows->SelectTask(id); }
bool TClockPanel::Lists(TAccountKind kind, const QString& id) const { return AccountRows->Lists(kind, id); }
void TClockPanel::FillClientList() { AccountRows->FillClientList(); }
void TClockPanel::FillProjectList(const QString& clientID, bool limitToClient)
{
    AccountRows->FillProjectList(clientID, limitToClient);
}
void TClockPanel::FillTaskList(const QString& projectID)
{
    // Equal only when the optional holds exactly this project, that is during RestoreClock's
    // SwitchProject call.
    if (m_taskListJustFilled == projectID)
        return;
    AccountRows->FillTaskList(projectID);
    // The task quick-punch menu must offer the tasks the selector now holds.
    BuildQuickPunchMenus();
}
void TClockPanel::SelectShownRow(TAccountKind kind, const QString& text)
{
    TAccountCombo* cbo = AccountRows->Selector(kind);
    int row = 0;
    // Searches the first column for the exact text; when no row holds it, the selection is cleared
    // with -1.
    while (row < cbo->RowCount() && cbo->Cell(row, 0) != text)
        ++row;
    cbo->SetItemIndex(row < cbo->RowCount() ? row : -1);
}
QString TClockPanel::SelectedItemID() const { return GetSelectedID(cboItem); }
QString TClockPanel::AmountText() const { return cboNumItems->currentText(); }
void TClockPanel::SetAmountText(const QString& text)
{
    // The index goes to -1 first so a free amount shows as typed, even one that is not in the
    // list.
    cboNumItems->setCurrentIndex(-1);
    cboNumItems->setEditText(text);
}
bool TClockPanel::SelectItem(const QString& id) { return SelectByID(cboItem, id); }
void TClockPanel::FillItemList() { FillItems(cboItem); }
bool TClockPanel::SelectAmount(const QString& text)
{
    // An exact match is selected. Otherwise the text is cleared, and false tells the caller the
    // amount is not listed.
    const int i = cboNumItems->findText(text, Qt::MatchExactly);
    cboNumItems->setCurrentIndex(i);
    if (i < 0)
        cboNumItems->setEditText(QString());
    return i >= 0;
}
void TClockPanel::ClearAccountFields()
{
    // Clears client, project, task and item, and then the amount and comment texts.
    for (TAccountCombo* c : {AccountRows->cboClient, AccountRows->cboProject, AccountRows->cboTask, cboItem})
        c->SetItemIndex(-1);
    cboNumItems->setCurrentIndex(-1);
    cboNumItems->setEditText(QString());
    cboComments->setCurrentIndex(-1);
    cboComments->setEditText(QString());
}
void TClockPanel::SetProjectSelectorEnabled(bool enabled) { AccountRows->cboProject->setEnabled(enabled); }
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
    // Exact, case-sensitive match, the same one SelectComment uses.
    return cboComments->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}
void TClockPanel::InsertCommentHistoryTop(const QString& text)
{
    // insertItem can change the edit text, so the text is put back afterwards.
    const QString current = cboComments->currentText();
    cboComments->insertItem(0, text);
    cboComments->setEditText(current);
}
QStringList TClockPanel::CommentList() const { return ListedComments(cboComments); }

void TClockPanel::SetCommentList(const QStringList& items)
{
    // The same reload pattern as LoadComments: the typed text survives the new list.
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
    // Nothing is recalculated without a connected database module.
    if (DM && DM->Connected())
        m_totals.UpdateDayTotal();
}

void TClockPanel::SetDepositWarning(bool usedUp)
{
    // depositUsedUp is emitted only on the change from not used up to used up; repeated calls with
    // true do not emit it again.
    if (usedUp && !m_depositUsedUp)
        emit depositUsedUp();
    m_depositUsedUp = usedUp;
    // The colours are taken from the palette's button colour and the used-up state, then set on
    // the day-total field alone.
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
    // The first call only records the state. Later calls emit punched when the running state
    // flips; trayIconChanged is emitted on every call.
    const bool punch = m_trayStateKnown && running != m_running;
    m_trayStateKnown = true;
    m_running = running;
    m_trayHint = hint;
    emit trayIconChanged();
    if (punch)
        emit punched(running);
}
void TClockPanel::SetEditLastEnabled(bool enabled) { SetActionEnabled(mnuEditLastTimeCharge, enabled); }
void TClockPanel::SetCancelChargeEnabled(bool enabled) { SetActionEnabled(mnuCancelTimeCharge, enabled); }
void TClockPanel::SetPreviousAccountEnabled(bool enabled) { SetActionEnabled(mnuPreviousAccount, enabled); }
void TClockPanel::SetPauseEnabled(bool enabled)
{
    // The clock menu entry, the tray entry and the button are enabled together.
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
void TClockPanel::SetEditLastCaption(const QString& caption)
{
    if (mnuEditLastTimeCharge)
        mnuEditLastTimeCharge->setText(caption);
}
void TClockPanel::StartAutoPunchOutTimer()
{
    // The timer starts only when an automatic punch-out is set and ConfigureClockTimers has given
    // it an interval.
    if (Config->PunchOutAfterXHours != 0 && tmrPunchOut.interval() > 0)
        tmrPunchOut.start();
}
void TClockPanel::StopAutoPunchOutTimer() { tmrPunchOut.stop(); }
void TClockPanel::SetTotalsTimerRunning(bool run)
{
    // A zero interval keeps the totals timer stopped even when running was asked for.
    if (run && tmrUpdate.interval() > 0)
        tmrUpdate.start();
    else
        tmrUpdate.stop();
}

// Passes straight to the logic, without the task-list skip that RestoreClock sets up.
void TClockPanel::SwitchProject(const QString& projectID) { m_logic.SwitchProject(projectID); }
