/*
 * Checks the day and deposit sums, the billing-type lookup, the open-record comment and the print
 * marking, each against rows seeded in a fresh test environment. GetDayHours returns a fraction of
 * a day, so Hours scales it to hours for 2024-03-04. Several tests switch the security flag,
 * security level and login to show which rows each caller is limited to.
 */
#include <gtest/gtest.h>

#include "QueryFixture.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "data/DataFns.h"
#include "data/store/TimeRecords.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
const QDate kDay(2024, 3, 4);
// GetDayHours returns days, so 1.5 hours comes back as 1.5 / 24 and is multiplied back here.
double Hours(bool currentProject) { return GetDayHours(currentProject, kDay) * 24.0; }
}  // namespace

TEST(GetDayHours, NinetyMinutesCountOneAndAHalfHours)
{
    TestEnv env;
    AddHist("ann", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:30:00.000");
    EXPECT_DOUBLE_EQ(GetDayHours(false, kDay), 1.5 / 24.0);
}

TEST(GetDayHours, WholeSecondsOfClosedRecordsOfThatDayOnly)
{
    TestEnv env;
    AddHist("ann", "P1", "2024-03-04 00:00:00.000", "2024-03-04 01:00:00.000");
    AddHist("ann", "P1", "2024-03-04 23:59:59.999", "2024-03-05 00:00:00.000");  // under a second
    AddHist("ann", "P1", "2024-03-04 12:00:00.600", "2024-03-04 12:00:02.500");  // 1.9 s: one whole second
    AddHist("ann", "P1", "2024-03-04 13:00:00.000", "");                         // open: never counted
    AddHist("ann", "P1", "2024-03-03 22:00:00.000", "2024-03-03 23:59:59.999");  // the day before
    AddHist("ann", "P1", "2024-03-05 00:00:00.000", "2024-03-05 02:00:00.000");  // the day after
    // One hour from midnight, plus 1.9 s kept as one whole second. The sub-second record, the open
    // record and the records starting on other days each add nothing.
    EXPECT_NEAR(Hours(false), 1.0 + 1.0 / 3600.0, 1e-12);
}

TEST(GetDayHours, CurrentProjectOnly)
{
    TestEnv env;
    AddHist("ann", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000");
    AddHist("ann", "P2", "2024-03-04 10:00:00.000", "2024-03-04 12:00:00.000");
    Config->CurrentProject = "P2";
    // P2 alone is 2 h, and all projects together are 3 h. P9 has no rows, so it gives 0.
    EXPECT_DOUBLE_EQ(Hours(true), 2.0);
    EXPECT_DOUBLE_EQ(Hours(false), 3.0);
    Config->CurrentProject = "P9";
    EXPECT_DOUBLE_EQ(Hours(true), 0.0);
}

struct LoginCase {
    bool security;
    char level;
    double expected;
};

TEST(GetDayHours, LimitedToTheLoginWhenSecureAndNotAdmin)
{
    TestEnv env;
    const QString longLogin = QString(40, 'a');
    // The record is stored under the first 30 characters of a 40-character login.
    AddHist(longLogin.left(30), "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000");
    AddHist("bob", "P1", "2024-03-04 09:00:00.000", "2024-03-04 12:00:00.000");
    Config->LoginID = longLogin;  // compared by its first 30 characters
    // Security with level U or M limits the sum to ann's own hour. Level A, or security off, sums
    // ann's hour and bob's three.
    const LoginCase cases[] = {{true, 'U', 1.0}, {true, 'M', 1.0}, {true, 'A', 4.0}, {false, 'U', 4.0}};
    for (const auto& c : cases) {
        Secure->Security = c.security;
        Config->SecurityLevel = QChar(c.level);
        EXPECT_DOUBLE_EQ(Hours(false), c.expected) << c.security << c.level;
    }
}

TEST(GetDayHours, ZeroWithoutAConnection)
{
    TestEnv env(false);
    EXPECT_EQ(GetDayHours(false, kDay), 0.0);
}

TEST(DepositUsedUp, ReachedExactlyAndNeverWithoutADeposit)
{
    TestEnv env;
    AddProject("P1", "Two hours", {}, {.depositHours = 2});
    AddProject("P2", "No deposit", {}, {.depositHours = 0});
    AddProject("P3", "Short", {}, {.depositHours = 2});
    // Three records of 40 minutes, by two logins on two days: exactly 2 hours.
    AddHist("ann", "P1", "2024-03-04 09:00:00.000", "2024-03-04 09:40:00.000");
    AddHist("bob", "P1", "2024-03-04 10:00:00.000", "2024-03-04 10:40:00.000");
    AddHist("ann", "P1", "2025-01-01 10:00:00.000", "2025-01-01 10:40:00.000");
    AddHist("ann", "P2", "2024-03-04 09:00:00.000", "2024-03-04 19:00:00.000");
    AddHist("ann", "P3", "2024-03-04 09:00:00.000", "2024-03-04 10:59:59.999");
    AddHist("ann", "P3", "2024-03-05 09:00:00.000", "");  // open records never count
    // P1 gets exactly 7200 s from three 40-minute records, which reaches the two-hour deposit. P2
    // has 10 h but no deposit, so it is never used up.
    EXPECT_TRUE(DepositUsedUp("P1"));
    EXPECT_FALSE(DepositUsedUp("P2"));
    // P3 has 7199.999 s, which counts as 7199 whole seconds and stays under 7200. Its open record
    // adds nothing.
    EXPECT_FALSE(DepositUsedUp("P3"));
    EXPECT_FALSE(DepositUsedUp("P9"));
}

TEST(HasBillingTypeOnDay, RecordOfThatTypeStartingThatDay)
{
    TestEnv env;
    AddHist("ann", "", "2024-03-04 00:00:00.000", "2024-03-04 08:00:00.000", 1);
    AddHist("bob", "", "2024-03-05 00:00:00.000", "2024-03-05 08:00:00.000", 2);
    EXPECT_TRUE(HasBillingTypeOnDay(1, kDay));
    // Bob's type-2 record starts at the next midnight, so it belongs to the 5th, not the 4th.
    EXPECT_FALSE(HasBillingTypeOnDay(2, kDay));  // next midnight is another day
    EXPECT_TRUE(HasBillingTypeOnDay(2, kDay.addDays(1)));
    Secure->Security = true;
    Config->LoginID = "ann";
    Config->SecurityLevel = 'U';
    // As ann at level U, bob's record is out of reach. Level A sees it again.
    EXPECT_FALSE(HasBillingTypeOnDay(2, kDay.addDays(1)));
    Config->SecurityLevel = 'A';
    EXPECT_TRUE(HasBillingTypeOnDay(2, kDay.addDays(1)));
}

TEST(OpenRecord, CommentGoesIntoTheLoginsOpenRecordOnly)
{
    TestEnv env;
    Config->LoginID = "ann";
    const int closed = AddHist("ann", "P1", "2024-03-04 08:00:00.000", "2024-03-04 09:00:00.000");
    const int bobs = AddHist("bob", "P1", "2024-03-04 09:00:00.000", "");
    // Only bob has an open record, and another login's record is not found.
    EXPECT_EQ(FindOpenRecord("P1"), -1);
    EXPECT_FALSE(SetOpenRecordComment("P1", "nothing open"));

    const int open = AddHist("ann", "P2", "2024-03-04 09:00:00.000", "");
    // Without simultaneous billing, the login's open record is found whatever project is asked
    // for.
    EXPECT_EQ(FindOpenRecord("P1"), open);  // one open record per login, whatever its project
    EXPECT_TRUE(SetOpenRecordComment("P1", "It's a 'quoted' note"));
    // The quotes are stored as given.
    EXPECT_EQ(ReadTimeRow(open).comments.toString(), "It's a 'quoted' note");
    EXPECT_TRUE(ReadTimeRow(closed).comments.isNull());
    EXPECT_TRUE(ReadTimeRow(bobs).comments.isNull());

    Config->SimultaneousBilling = true;
    // With simultaneous billing, the lookup goes by project, and "All" matches the open record on
    // any project.
    EXPECT_EQ(FindOpenRecord("P1"), -1);
    EXPECT_EQ(FindOpenRecord("P2"), open);
    EXPECT_EQ(FindOpenRecord("All"), open);
    EXPECT_FALSE(SetOpenRecordComment("P1", "x"));
}

TEST(MarkPrinted, MarksTheReportsRecordsBetweenTheDates)
{
    TestEnv env;
    const int before = AddHist("ann", "P1", "2024-03-03 09:00:00.000", "2024-03-03 10:00:00.000");
    const int inside = AddHist("ann", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000");
    const int after = AddHist("ann", "P1", "2024-03-06 09:00:00.000", "2024-03-06 10:00:00.000");
    const int other = AddHist("bob", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000");
    auto printed = [](int id) { return ReadTimeRow(id).printed.toInt(); };

    // An empty condition marks nothing.
    Config->strWhere = "";
    MarkPrinted(QDate(2024, 3, 4), QDate(2024, 3, 6));
    EXPECT_EQ(printed(inside), 0);

    // :Date1 and :Date2 take the two dates, and the upper bound is exclusive, so the record of the
    // 6th stays unmarked, as does bob's.
    Config->strWhere = "LoginID='ann' AND StartTime >= :Date1 AND StartTime < :Date2";
    MarkPrinted(QDate(2024, 3, 4), QDate(2024, 3, 6));
    EXPECT_EQ(printed(before), 0);
    EXPECT_EQ(printed(inside), 1);
    EXPECT_EQ(printed(after), 0);
    EXPECT_EQ(printed(other), 0);

    // A failing statement changes nothing and reaches the caller.
    // The third row makes the statement fail half-way.
    Config->strWhere = "(CASE WHEN ID = 3 THEN abs(-9223372036854775807 - 1) ELSE 1 END) = 1";
    // The condition has no date bounds, so every row would be marked. SQLite's abs of the smallest
    // 64-bit integer raises an integer overflow on ID 3, so the statement throws part way through.
    EXPECT_THROW(MarkPrinted(QDate(2024, 3, 4), QDate(2024, 3, 6)), DbError);
    // The row with ID before would have been marked if the statement had kept its earlier changes.
    EXPECT_EQ(printed(before), 0);
}
