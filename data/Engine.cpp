/*
 * Connects the program to either an embedded SQLite file or a PostgreSQL server and builds the SQL
 * fragments whose form differs between the two. A Target, taken from a folder's Hourvane.ini or
 * from a command text, is passed to Open. Open sets up the engine and the session settings that
 * make both engines hand back timestamps as the same text. For the PostgreSQL session named HV,
 * RunKept keeps prepared statements by their text; Reopen replaces a lost server connection, drops
 * those statements, raises the generation counter, runs the registered closed hooks and records a
 * failed reopening for ReopenIfLost. Fragment builders without a connection argument rely on the
 * engine kind stored by SetCurrent.
 */
#include "data/Engine.h"
#include "data/ReadOnlySql.h"

#include <QFileInfo>
#include <QPointer>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/AtomicFile.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"

namespace Engine {

namespace {
// Process-wide engine kind read by ElapsedSeconds without a kind, HasStamp and EqualsNoCase; it
// stays SQLite until SetCurrent is called.
std::atomic<Kind> g_current{Kind::SQLite};

const QString kSection = QStringLiteral("Database");

// Milliseconds since the epoch of a stored timestamp text; the millisecond digits sit at 21-23.
QString SqliteEpochMilliseconds(const QString& expr)
{
    // Works on the stored text 'YYYY-MM-DD HH:MM:SS.mmm': strftime('%s') gives whole seconds and
    // the 1-based substr(…,21,3) gives the milliseconds, so 100 seconds with ".250" yields 100250.
    return QStringLiteral("(CAST(strftime('%s',%1) AS INTEGER)*1000+CAST(substr(%1,21,3) AS INTEGER))").arg(expr);
}

// Adds a trailing slash only when one is missing, so "a/b" and "a/b/" both become "a/b/".
QString Folder(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
}  // namespace

// A file target is described by its path alone. A server target becomes "PostgreSQL " followed by
// key=value for each non-empty field, in the order service, host, port, dbname, user; for example
// host "db" and port "5432" give "PostgreSQL host=db port=5432".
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

// The result is HV.db in the folder unless Hourvane.ini exists, loads without throwing, and its
// Database/Engine value is PostgreSQL (ignoring case and outer spaces). A load error falls back to
// the file without notice, and the file field stays set even for a server target.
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

// Text beginning "postgresql:" (any case) is read as space-separated key=value pairs. Keys are
// lowercased and a value is everything after the first '=', so it may hold '=' but no spaces;
// unknown keys are ignored. Any other text is a file path, or HV.db inside it when it names a
// folder.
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
// Raised by each Reopen, so holders of session-bound state can see through SessionGeneration that
// the session was replaced.
std::atomic<int> g_generation{0};
// Connections whose reopening failed: the server was away. They are tried again when next used.
std::mutex g_lostMutex;
// g_lost and g_closedHooks are both guarded by g_lostMutex.
std::set<QString> g_lost;
std::vector<std::function<void(const QSqlDatabase&)>> g_closedHooks;

// Sent only to PostgreSQL sessions, by Open, Reopen and RunReadOnly. Each SET's failure is
// ignored, so the session still opens if a setting is refused.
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

// The probe statement runs only on an open connection; a closed one is reported dead without a
// round trip.
bool Alive(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return db.isOpen() && q.exec(QStringLiteral("SELECT 1"));
}

int SessionGeneration() { return g_generation.load(); }

namespace {
// The QPointer turns null when its driver is destroyed. A driver different from the connection's
// current one marks a statement prepared on an earlier session.
struct KeptStatement {
    QPointer<QSqlDriver> driver;
    QSqlQuery query;
};
// By statement text; the session's statements come from the program's code, so they are few.
std::unordered_map<QString, KeptStatement> g_kept;
// Once the map holds more than this, preparing a new statement first drops the connection's kept
// statements.
constexpr size_t kMaxKept = 400;
}  // namespace

// Only the PostgreSQL connection named HV keeps statements; every other connection prepares per
// call.
bool KeepsStatements(const QSqlDatabase& db)
{
    return IsPostgres(db) && db.connectionName() == QLatin1String("HV");
}

// The entry is found or inserted by its text and prepared again when it is new or belongs to
// another driver. A failed prepare removes the entry so the next call retries it. Values are bound
// by position through Bindable. A failed exec finishes the query, so no half-read result stays
// open on the kept statement, and then throws.
QSqlQuery RunKept(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    KeptStatement& k = g_kept[sql];
    if (k.driver.isNull() || k.driver != db.driver()) {
        // The just-inserted entry counts toward the size and has a null driver, so ForgetKept
        // removes it too before the call starts over.
        if (g_kept.size() > kMaxKept) {
            ForgetKept(db);
            return RunKept(db, sql, values);
        }
        k.query = QSqlQuery(db);
        k.query.setForwardOnly(true);
        if (!k.query.prepare(sql)) {
            const QSqlError err = k.query.lastError();
            g_kept.erase(sql);
            ThrowSqlError(err);
        }
        k.driver = db.driver();
    }
    for (int i = 0; i < values.size(); ++i)
        k.query.bindValue(i, Bindable(db, values[i]));
    if (!k.query.exec()) {
        const QSqlError err = k.query.lastError();
        k.query.finish();
        ThrowSqlError(err);
    }
    return k.query;
}

// Removes this connection's statements together with any whose driver has since been destroyed.
void ForgetKept(const QSqlDatabase& db)
{
    std::erase_if(g_kept, [&db](const auto& entry) { return entry.second.driver.isNull() || entry.second.driver == db.driver(); });
}

// Hooks run in Reopen after the old connection closes and before the new one opens.
void OnSessionClosed(std::function<void(const QSqlDatabase&)> f)
{
    const std::lock_guard<std::mutex> lock(g_lostMutex);
    g_closedHooks.push_back(std::move(f));
}

// The order matters: close, raise the generation, drop the statements of the closed session, then
// run the hooks on a copy of the list taken under the lock. Hooks therefore run unlocked and may
// register further hooks. A failed open is recorded in g_lost for ReopenIfLost; a successful one
// clears that record and applies read-write session settings.
bool Reopen(const QSqlDatabase& handle)
{
    QSqlDatabase db = handle;
    db.close();
    ++g_generation;
    ForgetKept(db);
    std::vector<std::function<void(const QSqlDatabase&)>> hooks;
    {
        const std::lock_guard<std::mutex> lock(g_lostMutex);
        hooks = g_closedHooks;
    }
    for (const auto& f : hooks)
        f(db);
    const std::lock_guard<std::mutex> lock(g_lostMutex);
    if (!db.open()) {
        g_lost.insert(db.connectionName());
        return false;
    }
    g_lost.erase(db.connectionName());
    ApplySessionSettings(db, false);
    return true;
}

// The lock is released before Reopen, which takes the same non-recursive mutex. Connections never
// recorded as lost return false without being touched.
bool ReopenIfLost(const QSqlDatabase& db)
{
    {
        const std::lock_guard<std::mutex> lock(g_lostMutex);
        if (!g_lost.count(db.connectionName()))
            return false;
    }
    return Reopen(db);
}

// sqlite3_config takes effect only before SQLite initializes, so this must run before any
// connection opens.
void PrepareEmbeddedEngine()
{
    // Each connection would otherwise set out and touch a block of cache pages at open; a
    // short command reads a handful of pages, and every fresh page costs a fault.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

// A failed open or a rejected beforeSetUp returns the connection unopened or closed; the caller
// checks isOpen. The name is registered through addDatabase in every case. WAL and FULL
// synchronous are set only on writable files.
QSqlDatabase Open(const QString& name, const Target& target, bool readOnly,
                  const std::function<bool(const QSqlDatabase&)>& beforeSetUp)
{
    if (target.kind == Kind::SQLite) {
        // The file holds billing data and password hashes: SQLite would make it (and its -wal and
        // -shm, which follow its mode) readable by everyone.
        if (!readOnly && !target.file.isEmpty() && !QFileInfo(target.file).isSymLink())
            AtomicFile::CreateEmpty(target.file);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target.file);
        QString opts = QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000");
        if (readOnly)
            opts += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(opts);
        if (!db.open())
            return db;
        if (beforeSetUp && !beforeSetUp(db)) {
            db.close();
            return db;
        }
        QSqlQuery q(db);
        if (!readOnly) {
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        return db;
    }
    // Port text that is not a number becomes 0 through toInt.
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

namespace {
// Incremented before use, so the first read-only connection is named "HV-readonly-1" and every
// later one gets a fresh name.
std::atomic<int> g_readOnlyCount{0};

// Drops the connection whatever happens to the work; queries on it must be gone first.
struct ReadOnlyConnection {
    QString name;
    // The inner block destroys the local handle before removeDatabase, because Qt warns and keeps
    // the connection while a QSqlDatabase for it still exists.
    ~ReadOnlyConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};
}  // namespace

// Runs the work on a clone of the given connection. SQLite opens it read-only, sets a limit of
// zero attached databases and sets query_only. PostgreSQL gets read-only session settings and a
// READ ONLY transaction that is rolled back afterwards. When the work or the open throws, no
// rollback is sent, but ReadOnlyConnection still closes and removes the clone.
void RunReadOnly(const QSqlDatabase& of, const std::function<void(const QSqlDatabase&)>& work)
{
    ReadOnlyConnection c{QStringLiteral("HV-readonly-%1").arg(++g_readOnlyCount)};
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(of, c.name);
        const bool server = IsPostgres(db);
        if (!server) {
            QString opts = db.connectOptions();
            opts += (opts.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("QSQLITE_OPEN_READONLY");
            db.setConnectOptions(opts);
        }
        if (!db.open())
            ThrowSqlError(db.lastError());
        if (server)
            ApplySessionSettings(db, true);
        else if (sqlite3* h = SqliteHandle(db))
            sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
        QSqlQuery begin(db);
        if (!begin.exec(server ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("PRAGMA query_only=1")))
            ThrowSqlError(begin.lastError());
        work(db);
        if (server) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
}

// "25006" is a PostgreSQL SQLSTATE. Any other code is read as an SQLite number; an extended code
// keeps its primary code in the low byte, so every read-only variant matches.
bool RefusedWrite(const DbError& e)
{
    const QString& code = e.nativeCode();
    if (code == QLatin1String("25006"))  // read_only_sql_transaction
        return true;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && (n & 0xff) == SQLITE_READONLY;
}

// Walks the text while skipping quoted strings, comments and dollar-quoted bodies, and stops at
// the first ';' outside them. The text before it is returned when only whitespace follows;
// otherwise the call throws. For example "SELECT 1; " gives "SELECT 1", while "SELECT ';'" is
// returned whole.
QString SingleStatement(const QString& sql)
{
    const qsizetype n = sql.size();
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // E'...' strings escape with a backslash; every other quote doubles itself.
            const bool backslash = c == QLatin1Char('\'') && i > 0 && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e')) &&
                                   (i < 2 || !identChar(sql[i - 2]));
            // A doubled quote is skipped as an escaped one. An unterminated string runs to the
            // end, so any ';' after it is never seen.
            for (++i; i < n; ++i) {
                if (backslash && sql[i] == QLatin1Char('\\')) {
                    ++i;
                } else if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // Stops on the newline; the outer loop's increment then steps past it.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int depth = 1;
            for (i += 2; i < n && depth > 0; ++i) {
                if (sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*'))
                    ++depth, ++i;
                else if (sql[i] == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/'))
                    --depth, ++i;
            }
            // The inner loop has already moved past the closing '/', so this step back offsets the
            // outer increment.
            --i;
        } else if (c == QLatin1Char('$') && (i == 0 || !identChar(sql[i - 1]))) {
            // $tag$ ... $tag$; a $ after a name's letter belongs to the name, $1 is a parameter.
            qsizetype j = i + 1;
            // The tag is letters, digits and underscores but cannot start with a digit, so "$1"
            // opens nothing; "$$" gives an empty tag.
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')) && !(j == i + 1 && sql[j].isDigit()))
                ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                // With no closing tag, the rest of the text counts as quoted. Otherwise i lands on
                // the tag's last '$'.
                i = end < 0 ? n : end + tag.size() - 1;
            }
        } else if (c == QLatin1Char(';')) {
            // A ';' followed by only whitespace ends the statement; any other text after it is a
            // second statement.
            if (!sql.mid(i + 1).trimmed().isEmpty())
                throw DbError(Translate(QStringLiteral("Only one statement may run here; the text holds more than one.")));
            return sql.left(i);
        }
    }
    return sql;
}

// The raw handle is returned only when the driver's handle variant is typed "sqlite3*"; server
// connections, missing drivers and other types give null.
sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    if (IsPostgres(db) || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

namespace {
// The native code is the number from sqlite3_errcode, so RefusedWrite's low-byte test also works
// on these errors.
[[noreturn]] void ThrowSqliteError(sqlite3* h)
{
    // As the driver reports it, so damage and lost-file handling see the same error.
    ThrowSqlError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                            QString::number(sqlite3_errcode(h))));
}

// A NULL column gives a null QString rather than an empty one.
QString ColumnText(sqlite3_stmt* st, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, column)) : QString();
}
}  // namespace

// An open SQLite connection is read through the C API; any other connection uses ExecSqlList and
// reads the first two columns as strings. Parameters are 1-based. Bool and integer values bind as
// int64, doubles as double, and everything else as UTF-8 text. Rows already passed to the callback
// stay delivered when a later step fails and throws.
void ForEachTextPair(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                     const std::function<void(QString first, QString second)>& row)
{
    sqlite3* h = SqliteHandle(db);
    if (!h || !db.isOpen()) {
        QSqlQuery q = ExecSqlList(db, sql, values);
        while (q.next())
            row(q.value(0).toString(), q.value(1).toString());
        if (q.lastError().isValid())
            ThrowSqlError(q.lastError());
        return;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), static_cast<int>(text.size()), &st, nullptr) != SQLITE_OK)
        ThrowSqliteError(h);
    // Finalizes the statement on every exit, including the throws below.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(st, sqlite3_finalize);
    int i = 1;
    for (const QVariant& v : values) {
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(st, i);
        else if (v.metaType().id() == QMetaType::Bool || v.metaType().id() == QMetaType::Int ||
                 v.metaType().id() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
        else if (v.metaType().id() == QMetaType::Double)
            rc = sqlite3_bind_double(st, i, v.toDouble());
        else {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is
            // destroyed at the end of this block.
            rc = sqlite3_bind_text(st, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            ThrowSqliteError(h);
        ++i;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(ColumnText(st, 0), ColumnText(st, 1));
    if (rc != SQLITE_DONE)
        ThrowSqliteError(h);
}

// PostgreSQL gets integers as text and floating values as 17 significant digits, enough to read
// the same double back; 0.1 becomes "0.10000000000000001". Nulls, other types and SQLite values
// pass through unchanged.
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

// Null dates and times become empty text rather than a literal.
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

// Formats a server timestamp as the same millisecond text that SQLite stores, so both engines read
// back identical strings.
QString TimestampText(const QSqlDatabase& db, const QString& column)
{
    return IsPostgres(db) ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')").arg(column) : column;
}

QString DateText(const QSqlDatabase& db, const QString& column)
{
    return IsPostgres(db) ? QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column) : column;
}

Kind Current() { return g_current.load(); }

void SetCurrent(Kind kind) { g_current.store(kind); }

// Returns 0 without a statement for an empty list, and 0 instead of throwing on failure. Names are
// lowercased for PostgreSQL, and only the current schema is searched. The IN list counts each
// table once, so a duplicated name in the list makes HasTables false.
int CountTables(const QSqlDatabase& db, const QStringList& tables)
{
    if (tables.isEmpty())
        return 0;
    // One look-up for the whole list: each separate one costs a statement at every start.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool pg = IsPostgres(db);
    QStringList marks;
    for (qsizetype i = 0; i < tables.size(); ++i)
        marks << QStringLiteral("?");
    q.prepare((pg ? QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                                   "AND tablename IN (%1)")
                  : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN (%1)"))
                  .arg(marks.join(QLatin1Char(','))));
    for (qsizetype i = 0; i < tables.size(); ++i)
        q.bindValue(int(i), pg ? tables[i].toLower() : tables[i]);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// Unlike CountTables, a failed catalogue read throws instead of reading as zero.
bool HoldsNoTables(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = IsPostgres(db)
                            ? QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema()")
                            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'");
    if (!q.exec(sql) || !q.next())
        ThrowSqlError(q.lastError(), sql);
    return q.value(0).toInt() == 0;
}

// An empty list yields true, since 0 equals 0.
bool HasTables(const QSqlDatabase& db, const QStringList& tables) { return CountTables(db, tables) == tables.size(); }

QString ElapsedSeconds(const QString& startExpr, const QString& endExpr)
{
    return ElapsedSeconds(Current(), startExpr, endExpr);
}

// Both forms truncate toward zero. On SQLite the integer millisecond difference is divided by
// 1000, so 1500 ms gives 1.
QString ElapsedSeconds(Kind kind, const QString& startExpr, const QString& endExpr)
{
    if (kind == Kind::PostgreSQL)
        return QStringLiteral("CAST(trunc(EXTRACT(EPOCH FROM (%1-%2))) AS bigint)").arg(endExpr, startExpr);
    // Floating julianday differences drift by up to 4e-5 s a row, which sums badly.
    return QStringLiteral("((%1-%2)/1000)").arg(SqliteEpochMilliseconds(endExpr), SqliteEpochMilliseconds(startExpr));
}

// The qualifier is prefixed as given, so "r." yields r.StartTime and r.EndTime.
QString ElapsedSecondsOfRecord(const QString& qualifier)
{
    return ElapsedSeconds(qualifier + QStringLiteral("StartTime"), qualifier + QStringLiteral("EndTime"));
}

// On SQLite an empty stored text also counts as no stamp.
QString HasStamp(const QString& column)
{
    if (Current() == Kind::PostgreSQL)
        return column + QStringLiteral(" IS NOT NULL");
    return QStringLiteral("%1 IS NOT NULL AND %1<>''").arg(column);
}

// Leaves one placeholder for the compared value; SQLite's NOCASE folds only ASCII letters.
QString EqualsNoCase(const QString& column)
{
    if (Current() == Kind::PostgreSQL)
        return QStringLiteral("lower(%1) = lower(?)").arg(column);
    return column + QStringLiteral(" = ? COLLATE NOCASE");
}

QString TableName(const QSqlDatabase& db, const QString& name) { return IsPostgres(db) ? name.toLower() : name; }

// SQLite takes the write lock at BEGIN IMMEDIATE and throws if it cannot. The inner block ends its
// query before the connection is reopened.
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

// The transaction-scoped lock joins a fixed first key with a hash of the lowercased login.
// Concurrent writes for the same login, in any case, then wait for each other until commit or
// rollback. It does nothing on SQLite.
void LockLogin(const QSqlDatabase& db, const QString& login)
{
    if (!IsPostgres(db))
        return;
    // Kept prepared on the data module's session: one round trip instead of three.
    ExecSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(1752, hashtext(lower(?)))"), {login});
}

// On SQLite the busy timeout is set to 0 so BEGIN IMMEDIATE fails at once instead of waiting; it
// is rolled back on success and the old timeout restored. A timeout that cannot be read counts as
// busy.
bool WriteLockBusy(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (IsPostgres(db)) {
        // The server has no database-wide write lock; busy means a write of this session is
        // still open or the session itself is gone.
        return TransactionGuard::AnyOpen() || !q.exec(QStringLiteral("SELECT 1"));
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

// Gives the lowercased type; PostgreSQL adds the length, as in "character varying(40)". The result
// is empty when no such column exists.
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

// The name is matched exactly, and unlike ColumnType it is not lowercased for PostgreSQL.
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
