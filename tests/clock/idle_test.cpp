/*
 * Tests TIdleWatch. On each Tick it reads the desktop's idle time and marks the user away once
 * that passes Config->IdleMinutes while punched in. When input resumes it asks an AwayQuestion
 * with the moment input stopped and the moment of return, then acts on the answer. SetIdle
 * supplies the idle time and Answering records what it was asked; the fixture wires both to a
 * FakeClockView, a TClockLogic and a fake clock starting at 9:00 on kDay. The parameterised cases
 * check the rows each answer stores, including across midnight. The others check when nothing is
 * asked, an absence begun before the punch-in, and a punch-out made while the question is open.
 */
#include <gtest/gtest.h>

#include "FakeClockView.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "base/TimeText.h"
#include "clock/ClockLogic.h"
#include "clock/IdleWatch.h"
#include "settings/Config.h"

namespace {
const QDate kDay(2024, 3, 11);

struct SetIdle : IdleSource {
    // An empty optional stands for a desktop that cannot report idle time.
    std::optional<qint64> ms = 0;
    std::optional<qint64> IdleMs() override { return ms; }
};

struct Answering : AwayQuestion {
    AwayAnswer answer = AwayAnswer::Keep;
    int asked = 0;
    QDateTime since, back;
    // Counts the call, keeps both moments and returns the preset answer.
    AwayAnswer Ask(const QDateTime& s, const QDateTime& b) override
    {
        ++asked;
        since = s;
        back = b;
        return answer;
    }
};

// The same text form as stored start and end times, down to milliseconds.
QString Stamp(const QDate& d, const QTime& t) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + t.toString(QStringLiteral("hh:mm:ss.zzz")); }

class IdleTest : public ::testing::Test {
protected:
    IdleTest() : clock(QDateTime(kDay, QTime(9, 0))), logic(v), watch(v, logic, idle, question)
    {
        SetTimeLocale(TTimeLocale{});
        Config->LoginID = QStringLiteral("alice");
        Config->b24Hour = true;
        Config->IdleMinutes = 15;
        v.day = kDay;
        v.clients = {QStringLiteral("C1")};
        v.tasks = {QStringLiteral("T1")};
        v.client = QStringLiteral("C1");
        v.project = QStringLiteral("P1");
        v.task = QStringLiteral("T1");
    }
    ~IdleTest() override { SetTimeLocale(std::nullopt); }

    // A tick at that moment with that idle time; the fake working day follows the clock, as the totals timer's does.
    std::optional<AwayAnswer> TickAt(const QDate& d, const QTime& t, qint64 idleMinutes, qint64 idleSeconds = 0)
    {
        clock.set(QDateTime(d, t));
        // In milliseconds: 14 minutes 59 seconds is 899000, one second under a 15-minute limit.
        idle.ms = idleMinutes * 60000 + idleSeconds * 1000;
        // Holds an answer only on the tick that asked the question.
        return watch.Tick();
    }
    void PunchInAt(const QDate& d, const QTime& t)
    {
        // The view's day is kept in step with the clock before punching in.
        v.day = d;
        clock.set(QDateTime(d, t));
        ASSERT_TRUE(logic.PunchIn(false));
    }

    TestEnv env;
    FakeClock clock;
    FakeClockView v;
    TClockLogic logic;
    SetIdle idle;
    Answering question;
    TIdleWatch watch;
};

struct AwayCase {
    const char* name;
    AwayAnswer answer;
    QTime in;
    QTime awayFrom;         // on kDay, or the next day when before `in`
    QTime back;             // the next day when before `awayFrom`
    bool clearFields;       // ClearFieldsOnPunchOut
    std::vector<std::pair<QString, QString>> rows;  // start, end ("" while open)
};

// Stamps on kDay and on the day after, from a time written as hh:mm:ss.zzz.
QString D0(const char* t) { return Stamp(kDay, QTime::fromString(QString::fromLatin1(t), QStringLiteral("hh:mm:ss.zzz"))); }
QString D1(const char* t) { return Stamp(kDay.addDays(1), QTime::fromString(QString::fromLatin1(t), QStringLiteral("hh:mm:ss.zzz"))); }

class AwayAnswers : public IdleTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(AwayAnswers, AnswerPunchesAsTheButtonsWould)
{
    const AwayCase& c = GetParam();
    Config->ClearFieldsOnPunchOut = c.clearFields;
    question.answer = c.answer;
    PunchInAt(kDay, c.in);
    // For example, with in 22:00, an away time of 23:50 stays on kDay and a return at 01:00 lands
    // on the next day. An away time of 00:10 is earlier than the punch-in, so the away day is
    // already the next day.
    const QDate awayDay = c.awayFrom < c.in ? kDay.addDays(1) : kDay;
    const QDate backDay = c.back < c.awayFrom ? awayDay.addDays(1) : awayDay;
    const QDateTime away(awayDay, c.awayFrom), back(backDay, c.back);

    // Working, then away for longer than the limit: nothing asked while away.
    EXPECT_FALSE(TickAt(awayDay, c.awayFrom, 0));
    const QDateTime stillAway = away.addSecs(20 * 60);
    EXPECT_FALSE(TickAt(stillAway.date(), stillAway.time(), 20));
    EXPECT_TRUE(watch.Away());
    EXPECT_EQ(question.asked, 0);
    // Back: asked once, with the moment the input stopped.
    v.day = backDay;
    // The user is back with a few seconds of idle; the question gets the away moment and this
    // tick's moment.
    EXPECT_EQ(TickAt(backDay, c.back, 0, 3), c.answer);
    EXPECT_EQ(question.asked, 1);
    EXPECT_EQ(question.since, away);
    EXPECT_EQ(question.back, back);
    // A later tick asks nothing more.
    EXPECT_FALSE(TickAt(backDay, c.back.addSecs(10), 0, 5));
    EXPECT_EQ(question.asked, 1);

    const std::vector<TimeRow> rows = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].start, c.rows[i].first) << i;
        EXPECT_EQ(rows[i].end, c.rows[i].second) << i;
        EXPECT_EQ(rows[i].project, "P1") << i;
        EXPECT_EQ(rows[i].client, "C1") << i;
        EXPECT_EQ(rows[i].task, "T1") << i;
    }
    // Only Drop leaves the user punched out.
    EXPECT_EQ(logic.IsPunchedIn(), c.answer != AwayAnswer::Drop);
    EXPECT_TRUE(env.messages.empty());
}

// Keep leaves the charge open. Drop ends it where input stopped. Split ends it there and opens a
// new one at the return.
INSTANTIATE_TEST_SUITE_P(
    Idle, AwayAnswers,
    ::testing::Values(
        AwayCase{"Keep", AwayAnswer::Keep, QTime(9, 0), QTime(10, 10), QTime(10, 45), false, {{D0("09:00:00.000"), ""}}},
        AwayCase{"Drop", AwayAnswer::Drop, QTime(9, 0), QTime(10, 10), QTime(10, 45), false,
                 {{D0("09:00:00.000"), D0("10:10:00.000")}}},
        AwayCase{"Split", AwayAnswer::Split, QTime(9, 0), QTime(10, 10), QTime(10, 45), false,
                 {{D0("09:00:00.000"), D0("10:10:00.000")}, {D0("10:45:00.000"), ""}}},
        AwayCase{"SplitAfterFieldsCleared", AwayAnswer::Split, QTime(9, 0), QTime(10, 10), QTime(10, 45), true,
                 {{D0("09:00:00.000"), D0("10:10:00.000")}, {D0("10:45:00.000"), ""}}},
        // Away from before midnight: the charge ends that evening, the new one starts today.
        AwayCase{"SplitAcrossMidnight", AwayAnswer::Split, QTime(22, 0), QTime(23, 50), QTime(1, 0), false,
                 {{D0("22:00:00.000"), D0("23:50:00.000")}, {D1("01:00:00.000"), ""}}},
        // Away from after midnight: the punch-out splits at midnight as any punch does.
        AwayCase{"DropAfterMidnight", AwayAnswer::Drop, QTime(22, 0), QTime(0, 10), QTime(1, 0), false,
                 {{D0("22:00:00.000"), D0("23:59:59.999")}, {D1("00:00:00.000"), D1("00:10:00.000")}}},
        AwayCase{"KeepAcrossMidnight", AwayAnswer::Keep, QTime(22, 0), QTime(23, 50), QTime(1, 0), false,
                 {{D0("22:00:00.000"), ""}}}),
    [](const ::testing::TestParamInfo<AwayCase>& i) { return std::string(i.param.name); });

TEST_F(IdleTest, NothingIsAskedWhenOffNotPunchedInOrTheDesktopCannotTell)
{
    // Not punched in.
    EXPECT_FALSE(TickAt(kDay, QTime(10, 0), 30));
    EXPECT_FALSE(TickAt(kDay, QTime(10, 1), 0));
    PunchInAt(kDay, QTime(10, 5));
    // The option off.
    Config->IdleMinutes = 0;
    EXPECT_FALSE(TickAt(kDay, QTime(11, 0), 30));
    EXPECT_FALSE(TickAt(kDay, QTime(11, 1), 0));
    // A desktop that offers no idle time.
    Config->IdleMinutes = 15;
    // The desktop reports no idle time at all.
    idle.ms.reset();
    clock.set(QDateTime(kDay, QTime(12, 0)));
    EXPECT_FALSE(watch.Tick());
    // Shorter than the limit.
    EXPECT_FALSE(TickAt(kDay, QTime(12, 10), 14, 59));
    EXPECT_FALSE(TickAt(kDay, QTime(12, 11), 0));
    EXPECT_EQ(question.asked, 0);
    EXPECT_TRUE(OneOpenRecord());
}

TEST_F(IdleTest, AwaySinceBeforeThePunchInCountsFromThePunchIn)
{
    question.answer = AwayAnswer::Drop;
    PunchInAt(kDay, QTime(9, 0));
    // Punched in from elsewhere (the bus) while the desktop had long been idle.
    EXPECT_FALSE(TickAt(kDay, QTime(9, 20), 60));
    EXPECT_EQ(TickAt(kDay, QTime(9, 30), 0), AwayAnswer::Drop);
    // The away moment is held to the punch-in, so Drop ends the charge at 9:00 with no length.
    EXPECT_EQ(question.since, QDateTime(kDay, QTime(9, 0)));
    const std::vector<TimeRow> rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end, D0("09:00:00.000"));
}

TEST_F(IdleTest, PunchedOutWhileTheQuestionWasOpenChangesNothing)
{
    PunchInAt(kDay, QTime(9, 0));
    EXPECT_FALSE(TickAt(kDay, QTime(9, 40), 30));
    struct OutMeanwhile : AwayQuestion {
        TClockLogic* logic;
        FakeClockView* v;
        AwayAnswer Ask(const QDateTime&, const QDateTime&) override
        {
            // Punches out while the question is open, as the user could from the window.
            logic->PunchOut(v->project, false, false);
            return AwayAnswer::Split;
        }
    } meanwhile;
    meanwhile.logic = &logic;
    meanwhile.v = &v;
    TIdleWatch w2(v, logic, idle, meanwhile);
    clock.set(QDateTime(kDay, QTime(9, 40)));
    idle.ms = 30 * 60000;
    // 30 idle minutes at 9:40 mark the user away from 9:10.
    EXPECT_FALSE(w2.Tick());
    clock.set(QDateTime(kDay, QTime(9, 45)));
    idle.ms = 0;
    EXPECT_EQ(w2.Tick(), AwayAnswer::Split);
    const std::vector<TimeRow> rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    // The single row ends at the punch-out's 9:45 rather than at 9:10, and no new charge is
    // opened, so the Split answer changed nothing.
    EXPECT_EQ(rows[0].end, D0("09:45:00.000"));
}
}  // namespace
