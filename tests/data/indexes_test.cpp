/*
 * Checks that the statements run most often are served by their indexes, and that a database
 * without the newer indexes gets them when it is opened. On SQLite, SqlitePlan collects the
 * EXPLAIN QUERY PLAN detail lines of each case, and the test looks for the index's plan step and
 * for the absence of a temporary sort tree. On PostgreSQL, PostgresIndex reads the stored
 * definition of the index from pg_indexes, and the test checks its column list instead. The second
 * test drops the newer indexes, adds the older single-column ones, reopens the data folder and
 * counts each name in the catalogue.
 */
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "data/DM.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {
// The plan SQLite chooses for a statement, one line per step.
QStringList SqlitePlan(const QString& sql, const QVariantList& values)
{
    QStringList lines;
    // EXPLAIN QUERY PLAN returns one row per plan step, and column 3 holds that step's detail
    // text, such as "USING COVERING INDEX ...". That text is all the checks need.
    QSqlQuery q = ExecSqlList(DM->Db(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    while (q.next())
        lines << q.value(3).toString();
    return lines;
}

// The server's definition of an index, empty when it does not exist.
QString PostgresIndex(const QString& name)
{
    // current_schema() keeps the lookup to the schema the connection works in. A missing index
    // gives an empty definition, and an empty definition contains no column list, so the check
    // fails.
    return ScalarSql(DM->Db(),
                     QStringLiteral("SELECT indexdef FROM pg_catalog.pg_indexes WHERE schemaname = current_schema() "
                                    "AND indexname = ?"),
                     {name})
        .toString();
}

// One hot statement, the values to bind to its placeholders, and what each backend must show for
// the index it should use.
struct PlanCase {
    const char* what;
    QString sql;
    QVariantList values;
    QString index;     // the index the statement needs
    QString planStep;  // how SQLite's plan must name it
    QString columns;   // its columns (and condition) as the server lists them
};

// The plan checks hold only for these exact statement texts, because SQLite picks its plan from
// the WHERE and ORDER BY. In the covering cases the ordered column comes first, so rows can be
// read in order without a sort. The last case expects a plain index whose server definition
// carries a WHERE clause.
std::vector<PlanCase> Cases()
{
    return {
        {"all-logins day total",
         QStringLiteral("SELECT SUM(") + Engine::ElapsedSecondsOfRecord() +
             QStringLiteral(") FROM TimeHist WHERE StartTime BETWEEN ? AND ? AND EndTime IS NOT NULL"),
         {QStringLiteral("2024-03-04 00:00:00.000"), QStringLiteral("2024-03-04 23:59:59.999")},
         QStringLiteral("TimeHist_StartEnd"), QStringLiteral("USING COVERING INDEX TimeHist_StartEnd"),
         QStringLiteral("(starttime, endtime)")},
        {"task list in description order",
         QStringLiteral("SELECT TaskID,Description FROM Tasks WHERE Active=TRUE ORDER BY Description"),
         {}, QStringLiteral("Tasks_List"), QStringLiteral("USING COVERING INDEX Tasks_List"),
         QStringLiteral("(description, active, taskid)")},
        {"project list of one client in description order",
         QStringLiteral("SELECT ProjectID,Description FROM Projects WHERE Active=TRUE AND (ClientID=? OR ClientID IS "
                        "NULL) ORDER BY Description"),
         {QStringLiteral("C1")}, QStringLiteral("Projects_List"), QStringLiteral("USING COVERING INDEX Projects_List"),
         QStringLiteral("(description, active, projectid, clientid)")},
        {"client list in name order",
         QStringLiteral("SELECT ClientID,Name FROM Clients WHERE Active=TRUE ORDER BY Name"),
         {}, QStringLiteral("Clients_List"), QStringLiteral("USING COVERING INDEX Clients_List"),
         QStringLiteral("(name, active, clientid)")},
        {"start-up look for records without an account",
         QStringLiteral("SELECT 1 FROM TimeHist WHERE ClientID IS NULL OR ProjectID IS NULL OR TaskID IS NULL LIMIT 1"),
         {}, QStringLiteral("TimeHist_NullAccounts"), QStringLiteral("USING INDEX TimeHist_NullAccounts"),
         QStringLiteral("(id) WHERE")},
    };
}
}  // namespace

TEST(Indexes, HotStatementsUseTheirIndex)
{
    TestEnv env;
    for (const PlanCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // On PostgreSQL only the index definition is compared, and the loop skips the plan checks.
        if (TestOnPostgres()) {
            EXPECT_TRUE(PostgresIndex(c.index).contains(c.columns)) << PostgresIndex(c.index).toStdString();
            continue;
        }
        // The steps are joined with " | " so that one contains() call searches every plan line,
        // and a failure message shows the whole plan.
        const QString steps = SqlitePlan(c.sql, c.values).join(QStringLiteral(" | "));
        EXPECT_TRUE(steps.contains(c.planStep)) << steps.toStdString();
        // No sort of the whole list at every fill.
        EXPECT_FALSE(steps.contains(QStringLiteral("TEMP B-TREE"))) << steps.toStdString();
    }
}

TEST(Indexes, AnOlderDatabaseGetsTheNewIndexesAtOpen)
{
    TestEnv env;
    // The fresh environment must already be complete; otherwise the false result after the drops
    // would prove nothing.
    ASSERT_TRUE(SchemaComplete(DM->Db()));
    // As a database made before the newer indexes came: the old indexes, none of the new ones.
    const QStringList newer = {QStringLiteral("TimeHist_StartEnd"), QStringLiteral("Tasks_List"),
                               QStringLiteral("Projects_List"), QStringLiteral("Clients_List"),
                               QStringLiteral("TimeHist_NullAccounts")};
    // The names are quoted so that their case is kept on PostgreSQL, which folds unquoted names to
    // lower case.
    for (const QString& name : newer)
        ExecSql(DM->Db(), QStringLiteral("DROP INDEX \"%1\"").arg(name));
    const QStringList older = {QStringLiteral("TimeHist_StartTime"), QStringLiteral("Tasks_Description"),
                               QStringLiteral("Projects_Description"), QStringLiteral("Clients_Name")};
    // The older indexes are recreated so the test can check that opening removes them, not only
    // that it adds the new ones.
    ExecSql(DM->Db(), QStringLiteral("CREATE INDEX \"TimeHist_StartTime\" ON TimeHist (StartTime)"));
    ExecSql(DM->Db(), QStringLiteral("CREATE INDEX \"Tasks_Description\" ON Tasks (Description)"));
    ExecSql(DM->Db(), QStringLiteral("CREATE INDEX \"Projects_Description\" ON Projects (Description)"));
    ExecSql(DM->Db(), QStringLiteral("CREATE INDEX \"Clients_Name\" ON Clients (Name)"));
    // The drops must make SchemaComplete report false, which shows that it notices the missing
    // indexes.
    EXPECT_FALSE(SchemaComplete(DM->Db()));

    // Disconnecting first makes OpenDataFolder open the database anew; the counts below require
    // the index changes to happen during that open.
    DM->Disconnect();
    ASSERT_TRUE(OpenDataFolder());
    EXPECT_TRUE(SchemaComplete(DM->Db()));
    // Each backend's catalogue is searched by exact name, so a count of 1 means the index is
    // present and 0 means it is absent.
    const QString catalogue =
        TestOnPostgres() ? QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_indexes WHERE schemaname = "
                                          "current_schema() AND indexname = ?")
                         : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name = ?");
    for (const QString& name : newer)
        EXPECT_EQ(ScalarSql(DM->Db(), catalogue, {name}).toInt(), 1) << name.toStdString();
    // Each older single-column index must be gone after the open.
    for (const QString& name : older)
        EXPECT_EQ(ScalarSql(DM->Db(), catalogue, {name}).toInt(), 0) << name.toStdString();
}
