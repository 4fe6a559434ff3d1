/*
 * Reads and writes which accounts each login is assigned, using AccountKind to choose the link
 * table and the key column shared with the account's own table. The readers return IDs or
 * login-account pairs in order. Add and Remove each run in one transaction and announce the link
 * table only when a row was written or removed.
 */
#include "data/store/Assignments.h"

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"

namespace Assignments {

namespace {
// Table and column names come from the kind, never from input.
QString Column(AccountKind kind) { return AccountKeyColumn(kind); }
QString SourceTable(AccountKind kind) { return AccountTable(kind); }
}  // namespace

QString Table(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Client: return QStringLiteral("UserClients");
    case AccountKind::Project: return QStringLiteral("UserProjects");
    // Tasks and any item fall through to UserTasks.
    case AccountKind::Task:
    case AccountKind::Item: break;
    }
    return QStringLiteral("UserTasks");
}

QStringList ActiveAccounts(AccountKind kind)
{
    QStringList ids;
    // Read from the account's own table, not from the link table.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT %1 FROM %2 WHERE Active=TRUE ORDER BY %1").arg(Column(kind), SourceTable(kind)));
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

std::vector<std::pair<QString, QString>> All(AccountKind kind)
{
    std::vector<std::pair<QString, QString>> rows;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID, %1 FROM %2 ORDER BY LoginID").arg(Column(kind), Table(kind)));
    while (q.next())
        rows.emplace_back(q.value(0).toString(), q.value(1).toString());
    return rows;
}

QStringList LoginsOf(LoginSource source)
{
    // Any source other than the first two reads Users.
    const char* table = source == LoginSource::WorkGroups ? "WorkGrp"
                        : source == LoginSource::Logins   ? "Security"
                                                          : "Users";
    QStringList names;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID FROM %1 ORDER BY LoginID").arg(QLatin1String(table)));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

int Add(AccountKind kind, const QString& loginID, const QStringList& accountIDs)
{
    const QSqlDatabase db = DM->Db();
    const QString exists = QStringLiteral("SELECT 1 FROM %1 WHERE LoginID = ? AND %2 = ?").arg(Table(kind), Column(kind));
    const QString insert = QStringLiteral("INSERT INTO %1 (LoginID, %2) VALUES (?, ?)").arg(Table(kind), Column(kind));
    TransactionGuard tx(db);
    int written = 0;
    for (const QString& id : accountIDs) {
        // The check runs for each ID inside the transaction, so it sees rows inserted earlier in
        // this loop: for ["A", "A", "B"] with A already assigned, only B is written and 1 is
        // returned.
        if (ScalarSql(db, exists, {loginID, id}).isValid())
            continue;
        ExecSql(db, insert, {loginID, id});
        ++written;
    }
    tx.Commit();
    if (written > 0)
        NotifyDataChanged(Table(kind));
    return written;
}

int Remove(AccountKind kind, const QString& loginID, const QString& accountID)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    // Every matching row goes, so duplicates of the pair are all removed and counted.
    const int removed =
        ExecSql(db, QStringLiteral("DELETE FROM %1 WHERE LoginID = ? AND %2 = ?").arg(Table(kind), Column(kind)),
                {loginID, accountID})
            .numRowsAffected();
    tx.Commit();
    if (removed > 0)
        NotifyDataChanged(Table(kind));
    return removed;
}

}  // namespace Assignments
