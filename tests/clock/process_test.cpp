#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "StoredRows.h"
#include "TestEnv.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "DriverProcess.h"

namespace {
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

TEST(PunchProcess, ProgramsOnOneDataFolderLoseNoRow)
{
    TestEnv env;
    constexpr int kPairs = 500;
    // Two copies on different logins, two on one login, and four at once with one shared login.
    const std::vector<QStringList> cases = {
        {"alice", "bob"}, {"carol", "carol"}, {"dave", "erin", "fay", "fay"}};
    for (const QStringList& logins : cases) {
        SCOPED_TRACE(logins.join('/').toStdString());
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < logins.size(); ++i) {
            procs.push_back(std::make_unique<QProcess>());
            StartDriver(*procs.back(), env, {"loop", logins[i], QStringLiteral("P%1").arg(i), QString::number(kPairs)});
        }
        for (auto& p : procs) {
            ASSERT_TRUE(p->waitForFinished(240000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
            EXPECT_FALSE(err.contains(QStringLiteral("locked"))) << err.toStdString();
        }
        QStringList distinct = logins;
        distinct.removeDuplicates();
        for (const QString& login : distinct)
            CheckRows(login, static_cast<int>(logins.count(login)) * kPairs);
    }
}
}  // namespace
