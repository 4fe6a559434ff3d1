/*
 * Drives the main window TfrmMain through start, closing, tray handling, punching in and out,
 * language switching and program tracking. Each test builds a TestEnv first, then sets Config
 * fields and, where the tray matters, a TrayGuard, before constructing the window and calling
 * Initialize. FakeClock pins the time, so usage log lines and punch rows can be matched exactly.
 * Messages the window shows are collected in env.messages, and answers to prompts are queued in
 * env.inputs and consumed in order.
 */
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/fMain.h"
#include "base/AtomicFile.h"
#include "clock/ClockPanel.h"
#include "clock/ProgramTracking.h"
#include "datamanager/fArchive.h"
#include "datamanager/fImportCSV.h"
#include "reports/fReportDesigner.h"
#include "reports/fReports.h"
#include "security/Login.h"
#include "security/Secure.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// Forces tray availability for the guard's lifetime and resets the override when destroyed, so the
// next test starts with no forced value. A test may still change the override while the guard
// lives.
struct TrayGuard {
    explicit TrayGuard(bool available) { TfrmMain::TrayAvailableOverride = available; }
    ~TrayGuard() { TfrmMain::TrayAvailableOverride.reset(); }
};

// A missing or unreadable log gives an empty string, which the tests read as no run having been
// logged.
QString UsageLog()
{
    QFile f(Config->DataPath + "Hourvane.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(MainWindow, InitializeSetsCaptionMenusAndClosingLogsTheRun)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2025, 5, 6), QTime(9, 15, 0)));
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    EXPECT_EQ(w.windowTitle(), "Hourvane");
    EXPECT_FALSE(w.Action("mnuLogin")->isEnabled());
    EXPECT_FALSE(w.Action("mnuLogout")->isEnabled());
    EXPECT_TRUE(w.Action("mnuExit")->isEnabled());
    EXPECT_TRUE(w.Action("mnuReports")->isEnabled());  // security off: everyone may view reports
    for (const char* menu : {"mnuFile", "mnuView", "mnuTools", "mnuClock", "mnuHelp"})
        EXPECT_NE(w.findChild<QMenu*>(menu), nullptr) << menu;
    w.show();
    // The run's end comes from the clock at exit. Starting at 09:15:00 and leaving at 17:45:30
    // gives a line with both dates and times in 12-hour form, followed by a quoted field.
    clock.set(QDateTime(QDate(2025, 5, 6), QTime(17, 45, 30)));
    w.Action("mnuExit")->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(UsageLog().startsWith("05/06/2025,09:15:00 AM,05/06/2025,05:45:30 PM,\"")) << UsageLog().toStdString();
}

TEST(MainWindow, ForcedLoginShowsTheLoginInTheCaption)
{
    TestEnv env;
    Config->ForceLogin = true;
    Config->LoginID = "dana";
    TfrmMain w;
    // Initialize is not called here. UpdateCaption alone appends the forced login after a dash.
    w.UpdateCaption();
    EXPECT_EQ(w.windowTitle(), "Hourvane - dana");
}

TEST(MainWindow, CloseBoxHidesToTrayButExitEnds)
{
    TestEnv env;
    TrayGuard tray(true);
    Config->MinimizeToTray = true;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    w.show();
    bool closed = false;
    QObject::connect(&w, &TfrmMain::closed, [&] { closed = true; });
    // With a tray and MinimizeToTray, the close box only hides the window. closed is not emitted
    // and nothing is logged until Exit.
    w.close();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(UsageLog().isEmpty());
    // RestoreWindow brings the window back from the tray. Exit then ends the run and writes the
    // log.
    w.RestoreWindow();
    EXPECT_TRUE(w.isVisible());
    w.Action("mnuExit")->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(UsageLog().isEmpty());
}

TEST(MainWindow, SessionEndClosesEvenWhenMinimizingToTray)
{
    TestEnv env;
    TrayGuard tray(true);
    Config->MinimizeToTray = true;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    w.show();
    bool closed = false;
    QObject::connect(&w, &TfrmMain::closed, [&] { closed = true; });
    // EndSession emits closed even though the close box would only hide to the tray here.
    w.EndSession();
    EXPECT_TRUE(closed);
}

TEST(MainWindow, WithoutATrayTheCloseBoxEndsTheProgram)
{
    TestEnv env;
    TrayGuard tray(false);
    Config->MinimizeToTray = true;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    w.show();
    bool closed = false;
    QObject::connect(&w, &TfrmMain::closed, [&] { closed = true; });
    // With the tray override false, MinimizeToTray has no effect and the close box emits closed.
    w.close();
    EXPECT_TRUE(closed);
}

TEST(MainWindow, FeedbackOpensNothingForAnEmptyText)
{
    TestEnv env;
    TfrmMain w;
    // An empty answer is queued for the feedback prompt. The test checks that it was consumed and
    // that no message followed.
    env.inputs.push_back(QString());
    w.Action("mnuFeedback")->trigger();
    EXPECT_TRUE(env.messages.empty());
    EXPECT_TRUE(env.inputs.empty());
}

TEST(MainWindow, PlaceIsSavedOnCloseAndUsedAtNextStart)
{
    TestEnv env;
    AllowClose = false;
    {
        TfrmMain w;
        ASSERT_TRUE(w.Initialize());
        w.resize(333, 444);
        w.move(21, 32);
        w.show();
        w.Action("mnuExit")->trigger();
    }
    TfrmMain w2;
    w2.show();
    w2.activateWindow();
    QApplication::processEvents();
    // After pending events are processed, a WindowActivate event is sent explicitly before the
    // size is checked.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w2, &activate);
    EXPECT_EQ(w2.size(), QSize(333, 444));
}

TEST(MainWindow, TrayFollowsTheRunningCharge)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2025, 5, 6), QTime(9, 0)));
    Config->ForceProject = false;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    EXPECT_EQ(w.TrayIcon->toolTip(), "Hourvane");
    // The 16-pixel tray image is kept before punching in, so it can be compared pixel for pixel
    // after the charge starts.
    const QImage stopped = w.TrayIcon->icon().pixmap(16, 16).toImage();
    w.Action("mnuPunchIn")->trigger();
    ASSERT_TRUE(OneOpenRecord());
    EXPECT_TRUE(w.TrayIcon->toolTip().startsWith("Hourvane - ")) << w.TrayIcon->toolTip().toStdString();
    EXPECT_NE(w.TrayIcon->icon().pixmap(16, 16).toImage(), stopped);
}

namespace {
// Punches in through the Clock menu, with no account forced.
void PunchIn(TfrmMain& w)
{
    // ForceProject off lets the punch-in go ahead without an account being chosen.
    Config->ForceProject = false;
    w.Action("mnuPunchIn")->trigger();
    ASSERT_TRUE(OneOpenRecord());
}
}  // namespace

TEST(MainWindow, ProgramCloseAndSessionEndPunchOutOnlyWhenAsked)
{
    // onProgramClose and onSessionEnd feed PunchOutOnProgramClose and PunchOutOnWindowsClose.
    // sessionEnds picks EndSession over Exit, and closed says whether the open row must end up
    // closed. Only the fifth case, with both settings off, leaves a session end with the row open.
    const struct {
        const char* name;
        bool onProgramClose, onSessionEnd, sessionEnds, closed;
    } cases[] = {
        {"exit, asked", true, false, false, true},
        {"exit, not asked", false, true, false, false},
        {"session end, asked", false, true, true, true},
        {"session end, not asked", true, false, true, true},  // the close itself still punches out
        {"session end, neither", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        FakeClock clock(QDateTime(QDate(2025, 5, 6), QTime(9, 0)));
        Config->PunchOutOnProgramClose = c.onProgramClose;
        Config->PunchOutOnWindowsClose = c.onSessionEnd;
        AllowClose = false;
        TfrmMain w;
        ASSERT_TRUE(w.Initialize());
        w.show();
        PunchIn(w);
        // The row is punched in at 09:00 and left at 11:30, so a closed row ends at 2025-05-06
        // 11:30:00.000 in its stored text form.
        clock.set(QDateTime(QDate(2025, 5, 6), QTime(11, 30)));
        if (c.sessionEnds)
            w.EndSession();
        else
            w.Action("mnuExit")->trigger();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(OpenTimeRows().empty(), c.closed);
        if (c.closed)
            EXPECT_EQ(ClosedTimeRows().at(0).end, "2025-05-06 11:30:00.000");
        EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    }
}

TEST(MainWindow, PunchInOnStart)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2025, 5, 6), QTime(8, 5)));
    Config->ForceProject = false;
    // PunchInOnStart makes Initialize open a row at the clock's 08:05 and leave the clock panel
    // punched in, with Pause enabled.
    Config->PunchInOnStart = true;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    ASSERT_TRUE(OneOpenRecord());
    EXPECT_EQ(OpenTimeRows().at(0).start, "2025-05-06 08:05:00.000");
    EXPECT_TRUE(w.Clock()->IsPunchedIn());
    EXPECT_TRUE(w.Action("mnuPause")->isEnabled());
}

TEST(MainWindow, WithoutATrayMinimizingKeepsTheWindowOnTheTaskBar)
{
    // File "&Minimize" and StartMinimized, with and without a tray, with and without MinimizeToTray.
    const struct {
        const char* name;
        // tray sets the override, toTray is MinimizeToTray and startMinimized is StartMinimized.
        // hidden, minimized and iconShown give the expected state after the menu entry or
        // ShowOnStart.
        bool tray, toTray, startMinimized;
        bool hidden, minimized, iconShown;
    } cases[] = {
        {"menu, tray", true, true, false, true, false, true},
        {"menu, no tray", false, true, false, false, true, false},
        {"menu, taskbar", true, false, false, false, true, false},
        {"start, tray", true, true, true, true, false, true},
        {"start, no tray", false, true, true, false, true, false},
        {"start, taskbar", false, false, true, false, true, false},
        {"start, shown", false, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        TrayGuard tray(c.tray);
        Config->MinimizeToTray = c.toTray;
        Config->StartMinimized = c.startMinimized;
        AllowClose = false;
        TfrmMain w;
        ASSERT_TRUE(w.Initialize());
        // Cases named "menu" show the window and use File Minimize. The rest go through
        // ShowOnStart.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("menu"))) {
            w.show();
            w.Action("mnuMinimize")->trigger();
        } else {
            w.ShowOnStart();
        }
        // Pending events are processed so the state is checked after any queued change.
        QApplication::processEvents();
        // Only a tray with MinimizeToTray hides the window and shows the icon. Otherwise the
        // window stays visible and minimized, except in "start, shown", where StartMinimized is
        // off.
        EXPECT_EQ(!w.isVisible(), c.hidden);
        // A hidden window is not counted as minimized, because visibility is tested first.
        EXPECT_EQ(w.isVisible() && w.isMinimized(), c.minimized);
        EXPECT_EQ(w.TrayIcon->isVisible(), c.iconShown);
    }
}

TEST(MainWindow, ATrayThatAppearsLaterGetsTheIconAndTheTrayRules)
{
    TestEnv env;
    TrayGuard tray(false);
    Config->MinimizeToTray = true;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    w.show();
    EXPECT_FALSE(w.TrayIcon->isVisible());
    // The override is switched directly while the guard lives. FollowTray then shows the icon and
    // makes the close box hide to the tray.
    TfrmMain::TrayAvailableOverride = true;
    w.FollowTray();
    EXPECT_TRUE(w.TrayIcon->isVisible());
    bool closed = false;
    QObject::connect(&w, &TfrmMain::closed, [&] { closed = true; });
    w.close();
    EXPECT_FALSE(closed) << "the close box now hides to the tray";
    EXPECT_FALSE(w.isVisible());
    // The tray goes away again: the window comes back rather than staying out of reach.
    TfrmMain::TrayAvailableOverride = false;
    w.FollowTray();
    EXPECT_TRUE(w.isVisible());
}

TEST(MainWindow, ForcedStartUpLoginGreetsTheAdministrator)
{
    TestEnv env;
    Secure->Security = true;
    Config->ForceLogin = true;
    EnsureAdministrator();
    AllowClose = false;
    // Acts only on the login dialog once it is visible: fills login and password and presses OK,
    // so the forced login inside Initialize succeeds.
    ModalWatch<> driver([](QWidget* dlg) {
        if (dlg->objectName() != QLatin1String("frmLogin") || !dlg->isVisible())
            return;
        dlg->findChild<QComboBox*>("cboLoginID")->setEditText("Administrator");
        dlg->findChild<QLineEdit*>("edtPassword")->setText("tulip");
        dlg->findChild<QPushButton*>("btnOK")->click();
    });
    TfrmMain w;
    const bool started = w.Initialize();
    driver.stop();
    // The watch is stopped and security switched off before ASSERT_TRUE, so a failed start does
    // not leave security on in the shared Secure object.
    Secure->Security = false;
    ASSERT_TRUE(started);
    EXPECT_EQ(env.messageTexts(), QStringList{"Logged in as Administrator."});
    EXPECT_EQ(w.windowTitle(), "Hourvane - Administrator");
    EXPECT_TRUE(w.Action("mnuLogout")->isEnabled());
    EXPECT_FALSE(w.Action("mnuLogin")->isEnabled());
}

namespace {
// The shipped German file in a private program folder.
void ShipGerman()
{
    // Points AppPath at an app folder beside the data folder. It then copies the German language
    // file from the folder of the binary named by the build-time macro into it.
    Config->AppPath = QDir(Config->DataPath).absoluteFilePath("../app/");
    ASSERT_TRUE(QDir().mkpath(Config->AppPath));
    const QString shipped = QFileInfo(QStringLiteral(HOURVANE_BINARY)).absolutePath() + "/German.lng";
    ASSERT_TRUE(QFile::copy(shipped, Config->AppPath + "German.lng")) << shipped.toStdString();
}
// Returns the menu's entry texts in order, so a whole menu can be compared at once.
QStringList Entries(QMenu* menu)
{
    QStringList l;
    for (QAction* a : menu->actions())
        l << a->text();
    return l;
}
}  // namespace

TEST(MainWindow, LanguageMenuRoundTripEndsInEnglishWithTheFirmsTerms)
{
    TestEnv env;
    ShipGerman();
    Config->ProjectTerm = "Matter";
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    auto* lblProject = w.findChild<QLabel*>("lblProject");
    ASSERT_NE(lblProject, nullptr);
    EXPECT_EQ(lblProject->text(), "Matter");
    // English comes first and the shipped German file second, so the triggers below use index 1
    // for German and 0 for English.
    ASSERT_EQ(Entries(w.mnuLanguage), QStringList({"English", "German"}));

    w.mnuLanguage->actions().at(1)->trigger();
    EXPECT_EQ(Config->Language, "German");
    EXPECT_EQ(w.mnuFile->title(), "&Datei");
    EXPECT_EQ(w.Action("mnuMinimize")->text(), "&Minimieren");
    // In German the label shows the language file's term rather than ProjectTerm. Back in English,
    // ProjectTerm's Matter returns.
    EXPECT_EQ(lblProject->text(), "Projekt");
    w.show();
    Shoot(&w, "frmMain-German.png");

    w.mnuLanguage->actions().at(0)->trigger();
    EXPECT_EQ(Config->Language, "English");
    EXPECT_EQ(w.mnuFile->title(), "&File");
    EXPECT_EQ(w.Action("mnuMinimize")->text(), "&Minimize");
    EXPECT_EQ(lblProject->text(), "Matter");
    Shoot(&w, "frmMain-English.png");
    // The choice of language is read back from the machine-wide default ini, under Options,
    // Language.
    IniFile machine(Config->CommonDefaultIniFile);
    machine.Load();
    EXPECT_EQ(machine.ReadString("Options", "Language", {}), "English");
}

// The windows the language file reached last: each opens in German, its values untouched.
TEST(MainWindow, ReportAndDataWindowsOpenInGerman)
{
    TestEnv env;
    ShipGerman();
    Config->Language = "German";
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());

    // The true argument selects the direction whose title is checked below.
    TfrmArchive unarchive(true);
    unarchive.show();
    EXPECT_EQ(unarchive.windowTitle(), "Archivierten Zeitverlauf zurückholen") << "one window, the direction's title";
    EXPECT_EQ(unarchive.btnCancel->text(), "Abb&rechen");

    TfrmImportCSV wizard(DM, Config->DataPath);
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), "Textimport-Assistent");
    EXPECT_EQ(wizard.btnNext->text(), "&Weiter");
    EXPECT_EQ(wizard.lstTables->item(0)->text(), "Archive") << "table names are no texts";
    EXPECT_EQ(wizard.cboDateOrder->itemText(0), "DMY");

    TfrmReports reports(nullptr);
    // The login count is taken before show, so it can be seen that translating leaves the list's
    // entries alone.
    const int logins = reports.cboUser->count();
    reports.show();
    EXPECT_EQ(reports.windowTitle(), "Zeitberichte");
    EXPECT_EQ(reports.btnPrint->text(), "Druc&ken");
    EXPECT_EQ(reports.cboUser->count(), logins);

    TfrmReportDesigner designer(&reports, {}, {});
    designer.show();
    EXPECT_EQ(designer.windowTitle(), "Berichtsdesigner - Neuer Bericht");
    EXPECT_EQ(designer.btnSaveAs->text(), "Speichern &unter...");
    Config->Language = "English";
}

TEST(MainWindow, ADataFolderWithoutLanguageFilesGetsTheShippedOnes)
{
    TestEnv env;
    ShipGerman();
    const QString mine = Config->DataPath + "Languages/French.lng";
    ASSERT_TRUE(QDir().mkpath(Config->DataPath + "Languages"));
    ASSERT_TRUE(AtomicFile::Write(mine, "[Messages]\nHello=Salut\n"));
    // The copied file in the app folder is then given different text. An overwrite of the data
    // folder's French file would therefore show in the final check.
    QFile::copy(mine, Config->AppPath + "French.lng");
    ASSERT_TRUE(AtomicFile::Write(Config->AppPath + "French.lng", "[Messages]\nHello=Bonjour\n"));
    ASSERT_FALSE(QFileInfo::exists(Config->DataPath + "Languages/German.lng"));
    Config->Language = "German";
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    // Starting in German copies the shipped file into the data folder's Languages, whose only file
    // was French before.
    EXPECT_TRUE(QFileInfo::exists(Config->DataPath + "Languages/German.lng"));
    EXPECT_EQ(w.mnuFile->title(), "&Datei");
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Messages]\nHello=Salut\n") << "a translator's file stays as it is";
    Config->Language = "English";
}

TEST(MainWindow, ProgramTrackingFollowsItsSetting)
{
    TestEnv env;
    AllowClose = false;
    // Off, on, off: each new window's Manage Programs entry and tracker follow the setting,
    // including turning back off.
    for (const bool track : {false, true, false}) {
        Config->TrackPrograms = track;
        TfrmMain w;
        ASSERT_TRUE(w.Initialize());
        EXPECT_EQ(w.Action("mnuManagePrograms")->isEnabled(), track);
        EXPECT_EQ(w.Tracker->Active(), track);
    }
}
