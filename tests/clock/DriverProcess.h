#pragma once
#include <QProcess>
#include <gtest/gtest.h>

#include "TestEnv.h"

// Starts the headless clock as a process of its own in this test's home.
inline void StartDriver(QProcess& p, const TestEnv& env, const QStringList& args)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), env.home());
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.home() + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.home() + QStringLiteral("/share"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(PUNCH_DRIVER), args);
    ASSERT_TRUE(p.waitForStarted(10000));
}
