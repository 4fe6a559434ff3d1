/*
 * Turns the rows of a user-written statement into two accounting exports. RunExchangeStatement
 * runs one statement through Engine::RunReadOnly and collects the column names and rows, replacing
 * date and timestamp values with Engine::StoredText. RunExchangeStatementFile reads a file,
 * detects its encoding and hands the text on. QbxmlRequest finds seven columns by name and groups
 * consecutive rows of one customer into numbered invoice requests, while IifText takes the first
 * four columns by position. WriteIif and WriteQbxml save the built text through AtomicFile and
 * throw ExchangeError when the write fails.
 */
#include "billing/QuickbooksExport.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include "base/AtomicFile.h"
#include "base/TextFileCodec.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/ReadOnlySql.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// A null value gives an empty string. Dates and timestamps go through Engine::StoredText so they
// read the same as the text RunExchangeStatement already stores, and anything else uses
// QVariant::toString.
QString CellText(const QVariant& v)
{
    if (v.isNull())
        return {};
    const int type = v.metaType().id();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate)
        return Engine::StoredText(v);
    return v.toString();
}

// A linear, case-insensitive search where the first match wins, so with duplicate names the
// earlier index is used. A missing column throws DbError before any output is built.
int ColumnOf(const StatementRows& rows, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    for (int i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(Translate(QStringLiteral("The statement has no column %1.")).arg(wanted));
}

// Fixed notation with two decimals and the locale's decimal separator, without grouping.
QString Money(double v)
{
    // Two decimals with rounding, then the dot is swapped for the locale separator: 3.5 gives
    // "3.50", or "3,50" under a comma locale.
    QString s = QString::number(v, 'f', 2);
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// toHtmlEscaped handles <, >, & and the double quote but not the apostrophe, so it is replaced
// separately: O'Brien becomes O&apos;Brien.
QString Escaped(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")); }

}  // namespace

StatementRows RunExchangeStatement(const QString& sql)
{
    if (!DM)
        throw DbError(QStringLiteral("The database is not open."));
    const QString statement = Engine::SingleStatement(sql);
    StatementRows out;
    Engine::RunReadOnly(DM->Db(), [&](const QSqlDatabase& db) {
        QSqlQuery q(db);
        // The rows are read once, in order, so a forward-only query is enough.
        q.setForwardOnly(true);
        if (!q.exec(statement))
            ThrowSqlError(q.lastError());
        // The column names come from the record after exec, so they are filled even when no row
        // comes back.
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            out.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i) {
                QVariant v = q.value(i);
                const int type = v.metaType().id();
                // Dates are turned into text here, so every export reads the same stored text
                // whatever the engine returned.
                if (!v.isNull() && (type == QMetaType::QDateTime || type == QMetaType::QDate))
                    v = Engine::StoredText(v);
                row << v;
            }
            out.rows << row;
        }
    });
    return out;
}

StatementRows RunExchangeStatementFile(const QString& path)
{
    QByteArray data;
    QString error;
    bool exists = false;
    // A read error throws its own message, while a file that is simply absent gets a translated
    // message naming the path.
    if (!AtomicFile::Read(path, &data, &error, &exists))
        throw ExchangeError(error);
    if (!exists)
        throw ExchangeError(Translate(QStringLiteral("The file %1 does not exist.")).arg(path));
    return RunExchangeStatement(DecodeText(data, DetectTextEncoding(data)));
}

QString QbxmlRequest(const StatementRows& rows, const QDate& today)
{
    // All seven lookups run before the document is started, so a missing column throws before any
    // XML exists.
    const int customer = ColumnOf(rows, "Customer");
    const int account = ColumnOf(rows, "AR_Account");
    const int item = ColumnOf(rows, "ItemName");
    const int description = ColumnOf(rows, "Description");
    const int quantity = ColumnOf(rows, "Quantity");
    const int rate = ColumnOf(rows, "Rate");
    const int date = ColumnOf(rows, "QBDate");
    // row.value returns a null QVariant for an index past the end of a short row, and CellText
    // turns that into an empty string.
    const auto text = [](const QVariantList& row, int col) { return Escaped(CellText(row.value(col))); };

    QString doc = QStringLiteral(
        "<?xml version=\"1.0\" ?><?qbxml version=\"2.0\"?><QBXML>"
        "<!-- onError may be set to continueOnError or stopOnError--><QBXMLMsgsRq onError = \"stopOnError\">");
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    // The due date is always 30 days after today. QDate::addDays carries the count across month
    // and year ends.
    const QString due = today.addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
    // The first row is compared with a tab, which no customer name is.
    QString previous = QStringLiteral("\t");
    // Only a change from the previous row's customer starts a new request. Rows for A, A, B, A get
    // request IDs 1, 1, 2 and 3, so A gets two invoices.
    int counter = 0;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const QVariantList& row = rows.rows[r];
        const QString name = CellText(row.value(customer));
        if (name != previous) {
            ++counter;
            doc += QStringLiteral("  <InvoiceAddRq requestID= \"%1\"> <!-- sequential for each transaction 1,2,3,et. -->"
                                  "    <InvoiceAdd>      <CustomerRef>        <FullName>%2</FullName>"
                                  "      </CustomerRef>      <ARAccountRef>        <FullName>%3</FullName>"
                                  "      </ARAccountRef>      <TxnDate>%4</TxnDate>      <DueDate>%5</DueDate>"
                                  "      <IsToBePrinted>true</IsToBePrinted>")
                       .arg(QString::number(counter), Escaped(name), text(row, account), day, due);
            previous = name;
        }
        const double qty = row.value(quantity).toDouble();
        const double price = row.value(rate).toDouble();
        doc += QStringLiteral("      <!--  BEGIN OR: You may have 1 or more InvoiceLineAdd OR InvoiceLineGroupAdd -->"
                              "      <InvoiceLineAdd>        <ItemRef>          <FullName>%1</FullName>"
                              "        </ItemRef>        <Desc>%2</Desc>        <Quantity>%3</Quantity>"
                              "        <Rate>%4</Rate>        <Amount>%5</Amount>        <ServiceDate>%6</ServiceDate>"
                              "      </InvoiceLineAdd>")
                   .arg(text(row, item), text(row, description), Money(qty), Money(price), Money(qty * price),
                        text(row, date));
        // Looking ahead to the next row closes the request exactly where the next one would open,
        // so each opened element is closed once. With no rows the loop is skipped and only the
        // envelope is returned.
        const bool last = r + 1 == rows.rows.size() || CellText(rows.rows[r + 1].value(customer)) != name;
        if (last)
            doc += QStringLiteral("    </InvoiceAdd>  </InvoiceAddRq>");
    }
    doc += QStringLiteral("</QBXMLMsgsRq></QBXML>");
    return doc;
}

QString IifText(const StatementRows& rows, const QString& dateFormat)
{
    // Fewer than four columns throws, and any columns past the fourth are ignored.
    if (rows.columns.size() < 4)
        throw DbError(Translate(QStringLiteral("The statement gives %1 columns; the IIF export needs four.")).arg(rows.columns.size()));
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("BEGTRNS") + crlf;
    for (const QVariantList& row : rows.rows) {
        const QString stamp = CellText(row.value(0));
        // Column 0 is tried first as a timestamp and then as a date. A timestamp prints only its
        // date in dateFormat, and text that is neither is kept as it stands.
        QDateTime when = SQLTextToTimestamp(stamp);
        const QDate day = when.isValid() ? when.date() : SQLTextToDate(stamp);
        out += (day.isValid() ? day.toString(dateFormat) : stamp) + QLatin1Char('|') + CellText(row.value(1)) +
               QLatin1Char('|') + CellText(row.value(2)) + QLatin1Char('|') + CellText(row.value(3)) + crlf;
    }
    out += QStringLiteral("ENDTRNS") + crlf;
    return out;
}

QString IifFilePath() { return Config->DataPath + QStringLiteral("quickbooks.iff"); }

void WriteIif(const StatementRows& rows)
{
    // An empty configured format falls back to the locale's short date format.
    const QString format = Config->ShortDateFormat.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat)
                                                             : Config->ShortDateFormat;
    const QByteArray bytes = EncodeText(IifText(rows, format), {QStringConverter::Utf16LE, true}, true);
    const AtomicFile::Result r = AtomicFile::Write(IifFilePath(), bytes);
    if (!r)
        throw ExchangeError(r.error);
}

void WriteQbxml(const QString& path, const QString& document)
{
    const AtomicFile::Result r = AtomicFile::Write(path, document.toUtf8());
    if (!r)
        throw ExchangeError(r.error);
}
