#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

// Invoice numbering and the putting of time records and expenses on an invoice.
// strWhere (Config) holds the report conditions with named placeholders whose values are in
// Config->strWhereValues, in this order, joined by " AND ": login, project, task and client
// conditions, "StartTime BETWEEN :Date1 AND :Date2" (From day 00:00, To day 23:59:59.999),
// "EndTime IS NOT NULL".
// Failures throw DbError; nothing is written then.

// Invoice numbers fit the Invoice columns.
constexpr int kInvoiceNumberWidth = 15;

// Allocates the next number and creates its Invoices row at once: InvoicePrefix with its first
// "yyyy" made the year, then the counter after the greatest number, six digits at least.
// A number longer than the column, or a greatest number not ending in digits, is refused.
QString NextInvoiceNumber();
// The number NextInvoiceNumber would give now; nothing is written.
QString UpcomingInvoiceNumber();
// The invoice's date; a null date when it has none.
QDate GetInvoiceDate(const QString& invoice);
// The late interest the invoice's document shows: LateInterestRate once more than InterestDays
// days have passed since its date, else 0.
double LateInterest(const QString& invoice);

// The expense condition made from report conditions: the end-time condition goes, the dates of
// the start-time condition become "ExpenseDate BETWEEN :ExpDate1 AND :ExpDate2" and whatever
// followed the start-time condition is dropped. Empty when nothing is left.
QString ExpenseCondition(const QString& conditions);

// Puts the time records and expenses selected by strWhere that are on no invoice yet on the
// invoice (one transaction); rows of other invoices stay there. from/to are the expenses' days.
void AssignInvoice(const QString& invoice, const QDate& to, const QDate& from);

// What the report runner needs to print an invoice: the condition for the main query and the
// tail (WHERE ... ORDER BY) for the sub-report query, with their bound values (keyed ":Name",
// as strWhereValues).
struct InvoiceReportQueries {
    QString reportCondition;
    QString subReportTail;
    QVariantMap values;
};
// take: allocates a number when `invoice` is empty, assigns the rows and returns the queries.
// Without take (a preview) nothing is written: an empty `invoice` becomes the upcoming number and
// the queries select the invoice's rows and those a print would add.
// `conditions` takes its values from Config->strWhereValues.
InvoiceReportQueries PrepareInvoiceReport(QString& invoice, const QString& conditions, const QDate& to,
                                          const QDate& from, bool take = true);
// Run when an invoice document has ended: with ArchiveAfterInvoice on, moves the invoice's time
// records into the archive, all or none. Gives how many moved.
int ArchiveInvoicedTime(const QString& invoice);

// A condition with named placeholders (":Name") made positional for ExecSql: the marks become
// "?" and their values are appended in order. A mark without a value throws DbError.
QString PositionalCondition(const QString& condition, const QVariantMap& values, QVariantList* ordered);

// The billing window's rules.

// The rows a save puts on the invoice: the client's ("" every client's), all of them or those
// of the days from..to.
struct BillingFilter {
    QString client;
    bool allOutstanding = true;
    QDate from, to;
};
// The condition of a save over "TimeHist" or "Expenses", its values appended; empty when it
// selects every row.
QString BillingCondition(const QString& table, const BillingFilter& filter, QVariantList* values);

// One invoice's details as the window holds them.
struct InvoiceDetails {
    QString number;        // the number shown
    QString loadedNumber;  // the stored row a save changes, when one was loaded
    QString client;
    QDate invoiceDate, paidDate;
    bool paid = false;
};
// The "no date" a paid date starts with; stored as it is.
QDate ZeroDate();
// The paid day is before the invoice day; never for the zero date.
bool PaidBeforeInvoiced(const QDate& paid, const QDate& invoiced);
// Stores the details and puts the filter's time records and expenses that are on no invoice yet
// on the invoice, in one transaction. Details without a stored row get a new number
// first. Gives the number saved.
QString StoreInvoice(const InvoiceDetails& details, const BillingFilter& filter);
// Deletes the Invoices row; time records and expenses keep the number.
void DeleteInvoice(const QString& invoice);

// The filter's days at opening: the weeks of the report interval before this week when
// DefaultPrevWeek is on, else this week.
struct DayRange {
    QDate from, to;
};
DayRange DefaultFilterDays(const QDate& today);
