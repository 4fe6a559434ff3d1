/*
 * Keeps the list of tracked programs and the runs each login has of them. Every write here opens a
 * TransactionGuard, commits, and only then calls NotifyDataChanged for each table it touched, so
 * listeners never see rows a failed write would leave out. A run is open while its EndTime is
 * NULL: OpenRun adds such a row, HasOpenRun looks for one, and CloseOpenRuns or DeleteTracked
 * stamp the end on it.
 */
#include "data/store/ProgramRecords.h"

#include <QSqlQuery>

#include "data/DataEvents.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/StampText.h"

namespace ProgramRecords {

QStringList Tracked(const QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT Program FROM Programs ORDER BY Program"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList AddTracked(const QSqlDatabase& db, const QStringList& names)
{
    // Names are cut to this width before any check. With a width of 10, "Calculator.exe" and
    // "Calculator2" both become "Calculator", so the second is skipped as already added.
    const int width = ColumnWidth(QStringLiteral("Programs"), QStringLiteral("Program"));
    QStringList added;
    TransactionGuard tx(db);
    for (const QString& n : names) {
        const QString key = n.left(width);
        // Blank keys are dropped, and a repeat within this batch is skipped without querying
        // again.
        if (key.trimmed().isEmpty() || added.contains(key))
            continue;
        if (ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM Programs WHERE Program = ?"), {key}).toInt() > 0)
            continue;
        ExecSql(db, QStringLiteral("INSERT INTO Programs (Program) VALUES (?)"), {key});
        added << key;
    }
    // Commits even when nothing was added, but announces Programs only when a key was inserted.
    tx.Commit();
    if (!added.isEmpty())
        NotifyDataChanged(QStringLiteral("Programs"));
    return added;
}

void DeleteTracked(const QSqlDatabase& db, const QString& name, const QDateTime& closeRunsAt)
{
    TransactionGuard tx(db);
    // Runs are recorded under the trimmed name.
    ExecSql(db, QStringLiteral("UPDATE ProgramTime SET EndTime = ? WHERE Program IN (?, ?) AND EndTime IS NULL"),
            {SQLDateTimeLiteral(closeRunsAt), name, name.trimmed()});
    // Only an exact match of the name given is removed, while the run update above also matches
    // its trimmed form.
    ExecSql(db, QStringLiteral("DELETE FROM Programs WHERE Program = ?"), {name});
    tx.Commit();
    NotifyDataChanged(QStringLiteral("ProgramTime"));
    NotifyDataChanged(QStringLiteral("Programs"));
}

bool HasOpenRun(const QSqlDatabase& db, const QString& program, const QString& login)
{
    // Any number of open rows above zero counts as an open run.
    return ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM ProgramTime WHERE Program = ? AND LoginID = ? AND EndTime IS NULL"),
                     {program, login})
               .toInt() > 0;
}

void OpenRun(const QSqlDatabase& db, const QString& program, const QString& login, const QDateTime& start)
{
    TransactionGuard tx(db);
    ExecSql(db, QStringLiteral("INSERT INTO ProgramTime (LoginID, Program, StartTime) VALUES (?, ?, ?)"),
            {login, program, SQLDateTimeLiteral(start)});
    tx.Commit();
    NotifyDataChanged(QStringLiteral("ProgramTime"));
}

void CloseOpenRuns(const QSqlDatabase& db, const QString& program, const QString& login, const QDateTime& end)
{
    TransactionGuard tx(db);
    ExecSql(db, QStringLiteral("UPDATE ProgramTime SET EndTime = ? WHERE Program = ? AND LoginID = ? AND EndTime IS NULL"),
            {SQLDateTimeLiteral(end), program, login});
    tx.Commit();
    NotifyDataChanged(QStringLiteral("ProgramTime"));
}

}  // namespace ProgramRecords
