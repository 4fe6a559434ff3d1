/*
 * Writes the Estimate table's rows: Save either updates an existing row or inserts a new one,
 * Delete removes a row, and MarkNotified sets the Notified flag once. Each function takes the
 * connection from DM, runs its statements inside a TransactionGuard and commits. After the commit
 * it announces the row's ID through NotifyDataChanged. Delete and MarkNotified announce only when
 * a row actually changed. If a statement throws before Commit is reached, nothing is committed and
 * nothing is announced.
 */
#include "data/store/Estimates.h"

#include <QSqlQuery>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/StampText.h"

namespace {
const QString kTable = QString::fromLatin1(Estimates::kTableName);

// An invalid (null) date is bound as a null string variant, so the column gets SQL NULL rather
// than a date literal.
QVariant DateValue(const QDate& d) { return d.isValid() ? QVariant(SQLDateLiteral(d)) : QVariant(QMetaType(QMetaType::QString)); }
}  // namespace

namespace Estimates {

qint64 Save(const EstimateRow& r)
{
    const QSqlDatabase db = DM->Db();
    // The order here matches the column list of both the UPDATE and the INSERT, so the two
    // statements can share this list.
    const QVariantList values{r.description, r.loginID,  r.clientID,           r.projectID,          r.taskID,
                              r.estHrs,      r.actHrs,   r.estCost,            r.actCost,            DateValue(r.estStart),
                              DateValue(r.estFinish),    DateValue(r.actStart), DateValue(r.actFinish), r.priority,
                              r.status,      r.eMail,    r.notified};
    TransactionGuard tx(db);
    qint64 id = r.id;
    // The existence check runs inside the transaction. So when id is 5 but that row was deleted
    // elsewhere, stored is false and the row is inserted again under a fresh ID, which is the one
    // returned.
    const bool stored = id >= 0 && ScalarSql(db, QStringLiteral("SELECT 1 FROM Estimate WHERE EstID=?"), {id}).isValid();
    if (stored) {
        QVariantList v = values;
        // EstID is the last placeholder, the one in the WHERE clause.
        v << id;
        ExecSqlList(db,
                    QStringLiteral("UPDATE Estimate SET Description=?, LoginID=?, ClientID=?, ProjectID=?, TaskID=?, "
                                   "EstHrs=?, ActHrs=?, EstCost=?, ActCost=?, EstStart=?, EstFinish=?, ActStart=?, "
                                   "ActFinish=?, Priority=?, Status=?, EMail=?, Notified=? WHERE EstID=?"),
                    v);
    } else {
        // RETURNING on both engines: the server's driver has no last-insert id for identity keys.
        QSqlQuery q = ExecSqlList(
            db,
            QStringLiteral("INSERT INTO Estimate (Description, LoginID, ClientID, ProjectID, TaskID, EstHrs, ActHrs, "
                           "EstCost, ActCost, EstStart, EstFinish, ActStart, ActFinish, Priority, Status, EMail, "
                           "Notified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING EstID"),
            values);
        if (!q.next())
            throw DbError(QStringLiteral("The new estimate got no ID."));
        id = q.value(0).toLongLong();
        // The result set is released before the commit.
        q.finish();
    }
    tx.Commit();
    // The announcement comes only after the commit, so a listener never sees a row that could
    // still be rolled back.
    NotifyDataChanged(kTable, {id});
    return id;
}

bool Delete(qint64 id)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    const int removed = ExecSql(db, QStringLiteral("DELETE FROM Estimate WHERE EstID=?"), {id}).numRowsAffected();
    tx.Commit();
    if (removed > 0)
        NotifyDataChanged(kTable, {id});
    return removed > 0;
}

bool MarkNotified(qint64 id)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    // The COALESCE test and the set happen in one statement, so when two callers race, only one of
    // them changes the row. A NULL flag counts as not yet notified. A second call affects 0 rows
    // and returns false.
    const int marked = ExecSql(db,
                               QStringLiteral("UPDATE Estimate SET Notified=? WHERE EstID=? AND "
                                              "COALESCE(Notified,FALSE)=FALSE"),
                               {true, id})
                           .numRowsAffected();
    tx.Commit();
    if (marked > 0)
        NotifyDataChanged(kTable, {id});
    return marked > 0;
}

}  // namespace Estimates
