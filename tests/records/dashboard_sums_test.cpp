/*
 * Checks the dashboard's period and sum reads against a fixture of time records placed around the
 * week of kMonday, with weeks starting on Monday. WeekOf and MonthOf give inclusive date ranges.
 * ReadDashboardSums groups a range's closed records by project, login and day, and ReadProjectUse
 * totals a project's deposit, estimates and closed time. Each sum is compared both with plain SQL
 * through SqlSeconds and with the hours as seeded.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "Seed.h"
#include "TestEnv.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "records/DashboardSums.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// Monday 11 March 2024; the week starts on Monday.
const QDate kMonday(2024, 3, 11);

QString At(const QDate& d, const char* t) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(t); }

// The seconds the plain SQL of the records sums for a condition, without the dashboard's grouping.
qint64 SqlSeconds(const QString& where, const QVariantList& values)
{
    // The first two bound values are the StartTime range and the rest fill the condition; -1 means
    // the query gave no row. Records without an EndTime never count.
    QSqlQuery q = ExecSqlList(DM->Db(),
                              QStringLiteral("SELECT COALESCE(SUM(") + Engine::ElapsedSecondsOfRecord()
                                  + QStringLiteral("),0) FROM TimeHist WHERE EndTime IS NOT NULL AND StartTime BETWEEN ? AND ? AND ")
                                  + where,
                              values);
    return q.next() ? q.value(0).toLongLong() : -1;
}

class DashboardSumsTest : public ::testing::Test {
protected:
    DashboardSumsTest()
    {
        // 1 makes weeks start on Monday, so kMonday begins its own week.
        Config->wrdDOW = 1;
        // P1 carries a 10-hour deposit for ReadProjectUse; P2 has none.
        AddProject(QStringLiteral("P1"), QStringLiteral("Web"), {}, {.depositHours = 10});
        AddProject(QStringLiteral("P2"), QStringLiteral("App"));
        // The week: ann 2.5 h on P1 Monday (with milliseconds), bob 1 h on P2 Monday, ann 3 h on P2 Sunday.
        AddTime(QStringLiteral("ann"), QStringLiteral("P1"), At(kMonday, "09:00:00.000"), At(kMonday, "11:30:00.400"));
        AddTime(QStringLiteral("bob"), QStringLiteral("P2"), At(kMonday, "13:00:00.000"), At(kMonday, "14:00:00.000"));
        AddTime(QStringLiteral("ann"), QStringLiteral("P2"), At(kMonday.addDays(6), "20:00:00.000"),
                At(kMonday.addDays(6), "23:00:00.000"));
        // Earlier in the month, the week before: bob 4 h on P1.
        AddTime(QStringLiteral("bob"), QStringLiteral("P1"), At(QDate(2024, 3, 4), "08:00:00.000"),
                At(QDate(2024, 3, 4), "12:00:00.000"));
        // Outside both: February, the next Monday, and a record still open.
        AddTime(QStringLiteral("ann"), QStringLiteral("P1"), At(QDate(2024, 2, 29), "08:00:00.000"),
                At(QDate(2024, 2, 29), "09:00:00.000"));
        AddTime(QStringLiteral("ann"), QStringLiteral("P1"), At(kMonday.addDays(7), "00:00:00.000"),
                At(kMonday.addDays(7), "01:00:00.000"));
        // Bob's Wednesday record has no end time, so no sum counts it.
        AddTime(QStringLiteral("bob"), QStringLiteral("P1"), At(kMonday.addDays(2), "08:00:00.000"));
        // P1's estimates total 6.5 + 2 = 8.5 hours.
        AddEstimate(QStringLiteral("ann"), QStringLiteral("P1"), {.hours = 6.5});
        AddEstimate(QStringLiteral("bob"), QStringLiteral("P1"), {.hours = 2});
    }
    TestEnv env;
};

// Returns a bar's seconds by key, or -1 when no bar has that key, so a missing group differs from
// one with zero seconds.
qint64 Of(const std::vector<DashboardBar>& bars, const QString& key)
{
    for (const DashboardBar& b : bars)
        if (b.key == key)
            return b.seconds;
    return -1;
}

TEST_F(DashboardSumsTest, PeriodsFollowTheFirstDayOfTheWeek)
{
    // With Monday first, Thursday's week runs Monday to Sunday; with 0 it starts the Sunday
    // before. February 2024 ends on the 29th.
    EXPECT_EQ(WeekOf(kMonday.addDays(3)).from, kMonday);
    EXPECT_EQ(WeekOf(kMonday.addDays(3)).to, kMonday.addDays(6));
    Config->wrdDOW = 0;
    EXPECT_EQ(WeekOf(kMonday.addDays(3)).from, kMonday.addDays(-1));
    EXPECT_EQ(MonthOf(QDate(2024, 2, 10)).from, QDate(2024, 2, 1));
    EXPECT_EQ(MonthOf(QDate(2024, 2, 10)).to, QDate(2024, 2, 29));
}

TEST_F(DashboardSumsTest, WeekAndMonthSumsEqualTheSqlSums)
{
    for (const DashboardPeriod& period : {WeekOf(kMonday), MonthOf(kMonday)}) {
        SCOPED_TRACE(period.from.toString(Qt::ISODate).toStdString());
        const DashboardSums s = ReadDashboardSums(period);
        // Ending at 23:59:59.999 takes in the whole last day.
        const QVariantList range{At(period.from, "00:00:00.000"), At(period.to, "23:59:59.999")};
        qint64 total = 0;
        for (const QString p : {QStringLiteral("P1"), QStringLiteral("P2")})
            EXPECT_EQ(Of(s.byProject, p), SqlSeconds(QStringLiteral("ProjectID=?"), range + QVariantList{p})) << p.toStdString();
        for (const QString l : {QStringLiteral("ann"), QStringLiteral("bob")})
            EXPECT_EQ(Of(s.byLogin, l), SqlSeconds(QStringLiteral("LoginID=?"), range + QVariantList{l})) << l.toStdString();
        // One bar per day of the period, days without time included.
        EXPECT_EQ(s.byDay.size(), size_t(period.from.daysTo(period.to) + 1));
        for (const DashboardBar& d : s.byDay) {
            const QDate day = QDate::fromString(d.key, Qt::ISODate);
            EXPECT_EQ(d.seconds, SqlSeconds(QStringLiteral("StartTime BETWEEN ? AND ?"),
                                            range + QVariantList{At(day, "00:00:00.000"), At(day, "23:59:59.999")}))
                << d.key.toStdString();
            total += d.seconds;
        }
        EXPECT_EQ(s.totalSeconds, total);
        EXPECT_EQ(s.totalSeconds, SqlSeconds(QStringLiteral("1=1"), range));
    }
    // And what those are: the week's and the month's hours as seeded.
    const DashboardSums week = ReadDashboardSums(WeekOf(kMonday));
    // Ann's 09:00 to 11:30:00.400 counts as 9000 seconds; the 0.4 seconds drop out.
    EXPECT_EQ(Of(week.byProject, QStringLiteral("P1")), 2 * 3600 + 1800);
    // P2 has bob's hour on Monday and ann's three hours on Sunday, 4 h against P1's 2.5 h, so P2
    // leads the bars.
    EXPECT_EQ(Of(week.byProject, QStringLiteral("P2")), 4 * 3600);
    EXPECT_EQ(week.byProject.front().key, "P2");  // most hours first
    EXPECT_EQ(Of(week.byLogin, QStringLiteral("ann")), 5 * 3600 + 1800);
    EXPECT_EQ(week.byDay.front().seconds, 3 * 3600 + 1800);
    EXPECT_EQ(week.byDay.back().seconds, 3 * 3600);
    const DashboardSums month = ReadDashboardSums(MonthOf(kMonday));
    EXPECT_EQ(Of(month.byLogin, QStringLiteral("bob")), 5 * 3600);
    // The week's 6.5 hours, bob's 4 on the 4th and the hour on the 18th make 11.5 hours; February
    // and the open record fall outside.
    EXPECT_EQ(month.totalSeconds, 10 * 3600 + 1800 + 3600);  // the next Monday is in March too
}

TEST_F(DashboardSumsTest, AUserHeldToHisLoginSeesOnlyHisHours)
{
    // A U-level user with security on sees only records of his login ID: bob's one hour on P2, and
    // no P1 bar at all.
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->LoginID = QStringLiteral("bob");
    const DashboardSums s = ReadDashboardSums(WeekOf(kMonday));
    ASSERT_EQ(s.byLogin.size(), 1u);
    EXPECT_EQ(s.byLogin[0].key, "bob");
    EXPECT_EQ(s.totalSeconds, 3600);
    EXPECT_EQ(Of(s.byProject, QStringLiteral("P1")), -1);
}

TEST_F(DashboardSumsTest, ProjectUseSumsDepositEstimatesAndEveryClosedRecord)
{
    // Used time counts every closed record of the project regardless of period: for P1, 2.5 h + 4
    // h + the February hour + the next Monday's hour, without the open record. An empty project ID
    // gives zero.
    const ProjectUse p1 = ReadProjectUse(QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(p1.depositHours, 10);
    EXPECT_DOUBLE_EQ(p1.estimateHours, 8.5);
    EXPECT_EQ(p1.usedSeconds, (2 * 3600 + 1800) + 4 * 3600 + 3600 + 3600);
    const ProjectUse p2 = ReadProjectUse(QStringLiteral("P2"));
    EXPECT_DOUBLE_EQ(p2.depositHours, 0);
    EXPECT_DOUBLE_EQ(p2.estimateHours, 0);
    EXPECT_EQ(p2.usedSeconds, 4 * 3600);
    EXPECT_EQ(ReadProjectUse(QString()).usedSeconds, 0);
}
}  // namespace
