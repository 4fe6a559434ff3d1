#include "data/Sql.h"

#include <optional>

#include "data/DbFile.h"
#include "data/Repair.h"

namespace {
// A damaged page met by a statement is offered for repair, but never inside a transaction:
// the offer waits until the outermost transaction has rolled back.
thread_local int g_transactions = 0;
thread_local int g_repairByCaller = 0;
thread_local std::optional<QString> g_damage;  // the engine's words for it

void NoteDamage(const QSqlError& err)
{
    if (IsCorruptCode(err.nativeErrorCode()) && g_repairByCaller == 0)
        g_damage = err.databaseText().isEmpty() ? err.text() : err.databaseText();
}

void OfferPendingRepair()
{
    if (!g_damage || g_transactions > 0)
        return;
    const QString reason = *g_damage;
    g_damage.reset();
    OfferDamageRepair(reason);
}
}  // namespace

DamageRepairedByCaller::DamageRepairedByCaller() { ++g_repairByCaller; }
DamageRepairedByCaller::~DamageRepairedByCaller() { --g_repairByCaller; }

void ThrowSqlError(const QSqlError& err, const QString& context)
{
    NoteDamage(err);
    OfferPendingRepair();
    QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    const bool lost = err.type() == QSqlError::ConnectionError || err.nativeErrorCode() == QLatin1String("14");
    throw DbError(text, err.nativeErrorCode(), lost);
}

QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    return ExecSqlList(db, sql, QVariantList(values));
}

QSqlQuery ExecSqlList(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("The database session is not open."), {}, true);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        ThrowSqlError(q.lastError());
    int i = 0;
    for (const QVariant& v : values)
        q.bindValue(i++, v);
    if (!q.exec())
        ThrowSqlError(q.lastError());
    return q;
}

QVariant ScalarSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    QSqlQuery q = ExecSql(db, sql, values);
    if (q.next())
        return q.value(0);
    return {};
}

TransactionGuard::TransactionGuard(const QSqlDatabase& db) : m_db(db)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        ThrowSqlError(q.lastError());
    ++g_transactions;
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    --g_transactions;
    OfferPendingRepair();
}

void TransactionGuard::Commit()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        ThrowSqlError(q.lastError());
    m_done = true;
}
