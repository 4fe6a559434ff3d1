/*
 * Tests opening and repairing tables, each on a fresh TestEnv database. It checks that OpenTable
 * does not reselect a table that is already open, and that an unknown table gives one error box
 * while staying closed. It also checks that a SQLite file damaged on disk is rebuilt without any
 * message, and that a sound table is left as it is. The damage tests fill TimeHist with
 * FillTimeHist, disconnect, damage the file with DamageSecondChild, and reopen with
 * OpenDataFolder. They then confirm with CanReadAll that reading now fails before calling the code
 * under test. On Postgres they are skipped.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QUuid>

#include "data/DM.h"
#include "data/Repair.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"
#include "DamagedDb.h"
#include "Seed.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {
// Row count for every fill; the repair test expects more than half of these 1500 rows, but not
// all, to survive the damage.
constexpr int kRows = 1500;

// Row i starts at 08:00 on 2024-01-01 plus 600·i seconds (i = 2 starts 08:20), lasts 300 seconds,
// charges project P(i mod 7) and carries "work item i". So when IDs count from 1, ID n holds "work
// item n-1". ASSERT_TRUE in a void helper only returns from the helper on failure.
void FillTimeHist()
{
    TransactionGuard tx(DM->Db());
    QSqlQuery q(DM->Db());
    // Prepared once and rebound for each row, so all kRows inserts share one statement inside the
    // one transaction.
    q.prepare(QStringLiteral("INSERT INTO TimeHist (LoginID, ProjectID, StartTime, EndTime, Comments) "
                             "VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        const QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(600LL * i);
        q.bindValue(0, QStringLiteral("ann"));
        q.bindValue(1, QStringLiteral("P%1").arg(i % 7));
        q.bindValue(2, SQLDateTimeLiteral(start));
        q.bindValue(3, SQLDateTimeLiteral(start.addSecs(300)));
        q.bindValue(4, QStringLiteral("work item %1").arg(i));
        ASSERT_TRUE(q.exec());
    }
    tx.Commit();
}

// Steps through every row rather than stopping at exec, so a fault met partway through the result,
// not only at the start, makes the answer false.
bool CanReadAll(const QString& sql)
{
    QSqlQuery q(DM->Db());
    if (!q.exec(sql))
        return false;
    while (q.next()) {
    }
    return !q.lastError().isValid();
}
}  // namespace

// After AddClient, a reselect would make rowCount 1; it staying 0 shows the second call returned
// false without querying.
TEST(OpenTable, AlreadyOpenReturnsFalseAndDoesNothing)
{
    TestEnv env;
    TTable* t = DM->tblClients();
    EXPECT_TRUE(OpenTable(t));
    EXPECT_TRUE(t->Active());
    AddClient("C1", "Acme");
    EXPECT_FALSE(OpenTable(t));
    EXPECT_EQ(t->rowCount(), 0) << "no second select";
    EXPECT_TRUE(env.messages.empty());
}

// OpenTable still returns true for a missing table; the failure shows only as an inactive table
// and one plain error box with an Ok button.
TEST(OpenTable, OtherErrorShowsErrorBoxAndStaysClosed)
{
    TestEnv env;
    TTable t(QStringLiteral("NoSuchTable"), DM->Db());
    EXPECT_TRUE(OpenTable(&t));
    EXPECT_FALSE(t.Active());
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(env.messages[0].icon, MsgIcon::None);
    EXPECT_EQ(env.messages[0].buttons, Btn::Ok);
    EXPECT_FALSE(env.messages[0].text.isEmpty());
}

TEST(OpenTable, DamagedTableIsRepairedAndOpenKeepingReadableRows)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "damages the SQLite file itself";
    FillTimeHist();
    const QString file = DatabaseFile(env.dataPath());
    DM->Disconnect();
    DamageSecondChild(file, QStringLiteral("TimeHist"));
    ASSERT_TRUE(OpenDataFolder());
    // Precondition: without this the repair checks below would pass on an undamaged file.
    ASSERT_FALSE(CanReadAll(QStringLiteral("SELECT * FROM TimeHist"))) << "the fixture must be damaged";

    TTable* t = DM->tblHist();
    EXPECT_TRUE(OpenTable(t));
    EXPECT_TRUE(t->Active());
    EXPECT_TRUE(env.messages.empty()) << "repair is silent";

    EXPECT_EQ(TableIntegrity(DM->Db(), QStringLiteral("TimeHist")), QStringLiteral("ok"));
    EXPECT_TRUE(CanReadAll(QStringLiteral("SELECT * FROM TimeHist")));
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"))
        << "the damaged pages were reclaimed";
    const int kept = ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toInt();
    // Between 751 and 1499 rows must remain: most pages survive, but the wiped one is really gone.
    EXPECT_GT(kept, kRows / 2);
    EXPECT_LT(kept, kRows) << "the rows on the wiped page are gone";
    // Rows before and after the damage survive with their own IDs and values.
    for (int id : {1, kRows}) {
        EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Comments FROM TimeHist WHERE ID = ?"), {id}).toString(),
                  QStringLiteral("work item %1").arg(id - 1));
    }
    // IDs of lost rows are never handed out again.
    AddTime("bob");
    // Row 1500 survived (checked above), so the next row must take 1501.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT MAX(ID) FROM TimeHist")).toInt(), kRows + 1);
    // The indexes were rebuilt with the table: every one the schema gives it.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = ? AND type = 'index'"),
                        {"TimeHist"})
                  .toInt(),
              IndexStatements(DM->Db(), QStringLiteral("TimeHist")).size());
}

TEST(RepairTable, DamagedIndexIsRebuiltWithEveryRow)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "damages the SQLite file itself";
    FillTimeHist();
    const QString file = DatabaseFile(env.dataPath());
    DM->Disconnect();
    DamageSecondChild(file, QStringLiteral("TimeHist_StartEnd"));
    ASSERT_TRUE(OpenDataFolder());
    // INDEXED BY forces the read through the damaged index; every stored start is in 2024, so
    // StartTime > '2000' matches all rows as text.
    ASSERT_FALSE(CanReadAll(QStringLiteral("SELECT StartTime FROM TimeHist INDEXED BY TimeHist_StartEnd "
                                           "WHERE StartTime > '2000'")));

    const RepairReport r = RepairTable(DM->Db(), QStringLiteral("TimeHist"));
    EXPECT_EQ(TableIntegrity(DM->Db(), QStringLiteral("TimeHist")), QStringLiteral("ok"));
    // Counting through the index must find every row, since only index pages were damaged.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist INDEXED BY TimeHist_StartEnd "
                                                 "WHERE StartTime > '2000'"))
                  .toInt(),
              kRows);
    // RepairTable may fix the index without rebuilding the table, so rowsKept is only checked when
    // a rebuild is reported.
    if (r.rebuilt)
        EXPECT_EQ(r.rowsKept, kRows);
}

// Runs on both engines, since nothing is damaged.
TEST(RepairTable, SoundTableIsLeftAlone)
{
    TestEnv env;
    FillTimeHist();
    const RepairReport r = RepairTable(DM->Db(), QStringLiteral("TimeHist"));
    EXPECT_FALSE(r.rebuilt);
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toInt(), kRows);
}
