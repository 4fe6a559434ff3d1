/*
 * Rebuilds one listed table's indexes and statistics on either engine, and tells from a DbError
 * whether a table was busy. Table names reach the SQL text only through KnownTable's listed
 * spelling.
 */
#include "data/TableUpkeep.h"

#include <QSqlQuery>

#include "data/Engine.h"
#include "data/Repair.h"
#include "data/Schema.h"
#include "data/Sql.h"

namespace {
QString KnownTable(const QString& table)
{
    // A name that differs only in case gives back the listed spelling; anything unlisted throws
    // before any statement runs.
    for (const QString& t : AllTables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    throw DbError(QStringLiteral("No such table: %1").arg(table));
}

void Run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        ThrowSqlError(q.lastError());
}
}  // namespace

void ReindexTable(const QSqlDatabase& db, const QString& table)
{
    const QString t = KnownTable(table);
    if (Engine::IsPostgres(db)) {
        // Waiting behind another workstation's lock would hang the window: give up soon instead.
        Run(db, QStringLiteral("SET lock_timeout = 3000"));
        try {
            Run(db, QStringLiteral("REINDEX TABLE %1").arg(t));
            Run(db, QStringLiteral("VACUUM ANALYZE %1").arg(t));
        } catch (...) {
            // The reset's own failure is ignored so that the original error is the one rethrown,
            // and the timeout does not outlive this call on the session.
            QSqlQuery(db).exec(QStringLiteral("RESET lock_timeout"));
            throw;
        }
        Run(db, QStringLiteral("RESET lock_timeout"));
        return;
    }
    if (TableIntegrity(db, t) != QLatin1String("ok"))
        RepairTable(db, t);
    Run(db, QStringLiteral("REINDEX \"%1\"").arg(t));
    Run(db, QStringLiteral("ANALYZE \"%1\"").arg(t));
    Run(db, QStringLiteral("VACUUM"));
}

bool TableInUse(const DbError& e)
{
    const QString code = e.nativeCode();
    // The server's lock_not_available; SQLite's busy and locked codes, extended ones included.
    if (code == QLatin1String("55P03"))
        return true;
    bool ok = false;
    const int n = code.toInt(&ok);
    // Masking keeps the primary code of an extended one: 261 & 0xff is 5.
    if (ok && ((n & 0xff) == 5 || (n & 0xff) == 6))
        return true;
    return e.message().contains(QLatin1String("statements in progress"), Qt::CaseInsensitive);
}
