/*
 * Keeps each project's sum of closed time-record seconds in ProjectTotals through triggers, built
 * as SQL text for each engine. SQLite gets row triggers whose bodies add the NEW row's seconds and
 * subtract the OLD row's. PostgreSQL gets one plpgsql function run by three statement triggers
 * over transition tables. Install runs the engine's statements and fills a table it has just
 * created, Ensure counts the pieces in the catalogue before reinstalling and refilling, and Drop
 * removes the triggers before the table. ProjectSeconds reads the kept value, and
 * SummedProjectSeconds recomputes it from TimeHist with the same expression.
 */
#include "data/RunningTotals.h"

#include <QSqlQuery>
#include <QStringList>

#include "data/Engine.h"
#include "data/Sql.h"

namespace {

// The three trigger names. Ensure counts them into the five pieces it expects, and Drop and the
// PostgreSQL statements drop triggers by these names.
const QStringList& TriggerNames()
{
    static const QStringList names = {QStringLiteral("timehist_totals_add"), QStringLiteral("timehist_totals_remove"),
                                      QStringLiteral("timehist_totals_change")};
    return names;
}

Engine::Kind KindOf(const QSqlDatabase& db) { return Engine::IsPostgres(db) ? Engine::Kind::PostgreSQL : Engine::Kind::SQLite; }

// Seconds of a record as the full sum counts them: only closed records, NULL stamps count 0.
QString Seconds(const QSqlDatabase& db, const QString& qualifier = {})
{
    // The qualifier prefixes both column names, so "NEW." gives the expression over NEW.StartTime
    // and NEW.EndTime inside a trigger body, while an empty qualifier reads the plain columns in a
    // query.
    return QStringLiteral("COALESCE(%1,0)")
        .arg(Engine::ElapsedSeconds(KindOf(db), qualifier + QStringLiteral("StartTime"), qualifier + QStringLiteral("EndTime")));
}

QStringList SqliteStatements(const QSqlDatabase& db)
{
    // Upsert for one new row. The WHERE makes the SELECT return nothing for an open record or one
    // without a project, and a project already present gets the seconds added: 3600 kept plus a
    // closed 1800-second record gives 5400.
    const QString add = QStringLiteral(
        "INSERT INTO ProjectTotals (ProjectID, Seconds) SELECT NEW.ProjectID, %1 "
        "WHERE NEW.ProjectID IS NOT NULL AND NEW.EndTime IS NOT NULL "
        "ON CONFLICT(ProjectID) DO UPDATE SET Seconds = Seconds + excluded.Seconds;")
                            .arg(Seconds(db, QStringLiteral("NEW.")));
    // Only updates a row already there. A removed closed record lowers its project's total, which
    // can reach 0, but the row is not deleted.
    const QString remove = QStringLiteral(
        "UPDATE ProjectTotals SET Seconds = Seconds - %1 WHERE ProjectID = OLD.ProjectID AND OLD.EndTime IS NOT NULL;")
                               .arg(Seconds(db, QStringLiteral("OLD.")));
    // IF NOT EXISTS lets Install run again on a database that already has these, and a trigger
    // already present keeps its stored body. The update trigger runs remove before add, so a
    // record of 600 seconds moved from project A to B takes 600 from A and gives 600 to B.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"ProjectTotals\" (ProjectID VARCHAR(15) PRIMARY KEY, "
                       "Seconds INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS timehist_totals_add AFTER INSERT ON \"TimeHist\" BEGIN %1 END").arg(add),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS timehist_totals_remove AFTER DELETE ON \"TimeHist\" BEGIN %1 END").arg(remove),
        // Only the columns the total is made of; comments, marks and invoices leave it alone.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS timehist_totals_change AFTER UPDATE OF ProjectID, StartTime, EndTime "
                       "ON \"TimeHist\" BEGIN %1 %2 END")
            .arg(remove, add),
    };
}

// One statement trigger per kind of write, over the rows the statement changed: a whole archive
// move or import changes each project's row once.
QStringList PostgresStatements(const QSqlDatabase& db)
{
    const QString seconds = Seconds(db);
    const QString closed = QStringLiteral("ProjectID IS NOT NULL AND EndTime IS NOT NULL");
    const QString upsert = QStringLiteral("ON CONFLICT (ProjectID) DO UPDATE SET Seconds = projecttotals.Seconds + EXCLUDED.Seconds");
    // One function serves all three triggers through TG_OP and sums per project once per
    // statement. The update branch nets new rows against old ones: a statement moving records of
    // 300 and 200 seconds from A to B writes -500 to A and +500 to B. Projects whose net is 0, as
    // after a comment-only update, are not written.
    const QString function = QStringLiteral(
        "CREATE OR REPLACE FUNCTION timehist_totals() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
        "BEGIN\n"
        "  IF TG_OP = 'INSERT' THEN\n"
        "    INSERT INTO projecttotals (ProjectID, Seconds) SELECT ProjectID, SUM(%1) FROM new_rows WHERE %2 GROUP BY ProjectID %3;\n"
        "  ELSIF TG_OP = 'DELETE' THEN\n"
        "    UPDATE projecttotals T SET Seconds = T.Seconds - D.Seconds\n"
        "      FROM (SELECT ProjectID, SUM(%1) AS Seconds FROM old_rows WHERE %2 GROUP BY ProjectID) D\n"
        "      WHERE T.ProjectID = D.ProjectID;\n"
        "  ELSE\n"
        "    INSERT INTO projecttotals (ProjectID, Seconds)\n"
        "      SELECT ProjectID, SUM(S) FROM (SELECT ProjectID, %1 AS S FROM new_rows WHERE %2\n"
        "                                     UNION ALL SELECT ProjectID, -%1 FROM old_rows WHERE %2) C\n"
        "      GROUP BY ProjectID HAVING SUM(S) <> 0 %3;\n"
        "  END IF;\n"
        "  RETURN NULL;\n"
        "END $f$")
                                 .arg(seconds, closed, upsert);
    const auto trigger = [](const char* name, const char* event, const char* tables) {
        return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON timehist REFERENCING %3 FOR EACH STATEMENT "
                              "EXECUTE FUNCTION timehist_totals()")
            .arg(QLatin1String(name), QLatin1String(event), QLatin1String(tables));
    };
    QStringList out = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS projecttotals (ProjectID text PRIMARY KEY, Seconds bigint NOT NULL DEFAULT 0)"),
        function,
    };
    // These CREATE TRIGGER statements have no IF NOT EXISTS, so existing triggers are dropped
    // first to let the whole list run again.
    for (const QString& name : TriggerNames())
        out << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON timehist").arg(name);
    out << trigger("timehist_totals_add", "INSERT", "NEW TABLE AS new_rows")
        << trigger("timehist_totals_remove", "DELETE", "OLD TABLE AS old_rows")
        << trigger("timehist_totals_change", "UPDATE", "OLD TABLE AS old_rows NEW TABLE AS new_rows");
    return out;
}

// How many of the time table, the totals table and the triggers the database holds.
int PiecesPresent(const QSqlDatabase& db)
{
    // Counts the two tables plus every trigger on the time table whose name matches the
    // timehist_totals_ pattern; a complete database gives 2 + 3 = 5.
    const QString sql =
        Engine::IsPostgres(db)
            ? QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                             "AND tablename IN ('timehist','projecttotals')) + "
                             "(SELECT COUNT(*) FROM pg_catalog.pg_trigger G JOIN pg_catalog.pg_class C ON C.oid = G.tgrelid "
                             "JOIN pg_catalog.pg_namespace N ON N.oid = C.relnamespace "
                             "WHERE N.nspname = current_schema() AND C.relname = 'timehist' AND G.tgname LIKE 'timehist_totals_%')")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name IN ('TimeHist','ProjectTotals')) "
                             "OR (type = 'trigger' AND tbl_name = 'TimeHist' AND name LIKE 'timehist\\_totals\\_%' ESCAPE '\\')");
    return ScalarSql(db, sql).toInt();
}

bool HasTimeTable(const QSqlDatabase& db) { return Engine::HasTables(db, {QStringLiteral("TimeHist")}); }

// Clears and then resums, so the caller's transaction has to hold both steps; a failure after the
// DELETE would otherwise leave every total missing.
void RebuildInTransaction(const QSqlDatabase& db)
{
    ExecSql(db, QStringLiteral("DELETE FROM ProjectTotals"));
    ExecSql(db, QStringLiteral("INSERT INTO ProjectTotals (ProjectID, Seconds) SELECT ProjectID, SUM(%1) FROM TimeHist "
                               "WHERE ProjectID IS NOT NULL AND EndTime IS NOT NULL GROUP BY ProjectID")
                    .arg(Seconds(db)));
}

}  // namespace

namespace RunningTotals {

// Whether the table existed is read before the statements run, since they create it. An existing
// table keeps its values; only a newly made one is filled.
void Install(const QSqlDatabase& db)
{
    const bool fresh = !Engine::HasTables(db, {kTable});
    for (const QString& sql : Engine::IsPostgres(db) ? PostgresStatements(db) : SqliteStatements(db))
        ExecSql(db, sql);
    if (fresh)
        RebuildInTransaction(db);
}

// Returns early when all five pieces are there and no rebuild is asked, or when there is no time
// table. Otherwise missing pieces are installed and the totals are resummed in the same
// transaction, even when Install has just filled a fresh table.
void Ensure(const QSqlDatabase& db, bool rebuild)
{
    const int all = 2 + int(TriggerNames().size());
    const int present = PiecesPresent(db);
    if (present == all && !rebuild)
        return;
    if (!HasTimeTable(db))
        return;
    TransactionGuard tx(db);
    if (present != all)
        Install(db);
    RebuildInTransaction(db);
    tx.Commit();
}

// SQLite's DROP TRIGGER names no table while PostgreSQL's needs one; the triggers go before the
// table they write.
void Drop(const QSqlDatabase& db)
{
    const bool pg = Engine::IsPostgres(db);
    for (const QString& name : TriggerNames())
        ExecSql(db, pg ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON timehist").arg(name)
                       : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
    ExecSql(db, QStringLiteral("DROP TABLE IF EXISTS ProjectTotals"));
}

void Rebuild(const QSqlDatabase& db)
{
    TransactionGuard tx(db);
    RebuildInTransaction(db);
    tx.Commit();
}

qint64 ProjectSeconds(const QSqlDatabase& db, const QString& projectID)
{
    return ScalarSql(db, QStringLiteral("SELECT Seconds FROM ProjectTotals WHERE ProjectID = ?"), {projectID}).toLongLong();
}

qint64 SummedProjectSeconds(const QSqlDatabase& db, const QString& projectID)
{
    // Uses the same filter and expression as the triggers, so the two agree while the totals are
    // in step; COALESCE gives 0 when the project has no closed records.
    return ScalarSql(db,
                     QStringLiteral("SELECT COALESCE(SUM(%1),0) FROM TimeHist WHERE ProjectID = ? AND EndTime IS NOT NULL")
                         .arg(Seconds(db)),
                     {projectID})
        .toLongLong();
}

}  // namespace RunningTotals
