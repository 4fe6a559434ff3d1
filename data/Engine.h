#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

// SQL pieces that differ between database engines. Everything else speaks plain SQL.
struct sqlite3;

namespace Engine {

enum class Kind { SQLite, PostgreSQL };

// Where a data folder's database lives: the [Database] section of the folder's shared
// Hourvane.ini names the engine; SQLite (the folder's HV.db) when the section is absent.
// Passwords never sit here: libpq reads its password file or service file itself.
struct Target {
    Kind kind = Kind::SQLite;
    QString file;  // SQLite
    QString host, port, dbname, user, service;  // PostgreSQL, any may be empty
    QString Describe() const;
};

Target TargetOfFolder(const QString& folder);
// "postgresql:key=value ..." or a file name, as the copy command takes them.
Target ParseTarget(const QString& text);

// Once, before the first SQLite file is opened in this process.
void PrepareEmbeddedEngine();

// Opens a connection with the settings every session uses; check isOpen(). beforeSetUp, when
// given, looks at an SQLite file before the session sets anything on it: when it returns false
// the connection is closed again and returned closed.
QSqlDatabase Open(const QString& connectionName, const Target& target, bool readOnly = false,
                  const std::function<bool(const QSqlDatabase&)>& beforeSetUp = {});

bool IsPostgres(const QSqlDatabase& db);
// The SQLite library's own handle of an open SQLite session; nullptr on the server.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Runs a query whose first two columns are texts and hands each row's pair to row. Thousands
// of rows are read at every start and project change: on SQLite they come straight from the
// library as UTF-8, without the driver's UTF-16 copies and per-value wrapping, which cost more
// than the query. Values are bound as the driver binds them. Throws DbError.
void ForEachTextPair(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                     const std::function<void(QString first, QString second)>& row);
// Closes and opens a connection again, keeping every handle to it valid; prepared statements
// of the old session are gone, which SessionGeneration tells their caches.
bool Reopen(const QSqlDatabase& db);
int SessionGeneration();
// Runs f each time Reopen has closed a session, before it opens again. Statements prepared on
// the old session are dropped there: the driver frees a statement on whatever session is open
// when it goes, and that error would abort the new session's transaction.
void OnSessionClosed(std::function<void(const QSqlDatabase& db)> f);
// Qt's server driver runs a statement with values as PREPARE, EXECUTE and DEALLOCATE, three
// round trips. The data module's session keeps each such statement prepared instead and runs
// it with EXECUTE alone, values bound as before. Throws DbError.
QSqlQuery RunKept(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
bool KeepsStatements(const QSqlDatabase& db);
// Frees the kept statements of the session; before it closes.
void ForgetKept(const QSqlDatabase& db);
// Tries again a connection whose reopening failed earlier; false when there was none or the
// server is still away.
bool ReopenIfLost(const QSqlDatabase& db);
// False when the connection no longer answers.
bool Alive(const QSqlDatabase& db);
// A value as it is bound on the engine. The server's driver writes numbers as bare literals,
// which PostgreSQL will not turn into a boolean (the program binds 1 and 0 for them); as
// quoted text the server reads them as whatever type the placeholder has.
QVariant Bindable(const QSqlDatabase& db, const QVariant& v);
// The engine of the data module's session; SQL built without a connection at hand asks this.
Kind Current();

// A value read back as the text SQLite stores: the server's driver gives timestamps and dates
// as QDateTime and QDate, which become "yyyy-MM-dd hh:mm:ss.zzz" and "yyyy-MM-dd" here.
// Every reader of stored stamps goes through this (or SQLTextToTimestamp after it).
QString StoredText(const QVariant& v);
// A timestamp (a date) column read as that same text by the engine itself. The server's driver
// would first make a local QDateTime of it, which costs a time-zone lookup a value and cannot
// hold a time that the local clock skips.
QString TimestampText(const QSqlDatabase& db, const QString& column);
QString DateText(const QSqlDatabase& db, const QString& column);
void SetCurrent(Kind kind);

// True when the database holds every one of the given tables (names as the schema spells them).
bool HasTables(const QSqlDatabase& db, const QStringList& tables);
// How many of the given tables exist.
int CountTables(const QSqlDatabase& db, const QStringList& tables);
// True when the database (its current schema on the server) holds no table at all.
bool HoldsNoTables(const QSqlDatabase& db);

// Whole seconds from startExpr to endExpr (timestamps), truncated toward zero and computed
// exactly in integer milliseconds. NULL when either is NULL.
QString ElapsedSeconds(const QString& startExpr, const QString& endExpr);
// The same for an engine named, for SQL kept in the schema (a copy makes the other engine's).
QString ElapsedSeconds(Kind kind, const QString& startExpr, const QString& endExpr);

// The same for the columns StartTime and EndTime, optionally qualified ("T." gives T.StartTime).
QString ElapsedSecondsOfRecord(const QString& qualifier = {});

// True when a timestamp column holds a time: SQLite files may hold an empty text there.
QString HasStamp(const QString& column);

// A case-blind comparison of a column with a bound value ("col = ?" with the engine's collation).
QString EqualsNoCase(const QString& column);

// The name a table object passes to the driver: PostgreSQL folds unquoted names to lower case.
QString TableName(const QSqlDatabase& db, const QString& name);

// Begins a write transaction that takes the write lock at once. On PostgreSQL writers of
// the same login are serialised by the caller through LockLogin.
void Begin(const QSqlDatabase& db);
// Serialises writers of one login across connections until the transaction ends. No-op on
// SQLite, whose write lock already covers the whole database.
void LockLogin(const QSqlDatabase& db, const QString& login);

// True when the write lock of the session's database cannot be taken at once: another
// connection holds it, or a write of this session is still open. Waits for nothing.
bool WriteLockBusy(const QSqlDatabase& db);

// The declared type of a column, in lower case ("clob", "varchar(255)", "text" ...); empty when
// the table or column is missing.
QString ColumnType(const QSqlDatabase& db, const QString& table, const QString& column);
// True when the database holds an index of that name.
bool HasIndex(const QSqlDatabase& db, const QString& name);

}  // namespace Engine
