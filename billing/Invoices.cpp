#include "billing/Invoices.h"

#include "data/Sql.h"

// Placeholders until billing is built.
QString NextInvoiceNumber() { throw DbError(QStringLiteral("Invoices are not available yet.")); }
QDate GetInvoiceDate(const QString&) { return {}; }
void AssignInvoice(const QString&, const QDate&, const QDate&) {}
InvoiceReportQueries PrepareInvoiceReport(QString&, const QString&, const QDate&, const QDate&) { return {}; }
void ArchiveInvoicedTime(const QString&) {}
