#include "upkeep/CopyDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

#include "data/Schema.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"

namespace {
constexpr int kBatch = 200;
constexpr qint64 kProgressStep = 2000;

QStringList CopiedTables()
{
    QStringList t = AllTables();
    t << QStringLiteral("TableVersions");
    return t;
}

// "yyyy-MM-dd hh:mm:ss.zzz" exactly, as the program writes stamps.
bool IsStoredStamp(const QString& s)
{
    if (s.size() != 23)
        return false;
    for (int i = 0; i < 23; ++i) {
        const QChar c = s[i];
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : '0';
        if (want == '0' ? !c.isDigit() : c != QLatin1Char(want))
            return false;
    }
    return true;
}

// One value as the same text on both engines, so that checksums compare.
QString Canonical(const QVariant& v, ColumnKind kind)
{
    if (v.isNull())
        return QStringLiteral("\x01");
    switch (kind) {
    case ColumnKind::Boolean:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnKind::Integer:
        return QString::number(v.toLongLong());
    case ColumnKind::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case ColumnKind::Timestamp: {
        // Stamps in the stored form are kept as text, never passed through the local clock:
        // that is slow, and a time the clock skips at a daylight-saving change would not survive.
        const QString s = Engine::StoredText(v);
        return IsStoredStamp(s) ? s : SQLDateTimeLiteral(SQLTextToTimestamp(s));
    }
    case ColumnKind::Date:
        return Engine::StoredText(v).left(10);
    case ColumnKind::Text:
        break;
    }
    return v.toString();
}

// The value as the target engine takes it: texts for stamps and dates, true booleans.
QVariant ForTarget(const QVariant& v, ColumnKind kind)
{
    if (v.isNull())
        return QVariant();
    switch (kind) {
    case ColumnKind::Boolean:
        return v.toBool();
    case ColumnKind::Timestamp:
        return Canonical(v, kind);
    case ColumnKind::Date:
        return Canonical(v, kind);
    case ColumnKind::Float:
        return v.toDouble();
    case ColumnKind::Integer:
        return v.toLongLong();
    case ColumnKind::Text:
        break;
    }
    return v.toString();
}

// An order-free sum of row hashes: the engines need not agree on any sort order.
struct Checksum {
    quint64 sum = 0;
    void add(const QStringList& row)
    {
        const QByteArray h = QCryptographicHash::hash(row.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256);
        quint64 part = 0;
        for (int i = 0; i < 8; ++i)
            part = (part << 8) | static_cast<unsigned char>(h[i]);
        sum += part;
    }
    QString text() const { return QStringLiteral("%1").arg(sum, 16, 16, QLatin1Char('0')); }
};

QString Columns(const std::vector<ColumnInfo>& cols)
{
    QStringList names;
    for (const ColumnInfo& c : cols)
        names << c.name;
    return names.join(QLatin1Char(','));
}

// The columns to read: stamps and dates as the engine's own text.
QString SelectList(const QSqlDatabase& db, const std::vector<ColumnInfo>& cols)
{
    QStringList items;
    for (const ColumnInfo& c : cols)
        items << (c.kind == ColumnKind::Timestamp ? Engine::TimestampText(db, c.name)
                  : c.kind == ColumnKind::Date    ? Engine::DateText(db, c.name)
                                                  : c.name);
    return items.join(QLatin1Char(','));
}

// Count and checksum of a table as stored.
std::pair<qint64, QString> Figures(const QSqlDatabase& db, const QString& table)
{
    const std::vector<ColumnInfo> cols = TableColumns(table);
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT %1 FROM %2").arg(SelectList(db, cols), table));
    Checksum sum;
    qint64 n = 0;
    QStringList row;
    while (q.next()) {
        row.clear();
        for (int i = 0; i < static_cast<int>(cols.size()); ++i)
            row << Canonical(q.value(i), cols[i].kind);
        sum.add(row);
        ++n;
    }
    if (q.lastError().isValid())
        ThrowSqlError(q.lastError(), table);
    return {n, sum.text()};
}

QString NewName() { return QStringLiteral("Copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }
}  // namespace

std::vector<CopiedTable> CopyDatabase(const Engine::Target& from, const Engine::Target& to, const CopyProgress& progress)
{
    const QString srcName = NewName(), dstName = NewName();
    std::vector<CopiedTable> out;
    {
        QSqlDatabase src = Engine::Open(srcName, from, true);
        if (!src.isOpen())
            ThrowSqlError(src.lastError(), from.Describe());
        QSqlDatabase dst = Engine::Open(dstName, to);
        if (!dst.isOpen())
            ThrowSqlError(dst.lastError(), to.Describe());
        if (!Engine::HasTables(src, RequiredTables()))
            throw std::runtime_error(QStringLiteral("%1 holds no Hourvane database.").arg(from.Describe()).toStdString());

        TransactionGuard tx(dst);
        CreateSchemaInTransaction(dst);
        for (const QString& table : AllTables())
            if (ScalarSql(dst, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isValid())
                throw std::runtime_error(QStringLiteral("%1 already holds data (table %2); nothing was copied.")
                                             .arg(to.Describe(), table)
                                             .toStdString());
        // The new schema stamped its own versions; the copied ones take their place.
        ExecSql(dst, QStringLiteral("DELETE FROM TableVersions"));

        for (const QString& table : CopiedTables()) {
            CopiedTable figures;
            figures.table = table;
            if (!Engine::HasTables(src, {table})) {
                out.push_back(figures);
                continue;
            }
            const std::vector<ColumnInfo> cols = TableColumns(table);
            const int width = static_cast<int>(cols.size());
            const qint64 total = ScalarSql(src, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
            QSqlQuery read = ExecSql(src, QStringLiteral("SELECT %1 FROM %2").arg(SelectList(src, cols), table));
            const QString rowMarks = QLatin1Char('(') + QStringList(width, QStringLiteral("?")).join(QLatin1Char(',')) +
                                     QLatin1Char(')');
            const QString insertHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, Columns(cols));
            // The server takes many rows a statement, saving round trips. SQLite is in the process
            // and its driver finds each placeholder by a linear search, so there a statement of
            // many rows costs the square of its placeholders: one row a statement.
            const int batch = Engine::IsPostgres(dst) ? kBatch : 1;
            QSqlQuery full(dst);  // prepared once for every whole batch
            bool fullPrepared = false;
            Checksum sum;
            qint64 done = 0, reported = 0;
            QVariantList values;
            QStringList canon;
            const auto flush = [&](int rows) {
                if (rows == 0)
                    return;
                const QString sql = insertHead + QStringList(rows, rowMarks).join(QLatin1Char(','));
                if (rows == batch) {
                    if (!fullPrepared && !full.prepare(sql))
                        ThrowSqlError(full.lastError(), table);
                    fullPrepared = true;
                    for (int i = 0; i < values.size(); ++i)
                        full.bindValue(i, Engine::Bindable(dst, values[i]));
                    if (!full.exec())
                        ThrowSqlError(full.lastError(), table);
                } else {
                    ExecSqlList(dst, sql, values);
                }
                values.clear();
                done += rows;
                if (progress && (done - reported >= kProgressStep || done == total)) {
                    progress(table, done, total);
                    reported = done;
                }
            };
            int pending = 0;
            while (read.next()) {
                canon.clear();
                for (int i = 0; i < width; ++i) {
                    const QVariant v = read.value(i);
                    canon << Canonical(v, cols[i].kind);
                    values << ForTarget(v, cols[i].kind);
                }
                sum.add(canon);
                if (++pending == batch) {
                    flush(pending);
                    pending = 0;
                }
            }
            if (read.lastError().isValid())
                ThrowSqlError(read.lastError(), table);
            flush(pending);
            if (progress && (done != reported || total == 0))
                progress(table, done, total);
            figures.sourceRows = done;
            figures.sourceChecksum = sum.text();
            const auto [n, check] = Figures(dst, table);
            figures.targetRows = n;
            figures.targetChecksum = check;
            out.push_back(figures);
            if (figures.sourceRows != figures.targetRows || figures.sourceChecksum != figures.targetChecksum)
                throw std::runtime_error(QStringLiteral("Table %1 differs after the copy (%2 rows, checksum %3; "
                                                        "the target reads %4 rows, checksum %5); nothing was copied.")
                                             .arg(table)
                                             .arg(figures.sourceRows)
                                             .arg(figures.sourceChecksum)
                                             .arg(figures.targetRows)
                                             .arg(figures.targetChecksum)
                                             .toStdString());
        }
        ResetCountingKeys(dst);
        tx.Commit();
        src.close();
        dst.close();
    }
    QSqlDatabase::removeDatabase(srcName);
    QSqlDatabase::removeDatabase(dstName);
    return out;
}
