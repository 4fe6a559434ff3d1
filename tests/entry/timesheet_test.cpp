/*
 * Checks the weekly timesheet: finding a week's first day, day titles, the text form of a grid
 * row, hour display, loading a week of time records into grid rows and saving edited rows back.
 * TimeSheetTest seeds two clients, each with one project and one task, and runs as login alice
 * with weeks starting on Monday. Most tests add time records, call Load (LoadWeek, then one decode
 * per line) or SaveSheet on hand-built rows, and check stored records with ReadTimeRows and shown
 * messages through env. Passing one TSheetExact to both Load and SaveSheet lets a save tell cells
 * left as loaded from cells that were edited.
 */
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "StoredRows.h"
#include "Seed.h"
#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "entry/TimeSheet.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// Default week for Load and for every SaveSheet call below, so grid day cells map to 2024-03-04
// through 2024-03-10.
const QDate kMonday(2024, 3, 4);  // a Monday; the Sunday before is 2024-03-03

// A time record of alice unless told; every value bound.
qint64 AddRecord(const QString& start, const QString& end, const QString& client, const QString& project,
                 const QString& task, const QString& comment = {}, const QString& login = QStringLiteral("alice"))
{
    // An empty end is stored as a null QVariant, giving a record with no end, which is how the
    // running charges below are made; the new record's ID is returned so tests can find it after a
    // save.
    return AddTime(login, project, start, end.isEmpty() ? QVariant() : QVariant(end),
                   {.client = client, .task = task, .comments = comment});
}

class TimeSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Config->LoginID = QStringLiteral("alice");
        // 1 makes Monday the first day cell; a test switches it to 0 to move Sunday from the last
        // cell to the first.
        Config->wrdDOW = 1;  // weeks start on Monday
        // These ID and name pairs (C1 Acme, P1 Website, T1 Design, and the C2 set) are what the
        // name-mode checks expect when IDs are not shown.
        AddClient("C1", "Acme");
        AddClient("C2", "Birch");
        AddProject("P1", "Website", "C1");
        AddProject("P2", "Ledger", "C2");
        AddTask("T1", "Design", "P1");
        AddTask("T2", "Review", "P2");
    }

    // LoadWeek fills list with one encoded line per grid row, and each line is decoded so rows
    // compare field by field. When exact is given, the same object handed to SaveSheet later lets
    // untouched cells keep their stored records.
    std::vector<QStringList> Load(const QDate& first = kMonday, TSheetExact* exact = nullptr)
    {
        QStringList list;
        LoadWeek(list, first, exact);
        std::vector<QStringList> rows;
        for (const QString& line : list)
            rows.push_back(DecodeSheetRow(line));
        return rows;
    }

    // Pads each row with empty strings up to Sheet::Cols, so rows built with Row have the full
    // width of a loaded row.
    static std::vector<QStringList> Rows(std::initializer_list<QStringList> rows)
    {
        std::vector<QStringList> out;
        for (QStringList r : rows) {
            while (r.size() < Sheet::Cols)
                r << QString();
            out.push_back(r);
        }
        return out;
    }

    // Collects the messages shown during a test and hands out the queued answers in env.answers to
    // questions asked while saving.
    TestEnv env;
};

// Field order is client, project, task, the seven day cells from the week's first day, then the
// comment. The negative-hours case reports column 4 for a Tuesday cell, so the day cells begin at
// index 3.
QStringList Row(const char* c, const char* p, const char* t, std::array<const char*, 7> days, const char* comment)
{
    QStringList r{QString::fromUtf8(c), QString::fromUtf8(p), QString::fromUtf8(t)};
    for (const char* d : days)
        r << QString::fromUtf8(d);
    r << QString::fromUtf8(comment);
    return r;
}
}  // namespace

// WeekStart gives the latest date on or before day whose weekday is wrdDOW, counting 0 as Sunday.
// For example, Sunday 2024-03-03 with a Monday start goes back six days to 2024-02-26, and Monday
// 2024-01-01 with a Saturday start goes back two days into the previous year.
TEST(TimeSheetWeek, WeekOfADateFollowsTheFirstDaySetting)
{
    struct Case {
        int wrdDOW;
        QDate day, first;
    };
    const Case cases[] = {
        {1, QDate(2024, 3, 4), QDate(2024, 3, 4)},   // Monday start, on the Monday itself
        {1, QDate(2024, 3, 10), QDate(2024, 3, 4)},  // its Sunday is the week's last day
        {1, QDate(2024, 3, 3), QDate(2024, 2, 26)},
        {0, QDate(2024, 3, 3), QDate(2024, 3, 3)},  // Sunday start
        {0, QDate(2024, 3, 9), QDate(2024, 3, 3)},
        {6, QDate(2024, 3, 8), QDate(2024, 3, 2)},  // Saturday start, a Friday
        {6, QDate(2024, 1, 1), QDate(2023, 12, 30)},  // across a year's end
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeekStart(c.day, c.wrdDOW), c.first) << c.wrdDOW << " " << c.day.toString().toStdString();
}

TEST(TimeSheetWeek, DayTitlesAreEnglishTwoLetters)
{
    QStringList titles;
    // Seven days from Sunday 2024-03-03, so the titles run Sunday through Saturday.
    for (int d = 0; d < 7; ++d)
        titles << DayTitle(QDate(2024, 3, 3).addDays(d));
    EXPECT_EQ(titles, (QStringList{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}));
}

// A field holding the separator or a quote is wrapped in quotes, with its inner quotes doubled;
// plain fields are written bare. Decoding reverses this exactly.
TEST(TimeSheetWeek, RowTextKeepsSeparatorsAndQuotes)
{
    const QStringList fields = Row("C;1", "say \"hi\"", "T1", {"1", "", "", "", "", "", "2.5"}, "a; \"b\"");
    const QString line = EncodeSheetRow(fields);
    EXPECT_EQ(line, "\"C;1\";\"say \"\"hi\"\"\";T1;1;;;;;;2.5;\"a; \"\"b\"\"\"");
    EXPECT_EQ(DecodeSheetRow(line), fields);
    // Read back trimmed, and a short line still gives every field.
    EXPECT_EQ(DecodeSheetRow(" C1 ; P1 "), Row("C1", "P1", "", {"", "", "", "", "", "", ""}, ""));
}

// One decimal at most, with a trailing ".0" dropped: 1.25 shows 1.3 and 0.05 shows 0.1, so halves
// round up; 7.96 rounds to 8.0 and shows as 8.
TEST(TimeSheetWeek, HoursShowAtMostOneDecimal)
{
    const std::pair<double, const char*> cases[] = {
        {1.25, "1.3"}, {2.0, "2"}, {1.5, "1.5"}, {7.96, "8"}, {0.04, "0"}, {0.05, "0.1"}, {24.0, "24"}};
    for (auto [hours, shown] : cases)
        EXPECT_EQ(FormatSheetHours(hours), shown) << hours;
}

// Time is grouped by client, project, task and comment, and each day's minutes are summed:
// Monday's build row gets 60 + 15 = 75 minutes, which is 1.25 h and shows as 1.3.
TEST_F(TimeSheetTest, RecordsOfOneAccountAndCommentShareARowWithDaysSummed)
{
    // Monday: an hour and a quarter in two records. Tuesday: 30 minutes. The same account with
    // another comment makes a second row; another login and the next week do not count.
    AddRecord("2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000", "C1", "P1", "T1", "build");
    AddRecord("2024-03-04 14:00:00.000", "2024-03-04 14:15:00.000", "C1", "P1", "T1", "build");
    AddRecord("2024-03-05 08:00:00.000", "2024-03-05 08:30:00.000", "C1", "P1", "T1", "build");
    AddRecord("2024-03-06 08:00:00.000", "2024-03-06 10:00:00.000", "C1", "P1", "T1", "meeting");
    AddRecord("2024-03-07 08:00:00.000", "2024-03-07 11:00:00.000", "C2", "P2", "T2", "");
    AddRecord("2024-03-04 08:00:00.000", "2024-03-04 16:00:00.000", "C1", "P1", "T1", "build", "bob");
    AddRecord("2024-03-11 08:00:00.000", "2024-03-11 16:00:00.000", "C1", "P1", "T1", "build");

    // With IDs in the first column the three account cells hold IDs; the second load below expects
    // names in the same cells.
    Config->IDsInFirstColumn = true;
    std::vector<QStringList> rows = Load();
    // Three rows carry time and the remaining seven are blank, so a week loads as at least ten
    // rows.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], Row("C1", "P1", "T1", {"1.3", "0.5", "", "", "", "", ""}, "build"));
    EXPECT_EQ(rows[1], Row("C1", "P1", "T1", {"", "", "2", "", "", "", ""}, "meeting"));
    EXPECT_EQ(rows[2], Row("C2", "P2", "T2", {"", "", "", "3", "", "", ""}, ""));
    for (size_t i = 3; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].join(QString()), QString()) << i;

    Config->IDsInFirstColumn = false;
    rows = Load();
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"Acme", "Website", "Design"}));
    EXPECT_EQ(rows[2].mid(0, 3), (QStringList{"Birch", "Ledger", "Review"}));
}

// 2024-03-10 is a Sunday: it is the seventh day cell of the week that starts on 2024-03-04, and
// the first day cell once weeks start on Sunday and the grid starts on that date.
TEST_F(TimeSheetTest, SundayIsTheLastColumnOfAMondayWeekAndTheFirstOfASundayWeek)
{
    Config->IDsInFirstColumn = true;
    AddRecord("2024-03-10 10:00:00.000", "2024-03-10 12:00:00.000", "C1", "P1", "T1");
    EXPECT_EQ(Load(kMonday)[0][Sheet::FirstDay + 6], "2");
    Config->wrdDOW = 0;
    EXPECT_EQ(Load(QDate(2024, 3, 10))[0][Sheet::FirstDay], "2");
}

// The only record falls in the next week, so this week has no time and its rows come from the
// default sheet file. That file holds encoded lines of client, project, task and comment, and the
// second comment is quoted because it contains the separator.
TEST_F(TimeSheetTest, AWeekWithoutTimeStartsFromTheDefaultRows)
{
    Config->IDsInFirstColumn = true;
    ASSERT_TRUE(AtomicFile::Write(Config->DefaultTSheetFile(), "C1;P1;T1;standup\nC2;P2;T2;\"review; weekly\"\n"));
    AddRecord("2024-03-11 08:00:00.000", "2024-03-11 16:00:00.000", "C1", "P1", "T1");  // next week
    const std::vector<QStringList> rows = Load();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], Row("C1", "P1", "T1", {"", "", "", "", "", "", ""}, "standup"));
    EXPECT_EQ(rows[1], Row("C2", "P2", "T2", {"", "", "", "", "", "", ""}, "review; weekly"));
    EXPECT_EQ(rows[2].join(QString()), QString());
}

// Twelve different comments give twelve rows, more than the ten-row minimum. Zero-padding keeps
// text order equal to number order, so c11 is expected last.
TEST_F(TimeSheetTest, MoreRowsThanTenAreAllGiven)
{
    Config->IDsInFirstColumn = true;
    for (int i = 0; i < 12; ++i)
        AddRecord("2024-03-05 08:00:00.000", "2024-03-05 09:00:00.000", "C1", "P1", "T1", QStringLiteral("c%1").arg(i, 2, 10, QChar('0')));
    const std::vector<QStringList> rows = Load();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[11][Sheet::Comment], "c11");
}

// Thirty hours are first above 18, which triggers a question, and then above 24. The first save
// gets Yes to the question, then shows the 24-hour message, writes the clamped 24 back into the
// caller's rows (they are passed by reference), and stores nothing. Saving again with 24 books one
// full day, from midnight to the next midnight.
TEST_F(TimeSheetTest, ThirtyHoursBecomeTwentyFourWithTheMessageThenSave)
{
    Config->IDsInFirstColumn = true;
    std::vector<QStringList> rows = Rows({Row("C1", "P1", "T1", {"30", "", "", "", "", "", ""}, "late")});
    env.answers = {Btn::Yes};  // the over-18 question comes first
    EXPECT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Refused);
    EXPECT_TRUE(env.sawMessage("You cannot have more than 24 hours charged to one day."));
    EXPECT_EQ(rows[0][Sheet::FirstDay], "24");
    EXPECT_TRUE(ReadTimeRows().empty());

    env.answers = {Btn::Yes};
    EXPECT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Saved);
    const std::vector<TimeRow> stored = ReadTimeRows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].start, "2024-03-04 00:00:00.000");
    EXPECT_EQ(stored[0].end, "2024-03-05 00:00:00.000");
    EXPECT_EQ(stored[0].comments.toString(), "late");
}

TEST_F(TimeSheetTest, OverEighteenHoursAsksAndNoSavesNothing)
{
    Config->IDsInFirstColumn = true;
    // Nineteen hours is only above the 18-hour limit, so the question is the one check that can
    // stop the save.
    std::vector<QStringList> rows = Rows({Row("C1", "P1", "T1", {"", "19", "", "", "", "", ""}, "")});
    env.answers = {Btn::No};
    EXPECT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Refused);
    EXPECT_TRUE(env.sawMessage("Are you sure you want to bill over 18 hours a day?"));
    EXPECT_TRUE(ReadTimeRows().empty());
}

// Each case fails on exactly one message and reports the row and column of the first bad cell; an
// earlier valid row is still not written. A row with no hours is still checked for its client. The
// rows flagged as duplicates share client, project, task and comment; the test with two comments
// for one account saves, so the comment is part of what must differ.
TEST_F(TimeSheetTest, ChecksStopAtTheFirstBadRowAndWriteNothing)
{
    Config->IDsInFirstColumn = true;
    struct Case {
        std::vector<QStringList> rows;
        const char* message;
        int row, col;
    };
    const Case cases[] = {
        {Rows({Row("C1", "P9", "T1", {"1", "", "", "", "", "", ""}, "")}), "P9 is not a valid Project.", 0, 1},
        {Rows({Row("C1", "P1", "T1", {"1", "", "", "", "", "", ""}, ""), Row("C9", "", "", {"", "", "", "", "", "", ""}, "")}),
         "C9 is not a valid Client.", 1, 0},
        {Rows({Row("C1", "P1", "T1", {"1", "", "", "", "", "", ""}, "x"),
               Row("C2", "P2", "T2", {"1", "", "", "", "", "", ""}, ""),
               Row("C1", "P1", "T1", {"", "2", "", "", "", "", ""}, "x")}),
         "You cannot have more than one timesheet entry with the same Client Project and Task.", 2, 0},
        {Rows({Row("C1", "P1", "T1", {"", "-2", "", "", "", "", ""}, "")}), "You cannot enter negative hours.", 0, 4},
    };
    for (const Case& c : cases) {
        // Messages are cleared in each case so messageTexts holds only this case's message.
        env.messages.clear();
        std::vector<QStringList> rows = c.rows;
        const TSheetSaveResult r = SaveSheet(rows, kMonday);
        EXPECT_EQ(r.result, TSheetSave::Refused) << c.message;
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(std::pair(r.row, r.col), std::pair(c.row, c.col)) << c.message;
    }
    EXPECT_TRUE(ReadTimeRows().empty());
}

TEST_F(TimeSheetTest, OneAccountWithTwoCommentsSavesAsTwoRows)
{
    // The cells hold names, and the save stores them as the IDs C1, P1 and T1.
    Config->IDsInFirstColumn = false;  // the cells hold names
    std::vector<QStringList> rows = Rows({Row("Acme", "Website", "Design", {"1.5", "", "", "", "", "", ""}, "build"),
                                          Row("Acme", "Website", "Design", {"", "", "2", "", "", "", "0"}, "meeting"),
                                          Row("", "", "", {"", "", "", "", "", "", ""}, "")});
    // A cell of 0 and an all-blank row produce no records; 1.5 hours on Monday is stored as 00:00
    // to 01:30.
    ASSERT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Saved);
    const std::vector<TimeRow> stored = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(stored.size(), 2u);  // a cell of 0 books nothing
    EXPECT_EQ(std::tuple(stored[0].client, stored[0].project, stored[0].task), std::tuple("C1", "P1", "T1"));
    EXPECT_EQ(stored[0].end, "2024-03-04 01:30:00.000");
    EXPECT_EQ(stored[1].start, "2024-03-06 00:00:00.000");
    EXPECT_EQ(stored[1].comments.toString(), "meeting");
    Config->IDsInFirstColumn = false;
    EXPECT_EQ(Load()[0], Row("Acme", "Website", "Design", {"1.5", "", "", "", "", "", ""}, "build"));
}

// Monday's cells come from three records: 75 minutes shows 1.3, and 36 seconds (0.01 h) shows 0.
// Row 0 is left as loaded, so its records stay exactly as stored; otherwise the 36-second record
// would be lost as "0". Row 1's comment is changed, so its Wednesday cell is saved as typed: 1.3 h
// is 78 minutes from midnight, replacing the stored 80.
TEST_F(TimeSheetTest, AnUntouchedCellSavesItsExactTimeAndAnEditedOneWhatWasTyped)
{
    Config->IDsInFirstColumn = false;
    AddRecord("2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000", "C1", "P1", "T1", "build");
    AddRecord("2024-03-04 14:00:00.000", "2024-03-04 14:15:00.000", "C1", "P1", "T1", "build");
    AddRecord("2024-03-05 14:00:00.000", "2024-03-05 14:00:36.000", "C1", "P1", "T1", "build");  // shows "0"
    AddRecord("2024-03-06 08:00:00.000", "2024-03-06 09:20:00.000", "C2", "P2", "T2", "");
    TSheetExact exact;
    std::vector<QStringList> rows = Load(kMonday, &exact);
    ASSERT_EQ(rows[0].mid(Sheet::FirstDay, 2), (QStringList{"1.3", "0"}));
    ASSERT_EQ(rows[1][Sheet::FirstDay + 2], "1.3");
    rows[1][Sheet::Comment] = QStringLiteral("now with a comment");  // the row changed: its cells save as shown

    ASSERT_EQ(SaveSheet(rows, kMonday, &exact).result, TSheetSave::Saved);
    QStringList spans;
    for (const TimeRow& r : ReadTimeRows(TimeRowOrder::ByStart))
        spans << r.start.mid(8, 11) + QLatin1Char('-') + r.end.mid(11, 12);
    // The untouched cells keep their records as they are; the changed row's cell is one record.
    EXPECT_EQ(spans, (QStringList{"04 09:00:00-10:00:00.000", "04 14:00:00-14:15:00.000", "05 14:00:00-14:00:36.000",
                                  "06 00:00:00-01:18:00.000"}));
}

// Without a TSheetExact the Tuesday cell replaces that day's record with one record starting at
// midnight: 3 hours means 00:00 to 03:00. It keeps the item, item count and billing type of the
// record it replaces. Bob's record on the same day and alice's record in the next week come
// through the save unchanged.
TEST_F(TimeSheetTest, AChangedCellBecomesAMidnightRecordKeepingItemAndBillingType)
{
    Config->IDsInFirstColumn = true;
    AddTime("alice", "P1", "2024-03-05 09:12:00.000", "2024-03-05 11:42:00.000",
            {.client = "C1", .task = "T1", .comments = "site", .item = "I1", .numItems = 3, .billingType = 2});
    const qint64 otherWeek = AddRecord("2024-03-11 09:00:00.000", "2024-03-11 10:00:00.000", "C1", "P1", "T1");
    const qint64 otherLogin = AddRecord("2024-03-05 09:00:00.000", "2024-03-05 10:00:00.000", "C1", "P1", "T1", {}, "bob");

    std::vector<QStringList> rows = Rows({Row("C1", "P1", "T1", {"", "3", "", "", "", "", ""}, "site")});
    ASSERT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Saved);
    const std::vector<TimeRow> stored = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(stored.size(), 3u);
    const TimeRow& charge = stored[0];
    EXPECT_EQ(charge.start, "2024-03-05 00:00:00.000");
    EXPECT_EQ(charge.end, "2024-03-05 03:00:00.000");
    EXPECT_EQ(charge.item, "I1");
    EXPECT_EQ(charge.numItems.toInt(), 3);
    EXPECT_EQ(charge.billingType, 2);
    EXPECT_EQ(charge.login, "alice");
    EXPECT_EQ(stored[1].id, otherLogin);
    EXPECT_EQ(stored[2].id, otherWeek);
}

// Another workstation of the same login punches in after the grid was loaded, and with
// simultaneous billing another project's charge runs since the week began: Save, untouched or
// with a cell changed, leaves both running charges and every unshown field alone.
TEST_F(TimeSheetTest, SaveNeverTouchesARunningChargeNorTheFieldsTheGridDoesNotShow)
{
    Config->IDsInFirstColumn = true;
    // With simultaneous billing, alice can have open charges on two projects at once, and the two
    // open rows checked below depend on that.
    Config->SimultaneousBilling = true;
    const QSqlDatabase db = DM->Db();
    AddTime("alice", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000",
            {.client = "C1", .task = "T1", .comments = "a", .item = "I1", .numItems = 2, .billingType = 1, .printed = true,
             .invoice = "INV-1"});
    AddTime("alice", "P1", "2024-03-05 09:00:00.000", "2024-03-05 10:30:00.000",
            {.client = "C1", .task = "T1", .comments = "a", .item = "I2", .numItems = 4, .billingType = 2, .printed = true});
    // No end time: this charge has been running since Monday 08:00 on project P2.
    AddRecord("2024-03-04 08:00:00.000", {}, "C2", "P2", "T2");  // the other project's running charge

    TSheetExact exact;
    std::vector<QStringList> rows = Load(kMonday, &exact);
    {
        // The other workstation, on a connection of its own.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db, QStringLiteral("workstation-b"));
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        SeedInto into(other);
        AddTime("alice", "P1", "2024-03-06 13:00:00.000", {}, {.client = "C1", .task = "T1"});
        other.close();
    }
    // Qt requires that no QSqlDatabase handle for a connection is still alive when that connection
    // is removed, which is why the handle lives in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("workstation-b"));
    const std::vector<TimeRow> before = ReadTimeRows();
    ASSERT_EQ(before.size(), 4u);

    // The grid is saved unchanged: all four records keep their IDs and their fields. The invoiced
    // record is not replaced, so no question about invoices is asked.
    ASSERT_EQ(SaveSheet(rows, kMonday, &exact).result, TSheetSave::Saved);
    EXPECT_TRUE(env.messages.empty()) << "no invoiced record is replaced, so nothing is asked";
    const std::vector<TimeRow> untouched = ReadTimeRows();
    ASSERT_EQ(untouched.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(untouched[i].id, before[i].id);
        EXPECT_EQ(untouched[i].start, before[i].start);
        EXPECT_EQ(untouched[i].end, before[i].end);
        EXPECT_EQ(untouched[i].item, before[i].item);
        EXPECT_EQ(untouched[i].billingType, before[i].billingType);
        EXPECT_EQ(untouched[i].printed, before[i].printed);
    }

    // Tuesday's cell changed: its record is replaced and keeps item, amount, billing type and mark.
    rows[0][Sheet::FirstDay + 1] = QStringLiteral("2");
    ASSERT_EQ(SaveSheet(rows, kMonday, &exact).result, TSheetSave::Saved);
    EXPECT_TRUE(env.messages.empty());
    const std::vector<TimeRow> after = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(OpenTimeRows("alice").size(), 2u) << "both running charges are still there";
    EXPECT_EQ(after[0].start, "2024-03-04 08:00:00.000");
    EXPECT_TRUE(after[0].open());
    EXPECT_EQ(after[1].id, before[0].id) << "Monday's cell is untouched";
    EXPECT_EQ(after[2].start, "2024-03-05 00:00:00.000");
    EXPECT_EQ(after[2].end, "2024-03-05 02:00:00.000");
    EXPECT_EQ(after[2].item, "I2");
    EXPECT_EQ(after[2].numItems.toInt(), 4);
    EXPECT_EQ(after[2].billingType, 2);
    EXPECT_TRUE(after[2].printed.toBool());
    EXPECT_EQ(after[3].start, "2024-03-06 13:00:00.000");
    EXPECT_TRUE(after[3].open());
}

// The grid holds only Monday's 8 hours, so saving replaces all four of the week's records. Three
// of them are on invoices, and the question gives that count and each invoice once, in sorted
// order. No keeps all four records; Yes leaves a single record from Monday 00:00 to 08:00.
TEST_F(TimeSheetTest, InvoicedRecordsAreReplacedOnlyWhenTheUserSaysYes)
{
    Config->IDsInFirstColumn = true;
    for (auto [start, invoice] : {std::pair{"2024-03-04 09:00:00.000", "INV-7"}, {"2024-03-05 09:00:00.000", "INV-7"},
                                  {"2024-03-06 09:00:00.000", "INV-2"}, {"2024-03-07 09:00:00.000", ""}}) {
        // The end is the start with the hour 09 changed to 10, so each record lasts one hour.
        const qint64 id = AddRecord(start, QString::fromLatin1(start).replace(" 09:", " 10:"), "C1", "P1", "T1");
        ExecSql(DM->Db(), "UPDATE TimeHist SET Invoice=? WHERE ID=?", {QString::fromLatin1(invoice), id});
    }
    std::vector<QStringList> rows = Rows({Row("C1", "P1", "T1", {"8", "", "", "", "", "", ""}, "")});

    env.answers = {Btn::No};
    EXPECT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Refused);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Question);
    EXPECT_TRUE(env.messages[0].text.contains("3 time records already on invoices (INV-2, INV-7)"))
        << env.messages[0].text.toStdString();
    EXPECT_EQ(ReadTimeRows().size(), 4u);

    env.answers = {Btn::Yes};
    EXPECT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Saved);
    const std::vector<TimeRow> stored = ReadTimeRows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].end, "2024-03-04 08:00:00.000");
}

TEST_F(TimeSheetTest, AFailedWriteKeepsTheOldWeek)
{
    Config->IDsInFirstColumn = true;
    const qint64 old = AddRecord("2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000", "C1", "P1", "T1");
    // Time inserts fail with this text until AllowTimeInserts. The failed save must show the text
    // and leave the old record in place, so replacing a week's records cannot stop halfway.
    FailTimeInserts(QStringLiteral("disk on fire"));
    std::vector<QStringList> rows = Rows({Row("C1", "P1", "T1", {"3", "", "", "", "", "", ""}, "")});
    EXPECT_EQ(SaveSheet(rows, kMonday).result, TSheetSave::Failed);
    AllowTimeInserts();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_TRUE(env.messages[0].text.contains("disk on fire"));
    const std::vector<TimeRow> stored = ReadTimeRows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, old);
}

// A week with one printed record: saved untouched while the print lock holds, and a save that
// would replace it is refused whole with the record named.
TEST_F(TimeSheetTest, APrintedRecordIsNeverReplacedWhileThePrintLockHolds)
{
    // Only security on with printed edits not allowed locks printed records; the two other
    // settings let the printed cell change. The global Secure is swapped for a local object and
    // restored at the end.
    Config->IDsInFirstColumn = true;
    const struct {
        bool security, allowPrinted, locked;
    } settings[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    TSecure secure;
    TSecure* const saved = Secure;
    Secure = &secure;
    for (const auto& s : settings) {
        SCOPED_TRACE(testing::Message() << "security " << s.security << " allow " << s.allowPrinted);
        secure.Security = s.security;
        Config->AllowPrintedEdits = s.allowPrinted;
        // Each pass starts from an empty TimeHist, with one printed record for C1 and one open
        // record for C2.
        ExecSql(DM->Db(), "DELETE FROM TimeHist");
        const qint64 printed =
            AddRecord("2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000", "C1", "P1", "T1", "billed");
        AddRecord("2024-03-05 09:00:00.000", "2024-03-05 10:00:00.000", "C2", "P2", "T2", "open work");
        ExecSql(DM->Db(), "UPDATE TimeHist SET Printed=TRUE WHERE ID=?", {printed});
        const TimeRow billed = ReadTimeRow(printed);
        env.messages.clear();

        // The other row's Tuesday changes; the printed row is saved as it stands.
        TSheetExact exact;
        std::vector<QStringList> rows = Load(kMonday, &exact);
        // The rows come in account order: row 0 is the printed C1 row and row 1 is the C2 row.
        ASSERT_EQ(rows[1][1], "P2");
        rows[1][Sheet::FirstDay + 1] = QStringLiteral("3");
        ASSERT_EQ(SaveSheet(rows, kMonday, &exact).result, TSheetSave::Saved);
        EXPECT_TRUE(env.messages.empty());
        const TimeRow kept = ReadTimeRow(printed);
        EXPECT_EQ(kept.start, billed.start);
        EXPECT_EQ(kept.end, billed.end);
        EXPECT_EQ(kept.comments, billed.comments);

        // The printed cell itself changes.
        rows[0][Sheet::FirstDay] = QStringLiteral("5");
        const std::vector<TimeRow> before = ReadTimeRows();
        const TSheetSaveResult result = SaveSheet(rows, kMonday, &exact);
        // When locked, the whole save fails, the message names the printed record's ID, and every
        // record keeps its ID and end. Otherwise the save goes through and alice has two closed
        // records.
        if (s.locked) {
            EXPECT_EQ(result.result, TSheetSave::Failed);
            EXPECT_EQ(env.messageTexts(), QStringList{"These time records are printed and were left unchanged: " +
                                                      QString::number(printed)});
            const std::vector<TimeRow> after = ReadTimeRows();
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].id, before[i].id);
                EXPECT_EQ(after[i].end, before[i].end);
            }
        } else {
            EXPECT_EQ(result.result, TSheetSave::Saved);
            EXPECT_EQ(ClosedTimeRows("alice").size(), 2u);
        }
    }
    Secure = saved;
}
