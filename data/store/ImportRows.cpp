/*
 * Bulk-inserts imported rows, choosing the filled columns of each row by a bit mask. The
 * constructor detects a SQLite handle and enlarges its page cache; the destructor finalizes the
 * statements and restores the old cache size. Row sends each row either straight to SQLite or
 * through QSqlQuery. Both paths cache one prepared statement per mask, and both report a failing
 * row as text instead of throwing.
 */
#include "data/store/ImportRows.h"

#include <QSqlError>
#include <sqlite3.h>
#include <utility>

#include "data/Engine.h"
#include "data/Sql.h"

ImportRows::ImportRows(const QSqlDatabase& db, const QString& table, QStringList columns)
    : m_db(db), m_table(table), m_columns(std::move(columns))
{
    m_sqlite = Engine::SqliteHandle(db);
    if (m_sqlite) {
        // A larger page cache for the import keeps the indexes' pages in memory.
        sqlite3_stmt* st = nullptr;
        // The current cache size is read first so the destructor can restore it. If the read
        // fails, m_oldCache keeps its default.
        if (sqlite3_prepare_v2(m_sqlite, "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            m_oldCache = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_exec(m_sqlite, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    }
}

ImportRows::~ImportRows()
{
    for (auto it = m_stmts.begin(); it != m_stmts.end(); ++it)
        sqlite3_finalize(it.value());
    if (m_sqlite)
        sqlite3_exec(m_sqlite, QByteArray("PRAGMA cache_size=" + QByteArray::number(m_oldCache)).constData(),
                     nullptr, nullptr, nullptr);
}

// Bit c of mask selects m_columns[c]. For example, columns {A,B,C} and mask 0b101 give "INSERT
// INTO T (A,C) VALUES (?,?)".
QString ImportRows::Sql(quint64 mask) const
{
    QStringList names, marks;
    for (size_t c = 0; c < size_t(m_columns.size()); ++c)
        if (mask & (quint64(1) << c)) {
            names << m_columns[int(c)];
            marks << QStringLiteral("?");
        }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, names.join(u','), marks.join(u','));
}

QString ImportRows::SqliteRow(quint64 mask, const std::vector<ImportCell>& cells)
{
    // The reference into the hash lets a first-time prepare store its statement directly in the
    // cache. A failed prepare leaves the entry null, so the next row with that mask tries again.
    sqlite3_stmt*& st = m_stmts[mask];
    if (!st && sqlite3_prepare_v2(m_sqlite, Sql(mask).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)), QString::number(sqlite3_errcode(m_sqlite)));
    // SQLite parameters count from 1. They are bound in column order, matching the order Sql(mask)
    // listed them.
    int n = 1;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (!(mask & (quint64(1) << c)))
            continue;
        const ImportCell& v = cells[c];
        switch (v.type) {
        case ImportCell::Text:
            // SQLITE_STATIC means SQLite does not copy the text, so the viewed text must stay
            // alive until the step below, which runs within this call. The length is in bytes: two
            // per UTF-16 unit.
            sqlite3_bind_text16(st, n, v.text.utf16(), int(v.text.size() * 2), SQLITE_STATIC);
            break;
        case ImportCell::Integer:
        case ImportCell::Boolean:
            sqlite3_bind_int64(st, n, v.i);
            break;
        case ImportCell::Float:
            sqlite3_bind_double(st, n, v.d);
            break;
        }
        ++n;
    }
    const int rc = sqlite3_step(st);
    // Resetting right away makes the cached statement reusable for the next row with the same
    // mask. Because every parameter of that mask is bound again, no value from an earlier row
    // carries over.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(m_sqlite));
    return {};
}

QString ImportRows::QtRow(quint64 mask, const std::vector<ImportCell>& cells)
{
    auto it = m_queries.find(mask);
    if (it == m_queries.end()) {
        QSqlQuery q(m_db);
        if (!q.prepare(Sql(mask)))
            ThrowSqlError(q.lastError());
        it = m_queries.insert(mask, q);
    }
    QSqlQuery& q = it.value();
    // QSqlQuery's positional binding counts from 0, unlike SQLite's.
    int n = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (!(mask & (quint64(1) << c)))
            continue;
        const ImportCell& v = cells[c];
        switch (v.type) {
        case ImportCell::Text:
            // QSqlQuery needs an owning value, so the view is copied into a QString here.
            q.bindValue(n, v.text.toString());
            break;
        case ImportCell::Integer:
            q.bindValue(n, Engine::Bindable(m_db, v.i));
            break;
        case ImportCell::Boolean:
            q.bindValue(n, v.i != 0);
            break;
        case ImportCell::Float:
            q.bindValue(n, Engine::Bindable(m_db, v.d));
            break;
        }
        ++n;
    }
    if (!q.exec())
        return q.lastError().text();
    return {};
}

