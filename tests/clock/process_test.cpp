#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "StoredRows.h"
#include "TestEnv.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"

namespace {
// Starts the headless clock in this test's home.
void StartDriver(QProcess& p, const TestEnv& env, const QStringList& args)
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

TEST(PunchProcess, ChargeOfAKilledProgramRunsOnAtTheNextStart)
{
    TestEnv env;
    QProcess holder;
    StartDriver(holder, env, {"hold", "alice", "P9"});
    ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "IN");
    holder.kill();  // SIGKILL: no shutdown code runs
    ASSERT_TRUE(holder.waitForFinished(10000));

    QProcess fresh;
    StartDriver(fresh, env, {"open", "alice"});
    ASSERT_TRUE(fresh.waitForFinished(20000));
    const QString line = QString::fromUtf8(fresh.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(line.startsWith(QStringLiteral("OPEN P9\t"))) << line.toStdString();
    EXPECT_EQ(line.section(QLatin1Char('\t'), 1).size(), 8) << "the In field shows the running charge's start";

    Config->LoginID = QStringLiteral("alice");
    EXPECT_EQ(GetOpenProject(), "P9");
    EXPECT_NE(FindOpenRecord(QStringLiteral("P9")), -1);
}

TEST(PunchProcess, CommentLeftInTheBoxSurvivesAKill)
{
    TestEnv env;
    QProcess holder;
    StartDriver(holder, env, {"comment", "alice", "P9", "call with Acme"});
    ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "COMMENTED");
    holder.kill();  // SIGKILL: no punch-out, no shutdown code
    ASSERT_TRUE(holder.waitForFinished(10000));

    const auto open = OpenTimeRows(QStringLiteral("alice"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].comments.toString(), QStringLiteral("call with Acme"));
    QFile history(Config->DataPath + QStringLiteral("Comments.txt"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(history.readAll(), QByteArray("call with Acme\n"));
}

void CheckRows(const QString& login, int expected)
{
    int rows = 0, open = 0, negative = 0;
    for (const TimeRow& r : ReadTimeRows()) {
        if (r.login != login)
            continue;
        ++rows;
        open += r.open();
        negative += !r.open() && r.end < r.start;
    }
    EXPECT_EQ(rows, expected) << login.toStdString();
    EXPECT_EQ(open, 0) << "no charge left open";
    EXPECT_EQ(negative, 0) << "no negative charge";
}

TEST(PunchProcess, TwoProgramsOnOneDataFolderLoseNoRow)
{
    TestEnv env;
    constexpr int kPairs = 500;
    struct Case {
        const char *loginA, *loginB;
    } cases[] = {{"alice", "bob"}, {"carol", "carol"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loginA) + "/" + c.loginB);
        QProcess a, b;
        StartDriver(a, env, {"loop", c.loginA, "PA", QString::number(kPairs)});
        StartDriver(b, env, {"loop", c.loginB, "PB", QString::number(kPairs)});
        ASSERT_TRUE(a.waitForFinished(120000));
        ASSERT_TRUE(b.waitForFinished(120000));
        const QString errA = QString::fromUtf8(a.readAllStandardError());
        const QString errB = QString::fromUtf8(b.readAllStandardError());
        EXPECT_EQ(a.exitCode(), 0) << errA.toStdString();
        EXPECT_EQ(b.exitCode(), 0) << errB.toStdString();
        EXPECT_FALSE(errA.contains(QStringLiteral("locked")) || errB.contains(QStringLiteral("locked")));
        if (QString::fromLatin1(c.loginA) == QString::fromLatin1(c.loginB)) {
            CheckRows(QString::fromLatin1(c.loginA), 2 * kPairs);
        } else {
            CheckRows(QString::fromLatin1(c.loginA), kPairs);
            CheckRows(QString::fromLatin1(c.loginB), kPairs);
        }
    }
}
}  // namespace
