/*
 * Turns a report template into a PreparedReport. It reads the template and adds the filter
 * conditions, and for invoice templates the invoice's condition, into the SQL and SubSQL
 * statements. It then runs each statement on a read-only connection and keeps the rows, which
 * RenderReport hands with the variables to the template's script. PrepareReport is the entry for a
 * file; PrepareReportTemplate does the work and also serves a template already read. Both write
 * the filter conditions into Config->strWhere and Config->strWhereValues as shared state.
 * ReportDocumentEnded marks the range printed and, for invoices, may archive their time.
 */
#include "reports/ReportRunner.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "billing/Invoices.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/store/TimeRecords.h"
#include "data/Engine.h"
#include "data/ReadOnlySql.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "reports/ReportFunctions.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// Column names as the schema spells them, by their lower-case form.
const QHash<QString, QString>& SchemaColumnNames()
{
    // Built once, on the first call, from every table's columns; when two tables spell one
    // lower-case name differently, the table read later wins, since insert replaces the earlier
    // entry.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const QString& table : AllTables())
            for (const ColumnInfo& c : TableColumns(table))
                h.insert(c.name.toLower(), c.name);
        return h;
    }();
    return names;
}

// The server folds unquoted names to lower case; the script sees the statement's own spelling.
QString CanonicalName(const QString& field, const QString& statement)
{
    // An empty name has no spelling to look for, so it comes back unchanged.
    if (field.isEmpty())
        return field;
    // Looks for the name as a whole word in the statement, ignoring case, and returns the first
    // spelling found there; e.g. 'starttime' from the server with 'SELECT StartTime FROM ...'
    // comes back as 'StartTime'. A name the statement never spells, as with SELECT *, takes the
    // schema's spelling, or failing that stays as the engine gave it.
    const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(field) + QStringLiteral("\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    const auto m = word.match(statement);
    if (m.hasMatch())
        return m.captured(0);
    return SchemaColumnNames().value(field.toLower(), field);
}

void WarnWithMessage(const QString& message) { ShowMessageBox(message, MsgIcon::Warning); }

}  // namespace

// Each entry becomes a global in the template's script. varInterest and varInvoice start at 0 and
// empty, and PrepareReportTemplate sets them for invoice templates; the login gets its 'User: '
// prefix only when it is not empty.
QVariantMap ReportVariables(const QDate& from, const QDate& to, const QString& reportLogin)
{
    QVariantMap v;
    v.insert(QStringLiteral("varSystemDate"), ReportShortDate(Now().date()));
    v.insert(QStringLiteral("varDateFrom"), ReportShortDate(from));
    v.insert(QStringLiteral("varDateTo"), ReportShortDate(to));
    v.insert(QStringLiteral("varLogin"), reportLogin.isEmpty() ? QString() : QStringLiteral("User: ") + reportLogin);
    v.insert(QStringLiteral("varTermCharge"), Config->ProjectTerm);
    v.insert(QStringLiteral("varTermProject"), Config->TaskTerm);
    v.insert(QStringLiteral("varTermClient"), Config->ClientTerm);
    v.insert(QStringLiteral("varCurrencyStr"), QLocale().currencySymbol());
    v.insert(QStringLiteral("varSalesTax"), Config->SalesTax);
    v.insert(QStringLiteral("varInterest"), 0.0);
    v.insert(QStringLiteral("varInvoice"), QString());
    QVariantList days;
    // The days come in the order WeekColumnDays gives for the configured wrdDOW, as a list the
    // script can index.
    for (int d : WeekColumnDays(Config->wrdDOW))
        days << d;
    v.insert(QStringLiteral("varWeekColumns"), days);
    return v;
}

QString ExpandReportStatement(const QString& statement)
{
    // Both arguments must be plain or dotted names such as t.StartTime; a call with an expression
    // as an argument does not match and stays in the text as written.
    static const QRegularExpression elapsed(QStringLiteral("ELAPSED_SECONDS\\(\\s*([A-Za-z0-9_.]+)\\s*,\\s*([A-Za-z0-9_.]+)\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out = statement;
    QRegularExpressionMatch m;
    // Each pass matches again from the start of the rewritten text, so every call in the statement
    // is replaced before it runs.
    while ((m = elapsed.match(out)).hasMatch())
        out.replace(m.capturedStart(), m.capturedLength(), Engine::ElapsedSeconds(m.captured(1), m.captured(2)));
    return out;
}

ReportDataset RunReportStatement(const QString& rawStatement, const QVariantMap& values)
{
    ReportDataset d;
    const QString statement = Engine::SingleStatement(ExpandReportStatement(rawStatement));
    // A closed database throws DbError, the same kind as the statement's own failures, so callers
    // show one kind of warning.
    if (!DM)
        throw DbError(QStringLiteral("The database is not open."));
    // A template is a file anyone with the data folder can edit: its statements only read.
    Engine::RunReadOnly(DM->Db(), [&](const QSqlDatabase& db) {
        QSqlQuery q(db);
        // Rows are read once, in order, so the query need not keep the ones already read.
        q.setForwardOnly(true);
        if (!q.prepare(statement))
            ThrowSqlError(q.lastError());
        // Only values whose key appears in the statement text are bound; the map can hold values
        // for conditions this statement does not use.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (statement.contains(it.key()))
                q.bindValue(it.key(), Engine::Bindable(db, it.value()));
        if (!q.exec())
            ThrowSqlError(q.lastError());
        // The record's field names are known after exec even when no row comes back, so an empty
        // result still carries its columns.
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            d.columns << CanonicalName(rec.fieldName(i), statement);
        // Only on the server are non-null date and date-time values turned into the stored text
        // form; other values pass as the driver gives them.
        const bool server = Engine::IsPostgres(db);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i) {
                QVariant v = q.value(i);
                const int type = v.metaType().id();
                // Both engines hand the script the same stamp texts.
                if (server && !v.isNull() && (type == QMetaType::QDateTime || type == QMetaType::QDate))
                    v = Engine::StoredText(v);
                row << v;
            }
            d.rows.push_back(std::move(row));
        }
    });
    return d;
}

// An empty file name returns nullopt without a warning; a named file that does not exist warns
// with its path first.
std::optional<PreparedReport> PrepareReport(const QString& file, const ReportFilters& filters, const QString& sInvoice,
                                            InvoiceSteps steps)
{
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        if (!file.isEmpty())
            WarnWithMessage(Translate(QStringLiteral("Could not find report file:")) + QLatin1Char(' ') + file +
                            QLatin1Char('.'));
        return std::nullopt;
    }
    QString error;
    auto t = ReadReportTemplate(file, &error);
    if (!t) {
        WarnWithMessage(error);
        return std::nullopt;
    }
    bool failed = false;
    // failed is set only by an invoice error or a refused write; other statement errors leave it
    // false, and the report goes on with an empty dataset.
    PreparedReport r = PrepareReportTemplate(*t, file, filters, sInvoice, steps, &failed);
    if (failed)
        return std::nullopt;
    return r;
}

PreparedReport PrepareReportTemplate(const ReportTemplate& t, const QString& file, const ReportFilters& filters,
                                     const QString& sInvoice, InvoiceSteps steps, bool* failed)
{
    PreparedReport r;
    r.file = file;
    r.from = filters.from;
    r.to = filters.to;
    r.report = t;
    if (failed)
        *failed = false;
    // The main statement. For invoices the invoice condition is added before the filter conditions
    // are built against it.
    QString statement = r.report.Statement(QStringLiteral("SQL"));
    // A timesheet template only gets a warning; its report still runs as a plain one.
    if (r.report.Variable(QStringLiteral("Timesheet")).value_or(QString()).trimmed() == QLatin1String("true"))
        Warn(QStringLiteral("This version of Hourvane does not support timesheet variable reports."));

    r.variables = ReportVariables(filters.from, filters.to, ReportLogin(filters.user));
    r.isInvoice = r.report.Variable(QStringLiteral("Invoice")).value_or(QString()).trimmed() == QLatin1String("true");
    QString subTail;
    // Invoice work needs an invoice template and steps other than None; Take passes true to
    // PrepareInvoiceReport and Preview passes false.
    if (r.isInvoice && steps != InvoiceSteps::None) {
        // Built with no statement: the plain filter the invoice query uses. It goes into Config
        // first and is replaced by the statement's own conditions further down.
        const FilterConditions plain = BuildFilterConditions(QString(), filters);
        Config->strWhere = plain.strWhere;
        Config->strWhereValues = plain.values;
        try {
            // number is read back after the call as the invoice's number, so an empty sInvoice
            // comes back filled in.
            QString number = sInvoice;
            const InvoiceReportQueries iq =
                PrepareInvoiceReport(number, plain.strWhere, filters.to, filters.from, steps == InvoiceSteps::Take);
            r.invoice = number;
            r.variables.insert(QStringLiteral("varInvoice"), number);
            statement = AddWhere(statement, iq.reportCondition);
            subTail = iq.subReportTail;
            // The invoice values go into both maps, because the report condition and the sub tail
            // each may name them.
            r.values.insert(iq.values);
            r.subValues.insert(iq.values);
            // Interest applies when the invoice date is valid, later than the 1899-12-30 zero day,
            // and more than InterestDays old. With InterestDays 30, an invoice 31 days old gets
            // LateInterestRate and one 30 days old gets 0.
            const QDate invoiceDate = GetInvoiceDate(number);
            const bool late = invoiceDate.isValid() && invoiceDate > QDate(1899, 12, 30) &&
                              invoiceDate.daysTo(Now().date()) > Config->InterestDays;
            r.variables.insert(QStringLiteral("varInterest"), late ? Config->LateInterestRate : 0.0);
        } catch (const DbError& e) {
            WarnWithMessage(e.message());
            if (failed)
                *failed = true;
            return r;
        }
    }
    // Built against the statement as it now stands, the invoice condition included; Config gets
    // these conditions too, replacing the plain ones.
    const FilterConditions conditions = BuildFilterConditions(statement, filters);
    Config->strWhere = conditions.strWhere;
    Config->strWhereValues = conditions.values;
    r.values.insert(conditions.values);
    r.statement = AddWhere(statement, conditions.statement);
    // False when the statement tried to write: the report stops there.
    const auto run = [&](const QString& sql, const QVariantMap& values, ReportDataset* into) {
        try {
            *into = RunReportStatement(sql, values);
        } catch (const DbError& e) {
            // Any other database error only warns and returns true, so the report goes on and
            // *into keeps the empty dataset it had.
            if (!Engine::RefusedWrite(e)) {
                WarnWithMessage(e.message());
                return true;
            }
            // The message names the template's file, or 'New report' for a template that has no
            // file.
            WarnWithMessage(Translate(QStringLiteral("A report may only read the database. This report's statement tries "
                                                     "to change it, so it does not run; nothing was changed:")) +
                            QLatin1Char(' ') + (file.isEmpty() ? Translate(QStringLiteral("New report")) : file));
            if (failed)
                *failed = true;
            return false;
        }
        return true;
    };
    // An empty main statement runs nothing and leaves main empty.
    if (!r.statement.isEmpty() && !run(r.statement, r.values, &r.main))
        return r;
    const QString subSql = r.report.Statement(QStringLiteral("SubSQL"));
    if (!subSql.isEmpty()) {
        // The invoice's sub-report tail is added after a space. The sub statement binds subValues,
        // which holds the invoice values but not the filter ones.
        r.subStatement = subTail.isEmpty() ? subSql : subSql + QLatin1Char(' ') + subTail;
        if (!run(r.subStatement, r.subValues, &r.sub))
            return r;
    }
    return r;
}

ScriptResult RenderReport(const PreparedReport& report)
{
    return RunReportScript(report.report, report.main, report.sub, report.variables);
}

void ReportDocumentEnded(const PreparedReport& report)
{
    // If MarkPrinted throws, archiving is skipped. Errors are shown as a warning and never thrown
    // to the caller, because the document has already ended.
    try {
        MarkPrinted(report.from, report.to);
        if (report.isInvoice && Config->ArchiveAfterInvoice && !report.invoice.isEmpty())
            ArchiveInvoicedTime(report.invoice);
    } catch (const DbError& e) {
        WarnWithMessage(e.message());
    }
}
