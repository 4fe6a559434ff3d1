/*
 * Builds a one-screen layout file for Qt's offscreen platform and starts the application on it. It
 * then installs the message boxes and the linked reports and update modules, and runs every
 * registered Google Test.
 */
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/Messages.h"
#include "app/UpdateModule.h"
#include "reports/ReportsModule.h"

// The tour runs on one screen of 1280 x 1024, whatever screen the machine has.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    // A failed open or write ends the run with exit code 2 before any test starts.
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(R"({"screens": [{"name": "tour", "x": 0, "y": 0, "width": 1280, "height": 1024,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 2;
    f.close();
    // This is set before QApplication is built, because the platform plugin is chosen and read at
    // start-up.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    InstallMessageBoxes();
    UseLinkedReports(LinkedReportsEntry());
    UseLinkedUpdate(LinkedUpdateEntry());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
