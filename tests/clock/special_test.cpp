/*
 * Exercises the special punches of the clock (pause and resume, the lunch break, whole-day holiday
 * and sick-day bookings, and the day punch) through the fixture's `special` object, with `logic`
 * making the ordinary punches around them. Each test sets Config values and moves the clock with
 * At(). It then calls an action and checks both the fake view `v` (button look, In and Out texts,
 * picked day) and the TimeHist rows returned by Rows(). Messages shown to the user collect in
 * `env`, and queued `env.answers` reply to its questions in order. Refusals are checked for their
 * exact message and for leaving the rows as they were.
 */
#include "SpecialFixture.h"

namespace {

class SpecialPunchTest : public SpecialClockFixture {};

TEST_F(SpecialPunchTest, PauseWhileNotPunchedInKeepsThePauseCaption)
{
    // Not punched in, Pause only warns: the button keeps its idle caption, hint and picture 16,
    // and no charge is written.
    special.Pause();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You have not punched in.")));
    EXPECT_FALSE(v.paused);
    EXPECT_EQ(v.pauseLook.caption, "&Pause");
    EXPECT_EQ(v.pauseLook.hint, "Pause time billing");
    EXPECT_EQ(v.pauseLook.picture, 16);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(SpecialPunchTest, PauseAndResumeGiveTwoChargesWithTheSameAccountAndComment)
{
    // The punch-in happens at the fixture's starting time, 09:00 on kDay, as the first row's start
    // shows.
    ASSERT_TRUE(logic.PunchIn(false));
    v.comment = QStringLiteral("design review");
    At(kDay, QTime(10, 0));
    // Pausing at 10:00 closes the running charge, and the button switches to Resume with picture
    // 26.
    special.Pause();
    EXPECT_TRUE(v.paused);
    EXPECT_EQ(v.pauseLook.caption, "Resume");
    EXPECT_EQ(v.pauseLook.hint, "Resume time billing");
    EXPECT_EQ(v.pauseLook.picture, 26);
    EXPECT_TRUE(v.pause) << "a pause must stay resumable although nothing runs";
    EXPECT_FALSE(logic.IsPunchedIn());

    At(kDay, QTime(10, 30));
    // Resuming at 10:30 opens a new charge with the same client, project, task and comment, so the
    // pause is never billed: the rows become 09:00–10:00 and 10:30–11:00.
    special.Pause();
    EXPECT_FALSE(v.paused);
    EXPECT_EQ(v.pauseLook.caption, "&Pause");
    EXPECT_EQ(v.pauseLook.picture, 16);
    EXPECT_EQ(v.comment, "design review");
    EXPECT_EQ(v.in, "10:30:00");

    At(kDay, QTime(11, 0));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, Stamp(kDay, "09:00:00.000"));
    EXPECT_EQ(rows[0].end, Stamp(kDay, "10:00:00.000"));
    EXPECT_EQ(rows[1].start, Stamp(kDay, "10:30:00.000"));
    EXPECT_EQ(rows[1].end, Stamp(kDay, "11:00:00.000"));
    for (const TimeRow& r : rows) {
        EXPECT_EQ(r.client, "C1");
        EXPECT_EQ(r.project, "P1");
        EXPECT_EQ(r.task, "T1");
        EXPECT_EQ(r.comments.toString(), "design review");
    }
    // Neither the pause nor the resume asks or warns anything on this path.
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(SpecialPunchTest, ResumeRefusedByAForcedFieldStillEndsThePause)
{
    ASSERT_TRUE(logic.PunchIn(false));
    special.Pause();
    ASSERT_TRUE(v.paused);
    // Forcing a task and clearing it makes the resume's punch-in fail. The pause still ends, and
    // only the charge closed by the pause remains.
    Config->ForceTask = true;
    v.task.clear();
    special.Pause();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You are missing a Task.")));
    EXPECT_FALSE(v.paused);
    EXPECT_EQ(v.pauseLook.caption, "&Pause");
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(SpecialPunchTest, LunchEndsTheChargeAtLunchStartAndResumesAtLunchEnd)
{
    Config->LunchStart = QStringLiteral("12:00");
    Config->LunchEnd = QStringLiteral("12:45");
    ASSERT_TRUE(logic.PunchIn(false));
    v.comment = QStringLiteral("release");
    // Breaking at 12:50, after the configured lunch end, closes the charge at LunchStart 12:00
    // rather than at the current time. A new open charge starts at LunchEnd 12:45, so In shows
    // 12:45:00 and Out is empty, and the comment stays on the closed row.
    At(kDay, QTime(12, 50));
    ASSERT_TRUE(special.BreakForLunch());
    EXPECT_EQ(v.day, kDay);
    EXPECT_EQ(v.in, "12:45:00");
    EXPECT_TRUE(v.out.isEmpty());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].end, Stamp(kDay, "12:00:00.000"));
    EXPECT_EQ(rows[0].comments.toString(), "release");
    EXPECT_EQ(rows[1].start, Stamp(kDay, "12:45:00.000"));
    EXPECT_TRUE(rows[1].end.isEmpty());
}

TEST_F(SpecialPunchTest, LunchBeforeTheInTimeMovesTheDateToTheNextDay)
{
    Config->LunchStart = QStringLiteral("12:00");
    Config->LunchEnd = QStringLiteral("12:30");
    // Punched in at 13:00, already past today's lunch start, so the lunch taken is the next day's.
    // The charge runs to 12:00 the next day, split at midnight, and the new one opens at 12:30 on
    // that day: 11 + 12 = 23 hours are closed.
    At(kDay, QTime(13, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    ASSERT_TRUE(special.BreakForLunch());
    EXPECT_EQ(v.day, kDay.addDays(1)) << "the picker stays on the next day";
    // 23 hours: the long-charge question of every punch-out is asked.
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Are you sure you want to bill 23.00 hours?")));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].start, Stamp(kDay, "13:00:00.000"));
    EXPECT_EQ(rows[0].end, Stamp(kDay, "23:59:59.999"));
    EXPECT_EQ(rows[1].start, Stamp(kDay.addDays(1), "00:00:00.000"));
    EXPECT_EQ(rows[1].end, Stamp(kDay.addDays(1), "12:00:00.000"));
    EXPECT_EQ(rows[2].start, Stamp(kDay.addDays(1), "12:30:00.000"));
    EXPECT_TRUE(rows[2].end.isEmpty());
}

TEST_F(SpecialPunchTest, LunchRefusals)
{
    // Each case names a refusal and whether a charge is running when lunch is asked for.
    struct Case {
        const char* start;
        const char* end;
        bool punchedIn;
        const char* message;
    } cases[] = {
        {"", "13:00", true, "You have not properly configured your Lunch start and end time."},
        {"12:00", "", true, "You have not properly configured your Lunch start and end time."},
        {"12:00", "13:00", false, "You must punch in before breaking for lunch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The table, the view's In and Out texts and the messages are reset, so each case starts
        // with no charge.
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
        v.in.clear();
        v.out.clear();
        env.messages.clear();
        Config->LunchStart = QString::fromLatin1(c.start);
        Config->LunchEnd = QString::fromLatin1(c.end);
        if (c.punchedIn)
            ASSERT_TRUE(logic.PunchIn(false));
        EXPECT_FALSE(special.BreakForLunch());
        // Exactly one message, the refusal itself, and nothing else.
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        const auto rows = Rows();
        // A refusal never closes or adds a charge: one open row if punched in, none otherwise.
        EXPECT_EQ(rows.size(), c.punchedIn ? 1u : 0u);
        if (c.punchedIn)
            EXPECT_TRUE(rows[0].end.isEmpty()) << "the running charge is left alone";
    }
}

TEST_F(SpecialPunchTest, WholeDayOnTodayAsksForTheDateAndYesBooksNothing)
{
    // The picked day is today, so the whole-day booking first asks whether the date was meant. A
    // Yes cancels without a row, and a No goes on and books one.
    Config->DayStart = QStringLiteral("08:00");
    env.answers.push_back(Btn::Yes);
    EXPECT_FALSE(special.HolidayPunch());
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Did you forget to change the date?")));
    EXPECT_TRUE(Rows().empty());

    env.answers.push_back(Btn::No);
    EXPECT_TRUE(special.HolidayPunch());
    ASSERT_EQ(Rows().size(), 1u);
}

// Parameter of the whole-day tests: the billing type to book, and the other whole-day type, whose
// time already on the day must not block the booking.
struct WholeDayCase {
    const char* name;
    TBillingType type;
    TBillingType otherType;
};
// Lets gtest print a case by its name.
void PrintTo(const WholeDayCase& c, std::ostream* os) { *os << c.name; }

class WholeDayTest : public SpecialClockFixture, public ::testing::WithParamInterface<WholeDayCase> {
protected:
    // Picks the day, then calls the holiday or sick-day punch according to the parameter's type.
    bool Book(const QDate& day)
    {
        v.day = day;
        return GetParam().type == btHoliday ? special.HolidayPunch() : special.SickdayPunch();
    }
};

TEST_P(WholeDayTest, BooksDayHoursOnceADayUnderItsBillingType)
{
    // DayStart 08:30 plus DayHours 8 gives the charge 08:30–16:30 on a day a week back, away from
    // today, so no date question comes.
    Config->DayStart = QStringLiteral("08:30");
    Config->DayHours = QStringLiteral("8");
    const QDate monday = kDay.addDays(-7);
    // Time of another billing type on that day does not count.
    AddCharge(QStringLiteral("P1"), Stamp(monday, "07:00:00.000"), Stamp(monday, "07:30:00.000"),
              int(GetParam().otherType));

    ASSERT_TRUE(Book(monday));
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].start, Stamp(monday, "08:30:00.000"));
    EXPECT_EQ(rows[1].end, Stamp(monday, "16:30:00.000"));
    EXPECT_EQ(rows[1].billingType, int(GetParam().type));
    EXPECT_EQ(v.in, "08:30:00");
    EXPECT_EQ(v.out, "16:30:00");

    // A second booking on the same day is refused with a message and writes nothing, while the
    // next day is free again.
    EXPECT_FALSE(Book(monday));
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You already have time charged on this date.")));
    EXPECT_EQ(Rows().size(), 2u);

    env.messages.clear();
    EXPECT_TRUE(Book(monday.addDays(1)));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Rows().size(), 3u);
}

// Runs the suite once per whole-day type, and the lambda names each instance Holiday or Sickday.
INSTANTIATE_TEST_SUITE_P(Types, WholeDayTest,
                         ::testing::Values(WholeDayCase{"Holiday", btHoliday, btSickDay},
                                           WholeDayCase{"Sickday", btSickDay, btHoliday}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpecialPunchTest, DayPunchFromTenAtNightForEightHoursSplitsAtMidnight)
{
    // From 22:00 for 8 hours ends at 06:00 the next morning. The charge is stored as two normal
    // rows (billing type 0) split at midnight, and the picked day moves to the day of the Out
    // time.
    Config->DayStart = QStringLiteral("22:00");
    Config->DayEnd = QStringLiteral("06:00");
    Config->DayHours = QStringLiteral("8");
    Config->IncludeLunchInDayPunch = false;
    const QDate day = kDay.addDays(-3);
    v.day = day;
    ASSERT_TRUE(special.DayPunch());
    EXPECT_EQ(v.out, "06:00:00");
    EXPECT_EQ(v.day, day.addDays(1));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, Stamp(day, "22:00:00.000"));
    EXPECT_EQ(rows[0].end, Stamp(day, "23:59:59.999"));
    EXPECT_EQ(rows[1].start, Stamp(day.addDays(1), "00:00:00.000"));
    EXPECT_EQ(rows[1].end, Stamp(day.addDays(1), "06:00:00.000"));
    EXPECT_EQ(rows[0].billingType, 0);
    EXPECT_EQ(rows[1].billingType, 0);
}

// With lunch included, the day becomes 08:00–12:00 and 12:30–17:00. The picked day is today and a
// P2 charge already exists at 06:00–07:00, yet neither the date question nor the already-charged
// refusal comes, and nothing is left running.
TEST_F(SpecialPunchTest, DayPunchWithLunchGivesTwoNormalChargesWithoutTheDateQuestion)
{
    Config->DayStart = QStringLiteral("08:00");
    Config->LunchStart = QStringLiteral("12:00");
    Config->LunchEnd = QStringLiteral("12:30");
    Config->DayEnd = QStringLiteral("17:00");
    Config->IncludeLunchInDayPunch = true;
    AddCharge(QStringLiteral("P2"), Stamp(kDay, "06:00:00.000"), Stamp(kDay, "07:00:00.000"));
    ASSERT_EQ(v.day, Today());
    ASSERT_TRUE(special.DayPunch());
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].start, Stamp(kDay, "08:00:00.000"));
    EXPECT_EQ(rows[1].end, Stamp(kDay, "12:00:00.000"));
    EXPECT_EQ(rows[2].start, Stamp(kDay, "12:30:00.000"));
    EXPECT_EQ(rows[2].end, Stamp(kDay, "17:00:00.000"));
    EXPECT_EQ(rows[1].billingType, 0);
    EXPECT_EQ(rows[2].billingType, 0);
    EXPECT_FALSE(logic.IsPunchedIn());
}

TEST_F(SpecialPunchTest, DayPunchRefusals)
{
    // Each case lists day start, day end, day hours, whether lunch is included, and the single
    // message expected.
    struct Case {
        const char* dayStart;
        const char* dayEnd;
        const char* dayHours;
        bool lunch;
        const char* message;
    } cases[] = {
        {"", "17:00", "8", false, "You have not properly configured your Day start and end time."},
        {"08:00", "", "8", false, "You have not properly configured your Day start and end time."},
        // Without lunch times the first charge would run to midnight.
        {"08:00", "17:00", "8", true, "You have not properly configured your Lunch start and end time."},
        // Read before anything is written, so no charge is left running from the day's start.
        {"08:00", "17:00", "eight", false, "'eight' is not a valid integer value"},
        {"noon", "17:00", "8", false, "'noon' is not a valid time"},
    };
    // Yesterday is picked so the date question for today cannot come before the refusal.
    v.day = kDay.addDays(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        env.messages.clear();
        Config->DayStart = QString::fromLatin1(c.dayStart);
        Config->DayEnd = QString::fromLatin1(c.dayEnd);
        Config->DayHours = QString::fromLatin1(c.dayHours);
        Config->IncludeLunchInDayPunch = c.lunch;
        // Lunch start stays empty, so the case that includes lunch must be refused for its lunch
        // times.
        Config->LunchStart.clear();
        EXPECT_FALSE(special.DayPunch());
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        // Rows are not cleared between cases because a refused day punch writes none.
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(v.in.isEmpty());
    }
}

// Once the last charge is put into edit, each special action does nothing and says nothing. The
// closed 09:00–10:00 row and the In and Out texts stay as they were, even with yesterday picked.
TEST_F(SpecialPunchTest, NothingPunchesWhileTheLastChargeIsEdited)
{
    Config->DayStart = QStringLiteral("08:00");
    Config->LunchStart = QStringLiteral("12:00");
    Config->LunchEnd = QStringLiteral("12:30");
    Config->DayEnd = QStringLiteral("17:00");
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay, QTime(10, 0));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    ASSERT_TRUE(last.BeginEdit());
    v.day = kDay.addDays(-1);
    special.Pause();
    EXPECT_FALSE(special.BreakForLunch());
    EXPECT_FALSE(special.DayPunch());
    EXPECT_FALSE(special.HolidayPunch());
    EXPECT_FALSE(special.SickdayPunch());
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(v.in, "09:00:00");
    EXPECT_EQ(v.out, "10:00:00");
}

}  // namespace
