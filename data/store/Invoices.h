#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

// The invoices (table Invoices) and the putting of time records and expenses on them: the one
// place that writes invoice rows; the marks on the records are written by the time records'
// and the expenses' own files, inside the invoice's transaction. Callers number the invoices
// and make the conditions. Every write is one transaction, announced once committed. Failures
// throw DbError; nothing is written then.

namespace Invoices {

// The next number, worked out inside the write's transaction from what is stored.
using NextNumber = std::function<QString(const QSqlDatabase&)>;

// The rows a condition selects on a table (empty: every row) that are on no invoice yet, as a
// WHERE condition: a row on an invoice stays there.
QString OnNoInvoice(const QString& condition);

// Takes the next number and adds its row, dated today; the number.
QString Add(const NextNumber& next);

// An invoice's details and the rows a save puts on it.
struct Save {
    QString number;        // empty or not stored: a new number is taken
    QString loadedNumber;  // the stored row the save changes, when the number is stored
    QString client;
    QDate invoiceDate, paidDate;
    bool paid = false;
    QString timeCondition, expenseCondition;  // positional, values below
    QVariantList timeValues, expenseValues;
};
// Writes the details into the invoice's row (taking a number first when needed) and puts the
// rows on it; the number stored.
QString Store(const Save& save, const NextNumber& next);

// Puts the time records and expenses the conditions select, those on no invoice yet, on the
// invoice.
void Assign(const QString& invoice, const QString& timeCondition, const QVariantList& timeValues,
            const QString& expenseCondition, const QVariantList& expenseValues);

// Deletes the invoice's row (its records keep their marks).
void Delete(const QString& invoice);

}  // namespace Invoices
