#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "FakeClockView.h"
#include "StoredRows.h"
#include "Seed.h"
#include "TestEnv.h"
#include "clock/ClockLogic.h"
#include "base/TimeText.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"

namespace {
const QDate kDay(2024, 3, 11);

class PunchTest : public ::testing::Test {
protected:
    PunchTest() : clock(QDateTime(kDay, QTime(9, 0))), logic(v)
    {
        SetTimeLocale(TTimeLocale{});
        Config->LoginID = QStringLiteral("alice");
        Config->b24Hour = true;
        Config->ForceProject = true;
        v.day = kDay;
        v.clients = {QStringLiteral("C1"), QStringLiteral("C2")};
        v.tasks = {QStringLiteral("T1"), QStringLiteral("T2")};
        v.items = {QStringLiteral("I1")};
        v.client = QStringLiteral("C1");
        v.project = QStringLiteral("P1");
        v.task = QStringLiteral("T1");
    }
    ~PunchTest() override { SetTimeLocale(std::nullopt); }

    void At(const QDate& d, const QTime& t)
    {
        v.day = d;
        clock.set(QDateTime(d, t));
    }

    TestEnv env;
    FakeClock clock;
    FakeClockView v;
    TClockLogic logic;
};

TEST_F(PunchTest, PunchInShowsRunningChargeAndPunchOutClosesIt)
{
    v.item = QStringLiteral("I1");
    v.amount = QStringLiteral("03");
    v.comment = QStringLiteral("left over");
    ASSERT_TRUE(logic.PunchIn(false));
    EXPECT_EQ(v.in, "09:00:00");
    EXPECT_TRUE(v.out.isEmpty());
    EXPECT_TRUE(v.comment.isEmpty());
    EXPECT_EQ(v.timeSpent, "00:00:00");
    EXPECT_TRUE(v.trayRunning);
    EXPECT_EQ(v.trayHint, "Hourvane - Desc P1 ");
    EXPECT_TRUE(v.commentsEnabled);
    EXPECT_TRUE(v.pause);
    EXPECT_FALSE(v.editLast || v.cancelCharge || v.previousAccount);
    EXPECT_FALSE(v.projectSelectorEnabled);
    EXPECT_EQ(v.recent, QStringList{"C1\tP1\tT1"});
    EXPECT_EQ(Config->StartTime, QDateTime(kDay, QTime(9, 0)));
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, "2024-03-11 09:00:00.000");
    EXPECT_TRUE(rows[0].end.isEmpty());
    EXPECT_EQ(rows[0].numItems.toInt(), 3);

    v.comment = QStringLiteral("design review");
    v.dayTotal = QStringLiteral("01:00:00");
    At(kDay, QTime(10, 30, 15, 700));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    EXPECT_EQ(v.out, "10:30:15");
    EXPECT_EQ(v.timeSpent, "01:30:15");
    EXPECT_EQ(v.dayTotal, "02:30:15");
    EXPECT_EQ(v.projTotal, "01:30:15");
    EXPECT_EQ(v.commentHistory, QStringList{"design review"});
    EXPECT_FALSE(v.trayRunning);
    EXPECT_EQ(v.trayHint, "Hourvane");
    EXPECT_FALSE(v.outEnabled || v.commentsEnabled || v.pause);
    EXPECT_TRUE(v.editLast && v.cancelCharge && v.previousAccount && v.projectSelectorEnabled);
    rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Config->LastTimeRecordID, rows[0].id);
    EXPECT_EQ(rows[0].end, "2024-03-11 10:30:15.000");
    EXPECT_EQ(rows[0].comments.toString(), "design review");
    EXPECT_EQ(rows[0].item, "I1");
    EXPECT_EQ(rows[0].billingType, 0);
}

TEST_F(PunchTest, ChargePastMidnightBecomesOneRowPerDay)
{
    v.item = QStringLiteral("I1");
    v.amount = QStringLiteral("02");
    At(kDay, QTime(22, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    v.comment = QStringLiteral("night deploy");
    At(kDay.addDays(1), QTime(1, 30));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    EXPECT_TRUE(env.messages.empty());
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, "2024-03-11 22:00:00.000");
    EXPECT_EQ(rows[0].end, "2024-03-11 23:59:59.999");
    EXPECT_EQ(rows[1].start, "2024-03-12 00:00:00.000");
    EXPECT_EQ(rows[1].end, "2024-03-12 01:30:00.000");
    for (const TimeRow& r : rows) {
        EXPECT_EQ(r.comments.toString(), "night deploy");
        EXPECT_EQ(r.client, "C1");
        EXPECT_EQ(r.task, "T1");
        EXPECT_EQ(r.login, "alice");
    }
    EXPECT_EQ(rows[0].item, "I1");
    EXPECT_EQ(rows[0].numItems.toInt(), 2);
    EXPECT_TRUE(rows[1].item.isEmpty());
    EXPECT_TRUE(rows[1].numItems.isNull());
    EXPECT_EQ(v.timeSpent, "03:30:00");
}

TEST_F(PunchTest, ThreeDayChargeIsQuestionedThenGetsAFullMiddleDay)
{
    At(kDay, QTime(22, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay.addDays(2), QTime(1, 30));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, "Confirmation");
    EXPECT_EQ(env.messages[0].text, "Are you sure you want to bill 27.50 hours?");
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].start, "2024-03-12 00:00:00.000");
    EXPECT_EQ(rows[1].end, "2024-03-12 23:59:59.999");
    EXPECT_EQ(rows[2].start, "2024-03-13 00:00:00.000");
    EXPECT_EQ(rows[2].end, "2024-03-13 01:30:00.000");
    EXPECT_EQ(v.timeSpent, "27:30:00");
}

TEST_F(PunchTest, EighteenHoursIsTheLimitOfTheQuestion)
{
    struct Case {
        QTime out;
        bool asked;
    } cases[] = {{QTime(23, 0, 0), false}, {QTime(23, 0, 36), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.toString().toStdString());
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
        env.messages.clear();
        v.in.clear();
        v.out.clear();
        At(kDay, QTime(5, 0));
        ASSERT_TRUE(logic.PunchIn(false));
        At(kDay, c.out);
        env.answers.push_back(Btn::No);
        const bool closed = logic.PunchOut(v.project, false, false);
        env.answers.clear();
        EXPECT_EQ(closed, !c.asked);
        EXPECT_EQ(env.sawMessage(QStringLiteral("Are you sure you want to bill 18.01 hours?")), c.asked);
        EXPECT_EQ(ReadTimeRows()[0].end.isEmpty(), c.asked);
        if (c.asked)
            EXPECT_TRUE(v.out.isEmpty());
    }
}

TEST_F(PunchTest, QuietPunchOutDoesNotAskAboutLongCharges)
{
    At(kDay, QTime(1, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(23, 0));
    EXPECT_TRUE(logic.QuietPunchOut());
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(PunchTest, MinimumBillingExtendsAShortCharge)
{
    Config->MinBill = 0.25;
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(9, 5));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    EXPECT_EQ(v.out, "09:15:00");
    EXPECT_EQ(ReadTimeRows()[0].end, "2024-03-11 09:15:00.000");
}

// A charge started after 23:45 reaches past midnight with the minimum, and is split there; the
// punch-out may come before or after midnight, with the window's day moved on or not.
TEST_F(PunchTest, MinimumBillingLateInTheDayEndsPastMidnightAndSplits)
{
    struct Case {
        const char* name;
        QDate outDay, viewDay;
        QTime out;
    } cases[] = {
        {"out at 23:52", kDay, kDay, QTime(23, 52)},
        {"out at 00:03, day moved on", kDay.addDays(1), kDay.addDays(1), QTime(0, 3)},
        {"out at 00:03, day not moved", kDay.addDays(1), kDay, QTime(0, 3)},
    };
    Config->MinBill = 0.25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
        v.in.clear(), v.out.clear(), v.day = kDay;
        env.messages.clear();
        At(kDay, QTime(23, 50));
        ASSERT_TRUE(logic.PunchIn(false));
        At(c.outDay, c.out);
        v.day = c.viewDay;
        ASSERT_TRUE(logic.PunchOut(v.project, false, false)) << env.messageTexts().join('\n').toStdString();
        EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();
        EXPECT_EQ(v.out, "00:05:00");
        const auto rows = ReadTimeRows(TimeRowOrder::ByStart);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].start, "2024-03-11 23:50:00.000");
        EXPECT_EQ(rows[0].end, "2024-03-11 23:59:59.999");
        EXPECT_EQ(rows[1].start, "2024-03-12 00:00:00.000");
        EXPECT_EQ(rows[1].end, "2024-03-12 00:05:00.000");
        EXPECT_EQ(rows[1].project, "P1");
    }
}

TEST_F(PunchTest, PunchingInAgainRewritesTheOpenRecord)
{
    Config->AllowMultPunchIn = true;
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(9, 30));
    v.task = QStringLiteral("T2");
    ASSERT_TRUE(logic.PunchIn(false));
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, "2024-03-11 09:30:00.000");
    EXPECT_EQ(rows[0].task, "T2");
    EXPECT_EQ(v.in, "09:30:00");
}

TEST_F(PunchTest, SecondPunchInRefusedWhenNotAllowed)
{
    Config->AllowMultPunchIn = false;
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(9, 30));
    EXPECT_FALSE(logic.PunchIn(false));
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Cannot punch in more than once.")));
    EXPECT_EQ(ReadTimeRows()[0].start, "2024-03-11 09:00:00.000");
    EXPECT_EQ(v.in, "09:00:00");
}

TEST_F(PunchTest, SimultaneousBillingKeepsOneOpenRecordPerProject)
{
    Config->SimultaneousBilling = true;
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(9, 10));
    v.project = QStringLiteral("P2");
    ASSERT_TRUE(logic.PunchIn(false));
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].end.isEmpty() && rows[1].end.isEmpty());
    EXPECT_EQ(rows[1].project, "P2");
    EXPECT_EQ(FindOpenRecord(QStringLiteral("P1")), rows[0].id);
    EXPECT_EQ(FindOpenRecord(QStringLiteral("P2")), rows[1].id);
    EXPECT_EQ(FindOpenRecord(QStringLiteral("All")), rows[0].id);
    EXPECT_TRUE(v.projectSelectorEnabled);

    At(kDay, QTime(10, 0));
    ASSERT_TRUE(logic.PunchOut(QStringLiteral("P1"), false, false));
    rows = ReadTimeRows();
    EXPECT_FALSE(rows[0].end.isEmpty());
    EXPECT_TRUE(rows[1].end.isEmpty());
}

TEST_F(PunchTest, TypedInTimeCorrectsRunningChargeAndStartsANewOneAfterPunchOut)
{
    ASSERT_TRUE(logic.PunchIn(false));
    v.in = QStringLiteral("8.3");
    ASSERT_TRUE(logic.PunchIn(true));
    EXPECT_EQ(v.in, "08:03:00");
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, "2024-03-11 08:03:00.000");

    At(kDay, QTime(10, 0));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    v.in = QStringLiteral("1015");
    ASSERT_TRUE(logic.PunchIn(true));
    EXPECT_EQ(v.in, "10:15:00");
    EXPECT_TRUE(v.out.isEmpty());
    rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].end, "2024-03-11 10:00:00.000");
    EXPECT_EQ(rows[1].start, "2024-03-11 10:15:00.000");
    EXPECT_TRUE(rows[1].end.isEmpty());
}

TEST_F(PunchTest, TypedOutTimeGetsTheRightHalfOfTheDay)
{
    Config->b24Hour = false;
    struct Case {
        QTime in;
        QString typed, shown, end;
    } cases[] = {
        {QTime(9, 0), "5", "05:00:00 PM", "2024-03-11 17:00:00.000"},
        {QTime(12, 30), "1", "01:00:00 PM", "2024-03-11 13:00:00.000"},
        {QTime(9, 0), "11:45", "11:45:00 AM", "2024-03-11 11:45:00.000"},
        {QTime(9, 0), "3p", "03:00:00 PM", "2024-03-11 15:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
        v.in.clear();
        v.out.clear();
        At(kDay, c.in);
        ASSERT_TRUE(logic.PunchIn(false));
        EXPECT_EQ(v.in, FormatClockTime(c.in, true));
        v.out = c.typed;
        ASSERT_TRUE(logic.PunchOut(v.project, false, true));
        EXPECT_EQ(v.out, c.shown);
        EXPECT_EQ(ReadTimeRows()[0].end, c.end);
    }
}

TEST_F(PunchTest, RefusalsLeaveTheDatabaseAlone)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<bool()> act;
        QString message;
    } cases[] = {
        {"no project", [&] { v.project.clear(); }, [&] { return logic.PunchIn(false); },
         "You are missing a Project."},
        {"no task", [&] { Config->ForceTask = true; Config->TaskTerm = "Phase"; v.task.clear(); },
         [&] { return logic.PunchIn(false); }, "You are missing a Phase."},
        {"no client", [&] { Config->ForceClient = true; v.client.clear(); }, [&] { return logic.PunchIn(false); },
         "You are missing a Client."},
        {"not punched in", [] {}, [&] { return logic.PunchOut(v.project, false, false); }, "You have not punched in."},
        {"no open record", [&] { v.in = "09:00:00"; }, [&] { return logic.PunchOut(v.project, false, false); },
         "Could not punch out. No valid record."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config->ForceTask = Config->ForceClient = false;
        v.client = "C1", v.project = "P1", v.task = "T1", v.in.clear(), v.out.clear();
        env.messages.clear();
        c.setup();
        EXPECT_FALSE(c.act());
        EXPECT_EQ(env.messageTexts(), QStringList{c.message});
        EXPECT_TRUE(ReadTimeRows().empty());
    }
}

TEST_F(PunchTest, NegativeTimeIsRefusedAndEmptiesTheOutField)
{
    At(kDay, QTime(10, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    v.out = QStringLiteral("9:30");
    EXPECT_FALSE(logic.PunchOut(v.project, false, true));
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You cannot have a negative bill time.")));
    EXPECT_TRUE(v.out.isEmpty());
    EXPECT_TRUE(ReadTimeRows()[0].end.isEmpty());
}

TEST_F(PunchTest, ForcedCommentRefusesEvenAQuietPunchOut)
{
    Config->ForceComments = true;
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(17, 0));
    EXPECT_FALSE(logic.QuietPunchOut());
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You are missing a comment.")));
    EXPECT_TRUE(ReadTimeRows()[0].end.isEmpty());
    EXPECT_TRUE(v.out.isEmpty());
}

TEST_F(PunchTest, ClearFieldsOnPunchOutStillWritesTheAccountOnEveryDay)
{
    Config->ClearFieldsOnPunchOut = true;
    At(kDay, QTime(23, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    v.comment = QStringLiteral("migration");
    At(kDay.addDays(1), QTime(0, 45));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    EXPECT_TRUE(v.client.isEmpty() && v.project.isEmpty() && v.task.isEmpty() && v.comment.isEmpty());
    EXPECT_TRUE(v.commentHistory.isEmpty());
    auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].client, "C1");
    EXPECT_EQ(rows[1].task, "T1");
    EXPECT_EQ(rows[1].comments.toString(), "migration");
}

TEST_F(PunchTest, ServerAwayFailsOnePunchAndTheNextReconnects)
{
    if (!TestOnPostgres())
        GTEST_SKIP() << "a server connection";
    ASSERT_TRUE(logic.PunchIn(false));
    const auto committed = ReadTimeRows();
    env.setServerAway(true);
    At(kDay, QTime(10, 0));
    EXPECT_FALSE(logic.PunchOut(v.project, false, false));
    EXPECT_FALSE(env.messages.empty()) << "the failed punch is reported";
    env.setServerAway(false);
    env.messages.clear();
    At(kDay, QTime(10, 5));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false)) << env.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(env.messages.empty());
    const auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), committed.size()) << "the committed charge is still there, and no other";
    EXPECT_EQ(rows[0].id, committed[0].id);
    EXPECT_EQ(rows[0].end, "2024-03-11 10:05:00.000");
}

// The server restarts while a charge runs, or in the middle of its punch-out (between the
// look-up of the open record and the write): the punch-out reconnects and goes through at once.
// While the server is still away, the punch-out says so, never that there is no valid record.
TEST_F(PunchTest, AServerRestartDuringAPunchIsRetriedOnAFreshConnection)
{
    if (!TestOnPostgres())
        GTEST_SKIP() << "a server connection";
    // A clock whose working day is read in the middle of the punch-out.
    struct MidPunchView : FakeClockView {
        mutable std::function<void()> midPunch;
        QDate WorkingDay() const override
        {
            if (auto f = std::exchange(midPunch, nullptr))
                f();
            return FakeClockView::WorkingDay();
        }
    } mid;
    static_cast<FakeClockView&>(mid) = v;
    TClockLogic midLogic(mid);
    const auto restart = [this] {
        env.setServerAway(true);
        env.setServerAway(false);
    };

    ASSERT_TRUE(midLogic.PunchIn(false));
    restart();  // while the charge runs
    At(kDay, QTime(9, 30));
    ASSERT_TRUE(midLogic.PunchOut(mid.project, false, false)) << env.messageTexts().join('\n').toStdString();

    ASSERT_TRUE(midLogic.PunchIn(false));
    At(kDay, QTime(10, 0));
    mid.midPunch = restart;  // between the look-up and the write
    ASSERT_TRUE(midLogic.PunchOut(mid.project, false, false)) << env.messageTexts().join('\n').toStdString();
    EXPECT_FALSE(mid.midPunch) << "the restart happened inside the punch-out";
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();

    ASSERT_TRUE(midLogic.PunchIn(false));
    env.setServerAway(true);
    At(kDay, QTime(10, 30));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(midLogic.PunchOut(mid.project, false, false));
        ASSERT_EQ(env.messages.size(), 1u);
        EXPECT_NE(env.messages[0].text, QStringLiteral("Could not punch out. No valid record."));
        env.messages.clear();
    }
    env.setServerAway(false);
    ASSERT_TRUE(midLogic.PunchOut(mid.project, false, false)) << env.messageTexts().join('\n').toStdString();

    const auto rows = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(rows.size(), 3u) << "each charge once";
    EXPECT_EQ(rows[0].end, "2024-03-11 09:30:00.000");
    EXPECT_EQ(rows[1].end, "2024-03-11 10:00:00.000");
    EXPECT_EQ(rows[2].end, "2024-03-11 10:30:00.000");
}

TEST_F(PunchTest, FailedWriteLeavesRowsAndViewUnchanged)
{
    At(kDay, QTime(22, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    v.comment = QStringLiteral("late");
    const auto before = ReadTimeRows();
    const FakeClockView viewBefore = v;
    // The first row's update succeeds; the next day's row fails: the whole punch must undo.
    FailTimeInserts(QStringLiteral("disk is full"));
    At(kDay.addDays(1), QTime(1, 0));
    EXPECT_FALSE(logic.PunchOut(v.project, false, false));
    EXPECT_TRUE(env.sawMessage(QStringLiteral("disk is full")));
    const auto after = ReadTimeRows();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after[0].end.isEmpty());
    EXPECT_TRUE(after[0].comments.isNull());
    EXPECT_EQ(v.in, viewBefore.in);
    EXPECT_EQ(v.out, viewBefore.out);
    EXPECT_EQ(v.comment, viewBefore.comment);
    EXPECT_EQ(v.trayRunning, viewBefore.trayRunning);
    EXPECT_EQ(v.commentHistory, viewBefore.commentHistory);
    EXPECT_EQ(Config->LastTimeRecordID, -1);

    // A failed punch-in keeps the window as it was as well.
    AllowTimeInserts();
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    FailTimeInserts(QStringLiteral("disk is full"));
    const FakeClockView outState = v;
    At(kDay.addDays(1), QTime(2, 0));
    EXPECT_FALSE(logic.PunchIn(false));
    EXPECT_EQ(v.in, outState.in);
    EXPECT_EQ(v.out, outState.out);
    EXPECT_EQ(v.recent, outState.recent);
    EXPECT_EQ(ReadTimeRows().size(), 2u);
}

TEST_F(PunchTest, NonNumericAmountKeepsTheChargeOpen)
{
    ASSERT_TRUE(logic.PunchIn(false));
    v.amount = QStringLiteral("two");
    At(kDay, QTime(10, 0));
    EXPECT_FALSE(logic.PunchOut(v.project, false, false));
    EXPECT_EQ(env.messages.size(), 1u);
    EXPECT_TRUE(ReadTimeRows()[0].end.isEmpty());
    EXPECT_TRUE(v.out.isEmpty());
}

TEST_F(PunchTest, LongLoginsMatchOnTheirFirstThirtyCharacters)
{
    Config->LoginID = QString(35, QLatin1Char('x'));
    ASSERT_TRUE(logic.PunchIn(false));
    EXPECT_EQ(ReadTimeRows()[0].login, QString(30, QLatin1Char('x')));
    EXPECT_NE(FindOpenRecord(QStringLiteral("P1")), -1);
    At(kDay, QTime(10, 0));
    EXPECT_TRUE(logic.PunchOut(v.project, false, false));
}

TEST_F(PunchTest, SwitchProjectShowsTheOpenChargeOfAProject)
{
    AddProject("P2", "Other", "C2");
    v.item = QStringLiteral("I1");
    v.amount = QStringLiteral("02");
    ASSERT_TRUE(logic.PunchIn(false));
    v.commentHistory = {QStringLiteral("kept")};
    ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Comments='kept'"));

    FakeClockView fresh;
    fresh.day = kDay;
    fresh.clients = v.clients;
    fresh.tasks = v.tasks;
    fresh.items = v.items;
    fresh.commentHistory = v.commentHistory;
    TClockLogic other(fresh);
    other.SwitchProject(QStringLiteral("P1"));
    EXPECT_EQ(fresh.in, "09:00:00");
    EXPECT_TRUE(fresh.out.isEmpty());
    EXPECT_EQ(fresh.client, "C1");
    EXPECT_EQ(fresh.task, "T1");
    EXPECT_EQ(fresh.item, "I1");
    EXPECT_EQ(fresh.amount, "02");
    EXPECT_EQ(fresh.comment, "kept");
    EXPECT_TRUE(fresh.trayRunning && fresh.commentsEnabled && fresh.outEnabled && fresh.pause);
    EXPECT_FALSE(fresh.cancelCharge || fresh.previousAccount);
    EXPECT_EQ(fresh.filledTasksFor, "P1");
    EXPECT_EQ(fresh.totalsRefreshed, 1);
    EXPECT_EQ(Config->StartTime, QDateTime(kDay, QTime(9, 0)));

    Config->SimultaneousBilling = true;  // P2 has no open record of its own then
    other.SwitchProject(QStringLiteral("P2"));
    EXPECT_TRUE(fresh.in.isEmpty());
    EXPECT_TRUE(fresh.comment.isEmpty());
    EXPECT_FALSE(fresh.trayRunning);
    EXPECT_EQ(fresh.client, "C2");
    EXPECT_TRUE(fresh.task.isEmpty()) << "T1 is no task of P2: it does not move along";

    // While the last charge is being edited the fields stay as they are.
    fresh.caption = QStringLiteral("* Time Charge Edit Mode *");
    fresh.in = QStringLiteral("07:00:00");
    other.SwitchProject(QStringLiteral("P1"));
    EXPECT_EQ(fresh.in, "07:00:00");
}

TEST_F(PunchTest, CommentOfAnOpenChargeSurvivesARestartEvenOutsideTheHistory)
{
    ASSERT_TRUE(logic.PunchIn(false));
    ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Comments='checkout page'"));

    FakeClockView fresh;  // the next start: an empty comment history
    fresh.day = kDay;
    fresh.clients = v.clients;
    fresh.tasks = v.tasks;
    fresh.project = QStringLiteral("P1");
    TClockLogic other(fresh);
    other.SwitchProject(QStringLiteral("P1"));
    EXPECT_EQ(fresh.comment, "checkout page");
    At(kDay, QTime(11, 0));
    ASSERT_TRUE(other.PunchOut(QStringLiteral("P1"), false, false));
    ASSERT_EQ(ReadTimeRows().size(), 1u);
    EXPECT_EQ(ReadTimeRows()[0].comments.toString(), "checkout page");
}

TEST_F(PunchTest, ChangingTheProjectFollowsTheSettings)
{
    Config->CurrentProject = QStringLiteral("P1");
    QString last;
    EXPECT_FALSE(logic.ChangeProject(QStringLiteral("P1"), last)) << "the same project changes nothing";

    ASSERT_TRUE(logic.PunchIn(false));
    Config->PunchOutOnNewProject = true;
    Config->ClearFieldsOnNewProject = true;
    v.comment = QStringLiteral("notes");
    At(kDay, QTime(10, 0));
    ASSERT_TRUE(logic.ChangeProject(QStringLiteral("P2"), last));
    EXPECT_EQ(last, "P1");
    EXPECT_EQ(Config->CurrentProject, "P2");
    ASSERT_EQ(ReadTimeRows().size(), 1u);
    EXPECT_EQ(ReadTimeRows()[0].end, "2024-03-11 10:00:00.000") << "the running charge was punched out";
    EXPECT_TRUE(v.task.isEmpty() && v.client.isEmpty() && v.comment.isEmpty());

    v.caption = QStringLiteral("* Time Charge Edit Mode *");
    EXPECT_FALSE(logic.ChangeProject(QStringLiteral("P3"), last));
    EXPECT_EQ(Config->CurrentProject, "P2");
}

TEST_F(PunchTest, OpenRecordOfTheLoginBecomesTheCurrentProjectAtStart)
{
    Config->CurrentProject.clear();
    EXPECT_FALSE(TClockLogic::AdoptOpenProject());
    v.project = QStringLiteral("P7");
    ASSERT_TRUE(logic.PunchIn(false));
    EXPECT_EQ(GetOpenProject(), "P7");
    EXPECT_TRUE(TClockLogic::AdoptOpenProject());
    EXPECT_EQ(Config->CurrentProject, "P7");
    Config->LoginID = QStringLiteral("bob");
    EXPECT_TRUE(GetOpenProject().isEmpty());
}

TEST_F(PunchTest, PausedPunchInKeepsTheComment)
{
    v.paused = true;
    v.comment = QStringLiteral("after pause");
    ASSERT_TRUE(logic.PunchIn(false));
    EXPECT_FALSE(v.paused);
    EXPECT_EQ(v.comment, "after pause");
}
}  // namespace

namespace {
// A row as an earlier version wrote it: NULL where no account was chosen.
qint64 InsertOldRow(const char* start, const char* end)
{
    return ExecSql(DM->Db(),
                   QStringLiteral("INSERT INTO TimeHist (LoginID, ClientID, ProjectID, TaskID, StartTime, EndTime) "
                                  "VALUES ('alice', NULL, NULL, NULL, ?, ?)"),
                   {QString::fromLatin1(start), end ? QVariant(QString::fromLatin1(end)) : QVariant()})
        .lastInsertId()
        .toLongLong();
}
}  // namespace

TEST_F(PunchTest, NoAccountChosenIsStoredAsEmptyTextsAndOldNullRowsFollow)
{
    Config->ForceProject = false;
    v.client = v.project = v.task = QString();  // the selectors' null texts
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay.addDays(1), QTime(1, 0));
    ASSERT_TRUE(logic.PunchOut(v.project, true, false));
    const auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 2u);
    for (const TimeRow& r : rows)
        for (const QString& id : {r.client, r.project, r.task})
            EXPECT_TRUE(id.isEmpty() && !id.isNull()) << r.id;

    const qint64 old = InsertOldRow("2024-03-01 09:00:00.000", "2024-03-01 10:00:00.000");
    EXPECT_TRUE(TimeRecords::FillNullAccountIDs());
    const TimeRow r = ReadTimeRow(old);
    for (const QString& id : {r.client, r.project, r.task})
        EXPECT_TRUE(id.isEmpty() && !id.isNull());
    EXPECT_FALSE(TimeRecords::FillNullAccountIDs()) << "nothing left to change";
}

TEST_F(PunchTest, ChargeWithoutAProjectClosesUnderSimultaneousBilling)
{
    Config->ForceProject = false;
    Config->SimultaneousBilling = true;
    v.project = QString();
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(10, 0));
    EXPECT_TRUE(logic.PunchOut(v.project, false, false)) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(OpenTimeRows().empty());

    // A charge an earlier version left open with a NULL project closes after the start-up update.
    const qint64 old = InsertOldRow("2024-03-11 11:00:00.000", nullptr);
    TimeRecords::FillNullAccountIDs();
    v.in.clear();
    v.out.clear();
    logic.SwitchProject(QString());
    ASSERT_EQ(v.in, "11:00:00");
    At(kDay, QTime(12, 0));
    EXPECT_TRUE(logic.PunchOut(v.project, false, false));
    EXPECT_EQ(ReadTimeRow(old).end, "2024-03-11 12:00:00.000");
    EXPECT_TRUE(OpenTimeRows().empty());
}

TEST_F(PunchTest, ChargeEndingAtMidnightWritesNoEmptyRow)
{
    const struct {
        int days;
        std::vector<std::pair<const char*, const char*>> rows;
    } cases[] = {
        {1, {{"2024-03-11 22:00:00.000", "2024-03-12 00:00:00.000"}}},
        {2,
         {{"2024-03-11 22:00:00.000", "2024-03-11 23:59:59.999"},
          {"2024-03-12 00:00:00.000", "2024-03-12 23:59:59.999"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
        v.in.clear();
        v.out.clear();
        At(kDay, QTime(22, 0));
        ASSERT_TRUE(logic.PunchIn(false));
        At(kDay.addDays(c.days), QTime(0, 0));
        ASSERT_TRUE(logic.PunchOut(v.project, true, false));
        const auto rows = ReadTimeRows();
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].start, c.rows[i].first) << i;
            EXPECT_EQ(rows[i].end, c.rows[i].second) << i;
        }
    }
}
