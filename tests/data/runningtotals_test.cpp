/*
 * Checks that the kept per-project totals of closed time stay equal to a full sum of the time
 * records across every kind of write, and across failed writes and bulk imports. The helpers build
 * closed or open record fields from short date strings, then compare the kept seconds with the
 * summed seconds for each project named in either TimeHist or ProjectTotals. The first test runs
 * its steps in order over one database, so each step's expected pair of P1 and P2 seconds builds
 * on the rows the steps before it left.
 */
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "data/CommentIndex.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Repair.h"
#include "data/RunningTotals.h"
#include "data/Sql.h"
#include "data/Upgrade.h"
#include "data/store/TimeRecords.h"
#include "datamanager/DataQuestions.h"
#include "settings/Config.h"
#include "upkeep/Archive.h"
#include "upkeep/CsvImport.h"

namespace {

// Parses "yyyy-MM-dd hh:mm" only; text in any other shape yields an invalid QDateTime.
QDateTime At(const char* text) { return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd hh:mm")); }

TimeRecordFields Charge(const char* project, const char* start, const char* end)
{
    // A null end gives an invalid QDateTime, which is how an open record is written.
    return {.login = QStringLiteral("ann"), .project = QLatin1String(project), .start = At(start),
            .end = end ? At(end) : QDateTime()};
}

QStringList ProjectsNamed()
{
    QStringList out;
    // The UNION takes in projects that have a kept total but no rows left, such as after an
    // archive move, and drops duplicates, so each project is checked once.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT ProjectID FROM TimeHist WHERE ProjectID IS NOT NULL UNION "
                                                   "SELECT ProjectID FROM ProjectTotals"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Every project's kept total against the sum of its records; the kept seconds of P1 and P2.
std::pair<qint64, qint64> ExpectTotalsAsSummed(const QString& after)
{
    // Every project is checked, not just P1 and P2, so a total kept for P3 or for a row with no
    // project also has to match.
    for (const QString& p : ProjectsNamed())
        EXPECT_EQ(RunningTotals::ProjectSeconds(DM->Db(), p), RunningTotals::SummedProjectSeconds(DM->Db(), p))
            << "project '" << p.toStdString() << "' after " << after.toStdString();
    // Only P1 and P2 are returned, for the step's expected pair.
    return {RunningTotals::ProjectSeconds(DM->Db(), QStringLiteral("P1")),
            RunningTotals::ProjectSeconds(DM->Db(), QStringLiteral("P2"))};
}

}  // namespace

// Every kind of write to the time records keeps each project's total equal to the full sum, in
// the write's own transaction: no writer has to know of the totals.
TEST(RunningTotals, EveryKindOfWriteKeepsThemEqualToTheFullSum)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2024, 3, 8), QTime(12, 0)));
    Config->LoginID = QStringLiteral("ann");
    // P1 gets a one-hour deposit so that DepositUsedUp can be checked against the final total.
    AddProject(QStringLiteral("P1"), {}, {}, {.depositHours = 1});
    AddProject(QStringLiteral("P2"));
    qint64 open = -1, moved = -1;
    QString backup;
    struct Step {
        const char* name;
        std::function<void()> write;
        // Each expected pair is the running result after all the steps before it, not just this
        // step's own change.
        std::pair<qint64, qint64> expected;  // P1's and P2's seconds after it
    };
    const Step steps[] = {
        {"insert", [] { TimeRecords::Insert(Charge("P1", "2024-03-04 09:00", "2024-03-04 10:00")); }, {3600, 0}},
        {"seeded rows and a row without a project",
         [] {
             // The end of 09:30:01.999 gives 1801.999 s, which is kept as 1801 whole seconds.
             AddTime(QStringLiteral("bob"), QStringLiteral("P2"), QStringLiteral("2024-03-04 09:00:00.000"),
                     QStringLiteral("2024-03-04 09:30:01.999"));
             AddTime(QStringLiteral("bob"), {}, QStringLiteral("2024-03-04 11:00:00.000"), QStringLiteral("2024-03-04 12:00:00.000"));
             // The project-less row is turned from an empty string into NULL, so that rows with no
             // project are written as well.
             ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET ProjectID = NULL WHERE ProjectID = ''"));
         },
         {3600, 1801}},
        {"punch-in (open records count nothing)",
         [&] { open = TimeRecords::WriteOpen(QStringLiteral("P2"), false, Charge("P2", "2024-03-05 22:00", nullptr)); },
         {3600, 1801}},
        {"punch-out past midnight",
         [&] {
             // The open P2 record from 22:00 is closed at 23:59:59.999, which gives 7199 whole
             // seconds, and a P2 hour after midnight is added, so P2 is 1801 + 7199 + 3600.
             ASSERT_TRUE(TimeRecords::Close(open, {.end = At("2024-03-05 23:59").addMSecs(59999)},
                                            {Charge("P2", "2024-03-06 00:00", "2024-03-06 01:00")}));
         },
         {3600, 1801 + 7199 + 3600}},
        {"update of the project and the end",
         [&] { ASSERT_TRUE(TimeRecords::Update(open, {.project = QStringLiteral("P1"), .end = At("2024-03-05 23:00")})); },
         {3600 + 3600, 1801 + 3600}},
        {"update of other columns",
         [&] { ASSERT_TRUE(TimeRecords::Update(open, {.comments = QStringLiteral("note"), .printed = true})); },
         {7200, 5401}},
        {"the end taken away (open again)",
         [&] { ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET EndTime = NULL WHERE ID = ?"), {open}); }, {3600, 5401}},
        {"delete",
         [&] {
             // The record is first made zero-length, so that its delete should leave both totals
             // where they were.
             ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET EndTime = StartTime WHERE ID = ?"), {open});
             ASSERT_TRUE(TimeRecords::Delete(open));
         },
         {3600, 5401}},
        {"week save",
         [] {
             // The week save adds one P1 row of ten minutes, so P1 goes from 3600 to 4200.
             TimeRecords::ReplaceRows(QStringLiteral("ann"), [](const QSqlDatabase&) {
                 TimeRecords::WeekChanges c;
                 c.adds.push_back({QStringLiteral("LoginID,ProjectID,StartTime,EndTime"),
                                   {QStringLiteral("ann"), QStringLiteral("P1"), QStringLiteral("2024-03-07 08:00:00.000"),
                                    QStringLiteral("2024-03-07 08:10:00.000")}});
                 return c;
             });
         },
         {3600 + 600, 5401}},
        {"archive move", [&] { moved = MoveTimeRecordsByDate(ArchiveDirection::Archive, QDate(2024, 3, 4), QDate(2024, 3, 4)); },
         {600, 3600}},
        {"back from the archive", [] { MoveTimeRecordsByDate(ArchiveDirection::Unarchive, QDate(2024, 3, 4), QDate(2024, 3, 4)); },
         {4200, 5401}},
        {"backup, then an import",
         [&] {
             // The backup is taken before the import, so that the restore step brings P2 back to
             // 5401 without the imported 36000.
             backup = BackupData(true);
             ASSERT_FALSE(backup.isEmpty());
             CsvImportFormat f;
             f.headers = true;
             f.dateFormat = QStringLiteral("yyyy-mm-dd");
             f.timeFormat = QStringLiteral("hh:mm:ss.zzz");
             // The import adds 36000 s to P2 and one second to P3. P3 is not in the pair but is
             // still checked through ProjectsNamed.
             const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("TimeHist"),
                                                     QStringLiteral("LoginID,ProjectID,StartTime,EndTime\n"
                                                                    "cy,P2,2024-03-06 09:00:00.000,2024-03-06 19:00:00.000\n"
                                                                    "cy,P3,2024-03-06 09:00:00.000,2024-03-06 09:00:01.000\n"),
                                                     f);
             // Beyond this point the backup holds the state from before the import.
             ASSERT_TRUE(r) << r.message.toStdString();
         },
         {4200, 5401 + 36000}},
        {"restore", [&] { ASSERT_TRUE(RestoreData(backup)); }, {4200, 5401}},
        {"repair of the time table", [] {
             // Every kept total is zeroed first, so the expected values can only come back if the
             // repair rebuilds them from the rows.
             ExecSql(DM->Db(), QStringLiteral("UPDATE ProjectTotals SET Seconds = 0"));
             RepairTable(DM->Db(), QStringLiteral("TimeHist"));
         },
         {4200, 5401}},
        {"opening a database made before the totals", [] {
             // The totals table and its three triggers are dropped to look like an older database.
             // Postgres needs the table named in DROP TRIGGER, so " ON TimeHist" is added only
             // there.
             for (const char* sql : {"DROP TABLE ProjectTotals", "DROP TRIGGER timehist_totals_add",
                                     "DROP TRIGGER timehist_totals_change", "DROP TRIGGER timehist_totals_remove"})
                 ExecSql(DM->Db(), QLatin1String(sql) + (TestOnPostgres() && QLatin1String(sql).contains(QLatin1String("TRIGGER"))
                                                            ? QStringLiteral(" ON TimeHist")
                                                            : QString()));
             // The upgrade has to recreate the table and triggers and fill the totals back to 4200
             // and 5401.
             UpgradeSchema(DM->Db());
         },
         {4200, 5401}},
    };
    // The steps share one database and run in order, so a step that fails leaves later
    // expectations off as well.
    for (const Step& s : steps) {
        s.write();
        EXPECT_EQ(ExpectTotalsAsSummed(QLatin1String(s.name)), s.expected) << "after " << s.name;
    }
    // The archive step of 2024-03-04 moved the P1 and P2 rows of that day: P1 went 4200 → 600 and
    // P2 went 5401 → 3600.
    EXPECT_GT(moved, 0);
    EXPECT_TRUE(DepositUsedUp(QStringLiteral("P1")));  // 4,200 s against a deposit of one hour
    EXPECT_FALSE(DepositUsedUp(QStringLiteral("P2")));  // no deposit
    // The last message comes from the restore step.
    EXPECT_EQ(env.messageTexts().last(), "Data restored.");
}

// A write that fails leaves the totals as they were: they are part of the write's transaction.
TEST(RunningTotals, AFailedWriteLeavesThemAsTheyWere)
{
    TestEnv env;
    // This is P1's only hour, so 3600 is the total to come back to.
    TimeRecords::Insert(Charge("P1", "2024-03-04 09:00", "2024-03-04 10:00"));
    // The second row of a week save is refused: the first goes back with it, and so does its total.
    EXPECT_THROW(TimeRecords::ReplaceRows(QStringLiteral("ann"),
                                          [](const QSqlDatabase&) {
                                              TimeRecords::WeekChanges c;
                                              const QString cols = QStringLiteral("LoginID,ProjectID,StartTime,EndTime");
                                              c.adds.push_back({cols,
                                                                {QStringLiteral("ann"), QStringLiteral("P1"),
                                                                 QStringLiteral("2024-03-07 08:00:00.000"),
                                                                 QStringLiteral("2024-03-07 09:00:00.000")}});
                                              // The second row carries a project of sixteen Ps,
                                              // which the save refuses with DbError, so the first
                                              // row's hour must be rolled back too.
                                              c.adds.push_back({cols,
                                                                {QStringLiteral("ann"), QString(16, u'P'),
                                                                 QStringLiteral("2024-03-07 09:00:00.000"),
                                                                 QStringLiteral("2024-03-07 10:00:00.000")}});
                                              return c;
                                          }),
                 DbError);
    // P1 stays at 3600, without the first row's extra hour.
    EXPECT_EQ(RunningTotals::ProjectSeconds(DM->Db(), QStringLiteral("P1")), 3600);
}

// A large import sets the triggers aside and builds the totals and the comment index once at the
// end; afterwards both are as the rows give them and are kept again. A failed one leaves them whole.
TEST(RunningTotals, ABulkImportBuildsThemOnceAndKeepsThemAfter)
{
    TestEnv env;
    AddProject(QStringLiteral("P1"));
    AddProject(QStringLiteral("P2"));
    CsvImportFormat f;
    f.headers = true;
    f.dateFormat = QStringLiteral("yyyy-mm-dd");
    f.timeFormat = QStringLiteral("hh:mm:ss.zzz");
    // Builds a CSV of lines alternating P1 and P2, each starting at 09:00 and ending after i % 60
    // minutes. With badLast, a final line whose start cannot be parsed makes the whole import
    // fail.
    const auto file = [](int lines, bool badLast) {
        QString text = QStringLiteral("LoginID,ProjectID,StartTime,EndTime,Comments\n");
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("ann,P%1,2024-03-06 09:00:00.000,2024-03-06 09:%2:00.000,visit %3 of the bridge\n")
                        .arg(i % 2 + 1)
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i);
        if (badLast)
            text += QStringLiteral("ann,P1,not a time,2024-03-06 10:00:00.000,x\n");
        return text;
    };
    // Counts TimeHist rows matching a condition, giving -1 if the count query returns no row.
    const auto count = [](const SqlCondition& c) {
        QSqlQuery q = ExecSqlList(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE ") + c.text, c.values);
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    const auto matches = [&](const QString& text) { return count(CommentIndex::Contains(DM->Db(), text)); };

    // The failed 30000-line import must leave no rows at all, which is checked on the next line.
    ASSERT_FALSE(ImportCsvText(DM->Db(), QStringLiteral("TimeHist"), file(30000, true), f));
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toLongLong(), 0);
    TimeRecords::Insert({.login = QStringLiteral("ann"), .project = QStringLiteral("P1"),
                         .comments = QStringLiteral("bridge before"), .start = QDateTime(QDate(2024, 3, 4), QTime(9, 0)),
                         .end = QDateTime(QDate(2024, 3, 4), QTime(10, 0))});
    // After the failure, one insert must still update the total and the comment index.
    EXPECT_EQ(ExpectTotalsAsSummed(QStringLiteral("a failed bulk import")).first, 3600);
    EXPECT_EQ(matches(QStringLiteral("bridge")), 1);

    const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("TimeHist"), file(30000, false), f);
    ASSERT_TRUE(r) << r.message.toStdString();
    ExpectTotalsAsSummed(QStringLiteral("a bulk import"));
    // 30000 imported comments contain "bridge", plus the "bridge before" row.
    EXPECT_EQ(matches(QStringLiteral("bridge")), 30001);
    // The trailing space matches only the last line's comment, "visit 29999 of the bridge".
    EXPECT_EQ(matches(QStringLiteral("visit 29999 ")), 1);

    const qint64 before = RunningTotals::ProjectSeconds(DM->Db(), QStringLiteral("P2"));
    TimeRecords::Insert({.login = QStringLiteral("ann"), .project = QStringLiteral("P2"),
                         .comments = QStringLiteral("a quay after"), .start = QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                         .end = QDateTime(QDate(2024, 3, 5), QTime(9, 30))});
    // A later insert adds its 1800 s, showing the triggers are active again after the bulk import.
    EXPECT_EQ(RunningTotals::ProjectSeconds(DM->Db(), QStringLiteral("P2")), before + 1800);
    EXPECT_EQ(matches(QStringLiteral("quay")), 1);
}
