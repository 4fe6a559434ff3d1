#include "data/Sql.h"

#include <cstdio>
#include <optional>

#include "data/DbFile.h"
#include "data/Engine.h"
#include "data/Repair.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

#include <QRegularExpression>

namespace {
DataListener& Listener()
{
    static DataListener listener;
    return listener;
}

// A damaged page met by a statement is told to the listener, but never inside a transaction:
// the news waits until the outermost transaction has rolled back.
thread_local int g_transactions = 0;
thread_local int g_repairByCaller = 0;
thread_local std::optional<QString> g_damage;  // the engine's words for it

void NoteDamage(const QSqlError& err)
{
    if (IsCorruptCode(err.nativeErrorCode()) && g_repairByCaller == 0)
        g_damage = err.databaseText().isEmpty() ? err.text() : err.databaseText();
}

void TellPendingDamage()
{
    if (!g_damage || g_transactions > 0)
        return;
    const QString reason = *g_damage;
    g_damage.reset();
    static bool busy = false;  // a repair's own statements may meet the damage again
    if (busy || !Listener().damage)
        return;
    busy = true;
    const DamageRepairedByCaller repairing;
    Listener().damage(reason);
    busy = false;
}
}  // namespace

void SetDataListener(DataListener listener) { Listener() = std::move(listener); }

void TellProblem(const QString& text, const QString& caption, bool plain)
{
    if (Listener().problem)
        Listener().problem(text, caption, plain);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// A width check that refused a value names the field as the windows call it; the constraint's
// own name stays behind it for whoever reads a log.
static QString FieldTooLongText(const QString& engineText)
{
    static const QRegularExpression width(QStringLiteral("(\\w+)\\.(\\w+) is longer than (\\d+) characters"));
    const QRegularExpressionMatch m = width.match(engineText);
    if (!m.hasMatch())
        return {};
    const QString column = m.captured(2);
    QString field;
    if (Config && column == QLatin1String("ClientID"))
        field = Config->ClientTerm + QStringLiteral(" ID");
    else if (Config && column == QLatin1String("ProjectID"))
        field = Config->ProjectTerm + QStringLiteral(" ID");
    else if (Config && column == QLatin1String("TaskID"))
        field = Config->TaskTerm + QStringLiteral(" ID");
    else
        field = QString(column).replace(QRegularExpression(QStringLiteral("([a-z])([A-Z])")), QStringLiteral("\\1 \\2"));
    return Translate(QStringLiteral("%1 is longer than %2 characters.")).arg(field, m.captured(3)) +
           QStringLiteral(" (") + m.captured(0) + QLatin1Char(')');
}

DamageRepairedByCaller::DamageRepairedByCaller() { ++g_repairByCaller; }
DamageRepairedByCaller::~DamageRepairedByCaller() { --g_repairByCaller; }

void ThrowSqlError(const QSqlError& err, const QString& context)
{
    NoteDamage(err);
    TellPendingDamage();
    QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    // The server's message carries its severity, the statement's line and a caret; the user
    // needs its first line only.
    for (const QLatin1String severity : {QLatin1String("ERROR:  "), QLatin1String("FATAL:  ")})
        if (text.startsWith(severity))
            text = text.mid(severity.size()).section(QLatin1Char('\n'), 0, 0);
    if (const QString tooLong = FieldTooLongText(text); !tooLong.isEmpty())
        text = tooLong;
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    const QString code = err.nativeErrorCode();
    // SQLite cannot open the file; PostgreSQL's connection classes, a server shut down, or
    // libpq's own words when the socket went away before any SQLSTATE arrived.
    const bool lost = err.type() == QSqlError::ConnectionError || code == QLatin1String("14") ||
                      code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")) ||
                      err.databaseText().contains(QLatin1String("server closed the connection")) ||
                      err.databaseText().contains(QLatin1String("no connection to the server")) ||
                      err.databaseText().contains(QLatin1String("terminating connection"));
    if (IsCorruptCode(code))
        throw DbDamaged(text, code, err.databaseText().isEmpty() ? err.text() : err.databaseText());
    throw DbError(text, code, lost);
}

QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    return ExecSqlList(db, sql, QVariantList(values));
}

QSqlQuery ExecSqlList(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (!db.isOpen() && !Engine::ReopenIfLost(db))
        throw DbError(QStringLiteral("The database session is not open."), {}, true);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The server's driver prepares by PREPARE, which takes no DDL; a statement without
    // values needs no preparing there.
    if (values.isEmpty() && Engine::IsPostgres(db)) {
        if (!q.exec(sql))
            ThrowSqlError(q.lastError());
        return q;
    }
    if (Engine::KeepsStatements(db))
        return Engine::RunKept(db, sql, values);
    if (!q.prepare(sql))
        ThrowSqlError(q.lastError());
    int i = 0;
    for (const QVariant& v : values)
        q.bindValue(i++, Engine::Bindable(db, v));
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
    Engine::Begin(m_db);
    ++g_transactions;
}

TransactionGuard::~TransactionGuard()
{
    if (!m_done) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    --g_transactions;
    TellPendingDamage();
}

bool TransactionGuard::AnyOpen() { return g_transactions > 0; }

void TransactionGuard::Commit()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        ThrowSqlError(q.lastError());
    m_done = true;
}
