/*
 * Tests how the clock keeps its running time, its day and project totals and its deposit warning
 * current. It also covers how the periodic tick handles a new day, and how the automatic punch-out
 * timer is set up, fires, is refused or waits. Tests use SpecialClockFixture's `totals` object
 * with the fake clock and view, add charges directly and compare the view's texts. TotalsTest
 * simulates the view's Qt timer by checking the armed time against the interval before calling
 * AutoPunchOutTick.
 */
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTimer>

#include "SpecialFixture.h"
#include "data/store/TimeRecords.h"

namespace {

class TotalsTest : public SpecialClockFixture {
protected:
    // What a Qt timer armed by the view would do by time t: fire once when its interval has run.
    bool TimerFiresBy(const QDateTime& t)
    {
        clock.set(t);
        v.day = t.date();
        // Nothing fires unless the view reports the timer running and a full
        // AutoPunchOutIntervalMs() has passed since v.armedAt. For example, armed at 09:00 with
        // 0.5 hours, 09:29:59 is short and 09:30 fires.
        if (!v.timerRunning || v.armedAt.msecsTo(t) < AutoPunchOutIntervalMs())
            return false;
        totals.AutoPunchOutTick();
        return true;
    }
};

TEST(DurationTextTest, ShowsTheTimeOfDayOfASpan)
{
    SetTimeLocale(TTimeLocale{});
    // Spans are cut to whole seconds and wrap at 24 hours: 1h 2m 3.999s gives 01:02:03, 25 hours
    // gives 01:00:00, and 48 hours and 5 seconds gives 00:00:05.
    const qint64 h = 3600 * 1000;
    struct {
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {h + 2 * 60000 + 3000 + 999, "01:02:03"},
        {24 * h - 1000, "23:59:59"},
        {25 * h, "01:00:00"},
        {48 * h + 5000, "00:00:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.ms), c.text) << c.ms;
    SetTimeLocale(std::nullopt);
}

TEST_F(TotalsTest, RunningTimeOfAChargeOfTwentyFiveHoursDropsTheDay)
{
    ASSERT_TRUE(logic.PunchIn(false));
    clock.set(QDateTime(kDay, QTime(10, 15, 30)));
    // Punched in at 09:00, at 10:15:30 the running time is 01:15:30 and the tray hint repeats it.
    // At 10:00 a day later the span is 25 hours, shown as 01:00:00.
    totals.UpdateTime(false);
    EXPECT_EQ(v.timeSpent, "01:15:30");
    EXPECT_EQ(v.trayHint, "Hourvane - Desc P1 - 01:15:30");
    EXPECT_TRUE(v.trayRunning);

    clock.set(QDateTime(kDay.addDays(1), QTime(10, 0)));
    totals.UpdateTime(false);
    EXPECT_EQ(v.timeSpent, "01:00:00");
}

TEST_F(TotalsTest, RunningTimeIsLeftAloneWhenNotPunchedIn)
{
    v.timeSpent = QStringLiteral("00:42:00");
    Config->StartTime = QDateTime(kDay, QTime(8, 0));
    // Not punched in, UpdateTime(false) leaves the text unchanged even with a start time in
    // Config.
    totals.UpdateTime(false);
    EXPECT_EQ(v.timeSpent, "00:42:00");
    // Up to the Out time when asked for a closed charge.
    v.in = QStringLiteral("08:00:00");
    v.out = QStringLiteral("09:30:00");
    totals.UpdateTime(true);
    EXPECT_EQ(v.timeSpent, "01:30:00");
}

TEST_F(TotalsTest, DayAndProjectTotalsCountClosedChargesOfThePickedDay)
{
    AddCharge(QStringLiteral("P1"), Stamp(kDay, "08:00:00.000"), Stamp(kDay, "09:30:00.000"));
    AddCharge(QStringLiteral("P2"), Stamp(kDay, "10:00:00.000"), Stamp(kDay, "10:20:15.000"));
    AddCharge(QStringLiteral("P1"), Stamp(kDay.addDays(-1), "10:00:00.000"), Stamp(kDay.addDays(-1), "11:00:00.000"));
    AddTime("alice", "P1", Stamp(kDay, "11:00:00.000"));
    // The day total is P1's 1:30:00 plus P2's 0:20:15, giving 01:50:15, with yesterday's charge
    // and the open 11:00 row left out. The project total counts only the current project P1:
    // 01:30:00.
    totals.UpdateDayTotal();
    EXPECT_EQ(v.dayTotal, "01:50:15");
    EXPECT_EQ(v.projTotal, "01:30:00");

    // Without a current project nothing is refreshed.
    Config->CurrentProject.clear();
    v.dayTotal = v.projTotal = QStringLiteral("x");
    totals.UpdateDayTotal();
    EXPECT_EQ(v.dayTotal, "x");
    EXPECT_EQ(v.projTotal, "x");
}

TEST_F(TotalsTest, TotalsFollowChargesCommittedByAnyWriter)
{
    v.dayTotal = v.projTotal = QStringLiteral("x");
    DM->RecordStart(QStringLiteral("alice"));  // presence rows do not touch the totals
    // Events are processed so that any refresh triggered by the write would have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(v.dayTotal, "x");

    TimeRecords::Insert({.login = QStringLiteral("alice"), .project = QStringLiteral("P1"),
                         .start = QDateTime(kDay, QTime(8, 0)), .end = QDateTime(kDay, QTime(9, 15))});
    TimeRecords::Insert({.login = QStringLiteral("alice"), .project = QStringLiteral("P2"),
                         .start = QDateTime(kDay, QTime(10, 0)), .end = QDateTime(kDay, QTime(10, 30))});
    EXPECT_EQ(v.dayTotal, "x") << "the writer finishes before the totals are read";
    // After the events run, the totals show 1:15 + 0:30 = 01:45:00 for the day and 01:15:00 for
    // P1.
    QCoreApplication::processEvents();
    EXPECT_EQ(v.dayTotal, "01:45:00");
    EXPECT_EQ(v.projTotal, "01:15:00");
}

TEST_F(TotalsTest, DepositColoursTurnAtExactlyTheDepositHours)
{
    AddProject("P1", "Web", {}, {.depositHours = 10});
    AddCharge(QStringLiteral("P1"), Stamp(kDay.addDays(-2), "08:00:00.000"), Stamp(kDay.addDays(-2), "14:00:00.000"));
    AddCharge(QStringLiteral("P1"), Stamp(kDay, "08:00:00.000"), Stamp(kDay, "11:59:59.000"));
    // The deposit counts P1's charges on other days too: 6:00 two days ago plus 3:59:59 today is
    // 9:59:59, under the 10 deposit hours. One more second reaches exactly 10:00:00 and turns the
    // warning on.
    totals.UpdateDayTotal();
    EXPECT_FALSE(v.depositWarning) << "one second short of 10 hours";

    AddCharge(QStringLiteral("P1"), Stamp(kDay, "13:00:00.000"), Stamp(kDay, "13:00:01.000"));
    totals.UpdateDayTotal();
    EXPECT_TRUE(v.depositWarning) << "10 of 10 hours";

}

TEST_F(TotalsTest, TickAfterMidnightMovesToTheNewDayAndPurgesBackups)
{
    AddCharge(QStringLiteral("P1"), Stamp(kDay, "08:00:00.000"), Stamp(kDay, "12:00:00.000"));
    At(kDay, QTime(22, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    // A tick on the same day counts the 4 closed hours but not the charge running since 22:00, and
    // purges nothing.
    totals.TotalsTick();
    EXPECT_EQ(v.dayTotal, "04:00:00");
    EXPECT_EQ(purges, 0);

    // Closed meanwhile on the next day (another workstation, same login).
    const QDate next = kDay.addDays(1);
    AddCharge(QStringLiteral("P1"), Stamp(next, "00:10:00.000"), Stamp(next, "00:40:00.000"));
    clock.set(QDateTime(next, QTime(0, 45)));
    // The first tick after midnight moves the picked day to the new date, purges once and
    // recounts. The day total is the 00:10–00:40 charge, and the running time is 22:00 to 00:45,
    // 02:45:00.
    totals.TotalsTick();
    EXPECT_EQ(v.day, next);
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(v.dayTotal, "00:30:00");
    EXPECT_EQ(v.timeSpent, "02:45:00");

    totals.TotalsTick();
    EXPECT_EQ(purges, 1) << "only the first tick of a day";
}

TEST_F(TotalsTest, TickInDateEditModeKeepsThePickedDay)
{
    const QDate old = kDay.addDays(-5);
    AddCharge(QStringLiteral("P1"), Stamp(old, "08:00:00.000"), Stamp(old, "09:00:00.000"));
    v.day = old;
    v.caption = QStringLiteral("* Date Edit Mode *");
    // With the Date Edit Mode caption, the tick keeps the old picked day, purges nothing and still
    // refreshes that day's total.
    totals.TotalsTick();
    EXPECT_EQ(v.day, old);
    EXPECT_EQ(purges, 0);
    EXPECT_EQ(v.dayTotal, "01:00:00");
}

TEST_F(TotalsTest, TimerIntervalsFromTheSettings)
{
    QTimer totalsTimer, autoTimer;
    int fired = 0;
    QObject::connect(&totalsTimer, &QTimer::timeout, [&] { ++fired; });

    // ProjUpdateInterval is in seconds and PunchOutAfterXHours in hours. Zero leaves the totals
    // timer stopped and the automatic interval at 0.
    Config->ProjUpdateInterval = 0;
    Config->PunchOutAfterXHours = 0;
    ConfigureClockTimers(totalsTimer, autoTimer);
    EXPECT_FALSE(totalsTimer.isActive()) << "a zero interval must not fire on every event-loop pass";
    EXPECT_EQ(autoTimer.interval(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0);

    Config->ProjUpdateInterval = 60;
    Config->PunchOutAfterXHours = 0.5;
    // 60 seconds gives 60000 ms, and half an hour gives 1800000 ms.
    ConfigureClockTimers(totalsTimer, autoTimer);
    EXPECT_TRUE(totalsTimer.isActive());
    EXPECT_EQ(totalsTimer.interval(), 60000);
    EXPECT_EQ(autoTimer.interval(), 1800000);
    EXPECT_FALSE(autoTimer.isActive()) << "a punch-in starts it";

    Config->PunchOutAfterXHours = 1.0 / 3600000.0 * 1.9;  // 1.9 ms cut to 1
    EXPECT_EQ(AutoPunchOutIntervalMs(), 1);
    Config->PunchOutAfterXHours = 1000;  // beyond a Qt interval
    // 1000 hours is 3.6e9 ms, more than an int holds, so the interval is capped at the int
    // maximum.
    EXPECT_EQ(AutoPunchOutIntervalMs(), std::numeric_limits<int>::max());
}

TEST_F(TotalsTest, AutomaticPunchOutAfterHalfAnHour)
{
    Config->PunchOutAfterXHours = 0.5;
    ASSERT_TRUE(logic.PunchIn(false));
    ASSERT_TRUE(v.timerRunning);
    // Punched in at 09:00 with half an hour set, one second short does not fire. At 09:30 the
    // charge is closed at 09:30 and the timer stops.
    EXPECT_FALSE(TimerFiresBy(QDateTime(kDay, QTime(9, 29, 59))));
    EXPECT_TRUE(TimerFiresBy(QDateTime(kDay, QTime(9, 30))));
    EXPECT_FALSE(v.timerRunning);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end, Stamp(kDay, "09:30:00.000"));
    EXPECT_EQ(v.out, "09:30:00");
}

TEST_F(TotalsTest, TypedInTimeRestartsTheHalfHour)
{
    Config->PunchOutAfterXHours = 0.5;
    ASSERT_TRUE(logic.PunchIn(false));
    // The user corrects the start at 09:20: leaving the field restarts the timer and punches in by hand.
    clock.set(QDateTime(kDay, QTime(9, 20)));
    v.in = QStringLiteral("9:20");
    // TimeTyped(true) re-arms the timer at 09:20, so 09:30 and 09:49 are short of the half hour
    // and 09:50 fires, leaving the single row 09:20–09:50.
    ASSERT_TRUE(commands.TimeTyped(true));
    EXPECT_FALSE(TimerFiresBy(QDateTime(kDay, QTime(9, 30))));
    EXPECT_FALSE(TimerFiresBy(QDateTime(kDay, QTime(9, 49))));
    EXPECT_TRUE(Rows()[0].end.isEmpty());
    EXPECT_TRUE(TimerFiresBy(QDateTime(kDay, QTime(9, 50))));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, Stamp(kDay, "09:20:00.000"));
    EXPECT_EQ(rows[0].end, Stamp(kDay, "09:50:00.000"));
}

TEST_F(TotalsTest, RefusedAutomaticPunchOutIsNotRetried)
{
    Config->PunchOutAfterXHours = 0.5;
    Config->ForceComments = true;
    ASSERT_TRUE(logic.PunchIn(false));
    // The timer fires, but the punch-out is refused for the missing comment. The timer is stopped,
    // so nothing fires at 12:00 and the row stays open.
    EXPECT_TRUE(TimerFiresBy(QDateTime(kDay, QTime(9, 30))));
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You are missing a comment.")));
    EXPECT_FALSE(v.timerRunning);
    EXPECT_FALSE(TimerFiresBy(QDateTime(kDay, QTime(12, 0))));
    EXPECT_TRUE(Rows()[0].end.isEmpty());
}

TEST_F(TotalsTest, AutomaticPunchOutWaitsWhileTheDatabaseIsBusy)
{
    if (TestOnPostgres())
        GTEST_SKIP() << "the server has no database-wide write lock to wait for";
    Config->PunchOutAfterXHours = 0.5;
    ASSERT_TRUE(logic.PunchIn(false));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherCopy"));
        other.setDatabaseName(DM->Db().databaseName());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // A second connection to the same file takes the write lock with BEGIN IMMEDIATE, so the
        // session counts as busy.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

        EXPECT_TRUE(DatabaseSessionBusy());
        clock.set(QDateTime(kDay, QTime(9, 30)));
        // While the database is busy, the tick returns false and leaves the charge running and the
        // timer armed, without any message.
        EXPECT_FALSE(totals.AutoPunchOutTick());
        EXPECT_TRUE(v.timerRunning) << "the timer fires again after another interval";
        EXPECT_TRUE(env.messages.empty());

        ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        other.close();
    }
    // The connection is removed only after the QSqlDatabase and the query in the block are
    // destroyed, as Qt expects of removeDatabase.
    QSqlDatabase::removeDatabase(QStringLiteral("otherCopy"));
    EXPECT_FALSE(DatabaseSessionBusy());
    // The busy test left the session's own waiting for locks as it was.
    EXPECT_GT(ScalarSql(DM->Db(), QStringLiteral("PRAGMA busy_timeout")).toInt(), 0);

    clock.set(QDateTime(kDay, QTime(10, 0)));
    // With the lock gone, the next tick at 10:00 punches out at that time and stops the timer.
    EXPECT_TRUE(totals.AutoPunchOutTick());
    EXPECT_EQ(Rows()[0].end, Stamp(kDay, "10:00:00.000"));
    EXPECT_FALSE(v.timerRunning);
}

}  // namespace
