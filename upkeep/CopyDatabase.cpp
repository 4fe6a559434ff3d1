#include "upkeep/CopyDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

#include "data/CommentIndex.h"
#include "data/RunningTotals.h"
#include "data/PgCopy.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"

namespace {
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

// A value of the server's COPY text as the driver would have typed it.
QVariant FromCopyText(const std::optional<QString>& text, ColumnKind kind)
{
    if (!text)
        return QVariant();
    switch (kind) {
    case ColumnKind::Boolean:
        return *text == QLatin1String("t");
    case ColumnKind::Integer:
        return text->toLongLong();
    case ColumnKind::Float:
        return text->toDouble();
    default:
        break;
    }
    return *text;
}

// Every row of a table, its columns as SelectList reads them. On the server the rows stream
// through COPY: the driver would first hold the whole result in memory.
void ForEachRow(const QSqlDatabase& db, const QString& table, const std::vector<ColumnInfo>& cols,
                const std::function<void(const QVariantList&)>& f)
{
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(SelectList(db, cols), table);
    const int width = static_cast<int>(cols.size());
    QVariantList row;
    if (Engine::IsPostgres(db)) {
        PgCopy::Read(db, select, [&](const PgCopy::Fields& fields) {
            if (static_cast<int>(fields.size()) != width)
                throw DbError(QStringLiteral("%1: the server sent %2 fields for %3 columns").arg(table).arg(fields.size()).arg(width));
            row.clear();
            for (int i = 0; i < width; ++i)
                row << FromCopyText(fields[i], cols[i].kind);
            f(row);
        });
        return;
    }
    QSqlQuery q = ExecSql(db, select);
    while (q.next()) {
        row.clear();
        for (int i = 0; i < width; ++i)
            row << q.value(i);
        f(row);
    }
    if (q.lastError().isValid())
        ThrowSqlError(q.lastError(), table);
}

// Count and checksum of a table as stored.
std::pair<qint64, QString> Figures(const QSqlDatabase& db, const QString& table)
{
    const std::vector<ColumnInfo> cols = TableColumns(table);
    Checksum sum;
    qint64 n = 0;
    QStringList canon;
    ForEachRow(db, table, cols, [&](const QVariantList& row) {
        canon.clear();
        for (int i = 0; i < static_cast<int>(cols.size()); ++i)
            canon << Canonical(row[i], cols[i].kind);
        sum.add(canon);
        ++n;
    });
    return {n, sum.text()};
}

// The text the server reads for a value: numbers keep every digit they have.
QString CopyText(const QVariant& v, ColumnKind kind)
{
    if (kind == ColumnKind::Float)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return ForTarget(v, kind).toString();
}

// The schema's indexes are built once the rows are in: one sort instead of an update a row.
void DropIndexes(const QSqlDatabase& db)
{
    for (const QString& name : SchemaIndexes())
        ExecSql(db, QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(name));
    CommentIndex::Drop(db);
    RunningTotals::Drop(db);
}

void BuildIndexes(const QSqlDatabase& db)
{
    for (const QString& table : AllTables())
        for (const QString& sql : IndexStatements(db, table))
            ExecSql(db, sql);
    CommentIndex::Create(db);
    RunningTotals::Install(db);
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
        DropIndexes(dst);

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
            Checksum sum;
            qint64 done = 0, reported = 0;
            QStringList canon;
            const auto counted = [&] {
                ++done;
                if (progress && done - reported >= kProgressStep) {
                    progress(table, done, total);
                    reported = done;
                }
            };
            if (Engine::IsPostgres(dst)) {
                // The rows stream into the server as COPY text, one round trip for all of them.
                QStringList names;
                for (const ColumnInfo& c : cols)
                    names << c.name;
                PgCopy::Loader load(dst, table, names);
                ForEachRow(src, table, cols, [&](const QVariantList& row) {
                    canon.clear();
                    for (int i = 0; i < width; ++i) {
                        canon << Canonical(row[i], cols[i].kind);
                        if (row[i].isNull())
                            load.Null();
                        else
                            load.Field(CopyText(row[i], cols[i].kind));
                    }
                    load.EndRow();
                    sum.add(canon);
                    counted();
                });
                load.Finish();
            } else {
                // SQLite is in the process; one prepared statement a row costs less than any batch
                // (its driver finds each placeholder by a linear search).
                QSqlQuery insert(dst);
                if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(table, Columns(cols), QStringList(width, QStringLiteral("?")).join(QLatin1Char(',')))))
                    ThrowSqlError(insert.lastError(), table);
                ForEachRow(src, table, cols, [&](const QVariantList& row) {
                    canon.clear();
                    for (int i = 0; i < width; ++i) {
                        canon << Canonical(row[i], cols[i].kind);
                        insert.bindValue(i, Engine::Bindable(dst, ForTarget(row[i], cols[i].kind)));
                    }
                    if (!insert.exec())
                        ThrowSqlError(insert.lastError(), table);
                    sum.add(canon);
                    counted();
                });
            }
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
        BuildIndexes(dst);
        ResetCountingKeys(dst);
        tx.Commit();
        src.close();
        dst.close();
    }
    QSqlDatabase::removeDatabase(srcName);
    QSqlDatabase::removeDatabase(dstName);
    return out;
}
