/*
 * Writes the Expenses table's rows: each of Insert, Update and Delete runs in its own transaction
 * and announces the changed ID once it commits. SetInvoice opens no transaction and announces
 * nothing; it runs inside the invoice code's transaction, which does the announcing. Values builds
 * the one column list that Insert and Update share.
 */
#include "data/store/Expenses.h"

#include <QSqlQuery>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "data/store/Invoices.h"

namespace {
const QString kTable = QString::fromLatin1(Expenses::kTableName);

// The order must match the column lists of both the INSERT and the UPDATE below. An invalid date
// becomes SQL NULL through a null string variant.
QVariantList Values(const ExpenseRow& r)
{
    return {r.description, r.clientID, r.projectID, r.taskID, r.loginID, r.invoice, r.amount, r.currency,
            r.date.isValid() ? QVariant(SQLDateLiteral(r.date)) : QVariant(QMetaType(QMetaType::QString))};
}
}  // namespace

namespace Expenses {

qint64 Insert(const ExpenseRow& row)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    // RETURNING on both engines: the server's driver has no last-insert id for identity keys.
    QSqlQuery q = ExecSqlList(db,
                              QStringLiteral("INSERT INTO Expenses (Description, ClientID, ProjectID, TaskID, LoginID, "
                                             "Invoice, Amount, Currency, ExpenseDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                             "RETURNING ExpenseID"),
                              Values(row));
    // RETURNING must give exactly one row; without one, the throw leaves the transaction
    // uncommitted.
    if (!q.next())
        throw DbError(QStringLiteral("The new expense got no ID."));
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    tx.Commit();
    NotifyDataChanged(kTable, {id});
    return id;
}

bool Update(const ExpenseRow& row)
{
    const QSqlDatabase db = DM->Db();
    QVariantList values = Values(row);
    // The ID goes last, where the WHERE clause's placeholder is.
    values << row.id;
    TransactionGuard tx(db);
    const int changed = ExecSqlList(db,
                                    QStringLiteral("UPDATE Expenses SET Description=?, ClientID=?, ProjectID=?, TaskID=?, "
                                                   "LoginID=?, Invoice=?, Amount=?, Currency=?, ExpenseDate=? "
                                                   "WHERE ExpenseID=?"),
                                    values)
                            .numRowsAffected();
    tx.Commit();
    // When no row matched (changed is 0), nothing is announced and the caller gets false.
    if (changed > 0)
        NotifyDataChanged(kTable, {row.id});
    return changed > 0;
}

bool Delete(qint64 id)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    const int removed = ExecSql(db, QStringLiteral("DELETE FROM Expenses WHERE ExpenseID=?"), {id}).numRowsAffected();
    tx.Commit();
    if (removed > 0)
        NotifyDataChanged(kTable, {id});
    return removed > 0;
}

void SetInvoice(const QSqlDatabase& db, const QString& invoice, const QString& condition, const QVariantList& values)
{
    // The invoice fills the first placeholder and the caller's values fill the condition's
    // placeholders after it. For example, invoice "INV7", condition "ProjectID = ?" and values
    // {"P1"} set Invoice to "INV7" on P1's expenses that have no invoice yet.
    ExecSqlList(db, QStringLiteral("UPDATE Expenses SET Invoice = ?\n WHERE ") + Invoices::OnNoInvoice(condition),
                QVariantList{invoice} + values);
}

}  // namespace Expenses
