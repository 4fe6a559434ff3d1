#include "data/Engine.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <set>

#include "data/Sql.h"
#include "data/TimeRecords.h"
#include "settings/IniFile.h"

namespace Engine {

namespace {
std::atomic<Kind> g_current{Kind::SQLite};

const QString kSection = QStringLiteral("Database");

// Milliseconds since the epoch of a stored timestamp text; the millisecond digits sit at 21-23.
QString SqliteEpochMilliseconds(const QString& expr)
{
    return QStringLiteral("(CAST(strftime('%s',%1) AS INTEGER)*1000+CAST(substr(%1,21,3) AS INTEGER))").arg(expr);
}

QString Folder(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
}  // namespace

QString Target::Describe() const
{
    if (kind == Kind::SQLite)
        return file;
    QStringList parts;
    const auto add = [&parts](const char* key, const QString& v) {
        if (!v.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + v;
    };
    add("service", service);
    add("host", host);
    add("port", port);
    add("dbname", dbname);
    add("user", user);
    return QStringLiteral("PostgreSQL ") + parts.join(QLatin1Char(' '));
}

Target TargetOfFolder(const QString& folder)
{
    Target t;
    t.file = Folder(folder) + QStringLiteral("HV.db");
    const QString iniPath = Folder(folder) + QStringLiteral("Hourvane.ini");
    if (folder.isEmpty() || !QFileInfo(iniPath).isFile())
        return t;
    IniFile ini(iniPath);
    try {
        ini.Load();
    } catch (const std::exception&) {
        return t;
    }
    const QString engine = ini.ReadString(kSection, QStringLiteral("Engine"), QString()).trimmed();
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        return t;
    t.kind = Kind::PostgreSQL;
    t.host = ini.ReadString(kSection, QStringLiteral("Host"), QString()).trimmed();
    t.port = ini.ReadString(kSection, QStringLiteral("Port"), QString()).trimmed();
    t.dbname = ini.ReadString(kSection, QStringLiteral("DBName"), QString()).trimmed();
    t.user = ini.ReadString(kSection, QStringLiteral("User"), QString()).trimmed();
    t.service = ini.ReadString(kSection, QStringLiteral("Service"), QString()).trimmed();
    return t;
}

Target ParseTarget(const QString& text)
{
    Target t;
    const QString prefix = QStringLiteral("postgresql:");
    if (!text.startsWith(prefix, Qt::CaseInsensitive)) {
        t.file = QFileInfo(text).isDir() ? Folder(text) + QStringLiteral("HV.db") : text;
        return t;
    }
    t.kind = Kind::PostgreSQL;
    for (const QString& pair : text.mid(prefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0).toLower();
        const QString value = pair.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host"))
            t.host = value;
        else if (key == QLatin1String("port"))
            t.port = value;
        else if (key == QLatin1String("dbname"))
            t.dbname = value;
        else if (key == QLatin1String("user"))
            t.user = value;
        else if (key == QLatin1String("service"))
            t.service = value;
    }
    return t;
}

namespace {
std::atomic<int> g_generation{0};
// Connections whose reopening failed: the server was away. They are tried again when next used.
std::mutex g_lostMutex;
std::set<QString> g_lost;

void ApplySessionSettings(QSqlDatabase& db, bool readOnly)
{
    QSqlQuery q(db);
    // Timestamps travel as the same text on both engines; a stuck lock fails instead of hanging.
    q.exec(QStringLiteral("SET datestyle TO ISO, YMD"));
    q.exec(QStringLiteral("SET lock_timeout TO '30s'"));
    q.exec(QStringLiteral("SET client_min_messages TO warning"));
    if (readOnly)
        q.exec(QStringLiteral("SET default_transaction_read_only TO on"));
}
}  // namespace

bool Alive(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return db.isOpen() && q.exec(QStringLiteral("SELECT 1"));
}

int SessionGeneration() { return g_generation.load(); }

bool Reopen(const QSqlDatabase& handle)
{
    QSqlDatabase db = handle;
    db.close();
    ++g_generation;
    const std::lock_guard<std::mutex> lock(g_lostMutex);
    if (!db.open()) {
        g_lost.insert(db.connectionName());
        return false;
    }
    g_lost.erase(db.connectionName());
    ApplySessionSettings(db, false);
    return true;
}

bool ReopenIfLost(const QSqlDatabase& db)
{
    {
        const std::lock_guard<std::mutex> lock(g_lostMutex);
        if (!g_lost.count(db.connectionName()))
            return false;
    }
    return Reopen(db);
}

QSqlDatabase Open(const QString& name, const Target& target, bool readOnly)
{
    if (target.kind == Kind::SQLite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target.file);
        QString opts = QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000");
        if (readOnly)
            opts += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(opts);
        if (!db.open())
            return db;
        QSqlQuery q(db);
        if (!readOnly) {
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    // Values left empty come from libpq's environment, service file and password file.
    if (!target.host.isEmpty())
        db.setHostName(target.host);
    if (!target.port.isEmpty())
        db.setPort(target.port.toInt());
    if (!target.dbname.isEmpty())
        db.setDatabaseName(target.dbname);
    if (!target.user.isEmpty())
        db.setUserName(target.user);
    QStringList opts{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=Hourvane")};
    if (!target.service.isEmpty())
        opts << QStringLiteral("service=") + target.service;
    db.setConnectOptions(opts.join(QLatin1Char(';')));
    if (!db.open())
        return db;
    ApplySessionSettings(db, readOnly);
    return db;
}

bool IsPostgres(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }

QVariant Bindable(const QSqlDatabase& db, const QVariant& v)
{
    if (v.isNull() || !IsPostgres(db))
        return v;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v;
    }
}

QString StoredText(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.isNull() ? QString() : SQLDateTimeLiteral(v.toDateTime());
    case QMetaType::QDate:
        return v.isNull() ? QString() : SQLDateLiteral(v.toDate());
    default:
        return v.toString();
    }
}

Kind Current() { return g_current.load(); }

void SetCurrent(Kind kind) { g_current.store(kind); }

int CountTables(const QSqlDatabase& db, const QStringList& tables)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool pg = IsPostgres(db);
    q.prepare(pg ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                                  "AND tablename = ?")
                 : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    int n = 0;
    for (const QString& t : tables) {
        q.bindValue(0, pg ? t.toLower() : t);
        if (q.exec() && q.next())
            ++n;
        q.finish();
    }
    return n;
}

bool HasTables(const QSqlDatabase& db, const QStringList& tables) { return CountTables(db, tables) == tables.size(); }

QString ElapsedSeconds(const QString& startExpr, const QString& endExpr)
{
    if (Current() == Kind::PostgreSQL)
        return QStringLiteral("CAST(trunc(EXTRACT(EPOCH FROM (%1-%2))) AS bigint)").arg(endExpr, startExpr);
    // Floating julianday differences drift by up to 4e-5 s a row, which sums badly.
    return QStringLiteral("((%1-%2)/1000)").arg(SqliteEpochMilliseconds(endExpr), SqliteEpochMilliseconds(startExpr));
}

QString ElapsedSecondsOfRecord(const QString& qualifier)
{
    return ElapsedSeconds(qualifier + QStringLiteral("StartTime"), qualifier + QStringLiteral("EndTime"));
}

QString HasStamp(const QString& column)
{
    if (Current() == Kind::PostgreSQL)
        return column + QStringLiteral(" IS NOT NULL");
    return QStringLiteral("%1 IS NOT NULL AND %1<>''").arg(column);
}

QString EqualsNoCase(const QString& column)
{
    if (Current() == Kind::PostgreSQL)
        return QStringLiteral("lower(%1) = lower(?)").arg(column);
    return column + QStringLiteral(" = ? COLLATE NOCASE");
}

QString TableName(const QSqlDatabase& db, const QString& name) { return IsPostgres(db) ? name.toLower() : name; }

void Begin(const QSqlDatabase& db)
{
    {
        QSqlQuery q(db);
        if (q.exec(IsPostgres(db) ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return;
        if (!IsPostgres(db))
            ThrowSqlError(q.lastError());
    }
    // A server connection lost since the last statement is opened again here, where nothing
    // of the write has happened yet; when the server is still away, the write is refused.
    if (!Reopen(db))
        ThrowSqlError(db.lastError());
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN")))
        ThrowSqlError(q.lastError());
}

void LockLogin(const QSqlDatabase& db, const QString& login)
{
    if (!IsPostgres(db))
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(1752, hashtext(lower(?)))"));
    q.bindValue(0, login);
    if (!q.exec())
        ThrowSqlError(q.lastError());
}

bool WriteLockBusy(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (IsPostgres(db)) {
        // The server has no database-wide write lock; busy means the session itself is gone.
        return !q.exec(QStringLiteral("SELECT 1"));
    }
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout")) || !q.next())
        return true;
    const int oldTimeout = q.value(0).toInt();
    q.finish();
    q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
    const bool busy = !q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!busy)
        q.exec(QStringLiteral("ROLLBACK"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(oldTimeout));
    return busy;
}

QString ColumnType(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (IsPostgres(db)) {
        q.prepare(QStringLiteral("SELECT CASE WHEN character_maximum_length IS NULL THEN data_type "
                                 "ELSE data_type || '(' || character_maximum_length || ')' END "
                                 "FROM information_schema.columns WHERE table_schema = current_schema() "
                                 "AND table_name = ? AND column_name = ?"));
        q.addBindValue(table.toLower());
        q.addBindValue(column.toLower());
    } else {
        q.prepare(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"));
        q.addBindValue(table);
        q.addBindValue(column);
    }
    if (!q.exec())
        ThrowSqlError(q.lastError());
    return q.next() ? q.value(0).toString().toLower() : QString();
}

bool HasIndex(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(IsPostgres(db) ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?")
                             : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
    q.addBindValue(name);
    if (!q.exec())
        ThrowSqlError(q.lastError());
    return q.next();
}

}  // namespace Engine
