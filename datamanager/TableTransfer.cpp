/*
 * Reads and writes the data manager's tables as delimited text. Export builds one SELECT over a
 * table, combining the per-login filter kept on the DM table object with an optional time-history
 * filter, and streams it as CSV encoded in Windows-1252, either to a caller's writer or into one
 * byte array. Import guesses a CsvImportFormat from a sample of the text: delimiter, whether the
 * first line holds column names, then date and time formats read only from the table's date and
 * timestamp columns; each choice the caller made overrides the matching guess. The table list and
 * the view refusals come from TableRules.
 */
#include "datamanager/TableTransfer.h"

#include <QLocale>
#include <algorithm>
#include <QSqlQuery>

#include "base/DelimitedText.h"
#include "base/TextFileCodec.h"
#include "data/CsvWriter.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "datamanager/CsvFormats.h"
#include "datamanager/TableRules.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
bool IsTimeTable(const QString& table) { return table == QLatin1String("TimeHist") || table == QLatin1String("Archive"); }

// The part of a text the formats are guessed from: a firm's whole history need not be split for it.
constexpr qsizetype kSampleChars = 256 * 1024;
}  // namespace

const QStringList& DataManagerTables()
{
    // Built once: the 18 table names of TableRules::Entries, in list order, without the SQL file.
    static const QStringList tables = [] {
        QStringList t;
        for (const TableRules::Entry& e : TableRules::Entries())
            if (!e.table.isEmpty())
                t << e.table;
        return t;
    }();
    return tables;
}

QString DataManagerTable(const QString& name)
{
    // Gives the list's own spelling of a name matched in any case, or empty for a table not in the
    // list.
    for (const QString& t : DataManagerTables())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

QString TableViewRefusal(const QString& table)
{
    // An unknown table has entry -1, which Refusal answers with no message.
    return TableRules::Refusal(TableRules::EntryOf(table));
}

bool WriteTableCsv(const QString& table, const TimeHistoryFilter* filter,
                   const std::function<bool(const QByteArray&)>& write, qint64* rows)
{
    QStringList where;
    QVariantList values;
    // The data manager's own table objects carry the per-login filter of the personal tables.
    if (TTable* t = DM->Table(table); t->Filtered() && !t->FilterText().isEmpty()) {
        where << QLatin1Char('(') + t->FilterText() + QLatin1Char(')');
        values << t->FilterValues();
    }
    // The time-history filter applies only to TimeHist and Archive; its values follow the login
    // filter's, in the order of the placeholders.
    if (filter && IsTimeTable(table)) {
        const SqlCondition c = TimeHistoryCondition(*filter);
        if (!c.text.isEmpty()) {
            where << c.text;
            values << c.values;
        }
    }
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Rows come out sorted by the first column.
    sql += QStringLiteral(" ORDER BY 1");
    QSqlQuery q = ExecSqlList(DM->Db(), sql, values);
    // A separator that is not set falls back to a comma.
    const QChar separator = Config->CSVFieldSeparator.isNull() ? QLatin1Char(',') : Config->CSVFieldSeparator;
    const bool written = StreamDataSetAsCSV(
        q, Config->UseFieldNamesInCSVExport, separator,
        [&](const QString& piece) { return write(EncodeWindows1252(piece)); }, rows);
    // Streaming ends when reading fails, so the query's error is checked after it and thrown.
    if (q.lastError().isValid())
        ThrowSqlError(q.lastError());
    return written;
}

QByteArray TableCsv(const QString& table, const TimeHistoryFilter* filter, qint64* rows)
{
    QByteArray all;
    // The writer always accepts, so every piece is collected; the return value of WriteTableCsv is
    // not used here.
    WriteTableCsv(
        table, filter,
        [&](const QByteArray& piece) {
            all += piece;
            return true;
        },
        rows);
    return all;
}

CsvImportFormat ImportFormatFor(const QString& table, const QString& text, const TableImportChoices& choices)
{
    CsvImportFormat f;
    QString sample = text.left(kSampleChars);
    if (sample.size() < text.size())
        sample.truncate(sample.lastIndexOf(QLatin1Char('\n')) + 1);
    const QStringList lines = DelimitedTextLines(sample);

    if (choices.delimiter) {
        f.delimiter = *choices.delimiter;
    } else {
        // The one that splits the first line into the most fields, outside quotes: a separator
        // inside a quoted text does not count. Where none splits it, the wizard's guess.
        int most = 1;
        for (const QChar c : {QChar(u'\t'), QChar(u';'), QChar(u','), QChar(u' ')}) {
            const int n = lines.isEmpty() ? 0 : CountDelimitedFields(lines.first(), c);
            if (n > most) {
                most = n;
                f.delimiter = c;
            }
        }
        if (most == 1) {
            const QString guess = GuessFieldDelimiter(sample);
            // A guess other than these three names, or none, gives a comma.
            f.delimiter = guess == QLatin1String("Tab")         ? QChar(u'\t')
                          : guess == QLatin1String("Semicolon") ? QChar(u';')
                          : guess == QLatin1String("Space")     ? QChar(u' ')
                                                                : QChar(u',');
        }
    }
    if (choices.qualifier)
        f.qualifier = *choices.qualifier;
    f.decimalSymbol = choices.decimalSymbol ? *choices.decimalSymbol : QLocale().decimalPoint().front();
    if (!choices.trueLiteral.isEmpty())
        f.trueLiteral = choices.trueLiteral;
    if (!choices.falseLiteral.isEmpty())
        f.falseLiteral = choices.falseLiteral;

    // A first line that names only columns of the table is a line of names.
    const std::vector<ColumnInfo> columns = TableColumns(table);
    const auto columnNamed = [&](const QString& n) {
        return std::find_if(columns.begin(), columns.end(),
                            [&](const ColumnInfo& c) { return c.name.compare(n, Qt::CaseInsensitive) == 0; });
    };
    const QStringList first = lines.isEmpty() ? QStringList() : SplitDelimitedLine(lines.first(), f.delimiter);
    if (choices.headers)
        f.headers = *choices.headers;
    else
        f.headers = !first.isEmpty() && std::all_of(first.begin(), first.end(),
                                                    [&](const QString& n) { return columnNamed(n) != columns.end(); });

    // Dates and times are looked for in the columns that hold them: a number such as 1.5 elsewhere
    // would pass for a time.
    std::vector<int> stamped;
    for (int i = 0;; ++i) {
        std::vector<ColumnInfo>::const_iterator c;
        // With names, columns are found by name, and a name not in the table is passed over;
        // without names they are taken by position.
        if (f.headers) {
            if (i >= first.size())
                break;
            c = columnNamed(first.at(i));
        } else {
            if (i >= int(columns.size()))
                break;
            c = columns.begin() + i;
        }
        if (c != columns.end() && (c->kind == ColumnKind::Date || c->kind == ColumnKind::Timestamp))
            stamped.push_back(i);
    }
    QStringList values;
    for (qsizetype l = f.headers ? 1 : 0; l < lines.size(); ++l) {
        const QStringList fields = SplitDelimitedLine(lines.at(l), f.delimiter);
        QStringList picked;
        // Each line gives only its date and time fields, quoted and joined by tabs for
        // DetectFormats; a missing field gives an empty one.
        for (int i : stamped)
            picked << QLatin1Char('"') + fields.value(i) + QLatin1Char('"');
        if (!stamped.empty())
            values << picked.join(QLatin1Char('\t'));
    }
    const FormatCandidates found = DetectFormats(values, u'\t');
    if (!choices.dateFormat.isEmpty()) {
        f.dateFormat = choices.dateFormat;
    } else {
        // With nothing found the date is read as month, day, year with slashes.
        const QString order = found.dateOrders.isEmpty() ? QStringLiteral("MDY") : found.dateOrders.first();
        const QChar between = found.dateDelimiter.isEmpty() ? QChar(u'/') : found.dateDelimiter.front();
        f.dateFormat = BuildDateFormat(order, between, false, true);
    }
    if (!choices.timeFormat.isEmpty()) {
        f.timeFormat = choices.timeFormat;
        // The first listed spelling the caller's format contains is taken for AM and for PM, e.g.
        // "hh:mm AM/PM" gives AM and PM.
        for (const char* am : {"AM", "A.M.", "am", "a.m."})
            if (f.amLiteral.isEmpty() && f.timeFormat.contains(QLatin1String(am)))
                f.amLiteral = QLatin1String(am);
        for (const char* pm : {"PM", "P.M.", "pm", "p.m."})
            if (f.pmLiteral.isEmpty() && f.timeFormat.contains(QLatin1String(pm)))
                f.pmLiteral = QLatin1String(pm);
    } else {
        // With nothing found the time is read as h:m:s with colons.
        const TimeFormatText t = BuildTimeFormat(found.timeFormats.isEmpty() ? QStringLiteral("h:m:s")
                                                                              : found.timeFormats.first(),
                                                 u':', found.leadingZerosInTimes);
        f.timeFormat = t.format;
        f.amLiteral = t.amLiteral;
        f.pmLiteral = t.pmLiteral;
    }
    return f;
}
