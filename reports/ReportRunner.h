#pragma once
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "reports/ReportFilters.h"
#include "reports/ReportScript.h"
#include "reports/ReportTemplate.h"

// A template made ready to run: its statements with the filter conditions put in, the values
// to bind, and the variables the script sees. Warnings go through base/Prompt.h.
struct PreparedReport {
    ReportTemplate report;
    QString file;
    QString statement, subStatement;
    QVariantMap values, subValues;
    QVariantMap variables;
    bool isInvoice = false;
    QString invoice;
    QDate from, to;
    ReportDataset main, sub;
};

// The values the report variables are set to.
QVariantMap ReportVariables(const QDate& from, const QDate& to, const QString& reportLogin);

// What an invoice template's run does with invoice numbers and rows: nothing (the designer),
// shows the number and rows a print would take without taking them (a preview), or takes them
// (a print or a saved document).
enum class InvoiceSteps { None, Preview, Take };

// Reads, builds the statements and runs them; nullopt (after a warning) when the file is missing
// or unreadable, or a statement tries to write. A failing statement shows a warning with the
// database's message and leaves its dataset empty. sInvoice is the invoice number for invoice
// templates (empty: the next one).
std::optional<PreparedReport> PrepareReport(const QString& file, const ReportFilters& filters, const QString& sInvoice,
                                            InvoiceSteps steps = InvoiceSteps::Take);
// The same for a template already read (the designer's text); file names it for messages.
PreparedReport PrepareReportTemplate(const ReportTemplate& t, const QString& file, const ReportFilters& filters,
                                     const QString& sInvoice, InvoiceSteps steps, bool* failed = nullptr);

// Runs one statement with its values bound, on a connection that cannot write; throws DbError. Column names come back as the
// statement or the schema spells them, whatever case the engine folds them to.
// Templates write ELAPSED_SECONDS(StartTime, EndTime) for the whole seconds between two stamps;
// each engine gets its own expression.
ReportDataset RunReportStatement(const QString& statement, const QVariantMap& values);
QString ExpandReportStatement(const QString& statement);

// When a document has ended: marks the records the report selected as printed and, for an
// invoice with ArchiveAfterInvoice on, archives the invoice's time. Errors go to a warning.
void ReportDocumentEnded(const PreparedReport& report);

// Runs the template's script over the prepared datasets.
ScriptResult RenderReport(const PreparedReport& report);
