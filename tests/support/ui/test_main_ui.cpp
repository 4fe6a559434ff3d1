#include <QApplication>
#include <gtest/gtest.h>

#include "ui/Messages.h"
#include "app/UpdateModule.h"
#include "reports/ReportsModule.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // No test reaches the desktop's own session bus (and so its keyring); tests that need a
    // secret store start a private one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    InstallMessageBoxes();
    UseLinkedReports(LinkedReportsEntry());
    UseLinkedUpdate(LinkedUpdateEntry());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
