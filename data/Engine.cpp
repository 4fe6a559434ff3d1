#include "data/Engine.h"

#include <QSqlQuery>

namespace Engine {

namespace {
// Milliseconds since the epoch of a stored timestamp text; the millisecond digits sit at 21-23.
QString EpochMilliseconds(const QString& expr)
{
    return QStringLiteral("(CAST(strftime('%s',%1) AS INTEGER)*1000+CAST(substr(%1,21,3) AS INTEGER))").arg(expr);
}
}  // namespace

QString ElapsedSeconds(const QString& startExpr, const QString& endExpr)
{
    // Floating julianday differences drift by up to 4e-5 s a row, which sums badly.
    return QStringLiteral("((%1-%2)/1000)").arg(EpochMilliseconds(endExpr), EpochMilliseconds(startExpr));
}

QString ElapsedSecondsOfRecord(const QString& qualifier)
{
    return ElapsedSeconds(qualifier + QStringLiteral("StartTime"), qualifier + QStringLiteral("EndTime"));
}

bool WriteLockBusy(const QSqlDatabase& db)
{
    QSqlQuery q(db);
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

}  // namespace Engine
