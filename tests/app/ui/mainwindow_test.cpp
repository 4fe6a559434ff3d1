#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "app/fMain.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "StoredRows.h"
#include "TestEnv.h"

namespace {
struct TrayGuard {
    explicit TrayGuard(bool available) { TfrmMain::TrayAvailableOverride = available; }
    ~TrayGuard() { TfrmMain::TrayAvailableOverride.reset(); }
};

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
    EXPECT_FALSE(w.Action("mnuReports")->isEnabled());  // its window does not exist yet
    for (const char* menu : {"mnuFile", "mnuView", "mnuTools", "mnuClock", "mnuHelp"})
        EXPECT_NE(w.findChild<QMenu*>(menu), nullptr) << menu;
    w.show();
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
    w.close();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(UsageLog().isEmpty());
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
    w.close();
    EXPECT_TRUE(closed);
}

TEST(MainWindow, FeedbackOpensNothingForAnEmptyText)
{
    TestEnv env;
    TfrmMain w;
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
    const QImage stopped = w.TrayIcon->icon().pixmap(16, 16).toImage();
    w.Action("mnuPunchIn")->trigger();
    ASSERT_TRUE(OneOpenRecord());
    EXPECT_TRUE(w.TrayIcon->toolTip().startsWith("Hourvane - ")) << w.TrayIcon->toolTip().toStdString();
    EXPECT_NE(w.TrayIcon->icon().pixmap(16, 16).toImage(), stopped);
}
