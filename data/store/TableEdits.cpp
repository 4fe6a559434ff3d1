/*
 * Runs the data manager's whole-table edits. KnownTable and KnownColumn resolve the caller's names
 * case-insensitively to the schema's spelling, or throw DbError, because those names are pasted
 * into the SQL text while the values are bound. Where merges a statement's own test with the
 * caller's TableRows condition.
 */
#include "data/store/TableEdits.h"

#include <QSqlQuery>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Schema.h"
#include "data/Sql.h"

namespace {
QString KnownTable(const QString& table)
{
    for (const QString& t : AllTables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    throw DbError(QStringLiteral("No such table: %1").arg(table));
}

ColumnInfo KnownColumn(const QString& table, const QString& column)
{
    for (const ColumnInfo& c : TableColumns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("No such column: %1.%2").arg(table, column));
}

// The bound values follow the same order, with the test's placeholders first and then rows.values.
// For example, a test "C <> REPLACE(C, ?, ?)" with the condition "LoginID = ?" gives " WHERE C <>
// REPLACE(C, ?, ?) AND (LoginID = ?)". When both are empty the result is empty.
QString Where(const TableRows& rows, const QString& more = {})
{
    QString w = more;
    if (!rows.condition.isEmpty())
        w = w.isEmpty() ? QLatin1Char('(') + rows.condition + QLatin1Char(')')
                        : w + QStringLiteral(" AND (") + rows.condition + QLatin1Char(')');
    return w.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w;
}
}  // namespace

int ReplaceInColumn(const QString& table, const QString& column, const QString& search, const QString& replacement,
                    const TableRows& rows)
{
    const QString t = KnownTable(table);
    const ColumnInfo c = KnownColumn(t, column);
    if (c.kind != ColumnKind::Text)
        throw DbError(QStringLiteral("Only text columns can be replaced in: %1").arg(c.name));
    // An empty search returns 0 before any statement, transaction or announcement.
    if (search.isEmpty())
        return 0;
    // Only rows the replacement changes are written, so the count is the rows that matched.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = REPLACE(%2, ?, ?)").arg(t, c.name) +
                        Where(rows, QStringLiteral("%1 <> REPLACE(%1, ?, ?)").arg(c.name));
    QVariantList values{search, replacement, search, replacement};
    values << rows.values;
    TransactionGuard tx(DM->Db());
    QSqlQuery q = ExecSqlList(DM->Db(), sql, values);
    const int changed = q.numRowsAffected();
    tx.Commit();
    if (changed > 0)
        NotifyDataChanged(t);
    return changed;
}

int DeleteAllRows(const QString& table, const TableRows& rows)
{
    const QString t = KnownTable(table);
    TransactionGuard tx(DM->Db());
    QSqlQuery q = ExecSqlList(DM->Db(), QStringLiteral("DELETE FROM %1").arg(t) + Where(rows), rows.values);
    const int removed = q.numRowsAffected();
    tx.Commit();
    // Announced even when no row was removed.
    NotifyDataChanged(t);
    return removed;
}
