#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <stdexcept>

// A failed statement. The text is the engine's own message, ready to show to the user.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, QString nativeCode = {}, bool connectionLost = false)
        : std::runtime_error(message.toStdString()), m_native(std::move(nativeCode)), m_lost(connectionLost) {}
    QString message() const { return QString::fromStdString(what()); }
    const QString& nativeCode() const { return m_native; }
    bool isBusy() const { return m_native == QLatin1String("5"); }
    bool isCorrupt() const { return m_native == QLatin1String("11") || m_native == QLatin1String("26"); }
    // The session is gone (closed connection, database file no longer reachable).
    bool isConnectionLost() const { return m_lost; }

private:
    QString m_native;
    bool m_lost = false;
};

// A statement that met a damaged page of the database.
class DbDamaged : public DbError {
public:
    DbDamaged(const QString& message, QString nativeCode, QString reason)
        : DbError(message, std::move(nativeCode)), m_reason(std::move(reason)) {}
    // The engine's own words for the damage.
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// The data layer asks no one and shows nothing: what a person must hear of or decide on goes to
// the listener the program installs (the windows' boxes, the terminal). Without one it goes to
// standard error.
struct DataListener {
    // Damage met by a statement, told once no transaction of this thread is open any more, so
    // the listener may repair the session's database. Not told while a DamageRepairedByCaller lives.
    std::function<void(const QString& reason)> damage;
    // A problem that did not stop the work, in words ready to show; caption empty for a warning,
    // plain for a message without the warning's sign.
    std::function<void(const QString& text, const QString& caption, bool plain)> problem;
};
void SetDataListener(DataListener listener);
void TellProblem(const QString& text, const QString& caption = {}, bool plain = false);

[[noreturn]] void ThrowSqlError(const QSqlError& err, const QString& context = {});

// Prepares and runs a statement with bound positional values; throws DbError on failure.
QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});
// The same with values gathered at run time.
QSqlQuery ExecSqlList(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
// First column of the first row, or an invalid QVariant when there is no row.
QVariant ScalarSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});

// Every write runs inside one of these: it begins when made (taking the write lock at once,
// so two copies on one database queue instead of failing), commits when told, and rolls back
// when it goes out of scope uncommitted.
class TransactionGuard {
public:
    explicit TransactionGuard(const QSqlDatabase& db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void Commit();
    // A guard of this thread is open: its write has not ended yet.
    static bool AnyOpen();

private:
    QSqlDatabase m_db;
    bool m_done = false;
};
