/*
 * Writes invoice rows and puts time records and expenses on invoices. Add, Store, Assign and
 * Delete each run one transaction and announce the affected tables once it commits. AddRow takes
 * the caller's next number and inserts a row dated today. PutOn marks the time records first, then
 * the expenses, using the caller's conditions. Both run inside that same transaction, so the
 * invoice and its marks commit together or not at all.
 */
#include "data/store/Invoices.h"

#include <QSqlQuery>

#include "base/Clock.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "data/store/Expenses.h"
#include "data/store/TimeRecords.h"

namespace {
const QString kTable = QStringLiteral("Invoices");

// The number and its new row; inside the caller's transaction.
QString AddRow(const QSqlDatabase& db, const Invoices::NextNumber& next)
{
    const QString number = next(db);
    ExecSql(db, QStringLiteral("INSERT INTO Invoices (Invoice, InvoiceDate) VALUES (?, ?)"),
            {number, SQLDateLiteral(Today())});
    return number;
}

// Neither call opens a transaction or announces anything; both rely on the caller's transaction.
void PutOn(const QSqlDatabase& db, const QString& invoice, const QString& timeCondition, const QVariantList& timeValues,
           const QString& expenseCondition, const QVariantList& expenseValues)
{
    TimeRecords::SetInvoice(db, invoice, timeCondition, timeValues);
    Expenses::SetInvoice(db, invoice, expenseCondition, expenseValues);
}
}  // namespace

namespace Invoices {

QString OnNoInvoice(const QString& condition)
{
    const QString none = QStringLiteral("(Invoice IS NULL OR Invoice = '')");
    // The caller's condition is wrapped in parentheses so that an OR inside it cannot escape the
    // invoice test. For example, "A=? OR B=?" becomes "(Invoice IS NULL OR Invoice = '') AND (A=?
    // OR B=?)".
    return condition.isEmpty() ? none : none + QStringLiteral(" AND (") + condition + QLatin1Char(')');
}

QString Add(const NextNumber& next)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    const QString number = AddRow(db, next);
    tx.Commit();
    NotifyDataChanged(kTable);
    return number;
}

QString Store(const Save& save, const NextNumber& next)
{
    const QSqlDatabase db = DM->Db();
    QString number = save.number;
    {
        TransactionGuard tx(db);
        // An empty number never matches a stored row, so it always leads to a new number.
        const bool exists =
            !number.isEmpty() && ScalarSql(db, QStringLiteral("SELECT 1 FROM Invoices WHERE Invoice = ?"), {number}).isValid();
        // The row to update is the loaded number only when the given number is stored and a loaded
        // number is known; otherwise it is the number itself. For a new invoice, AddRow has just
        // inserted that row dated today, and the UPDATE then overwrites the date with the save's
        // invoiceDate.
        const QString target = exists && !save.loadedNumber.isEmpty() ? save.loadedNumber : QString();
        if (!exists)
            number = AddRow(db, next);
        ExecSql(db,
                QStringLiteral("UPDATE Invoices SET Invoice = ?, Client = ?, InvoiceDate = ?, PaidDate = ?, Paid = ? "
                               "WHERE Invoice = ?"),
                {number, save.client, SQLDateLiteral(save.invoiceDate), SQLDateLiteral(save.paidDate), save.paid ? 1 : 0,
                 target.isEmpty() ? number : target});
        PutOn(db, number, save.timeCondition, save.timeValues, save.expenseCondition, save.expenseValues);
        tx.Commit();
    }
    // The three tables are announced only after the scope above has closed, by which point the
    // transaction has committed.
    for (const char* table : {"Invoices", "TimeHist", "Expenses"})
        NotifyDataChanged(QString::fromLatin1(table));
    return number;
}

void Assign(const QString& invoice, const QString& timeCondition, const QVariantList& timeValues,
            const QString& expenseCondition, const QVariantList& expenseValues)
{
    const QSqlDatabase db = DM->Db();
    {
        TransactionGuard tx(db);
        PutOn(db, invoice, timeCondition, timeValues, expenseCondition, expenseValues);
        tx.Commit();
    }
    NotifyDataChanged(QStringLiteral("TimeHist"));
    NotifyDataChanged(QStringLiteral("Expenses"));
}

void Delete(const QString& invoice)
{
    const QSqlDatabase db = DM->Db();
    {
        TransactionGuard tx(db);
        // No check is made that a row was deleted; the table is announced either way.
        ExecSql(db, QStringLiteral("DELETE FROM Invoices WHERE Invoice = ?"), {invoice});
        tx.Commit();
    }
    NotifyDataChanged(kTable);
}

}  // namespace Invoices
