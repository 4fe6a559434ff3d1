#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "clock/ProgramTracking.h"
#include "data/DM.h"
#include "data/store/ProgramRecords.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "TestEnv.h"

namespace {

struct ProgramRun {
    QString login, program, start, end;
    bool operator==(const ProgramRun&) const = default;
};

std::vector<ProgramRun> Runs()
{
    std::vector<ProgramRun> out;
    QSqlQuery q = ExecSql(DM->Db(), "SELECT LoginID, Program, StartTime, EndTime FROM ProgramTime ORDER BY ID");
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(),
                       SQLDateTimeLiteral(SQLTextToTimestamp(q.value(2).toString())),
                       q.value(3).isNull() ? QString() : SQLDateTimeLiteral(SQLTextToTimestamp(q.value(3).toString()))});
    return out;
}

QDateTime At(int hour, int minute) { return QDateTime(QDate(2024, 3, 4), QTime(hour, minute)); }
QString Stamp(int hour, int minute) { return SQLDateTimeLiteral(At(hour, minute)); }

}  // namespace

TEST(ProgramTracking, RunningProgramsAreFileNamesInTheOrderOfTheirPaths)
{
    TestEnv env(false);
    const QString proc = env.home() + "/proc";
    const struct {
        const char* pid;
        const char* exe;  // nullptr: no readable executable (another user's process)
    } processes[] = {{"1", "/usr/bin/zeta"},          {"2", "/opt/app/alpha"}, {"3", "/usr/bin/zeta"},
                     {"4", "/usr/lib/beta (deleted)"}, {"5", nullptr},          {"self", "/usr/bin/other"}};
    for (const auto& p : processes) {
        QDir().mkpath(proc + "/" + p.pid);
        if (p.exe)
            ASSERT_TRUE(QFile::link(QString::fromLatin1(p.exe), proc + "/" + p.pid + "/exe"));
    }
    EXPECT_EQ(RunningPrograms(proc), QStringList({"alpha", "zeta", "beta"}));
    // And on this machine, this very program is among them.
    EXPECT_TRUE(RunningPrograms().contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

TEST(ProgramTracking, TrackedNamesMatchWithOrWithoutExe)
{
    const struct {
        const char* tracked;
        QStringList running;
        bool runs;
    } cases[] = {
        {"editor", {"editor"}, true},          {"editor", {"editor.exe"}, true}, {"winword.exe", {"winword"}, true},
        {"winword.exe", {"winword.exe"}, true}, {"Editor", {"editor"}, false},    {"edit", {"editor"}, false},
        {" editor ", {"editor"}, true},         {"   ", {"editor"}, false},       {"editor", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTrackedRunning(QString::fromLatin1(c.tracked), c.running), c.runs) << c.tracked;
}

TEST(ProgramTracking, RunsOpenAndCloseAtTheTicksThatSeeThem)
{
    TestEnv env;
    ProgramRecords::AddTracked(DM->Db(), {"editor", "viewer.exe"});
    const QSqlDatabase db = DM->Db();

    ASSERT_TRUE(TrackPrograms(db, "ann", {"editor", "shell"}, At(9, 0)));
    ASSERT_TRUE(TrackPrograms(db, "ann", {"editor", "viewer"}, At(9, 1)));
    ASSERT_TRUE(TrackPrograms(db, "ann", {"viewer"}, At(9, 2)));  // editor closed
    ASSERT_TRUE(TrackPrograms(db, "ann", {"editor", "viewer"}, At(9, 3)));
    ASSERT_TRUE(TrackPrograms(db, "ann", {}, At(9, 4)));
    EXPECT_EQ(Runs(), (std::vector<ProgramRun>{{"ann", "editor", Stamp(9, 0), Stamp(9, 2)},
                                        {"ann", "viewer.exe", Stamp(9, 1), Stamp(9, 4)},
                                        {"ann", "editor", Stamp(9, 3), Stamp(9, 4)}}));
}

TEST(ProgramTracking, EachLoginHasItsOwnRunsAndAShortRunLeavesNone)
{
    TestEnv env;
    ProgramRecords::AddTracked(DM->Db(), {"editor"});
    const QSqlDatabase db = DM->Db();
    // Started and ended between two ticks: no tick saw it.
    TrackPrograms(db, "ann", {}, At(8, 0));
    TrackPrograms(db, "ann", {}, At(8, 1));
    EXPECT_TRUE(Runs().empty());

    TrackPrograms(db, "ann", {"editor"}, At(9, 0));
    TrackPrograms(db, "bo", {"editor"}, At(9, 0));
    TrackPrograms(db, "ann", {}, At(9, 5));
    EXPECT_EQ(Runs(), (std::vector<ProgramRun>{{"ann", "editor", Stamp(9, 0), Stamp(9, 5)}, {"bo", "editor", Stamp(9, 0), {}}}));
}

TEST(ProgramTracking, ABusyDatabaseSkipsTheTick)
{
    TestEnv env;
    ProgramRecords::AddTracked(DM->Db(), {"editor"});
    {
        TransactionGuard other(DM->Db());  // a write of the clock still open
        EXPECT_FALSE(TrackPrograms(DM->Db(), "ann", {"editor"}, At(9, 0)));
    }
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(TrackPrograms(DM->Db(), "ann", {"editor"}, At(9, 1)));
    EXPECT_EQ(Runs().size(), 1u);
}

TEST(ProgramTracking, ANameIsTrackedOnceAndCutToItsColumn)
{
    TestEnv env;
    const QString longName = QString(30, 'x');
    EXPECT_EQ(ProgramRecords::AddTracked(DM->Db(), {"editor", longName, "editor"}), QStringList({"editor", QString(25, 'x')}));
    EXPECT_TRUE(ProgramRecords::AddTracked(DM->Db(), {"editor", longName}).isEmpty());
    EXPECT_EQ(ProgramRecords::Tracked(DM->Db()), QStringList({"editor", QString(25, 'x')}));
    ProgramRecords::DeleteTracked(DM->Db(), "editor", At(10, 0));
    EXPECT_EQ(ProgramRecords::Tracked(DM->Db()), QStringList({QString(25, 'x')}));
}
