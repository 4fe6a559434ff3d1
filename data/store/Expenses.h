#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The expenses (table Expenses; the currencies they name change only with them): the one place
// that writes them. Every write is one transaction and is announced through
// DataChanged("Expenses", ids) once committed. Failures throw DbError.

struct ExpenseRow {
    qint64 id = -1;
    QString description, clientID, projectID, taskID, loginID, invoice;
    double amount = 0;
    int currency = 0;
    QDate date;
};

namespace Expenses {

// The table the family is stored in.
inline constexpr const char* kTableName = "Expenses";

// Appends a row; its ID.
qint64 Insert(const ExpenseRow& row);
// False when the row is no longer stored (nothing written).
bool Update(const ExpenseRow& row);
// False when there was no such row.
bool Delete(qint64 id);
// Inside the caller's transaction (the invoice's): puts the expenses the condition selects
// (every one when it is empty) that are on no invoice yet on the invoice.
void SetInvoice(const QSqlDatabase& db, const QString& invoice, const QString& condition, const QVariantList& values);

}  // namespace Expenses
