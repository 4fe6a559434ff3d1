/*
 * Builds invoice numbers and the conditions that put time records and expenses on an invoice or
 * print them. Report conditions carry named marks such as ":Date1"; ForEachMark finds them outside
 * quoted literals, and PositionalCondition turns them into "?" with their values in order.
 * AssignValues adds the invoice number and expense dates to Config->strWhereValues.
 * FollowingNumber derives the next number from the greatest stored one; NextInvoiceNumber and
 * StoreInvoice hand it to the Invoices store, while UpcomingInvoiceNumber only reads it. Every
 * refusal throws DbError.
 */
#include "billing/Invoices.h"

#include "settings/ReportDates.h"

#include <QRegularExpression>

#include "base/Clock.h"
#include "upkeep/Archive.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/DataFns.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/Invoices.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// The mark the report and sub-report conditions use for the invoice number; AssignValues gives it
// its value.
const QString kInvoiceMark = QStringLiteral(":InvoiceNo");
const QString kExpenseDates = QStringLiteral("ExpenseDate BETWEEN :ExpDate1 AND :ExpDate2");
// The day a date picker shows for "no date"; stored as it is.
const QDate kZeroDate(1899, 12, 30);

// Calls f with each named placeholder (":Name") of the text, outside quoted literals, and the
// place and length of its mark.
template <typename F>
void ForEachMark(const QString& text, F&& f)
{
    // Each apostrophe flips the state, so a doubled '' inside a literal flips twice: in 'it''s :x'
    // the :x is still quoted and skipped.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != QLatin1Char(':') || i + 1 >= text.size())
            continue;
        // "::" is the server's cast, not a mark.
        if ((i > 0 && text[i - 1] == QLatin1Char(':')) || text[i + 1] == QLatin1Char(':'))
            continue;
        // A mark must start with a letter or underscore, so the ":30" of "10:30" is not a mark.
        qsizetype end = i + 1;
        if (!text[end].isLetter() && text[end] != QLatin1Char('_'))
            continue;
        while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_')))
            ++end;
        // The mark includes its colon: in "A = :Date1 AND" f gets ":Date1", its position and
        // length 6; i then moves to the mark's last character so the loop resumes right after it.
        f(text.mid(i, end - i), i, end - i);
        i = end - 1;
    }
}

// Starts from strWhereValues so the report's own marks keep their values; the invoice and
// expense-date entries replace any of the same name.
QVariantMap AssignValues(const QString& invoice, const QDate& to, const QDate& from)
{
    QVariantMap values = Config->strWhereValues;
    values.insert(kInvoiceMark, invoice);
    values.insert(QStringLiteral(":ExpDate1"), SQLDateLiteral(from));
    values.insert(QStringLiteral(":ExpDate2"), SQLDateLiteral(to));
    return values;
}

// The number after the greatest one; nothing is written.
QString FollowingNumber(const QSqlDatabase& db)
{
    // A row without a number is not the greatest (the server sorts NULL first when descending).
    QString last = ScalarSql(db,
                             QStringLiteral("SELECT Invoice FROM Invoices WHERE Invoice IS NOT NULL AND Invoice <> ? "
                                            "ORDER BY Invoice DESC LIMIT 1"),
                             {QStringLiteral("")})
                       .toString();
    // With no stored number the counter reads "000000", so the first number ends in 000001.
    if (last.isEmpty())
        last = QStringLiteral("0000000000");
    // Only the last six characters are the counter: "INV000123" gives 123 + 1 = 124 and the number
    // prefix + "000124". A shorter string is taken whole, so "A12" fails the digit test. After
    // 999999 the counter grows to seven digits.
    const QString digits = last.right(6);
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
    bool ok = allDigits.match(digits).hasMatch();
    const qulonglong counter = ok ? digits.toULongLong(&ok) + 1 : 0;
    if (!ok)
        throw DbError(Translate(QStringLiteral("The last invoice number does not end in digits, so no number can follow it:")) +
                      QLatin1Char(' ') + last);
    QString prefix = Config->InvoicePrefix;
    // Only the first "yyyy" is replaced, by Today()'s year padded to four digits.
    const qsizetype year = prefix.indexOf(QLatin1String("yyyy"));
    if (year >= 0)
        prefix.replace(year, 4, QStringLiteral("%1").arg(Today().year(), 4, 10, QLatin1Char('0')));
    const QString number = prefix + QStringLiteral("%1").arg(counter, 6, 10, QLatin1Char('0'));
    // A 10-character prefix plus six counter digits gives 16 characters, which is refused.
    if (number.size() > kInvoiceNumberWidth)
        throw DbError(Translate(QStringLiteral("The next invoice number is longer than 15 characters; shorten the invoice prefix in the options:")) +
                      QLatin1Char(' ') + number);
    return number;
}

void RequireNumber(const QString& invoice)
{
    // An empty number would take the rows off every invoice instead.
    if (invoice.isEmpty())
        throw DbError(Translate(QStringLiteral("There is no invoice number.")));
    if (invoice.size() > kInvoiceNumberWidth)
        throw DbError(Translate(QStringLiteral("An invoice number may not be longer than 15 characters:")) +
                      QLatin1Char(' ') + invoice);
}

}  // namespace

// The text between marks is copied unchanged, so the "?" order matches the order of the appended
// values. For example, "A = :X AND B = :Y" with X = 1 and Y = 2 gives "A = ? AND B = ?" and [1,
// 2]. A mark used twice appends its value twice.
QString PositionalCondition(const QString& condition, const QVariantMap& values, QVariantList* ordered)
{
    QString out;
    qsizetype from = 0;
    ForEachMark(condition, [&](const QString& mark, qsizetype at, qsizetype length) {
        const auto it = values.constFind(mark);
        if (it == values.constEnd())
            throw DbError(QStringLiteral("No value for %1 in: %2").arg(mark, condition));
        out += condition.mid(from, at - from) + QLatin1Char('?');
        ordered->append(*it);
        from = at + length;
    });
    return out + condition.mid(from);
}

QString NextInvoiceNumber()
{
    // Invoices::Add receives the function rather than a number, and calls it with the database it
    // passes in.
    return Invoices::Add(FollowingNumber);
}

QString UpcomingInvoiceNumber() { return FollowingNumber(DM->Db()); }

QDate GetInvoiceDate(const QString& invoice)
{
    const QVariant v =
        ScalarSql(DM->Db(), QStringLiteral("SELECT InvoiceDate FROM Invoices WHERE Invoice = ?"), {invoice});
    // No row and a NULL date both give the null date.
    if (!v.isValid() || v.isNull())
        return {};
    return SQLTextToDate(Engine::StoredText(v));
}

double LateInterest(const QString& invoice)
{
    const QDate date = GetInvoiceDate(invoice);
    // Interest needs strictly more than InterestDays days. With 30 days set, 30 days owe 0 and 31
    // days owe the rate.
    if (!date.isValid() || date <= kZeroDate)
        return 0;
    return date.daysTo(Today()) > Config->InterestDays ? Config->LateInterestRate : 0;
}

QString ExpenseCondition(const QString& conditions)
{
    QString c = conditions;
    // The form with its joint is tried first; removing the bare form first would leave a dangling
    // "AND".
    for (const QString& open : {QStringLiteral("AND EndTime IS NOT NULL"), QStringLiteral("EndTime IS NOT NULL")}) {
        const qsizetype at = c.indexOf(open, 0, Qt::CaseInsensitive);
        if (at >= 0)
            c.remove(at, open.size());
    }
    // Everything from the start-time condition on is cut. For example, "ProjectID = :P AND
    // StartTime BETWEEN :Date1 AND :Date2 AND X" keeps "ProjectID = :P" joined to the expense-date
    // condition, and X is dropped.
    qsizetype cut = c.indexOf(QLatin1String("AND StartTime BETWEEN"), 0, Qt::CaseInsensitive);
    if (cut < 0)
        cut = c.indexOf(QLatin1String("StartTime BETWEEN"), 0, Qt::CaseInsensitive);
    if (cut >= 0)
        c = AddAnd(c.left(cut).trimmed(), kExpenseDates);
    c = c.trimmed();
    // Nothing but a joint left once the end-time condition went.
    if (c.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
        c.clear();
    return c;
}

void AssignInvoice(const QString& invoice, const QDate& to, const QDate& from)
{
    // The number is checked before anything is built. Both conditions share one values map but get
    // separate ordered lists, because each list follows the "?" of its own text.
    RequireNumber(invoice);
    const QVariantMap values = AssignValues(invoice, to, from);
    QVariantList timeValues, expenseValues;
    const QString timeCondition = PositionalCondition(Config->strWhere, values, &timeValues);
    const QString expenseCondition = PositionalCondition(ExpenseCondition(Config->strWhere), values, &expenseValues);
    Invoices::Assign(invoice, timeCondition, timeValues, expenseCondition, expenseValues);
}

InvoiceReportQueries PrepareInvoiceReport(QString& invoice, const QString& conditions, const QDate& to,
                                          const QDate& from, bool take)
{
    // These conditions keep named marks, because the returned values are keyed by name.
    QString byInvoice = QStringLiteral("Invoice = ") + kInvoiceMark;
    if (take) {
        // Only with take can a blank number allocate a new stored row; the preview branch only
        // reads the upcoming number.
        if (invoice.isEmpty())
            invoice = NextInvoiceNumber();
        AssignInvoice(invoice, to, from);
    } else {
        if (invoice.isEmpty())
            invoice = UpcomingInvoiceNumber();
        // What a print would put on the invoice: its rows and those on none yet.
        byInvoice = QLatin1Char('(') + byInvoice + QStringLiteral(" OR Invoice IS NULL OR Invoice = '')");
    }
    InvoiceReportQueries q;
    q.reportCondition = byInvoice;
    q.subReportTail = QStringLiteral(" WHERE ") + AddAnd(byInvoice, ExpenseCondition(conditions)) +
                      QStringLiteral(" ORDER BY ProjectID, TaskID");
    const QVariantMap all = AssignValues(invoice, to, from);
    // Only the marks the two texts use are copied into q.values; a mark with no value throws.
    for (const QString& text : {q.reportCondition, q.subReportTail})
        ForEachMark(text, [&](const QString& mark, qsizetype, qsizetype) {
            if (!all.contains(mark))
                throw DbError(QStringLiteral("No value for %1 in: %2").arg(mark, text));
            q.values.insert(mark, all.value(mark));
        });
    return q;
}

int ArchiveInvoicedTime(const QString& invoice)
{
    // Nothing is moved when the option is off or there is no number; the count is then 0.
    if (!Config->ArchiveAfterInvoice || invoice.isEmpty())
        return 0;
    return MoveInvoiceToArchive(invoice);
}

// The client value comes first in the list. With allOutstanding set, from and to are ignored; with
// no client as well, the condition is empty.
QString BillingCondition(const QString& table, const BillingFilter& filter, QVariantList* values)
{
    QString condition;
    if (!filter.client.isEmpty()) {
        condition = QStringLiteral("ClientID = ?");
        values->append(filter.client);
    }
    if (filter.allOutstanding)
        return condition;
    if (table == QLatin1String("Expenses")) {
        condition = AddAnd(condition, QStringLiteral("ExpenseDate BETWEEN ? AND ?"));
        *values << SQLDateLiteral(filter.from) << SQLDateLiteral(filter.to);
    } else {
        // Start times are stamps: the To day counts to its last moment.
        condition = AddAnd(condition, QStringLiteral("StartTime BETWEEN ? AND ?"));
        *values << SQLDayStart(filter.from) << SQLDayEnd(filter.to);
    }
    return condition;
}

QDate ZeroDate() { return kZeroDate; }

bool PaidBeforeInvoiced(const QDate& paid, const QDate& invoiced)
{
    // Any paid date up to 1899-12-31, the zero date included, never counts as before the invoice.
    return paid > QDate(1899, 12, 31) && paid < invoiced;
}

QString StoreInvoice(const InvoiceDetails& details, const BillingFilter& filter)
{
    // An empty number is allowed here; Invoices::Store gets FollowingNumber for that case.
    if (!details.number.isEmpty())
        RequireNumber(details.number);
    Invoices::Save save{details.number, details.loadedNumber, details.client, details.invoiceDate, details.paidDate,
                        details.paid, {}, {}, {}, {}};
    save.timeCondition = BillingCondition(QStringLiteral("TimeHist"), filter, &save.timeValues);
    save.expenseCondition = BillingCondition(QStringLiteral("Expenses"), filter, &save.expenseValues);
    return Invoices::Store(save, FollowingNumber);
}

void DeleteInvoice(const QString& invoice)
{
    // An empty number deletes nothing.
    if (invoice.isEmpty())
        return;
    Invoices::Delete(invoice);
}

DayRange DefaultFilterDays(const QDate& today)
{
    // The same days the report window opens with.
    DayRange r;
    DefaultReportDates(today, &r.from, &r.to);
    return r;
}
