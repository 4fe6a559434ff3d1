#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

// Invoice numbering and the putting of time records and expenses on an invoice.
// strWhere (Config) holds the report conditions with named placeholders whose values are in
// Config->strWhereValues, in this order, joined by " AND ": login, project, task and client
// conditions, "StartTime BETWEEN :Date1 AND :Date2" (From day 00:00, To day 23:59:59.999),
// "EndTime IS NOT NULL".

// Allocates the next number and creates its Invoices row at once.
QString NextInvoiceNumber();
// The invoice's date; a null date when it has none.
QDate GetInvoiceDate(const QString& invoice);
// Puts the time records and expenses selected by strWhere on the invoice (one transaction).
void AssignInvoice(const QString& invoice, const QDate& to, const QDate& from);

// What the report runner needs to print an invoice: the condition for the main query and the
// tail (WHERE ... ORDER BY) for the sub-report query, with their bound values.
struct InvoiceReportQueries {
    QString reportCondition;
    QString subReportTail;
    QVariantMap values;
};
// Allocates a number when `invoice` is empty, assigns the rows and returns the queries.
InvoiceReportQueries PrepareInvoiceReport(QString& invoice, const QString& conditions, const QDate& to,
                                          const QDate& from);
// Run when an invoice document has ended: with ArchiveAfterInvoice on, moves the invoice's time
// records into the archive, all or none.
void ArchiveInvoicedTime(const QString& invoice);
