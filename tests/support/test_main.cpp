#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No test reaches the desktop's own session bus (and so its keyring); tests that need a
    // secret store start a private one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
