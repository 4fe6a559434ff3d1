#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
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
