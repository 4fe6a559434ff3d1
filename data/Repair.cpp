#include "data/Repair.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <vector>

#include "data/CommentIndex.h"
#include "data/Engine.h"
#include "data/RunningTotals.h"
#include "data/Sql.h"

namespace {
QString Ident(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void Exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        ThrowSqlError(q.lastError(), sql);
}

struct Salvage {
    int columns = 0;                  // values per row after the rowid
    std::vector<QVariantList> rows;   // rowid first
};

// Reads every row that can still be read, in rowid order. A damaged page makes every seek
// into its key range fail, so the scan skips forward to the first key that can be reached.
Salvage SalvageRows(const QSqlDatabase& db, const QString& table)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr int kBatch = 500;
    const QString sql = QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT %2")
                            .arg(Ident(table))
                            .arg(kBatch);
    Salvage out;
    const auto readable = [&](qint64 from) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql.left(sql.lastIndexOf(QLatin1String("LIMIT"))) + QStringLiteral("LIMIT 1"));
        q.bindValue(0, from);
        if (!q.exec())
            return false;
        q.next();
        return !q.lastError().isValid();
    };

    qint64 from = kMin;
    for (;;) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            ThrowSqlError(q.lastError(), table);
        q.bindValue(0, from);
        int got = 0;
        qint64 last = from;
        if (q.exec()) {
            out.columns = q.record().count() - 1;
            while (q.next()) {
                QVariantList row;
                row.reserve(out.columns + 1);
                for (int i = 0; i <= out.columns; ++i)
                    row << q.value(i);
                last = row.first().toLongLong();
                out.rows.push_back(std::move(row));
                ++got;
            }
        }
        const bool failed = q.lastError().isValid();
        if (!failed) {
            if (got < kBatch || last == kMax)
                break;
            from = last + 1;
            continue;
        }
        if (got > 0) {
            if (last == kMax)
                break;
            from = last + 1;
            continue;
        }
        // Nothing readable at "from": find the first key past the damage, doubling the
        // step and then halving back, so one damaged page costs about 130 probes at most.
        qint64 bad = from, good = 0;
        bool found = false;
        __int128 step = 1;
        for (;;) {
            const __int128 next = static_cast<__int128>(bad) + step;
            const qint64 cand = next > kMax ? kMax : static_cast<qint64>(next);
            if (readable(cand)) {
                good = cand;
                found = true;
                break;
            }
            if (cand == kMax)
                break;
            bad = cand;
            step *= 2;
        }
        if (!found)
            break;
        while (static_cast<__int128>(good) - bad > 1) {
            const qint64 mid = static_cast<qint64>(bad + (static_cast<__int128>(good) - bad) / 2);
            if (readable(mid))
                good = mid;
            else
                bad = mid;
        }
        from = good;
    }
    if (out.columns == 0) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT * FROM %1 WHERE 0").arg(Ident(table))))
            out.columns = q.record().count();
    }
    return out;
}

struct SchemaEntry {
    QString type, name, sql;
};
}  // namespace

bool IsCorruptCode(const QString& nativeCode)
{
    // PostgreSQL's data_corrupted and index_corrupted.
    if (nativeCode == QLatin1String("XX001") || nativeCode == QLatin1String("XX002"))
        return true;
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    if (!ok)
        return false;
    const int primary = code & 0xff;
    return primary == 11 || primary == 26;
}

bool IsCorruptError(const DbError& e) { return e.isCorrupt() || IsCorruptCode(e.nativeCode()); }

QString TableIntegrity(const QSqlDatabase& db, const QString& table)
{
    // The server checks its own pages as it reads them and reports damage as an error.
    if (Engine::IsPostgres(db))
        return QStringLiteral("ok");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(Ident(table))))
        return q.lastError().text();
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    if (q.lastError().isValid())
        found << q.lastError().text();
    return found.join(QLatin1Char('\n'));
}

namespace {
RepairReport RepairTableOnly(const QSqlDatabase& db, const QString& table);
}

RepairReport RepairTable(const QSqlDatabase& db, const QString& table)
{
    const RepairReport report = RepairTableOnly(db, table);
    // Rows kept by a rebuild went in without the triggers that keep the totals.
    if (table == QLatin1String("TimeHist"))
        RunningTotals::Ensure(db, true);
    return report;
}

namespace {
RepairReport RepairTableOnly(const QSqlDatabase& db, const QString& table)
{
    RepairReport report;
    if (Engine::IsPostgres(db)) {
        // The server keeps its own pages whole; rebuilding the indexes and refreshing the
        // planner's figures is what is left to do. Neither may run inside a transaction.
        Exec(db, QStringLiteral("REINDEX TABLE %1").arg(Engine::TableName(db, table)));
        Exec(db, QStringLiteral("VACUUM ANALYZE %1").arg(Engine::TableName(db, table)));
        return report;
    }
    if (TableIntegrity(db, table) == QLatin1String("ok"))
        return report;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("REINDEX %1").arg(Ident(table))) &&
            TableIntegrity(db, table) == QLatin1String("ok"))
            return report;
    }

    // Keep what can be read, then build the table and its indexes afresh.
    std::vector<SchemaEntry> schema;
    {
        QSqlQuery q = ExecSql(db,
                              QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? "
                                             "AND sql IS NOT NULL ORDER BY type = 'table' DESC, rowid"),
                              {table});
        while (q.next())
            schema.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    if (schema.empty() || schema.front().type != QLatin1String("table"))
        throw DbError(QStringLiteral("%1: the table's definition cannot be read").arg(table), QStringLiteral("11"));

    const Salvage salvage = SalvageRows(db, table);

    // An INTEGER PRIMARY KEY column is the rowid itself; other tables keep their rowids.
    QStringList columns;
    int aliasColumn = -1;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(Ident(table))))
            ThrowSqlError(q.lastError(), table);
        int pkCount = 0, pkIndex = -1;
        QString pkType;
        while (q.next()) {
            columns << q.value(1).toString();
            if (q.value(5).toInt() > 0) {
                ++pkCount;
                pkIndex = columns.size() - 1;
                pkType = q.value(2).toString();
            }
        }
        if (pkCount == 1 && pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            aliasColumn = pkIndex;
    }
    if (columns.size() != salvage.columns)
        throw DbError(QStringLiteral("%1: the table's columns cannot be read").arg(table), QStringLiteral("11"));

    const QVariant oldSeq = [&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
        q.bindValue(0, table);
        if (q.exec() && q.next())
            return q.value(0);
        return QVariant();
    }();

    // One transaction builds the table afresh. Dropping walks the damaged pages and, when it
    // fails, spoils the transaction; then a second one unlinks the table from the schema
    // instead and VACUUM reclaims its pages afterwards.
    const auto rebuild = [&](bool unlink) {
        TransactionGuard tx(db);
        if (!unlink) {
            QSqlQuery drop(db);
            if (!drop.exec(QStringLiteral("DROP TABLE %1").arg(Ident(table))))
                return false;
        } else {
            Exec(db, QStringLiteral("PRAGMA writable_schema=ON"));
            try {
                ExecSql(db, QStringLiteral("DELETE FROM sqlite_master WHERE tbl_name = ?"), {table});
            } catch (...) {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA writable_schema=RESET"));
                throw;
            }
            Exec(db, QStringLiteral("PRAGMA writable_schema=RESET"));
        }
        for (const SchemaEntry& e : schema)
            if (e.type == QLatin1String("table"))
                Exec(db, e.sql);

        QStringList names, marks;
        if (aliasColumn < 0)
            names << QStringLiteral("rowid"), marks << QStringLiteral("?");
        for (const QString& c : columns)
            names << Ident(c), marks << QStringLiteral("?");
        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(Ident(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            ThrowSqlError(ins.lastError(), table);
        for (const QVariantList& row : salvage.rows) {
            int i = 0;
            if (aliasColumn < 0)
                ins.bindValue(i++, row.at(0));
            for (int c = 1; c < row.size(); ++c)
                ins.bindValue(i++, row.at(c));
            if (!ins.exec())
                ThrowSqlError(ins.lastError(), table);
        }
        ins.finish();
        for (const SchemaEntry& e : schema)
            if (e.type != QLatin1String("table"))
                Exec(db, e.sql);
        // Numbers handed out before the damage are never given again.
        if (oldSeq.isValid()) {
            ExecSql(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
            ExecSql(db,
                    QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, MAX(?, "
                                   "COALESCE((SELECT MAX(rowid) FROM %1), 0))")
                        .arg(Ident(table)),
                    {table, oldSeq});
        }
        tx.Commit();
        return true;
    };
    const bool orphaned = !rebuild(false);
    if (orphaned)
        rebuild(true);
    if (orphaned) {
        QSqlQuery vac(db);
        vac.exec(QStringLiteral("VACUUM"));  // best effort: leaked pages do no harm meanwhile
    }
    CommentIndex::Repaired(db, table);
    report.rebuilt = true;
    report.rowsKept = static_cast<qint64>(salvage.rows.size());
    return report;
}
}  // namespace
