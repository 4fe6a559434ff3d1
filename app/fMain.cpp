/*
 * Builds and runs the program's main window around the clock panel. The constructor creates the
 * clock and the program tracker, builds the menus and the tray icon, and connects the clock's
 * signals to the windows they ask for. Initialize runs once the database is connected: it handles
 * login, settings and restoring the clock, and ShowOnStart then shows or hides the window.
 * RefreshControls re-applies settings after Options is accepted, and a five-second timer follows
 * the tray as it comes and goes. A close passes through closeEvent, which hides to the tray unless
 * the global AllowClose is set, and then through OnClosing, which saves state once.
 */
#include "app/fMain.h"

#include "base/AtomicFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <tuple>

#include "base/Clock.h"
#include "ui/Messages.h"
#include "ui/RecordWindow.h"
#include "ui/Shell.h"
#include "app/fAbout.h"
#include "app/fConvert.h"
#include "ui/UpdateEntry.h"
#include "app/fOptions.h"
#include "app/fTips.h"
#include "billing/fBilling.h"
#include "clock/ClockPanel.h"
#include "clock/ProgramTracking.h"
#include "clock/fManagePrograms.h"
#include "ui/ReportsEntry.h"
#include "ui/UndoAction.h"
#include "data/DM.h"
#include "datamanager/TableRules.h"
#include "datamanager/fBackup.h"
#include "datamanager/fTables.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "entry/fHours.h"
#include "records/fManageAccounts.h"
#include "records/fExpenses.h"
#include "records/fManageEstimates.h"
#include "mail/fMail.h"
#include "records/fManageTimeHistory.h"
#include "entry/fTimeSheet.h"
#include "security/Login.h"
#include "security/fLogin.h"
#include "security/fManageEmployeeAccounts.h"
#include "security/fManageSecurity.h"
#include "sync/fHandheldSync.h"
#include "security/LoginCommands.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "ui/LangForms.h"
#include "settings/Localizer.h"

// The constructor sets this and the destructor clears it only while it still points at the window
// being destroyed, so it names the window made most recently.
TfrmMain* frmMain = nullptr;
// Empty unless something sets it, in which case TrayAvailable answers with it instead of asking
// the platform.
std::optional<bool> TfrmMain::TrayAvailableOverride;

// A set override wins outright; for example, setting it to false drives HideToTray, FollowTray and
// closeEvent down their no-tray paths on any desktop.
bool TfrmMain::TrayAvailable()
{
    return TrayAvailableOverride ? *TrayAvailableOverride : QSystemTrayIcon::isSystemTrayAvailable();
}
// Exit, the tray's Close, EndSession and an accepted update set this to true just before close().
// A failed login also sets it, and a completed InitializeWindow sets it back to false.
bool AllowClose = false;

// Registered at static initialisation under the window's object name, with a factory that makes a
// fresh main window on request.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmMain"), [] { return new TfrmMain; });

namespace {
// The feedback command's mail link and the Help menu's web entries read these.
const char kSupportAddress[] = "support@zandrel.example";
const char kProductPage[] = "https://www.zandrel.example/hourvane/";
const char kOnlineHelp[] = "https://www.zandrel.example/hourvane/help/";
const char kHomePage[] = "https://www.zandrel.example/";

// The expenses of the clock's day and account.
void ShowClockExpenses(QWidget* owner, const TClockPanel* clock)
{
    // The project, task, client and working day all come from the clock, so the expenses window
    // opens on what the clock currently shows.
    ShowExpenses(owner, clock->SelectedProjectID(), clock->SelectedTaskID(), clock->SelectedClientID(),
                 clock->WorkingDay());
}

// The clock's totals and punch-out timers stand still while the data manager is open; each runs
// again afterwards as it did before, and the lists show what changed.
void OpenDataManager(QWidget* owner, TClockPanel* clock, int entry)
{
    // Both running states are read before anything is stopped. Restarting unconditionally
    // afterwards would switch on a timer that was off when the data manager opened.
    const bool totals = clock->tmrUpdate.isActive(), punchOut = clock->tmrPunchOut.isActive();
    clock->tmrUpdate.stop();
    clock->tmrPunchOut.stop();
    ShowDataManager(owner, entry);
    if (totals)
        clock->tmrUpdate.start();
    if (punchOut)
        clock->tmrPunchOut.start();
    // The clock is refreshed after the data manager closes, so that edits made there show in its
    // lists.
    clock->RefreshControls();
}

}  // namespace

// The order matters: the clock must exist before BuildMenus, because the menu lambdas capture
// m_clock and BuildMenus hands the clock its menus. The tray icon comes after BuildMenus, because
// TrayMenu is created there.
TfrmMain::TfrmMain(const QStringList& args) : m_args(args)
{
    // Set before anything else, so the global points at this window from here on.
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    SetLocalizerMainWindow(this);
    setWindowTitle(QStringLiteral("Hourvane"));
    // The clock becomes the central widget, and the window owns it as its parent.
    m_clock = new TClockPanel(this);
    setCentralWidget(m_clock);
    Tracker = new TProgramTracker(this);
    // The add-hours window receives the clock's comment list, and the callback writes back
    // whatever list it ends with.
    connect(m_clock, &TClockPanel::addHoursRequested, this, [this] {
        ShowAddHours(this, m_clock->CommentList(), [this](const QStringList& items) { m_clock->SetCommentList(items); });
    });
    connect(m_clock, &TClockPanel::expensesRequested, this, [this] { ShowClockExpenses(this, m_clock); });
    // A completion notice opens the mail window modally, and the signal handler returns only once
    // that window closes.
    connect(m_clock, &TClockPanel::completionNoticeReady, this, [this] {
        TfrmMail mail(this);
        mail.exec();
    });
    connect(m_clock, &TClockPanel::timesheetRequested, this, [this] { ShowTimeSheet(this, m_clock->IsPunchedIn()); });
    // Creates TrayMenu, which the tray icon below takes as its context menu.
    BuildMenus();

    // A new tray icon stays hidden until ShowTrayIcon, called through ApplyFrameSettings, makes it
    // visible.
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Hourvane"));
    TrayIcon->setIcon(m_clock->TrayIconForState());
    TrayIcon->setContextMenu(TrayMenu);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TfrmMain::OnTrayActivated);
    // Whenever the clock's state changes the icon, the tooltip follows it, falling back to the
    // program's name when the clock gives an empty hint.
    connect(m_clock, &TClockPanel::trayIconChanged, this, [this] {
        TrayIcon->setIcon(m_clock->TrayIconForState());
        const QString hint = m_clock->TrayHint();
        TrayIcon->setToolTip(hint.isEmpty() ? QStringLiteral("Hourvane") : hint);
    });

    // The flag is set here, before the window is first shown; later changes go through
    // ApplyFrameSettings, which touches the flag only when it differs.
    if (Config->AlwaysOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A tray can appear (or go) while the program runs; the platform sends no word of it.
    m_trayAvailable = TrayAvailable();
    // The tray is polled every 5000 ms. FollowTray compares each result with m_trayAvailable,
    // which is seeded just above, so only a change does anything.
    m_trayWatch.setInterval(5000);
    connect(&m_trayWatch, &QTimer::timeout, this, &TfrmMain::FollowTray);
    m_trayWatch.start();
    // The desktop session is ending: a running charge may be punched out first.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); });
}

// Clears the global only when it still names this window, so destroying an older window leaves a
// newer one's pointer alone.
TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

// The login, logout and change-password entries start disabled. InitializeWindow enables them
// according to the security settings, and the login commands change them later through LoginHost.
void TfrmMain::BuildMenus()
{
    mnuFile = AddNamedMenu(menuBar(), "mnuFile", "&File");
    // A fresh command host is built for each click, so every command gets callbacks bound to this
    // window.
    AddNamedAction(mnuFile, "mnuLogin", "&Login", this, [this] { LoginCommand(LoginHost()); })
        ->setEnabled(false);
    AddNamedAction(mnuFile, "mnuLogout", "L&ogout", this, [this] { LogoutCommand(LoginHost()); })
        ->setEnabled(false);
    AddNamedAction(mnuFile, "mnuChangePassword", "&Change password", this,
                            [this] { ChangePasswordCommand(LoginHost()); })
        ->setEnabled(false);
    mnuFile->addSeparator();
    // The setting chooses between tray and task bar. HideToTray itself falls back to minimising
    // when no tray exists.
    AddNamedAction(mnuFile, "mnuMinimize", "&Minimize", this, [this] {
        if (Config->MinimizeToTray)
            HideToTray();
        else
            MinimizeWindow();
    });
    // Setting AllowClose first keeps closeEvent from turning this close into hide-to-tray.
    AddNamedAction(mnuFile, "mnuExit", "E&xit", this, [this] {
        AllowClose = true;
        close();
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    // Undo of this session's last change to a time record; the clock follows through the data signal.
    AddUndoAction(this, AddNamedMenu(menuBar(), "mnuEdit", "&Edit"), {});
    // The View menu holds reports, the dashboard, the data manager and the converters.
    mnuView = AddNamedMenu(menuBar(), "mnuView", "&View");
    QAction* reports = AddNamedAction(mnuView, "mnuReports", "&Reports", this, [this] { OpenReportsWindow(this); });
    // The reports gate is checked at build time and again each time the View menu is about to
    // open, so a login or settings change made meanwhile is reflected.
    reports->setEnabled(GateReports());
    connect(mnuView, &QMenu::aboutToShow, this, [reports] { reports->setEnabled(GateReports()); });
    // This static hook lets the hours window open reports through this code path.
    TfrmHours::OpenReports = [](QWidget* owner) { OpenReportsWindow(owner); };
    AddNamedAction(mnuView, "mnuDashboard", "Dash&board", this, [this] { OpenDashboard(this); });
    AddNamedAction(mnuView, "mnuDataManager", "&Data Manager", this, [this] { OpenDataManager(this, m_clock, -1); });
    // The hook holds the clock through a QPointer. While the clock lives, its timers pause around
    // the data manager; once the clock is gone, the hook opens the data manager without touching
    // the clock.
    TfrmHours::OpenDataManager = [clock = QPointer<TClockPanel>(m_clock)](QWidget* owner) {
        if (clock)
            OpenDataManager(owner, clock, -1);
        else
            ShowDataManager(owner);
    };
    mnuView->addSeparator();
    AddNamedAction(mnuView, "mnuConverter", "HMS to Hours &Converter", this, [this] { ShowConvert(this, false); });
    AddNamedAction(mnuView, "mnuCalculator", "C&alculator", this, [this] { ShowConvert(this, true); });

    // The Tools menu holds options, billing, the account managers, backup, sync, security and the
    // language submenu.
    mnuTools = AddNamedMenu(menuBar(), "mnuTools", "&Tools");
    // ShowOptions returns true only when the dialog was accepted and saved, so the window
    // re-applies settings only then.
    AddNamedAction(mnuTools, "mnuOptions", "&Options", this, [this] {
        if (ShowOptions(this))
            RefreshControls();
    });
    // Billing opens on the client currently selected in the clock.
    AddNamedAction(mnuTools, "mnuBilling", "&Billing", this, [this] { ShowBilling(this, m_clock->SelectedClientID()); });
    mnuTools->addSeparator();
    // The clock refills its lists and quick-punch menus from the managers' change notices once they close.
    for (const auto& [name, text, kind] : {std::tuple{"mnuManageClients", "Manage &Clients", ManagerKind::Clients},
                                           std::tuple{"mnuManageProjects", "Manage &Projects", ManagerKind::Projects},
                                           std::tuple{"mnuManageTasks", "Manage &Tasks", ManagerKind::Tasks},
                                           std::tuple{"mnuManageItems", "Manage &Items", ManagerKind::Items}})
        AddNamedAction(mnuTools, name, text, this, [this, kind = kind] { ShowAccountManager(this, kind); });
    // Estimates open on the clock's selected client, project and task.
    AddNamedAction(mnuTools, "mnuManageTimeHistory", "Manage Time &History", this,
                   [this] { ShowManageTimeHistory(this); });
    AddNamedAction(mnuTools, "mnuManageEstimates", "Manage Esti&mates", this, [this] {
        ShowManageEstimates(this, m_clock->SelectedClientID(), m_clock->SelectedProjectID(), m_clock->SelectedTaskID());
    });
    AddNamedAction(mnuTools, "mnuManageExpenses", "Manage E&xpenses", this, [this] { ShowClockExpenses(this, m_clock); });
    mnuTools->addSeparator();
    // Starts disabled; ApplyProgramTracking enables it whenever TrackPrograms is on.
    AddNamedAction(mnuTools, "mnuManagePrograms", "Manage P&rograms", this,
                            [this] { ShowManagePrograms(this, Tracker); })
        ->setEnabled(false);
    AddNamedAction(mnuTools, "mnuBackup", "&Backup Data", this, [this] { BackupDataClick(this); });
    AddNamedAction(mnuTools, "mnuSyncWithApp", "Sync with &app", this, [this] { SyncWithHandheldClick(this); });
    mnuTools->addSeparator();
    AddNamedAction(mnuTools, "mnuManageSecurity", "Manage &Security", this, [this] { ShowManageSecurity(this); });
    // Work-group membership has no window of its own: the data manager opens on its table.
    AddNamedAction(mnuTools, "mnuManageWorkGroups", "Manage &WorkGroups", this,
                   [this] { OpenDataManager(this, m_clock, TableRules::EntryOf(QStringLiteral("WorkGrp"))); });
    // The structured binding kind is copied into its own capture because a lambda cannot capture a
    // structured binding directly, and this loop relies on that copy.
    for (const auto& [name, text, kind] : {std::tuple{"mnuManageUserClients", "Manage User C&lients", AccountKind::Client},
                                           std::tuple{"mnuManageUserProjects", "Manage User Pr&ojects", AccountKind::Project},
                                           std::tuple{"mnuManageUserTasks", "Manage User T&asks", AccountKind::Task}})
        AddNamedAction(mnuTools, name, text, this, [this, kind = kind] { ShowManageEmployeeAccounts(this, kind); });
    mnuTools->addSeparator();
    // Left empty here; BuildLanguageMenu fills it during InitializeWindow.
    mnuLanguage = AddNamedMenu(mnuTools, "mnuLanguage", "&Language");

    // Left empty here; the clock's BuildMenus fills it, together with its share of the tray menu.
    mnuClock = AddNamedMenu(menuBar(), "mnuClock", "&Clock");

    mnuHelp = AddNamedMenu(menuBar(), "mnuHelp", "&Help");
    // An empty topic opens the help contents, and the shortcut is the platform's usual help key.
    AddNamedAction(mnuHelp, "mnuContents", "&Contents", this, [] { OpenHelpTopic({}); })
        ->setShortcut(QKeySequence::HelpContents);
    AddNamedAction(mnuHelp, "mnuKeywordSearch", "&Keyword Search", this, [] { OpenHelpTopic(QStringLiteral("index")); });
    AddNamedAction(mnuHelp, "mnuCommonQuestions", "Common &Questions", this,
                   [] { OpenHelpTopic(QStringLiteral("topic1360")); });
    mnuHelp->addSeparator();
    AddNamedAction(mnuHelp, "mnuWebPage", "&Hourvane Web Page", this,
                   [] { OpenWebPage(QLatin1String(kProductPage), false); });
    AddNamedAction(mnuHelp, "mnuOnlineHelp", "Hourvane On-line &Help", this,
                   [] { OpenWebPage(QLatin1String(kOnlineHelp), false); });
    AddNamedAction(mnuHelp, "mnuTips", "&Tips", this, [this] { ShowTipsWindow(this); });
    AddNamedAction(mnuHelp, "mnuFeedback", "&E-mail Feedback", this, &TfrmMain::FeedbackClick);
    // The version check runs inside Guarded. When the user chooses to update, AllowClose is set
    // before close() so the program really ends instead of hiding to the tray.
    AddNamedAction(mnuHelp, "mnuCheckVersion", "Check for New &Version", this, [this] {
        bool update = false;
        Guarded([&update] { update = CheckForNewVersionThroughModule(false); });
        if (update) {
            AllowClose = true;
            close();
        }
    });
    // When the web page cannot be opened, a local help topic is shown instead.
    AddNamedAction(mnuHelp, "mnuOtherSoftware", "&Other Zandrel Software", this, [] {
        if (!OpenWebPage(QLatin1String(kHomePage), true))
            OpenHelpTopic(QStringLiteral("topic10020"));
    });
    mnuHelp->addSeparator();
    AddNamedAction(mnuHelp, "mnuAbout", "&About", this, &TfrmMain::AboutClick);

    // The tray menu runs, from top to bottom: help, the clock's own entries, then Restore and
    // Close, with separators between the groups.
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    AddNamedAction(TrayMenu, "mnuTrayHelp", "&Help", this, [] { OpenHelpTopic({}); });
    TrayMenu->addSeparator();
    // Gives the clock both menus, so its entries appear in the Clock menu and in the tray menu
    // alike.
    m_clock->BuildMenus(mnuClock, TrayMenu);
    TrayMenu->addSeparator();
    AddNamedAction(TrayMenu, "mnuTrayRestore", "&Restore", this, &TfrmMain::RestoreWindow);
    // Like Exit, this sets AllowClose first so the close really ends the program.
    AddNamedAction(TrayMenu, "mnuTrayClose", "&Close", this, [this] {
        AllowClose = true;
        close();
    });
}

// Searches all descendants for an action with that objectName and returns null when none matches.
// The callers here dereference the result directly, so the name must match one given in
// BuildMenus.
QAction* TfrmMain::Action(const QString& name) const { return findChild<QAction*>(name); }

// Bundles callbacks that let the login commands drive this window without depending on it. Each
// callback captures this, so the host must not outlive the window.
TLoginCommandHost TfrmMain::LoginHost()
{
    TLoginCommandHost h;
    // The menu bar's actions are its menus, so this enables or disables whole top-level menus.
    h.EnableTopMenus = [this](bool on) {
        for (QAction* a : menuBar()->actions())
            a->setEnabled(on);
    };
    h.EnableLogin = [this](bool on) { Action(QStringLiteral("mnuLogin"))->setEnabled(on); };
    h.EnableLogout = [this](bool on) { Action(QStringLiteral("mnuLogout"))->setEnabled(on); };
    h.EnableChangePassword = [this](bool on) { Action(QStringLiteral("mnuChangePassword"))->setEnabled(on); };
    h.SetCaption = [this](const QString& c) { setWindowTitle(c); };
    h.UpdateCaption = [this] { UpdateCaption(); };
    h.SwitchProject = [this](const QString& project) { m_clock->SwitchProject(project); };
    h.RefreshControls = [this] { RefreshControls(); };
    h.RequestClose = [this] { close(); };
    // The topic number is turned into a name; for example, 1360 becomes "topic1360".
    h.ShowHelp = [](int topic) { OpenHelpTopic(QStringLiteral("topic%1").arg(topic)); };
    return h;
}

// Nothing is sent when the prompt is cancelled or left empty.
void TfrmMain::FeedbackClick()
{
    const auto text = AskText(Translate(QStringLiteral("Enter Message")),
                              Translate(QStringLiteral("What is the query or comment you would like to send?")));
    if (!text || text->isEmpty())
        return;
    // Subject and body are percent-encoded first, and StrictMode makes setQuery take that text as
    // already encoded instead of encoding it again.
    QUrl url(QStringLiteral("mailto:") + QLatin1String(kSupportAddress));
    url.setQuery(QStringLiteral("subject=%1&body=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Hourvane Feedback"))),
                          QString::fromLatin1(QUrl::toPercentEncoding(*text))),
                 QUrl::StrictMode);
    // The mail link is handed to the desktop to open, which normally starts a message in the
    // default mail program.
    LaunchDocument(url.toString());
}

void TfrmMain::AboutClick()
{
    TfrmAbout about(this);
    about.exec();
}

// The menu is cleared before it is rebuilt, so repeated calls do not pile up duplicate entries.
void TfrmMain::BuildLanguageMenu()
{
    mnuLanguage->clear();
    ::BuildLanguageMenu(mnuLanguage, this);
    // English needs no file, and it must stay reachable once another language is chosen.
    const QList<QAction*> entries = mnuLanguage->actions();
    // The ampersand is removed and the comparison ignores case, so an entry such as "&English"
    // counts as English already listed.
    const bool listed = std::any_of(entries.begin(), entries.end(), [](const QAction* a) {
        return a->text().remove(QLatin1Char('&')).compare(QLatin1String("English"), Qt::CaseInsensitive) == 0;
    });
    if (!listed) {
        auto* english = new QAction(QStringLiteral("English"), mnuLanguage);
        // Inserted before the first entry. On an empty menu, value(0) gives null and insertAction
        // appends instead.
        mnuLanguage->insertAction(entries.value(0), english);
        connect(english, &QAction::triggered, this, [this] { LangExec(this, QStringLiteral("English")); });
    }
}

// A start that refuses to run records its start here. A normal start is recorded by ShowOnStart
// once the window is up.
bool TfrmMain::Initialize()
{
    const bool run = InitializeWindow();
    // A start that shows no window is recorded at once; otherwise just after the window shows.
    if (!run)
        DM->RecordStart();
    return run;
}

bool TfrmMain::InitializeWindow()
{
    // A database error here is shown as a warning, and the start carries on regardless.
    try {
        TimeRecords::FillNullAccountIDs();
    } catch (const DbError& e) {
        ShowMessageBox(e.message(), MsgIcon::Warning);
    }
    PurgeOldBackups();
    // The security level is reset before any login, so a login below is what sets it.
    Config->SecurityLevel = QLatin1Char('U');
    bool loginOk = true;
    // The menu bar is hidden while the forced login dialog runs, so no menu can be used behind it,
    // and it returns whatever the outcome.
    if (SecurityOn() && Config->ForceLogin) {
        menuBar()->setVisible(false);
        loginOk = StartupLogin(&ShowLoginDialog);
        menuBar()->setVisible(true);
        if (loginOk) {
            DM->ApplyLoginFilter();
            Action(QStringLiteral("mnuLogout"))->setEnabled(true);
            Action(QStringLiteral("mnuChangePassword"))->setEnabled(true);
            Action(QStringLiteral("mnuLogin"))->setEnabled(false);
        }
    }
    // AllowClose is set so the close that follows ends the program instead of hiding it to the
    // tray.
    if (!loginOk) {
        AllowClose = true;
        return false;
    }
    UpdateCaption();
    if (SecurityOn() && Config->IsAdmin()) {
        DM->ApplyLoginFilter();
        ShowMessageBox(Translate(QStringLiteral("Logged in as Administrator.")), MsgIcon::Information);
    }
    // No older start-up entry exists on this platform; the check is done once and remembered.
    if (!Config->OldStartupChecked) {
        Config->OldStartupChecked = true;
        Config->SaveUserSettings();
    }
    HelpFile = UserGuidePath();
    // A data folder made before, restored or shared may lack them; a translator's own file stays.
    InstallShippedLanguages(Config->DataPath);
    TranslateMainWindow(this);
    // Set only on a completed start. OnClosing uses its validity to decide whether there is
    // anything to save.
    ProgramStartTime = Now();
    BuildLanguageMenu();
    m_clock->BuildRecentAccountsMenu();
    m_clock->RestoreClock();  // fills the lists through the clock's own RefreshControls
    ApplyProgramTracking();
    ApplyFrameSettings();
    // Comes after the clock is restored and its lists are filled.
    if (Config->PunchInOnStart)
        m_clock->PunchInOnStart();
    m_clock->LoadComments();
    // A finished start leaves close requests free to hide to the tray when the settings ask for
    // it.
    AllowClose = false;
    // Login is offered when security is on without a forced login. Logout and change password are
    // offered when login was forced, since someone is already logged in.
    Action(QStringLiteral("mnuLogin"))->setEnabled(SecurityOn() && !Config->ForceLogin);
    Action(QStringLiteral("mnuLogout"))->setEnabled(SecurityOn() && Config->ForceLogin);
    Action(QStringLiteral("mnuChangePassword"))->setEnabled(SecurityOn() && Config->ForceLogin);
    return true;
}

// Re-applies the settings in this order: the clock first, then the frame's on-top flag and tray
// icon, then program tracking.
void TfrmMain::RefreshControls()
{
    m_clock->RefreshControls();
    ApplyFrameSettings();
    ApplyProgramTracking();
}

// Tracking and its menu entry both follow the same setting, so the managing window is reachable
// only while tracking runs.
void TfrmMain::ApplyProgramTracking()
{
    Tracker->SetActive(Config->TrackPrograms);
    Action(QStringLiteral("mnuManagePrograms"))->setEnabled(Config->TrackPrograms);
}

void TfrmMain::ApplyFrameSettings()
{
    // Changing the flag re-creates a shown window, so it is touched only when it differs.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != Config->AlwaysOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, Config->AlwaysOnTop);
    // The icon's visibility follows MinimizeToTray, and ShowTrayIcon additionally requires a tray.
    ShowTrayIcon(Config->MinimizeToTray);
}

// The clock's commands own the caption text.
void TfrmMain::UpdateCaption() { m_clock->Commands().RestoreCaption(); }

void TfrmMain::ShowTrayIcon(bool show)
{
    // Without a tray (offscreen, bare X servers, many desktops) the program runs without the icon.
    TrayIcon->setVisible(show && TrayAvailable());
}

void TfrmMain::HideToTray()
{
    // With no tray there would be no icon to bring the window back: the task bar keeps it.
    if (!TrayAvailable()) {
        MinimizeWindow();
        return;
    }
    // The window is hidden before the icon is shown, so the icon is the only way back.
    hide();
    ShowTrayIcon(true);
}

// The icon is hidden because a minimised window returns through the task bar, not the tray.
void TfrmMain::MinimizeWindow()
{
    showMinimized();
    ShowTrayIcon(false);
}

// When StartMinimized is set, the same tray-or-task-bar choice as the Minimize menu applies;
// otherwise the window is shown normally.
void TfrmMain::ShowOnStart()
{
    if (Config->StartMinimized) {
        if (Config->MinimizeToTray)
            HideToTray();
        else
            MinimizeWindow();
    } else {
        show();
    }
    // A zero-delay timer runs after control returns to the event loop, so the tips appear over a
    // window that is already shown.
    if (Config->ShowTips)
        QTimer::singleShot(0, this, [this] { ShowTipsWindow(this); });
    // The presence row waits for the window: its commit syncs the disk, which can take long.
    QTimer::singleShot(0, this, [] {
        // The database is checked again because this runs later, when it might no longer be
        // connected.
        if (DM && DM->Connected())
            DM->RecordStart();
    });
}

// Returns at once unless the tray's presence has changed since the last check.
void TfrmMain::FollowTray()
{
    const bool available = TrayAvailable();
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    ShowTrayIcon(Config->MinimizeToTray);
    // Hidden to a tray that has gone: the task bar takes the window, or nothing could bring it back.
    if (!available && !isVisible() && !m_closingDone)
        MinimizeWindow();
}

// Brings the window forward whether it was hidden to the tray or minimised.
void TfrmMain::RestoreWindow()
{
    showNormal();
    raise();
    activateWindow();
}

// Only a plain activation (Trigger) toggles the window; other activation reasons are ignored. A
// visible, unminimised window goes to the tray, and any other state is restored.
void TfrmMain::OnTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (isVisible() && !isMinimized())
        HideToTray();
    else
        RestoreWindow();
}

// AllowClose is set so the close really ends the program, even with minimise-to-tray on.
void TfrmMain::EndSession()
{
    if (Config->PunchOutOnWindowsClose)
        m_clock->Logic().QuietPunchOut();
    AllowClose = true;
    close();
}

// Hiding is deferred through a zero-delay timer, so the minimise completes before HideToTray runs.
// Without a tray, the window stays minimised in the task bar.
void TfrmMain::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange && isMinimized() && Config && Config->MinimizeToTray &&
        TrayAvailable()) {
        QTimer::singleShot(0, this, &TfrmMain::HideToTray);
    }
    QMainWindow::changeEvent(e);
}

bool TfrmMain::event(QEvent* e)
{
    // The stored place is taken when the window first becomes active; later activations keep
    // wherever the user has since moved it.
    if (e->type() == QEvent::WindowActivate && Config && !m_placeRestored) {
        m_placeRestored = true;
        RestoreFormPosition(this, Config->DefaultIniFile);
    }
    return QMainWindow::event(e);
}

// Without AllowClose, and with a tray present and MinimizeToTray on, the close is refused and the
// window goes to the tray. Otherwise the saving runs, the close is accepted and closed() is
// emitted.
void TfrmMain::closeEvent(QCloseEvent* e)
{
    if (Config->MinimizeToTray && !AllowClose && TrayAvailable()) {
        HideToTray();
        e->ignore();
        return;
    }
    OnClosing();
    e->accept();
    emit closed();
}

// m_closingDone makes the saving run at most once, however many closes arrive. FollowTray also
// reads it, so it does not re-minimise a window that is closing.
void TfrmMain::OnClosing()
{
    if (m_closingDone)
        return;
    m_closingDone = true;
    try {
        // Every timer stops first, so nothing fires while state is being saved.
        m_clock->StopTimers();
        m_trayWatch.stop();
        if (DM)
            DM->BackupDataTimer.stop();
        // A start that was refused (no database, failed login) loaded no selection or window
        // place, so it saves none over the user's.
        if (!ProgramStartTime.isValid())
            return;
        // The selection and settings are saved before the punch-out that follows, as the comment
        // below relies on.
        m_clock->SaveSelection();
        Config->SaveUserSettings();
        // The selection was just saved: the selected project is the current one.
        if (Config->PunchOutOnProgramClose)
            m_clock->Logic().QuietPunchOut();
        // The window's position goes to the default ini file, and the event handler reads it back
        // there on the next start.
        SaveFormPosition(this, Config->DefaultIniFile);
        // The usage line, spanning from the start time to now, is appended only when the data
        // folder exists. A failed append is shown as a warning.
        if (QDir(Config->DataPath).exists()) {
            const QString line = UsageLogLine(ProgramStartTime, Now(), Config->LoginID);
            if (const auto r = AtomicFile::Append(Config->DataPath + QStringLiteral("Hourvane.log"),
                                                  (line + QLatin1Char('\n')).toUtf8());
                !r)
                ShowMessageBox(r.error, MsgIcon::Warning);
        }
    } catch (const std::exception& e) {
        // Any standard exception is shown as a warning instead of leaving the close handler.
        ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
    }
}
