/*
 * Turns delimited text into rows of one table. Parser splits the text into records of fields, and
 * each field stays a view into the text unless doubled quotes or trailing text make a copy
 * necessary. ImportCsvText converts every field by its column's kind and hands the row to
 * ImportRows. Dates and timestamps pass through ParseDate, ParseTime and PutDigits into
 * fixed-width text. All inserts run under one TransactionGuard that is committed only after the
 * last record, so any bad value, parse error, database error or cancel returns before the commit.
 * Large loads into TimeHist drop the comment index and running totals first and rebuild them
 * before that commit.
 */
#include "upkeep/CsvImport.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>
#include <vector>

#include "base/AtomicFile.h"
#include "base/TextFileCodec.h"
#include "data/CommentIndex.h"
#include "data/Engine.h"
#include "data/RunningTotals.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/store/ImportRows.h"
#include "settings/Localizer.h"

namespace {
// Records between progress calls; a cancel can only be noticed at these points.
constexpr int kProgressEvery = 4096;

// Any code unit up to 0x20 counts as blank, so tabs, line ends and other control characters are
// trimmed along with spaces.
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

// Narrows the view without copying; an all-blank input gives an empty view.
QStringView Trimmed(QStringView s)
{
    while (!s.isEmpty() && IsBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && IsBlank(s.back()))
        s.chop(1);
    return s;
}

// Reads up to maxDigits ASCII digits (at least one).
bool ReadNumber(QStringView s, qsizetype& pos, int maxDigits, int* value, int* digits = nullptr)
{
    // Stops at maxDigits even when more digits follow: with 2, the text "123" reads 12 and leaves
    // pos on the 3, which the caller's next separator match then rejects.
    int n = 0, v = 0;
    while (pos < s.size() && n < maxDigits && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
        v = v * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++n;
    }
    if (digits)
        *digits = n;
    *value = v;
    return n > 0;
}

void PutDigits(QChar*& p, int value, int width)
{
    // Fills the width from the right, one digit per slot, so 7 in width 2 gives "07"; the caller
    // must have room for width characters at p.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    p += width;
}

bool ParseDate(QStringView s, const QString& format, int* y, int* m, int* d)
{
    qsizetype pos = 0;
    *y = *m = *d = -1;
    // Each run of one letter (d, m or y, either case) is a single field, so "mm/dd/yyyy" and
    // "m/d/y" read the same; any other format character must match the text exactly.
    for (qsizetype i = 0; i < format.size();) {
        const QChar f = format[i].toLower();
        if (f == u'd' || f == u'm' || f == u'y') {
            while (i < format.size() && format[i].toLower() == f)
                ++i;
            int v = 0, digits = 0;
            if (!ReadNumber(s, pos, f == u'y' ? 4 : 2, &v, &digits))
                return false;
            // A year of one or two digits is given a century: "24" becomes 2024 and "50" becomes
            // 1950.
            if (f == u'y' && digits <= 2)
                v += v < 50 ? 2000 : 1900;
            (f == u'd' ? *d : f == u'm' ? *m : *y) = v;
        } else {
            if (pos >= s.size() || s[pos] != format[i])
                return false;
            ++pos;
            ++i;
        }
    }
    // The whole text must be used and all three parts read; QDate then rejects impossible days
    // such as February 30.
    return pos == s.size() && *y >= 0 && *m >= 0 && *d >= 0 && QDate::isValid(*y, *m, *d);
}

// The time format's fields in order; anything else in it is a separator. The morning and
// afternoon markers are taken off the value first, so "ampm" in the format is skipped.
bool ParseTime(QStringView s, const CsvImportFormat& f, int* h, int* mi, int* sec, int* ms)
{
    s = Trimmed(s);
    int marker = 0;  // 1 morning, 2 afternoon
    const auto endsWith = [&s](const QString& lit) {
        return !lit.isEmpty() && s.endsWith(lit, Qt::CaseInsensitive);
    };
    // The markers are matched case-insensitively at the end of the value: with "PM" as the pm
    // literal, "2:05 pm" leaves "2:05" and marker 2. An empty literal never matches.
    if (endsWith(f.amLiteral)) {
        marker = 1;
        s = Trimmed(s.chopped(f.amLiteral.size()));
    } else if (endsWith(f.pmLiteral)) {
        marker = 2;
        s = Trimmed(s.chopped(f.pmLiteral.size()));
    }
    QString format = f.timeFormat;
    // Everything from "ampm" on is dropped, so "hh:mm:ss ampm" becomes "hh:mm:ss" once trimmed.
    if (const qsizetype at = format.indexOf(QLatin1String("ampm")); at >= 0)
        format = format.left(at);
    format = Trimmed(format).toString();
    *h = *mi = *sec = *ms = 0;
    qsizetype pos = 0;
    int fieldsRead = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // Only lowercase h, m, s and z are fields; any other character, an uppercase letter
        // included, is a separator.
        if (c == u'h' || c == u'm' || c == u's' || c == u'z') {
            while (i < format.size() && format[i] == c)
                ++i;
            // Seconds and fractions the value leaves out count as zero.
            if (pos == s.size() && fieldsRead >= 2)
                break;
            int v = 0, digits = 0;
            if (!ReadNumber(s, pos, c == u'z' ? 3 : 2, &v, &digits))
                return false;
            // The fraction is scaled to milliseconds: "5" becomes 500 and "05" becomes 50.
            if (c == u'z')
                for (; digits < 3; ++digits)
                    v *= 10;
            (c == u'h' ? *h : c == u'm' ? *mi : c == u's' ? *sec : *ms) = v;
            ++fieldsRead;
        } else {
            // A value that ends after hours and minutes stops at the separator before the seconds:
            // "2:05" against "hh:mm:ss" reads 2 and 5, then stops at the second colon.
            if (pos == s.size() && fieldsRead >= 2)
                break;
            if (pos >= s.size() || s[pos] != c)
                return false;
            ++pos;
            ++i;
        }
    }
    if (pos != s.size() || fieldsRead < 2)
        return false;
    if (marker) {
        // With a marker the hour must be 1 to 12; 12 AM becomes 0 and 2 PM becomes 14.
        if (*h < 1 || *h > 12)
            return false;
        *h = (*h % 12) + (marker == 2 ? 12 : 0);
    }
    return QTime::isValid(*h, *mi, *sec, *ms);
}

// Writes the fixed "yyyy-MM-dd" form: 2024, 3, 7 gives "2024-03-07".
QString DateText(int y, int m, int d)
{
    QString out(10, Qt::Uninitialized);
    QChar* p = out.data();
    PutDigits(p, y, 4);
    *p++ = u'-';
    PutDigits(p, m, 2);
    *p++ = u'-';
    PutDigits(p, d, 2);
    return out;
}

// One record's fields; quoted fields with doubled quotes get a text of their own.
struct Field {
    // Points into the parsed text and is used while owned is null.
    QStringView view;
    // Filled only when the field's value is not one unbroken span of the text.
    QString owned;
    QStringView text() const { return owned.isNull() ? view : QStringView(owned); }
};

// Walks a view of the whole text once, keeping the read position and the current line number; the
// text must outlive the parser and the fields it returns, since their views point into it.
class Parser {
public:
    Parser(QStringView text, QChar delimiter) : m_s(text), m_delim(delimiter) {}

    // False at the end. line is the record's first line (from 1).
    bool Next(std::vector<Field>& fields, qint64* line, QString* error)
    {
        fields.clear();
        // Blank lines are skipped.
        for (;;) {
            if (m_pos >= m_s.size())
                return false;
            qsizetype e = m_pos;
            while (e < m_s.size() && m_s[e] != u'\n' && m_s[e] != u'\r')
                ++e;
            // A line holding only blanks is skipped whole, line end included.
            if (!Trimmed(m_s.mid(m_pos, e - m_pos)).isEmpty())
                break;
            SkipLineEnd(e);
        }
        *line = m_line;
        for (;;) {
            Field f;
            // A field that opens with a double quote runs to the next lone quote, across
            // delimiters and line ends.
            if (m_pos < m_s.size() && m_s[m_pos] == u'"') {
                const qint64 openedAt = m_line;
                qsizetype i = m_pos + 1;
                qsizetype start = i;
                bool closed = false;
                while (i < m_s.size()) {
                    const QChar c = m_s[i];
                    if (c == u'"') {
                        // A doubled quote copies the span up to and including its first quote and
                        // skips the second, so "a""b" yields a"b.
                        if (i + 1 < m_s.size() && m_s[i + 1] == u'"') {
                            f.owned += m_s.mid(start, i + 1 - start);
                            i += 2;
                            start = i;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    // Line ends inside the quotes are counted so later messages name the right
                    // line; a CRLF pair counts once, at its LF.
                    if (c == u'\n' || (c == u'\r' && !(i + 1 < m_s.size() && m_s[i + 1] == u'\n')))
                        ++m_line;
                    ++i;
                }
                if (!closed) {
                    *error = Translate(QStringLiteral("Line %1: a quote opened there is never closed.")).arg(openedAt);
                    return false;
                }
                if (f.owned.isNull())
                    f.view = m_s.mid(start, i - start);
                else
                    f.owned += m_s.mid(start, i - start);
                m_pos = i + 1;
                // Anything up to the delimiter after the closing quote belongs to the field.
                const qsizetype after = m_pos;
                while (m_pos < m_s.size() && m_s[m_pos] != m_delim && m_s[m_pos] != u'\n' && m_s[m_pos] != u'\r')
                    ++m_pos;
                // Text between the closing quote and the delimiter is appended to the value: "ab"c
                // gives abc.
                if (m_pos > after) {
                    f.owned = f.text().toString() + m_s.mid(after, m_pos - after).toString();
                }
            } else {
                const qsizetype start = m_pos;
                while (m_pos < m_s.size() && m_s[m_pos] != m_delim && m_s[m_pos] != u'\n' && m_s[m_pos] != u'\r')
                    ++m_pos;
                f.view = m_s.mid(start, m_pos - start);
                if (f.view.isEmpty())
                    f.view = QStringView();  // empty and unquoted: no value
            }
            fields.push_back(std::move(f));
            // A delimiter means another field follows, even an empty one at the line's end;
            // otherwise the record ends at the line end or at the end of the text.
            if (m_pos < m_s.size() && m_s[m_pos] == m_delim) {
                ++m_pos;
                continue;
            }
            SkipLineEnd(m_pos);
            return true;
        }
    }
    // Characters consumed so far, reported as progress.
    qsizetype Position() const { return m_pos; }

private:
    // Steps over one line end at e, counting a CRLF pair as one, and advances the line count.
    void SkipLineEnd(qsizetype e)
    {
        if (e < m_s.size() && m_s[e] == u'\r' && e + 1 < m_s.size() && m_s[e + 1] == u'\n')
            ++e;
        m_pos = e + 1;
        ++m_line;
    }
    QStringView m_s;
    QChar m_delim;
    qsizetype m_pos = 0;
    qint64 m_line = 1;
};

// A table column with its width from ColumnWidth; a width above zero limits text values to that
// many characters.
struct Target {
    ColumnInfo info;
    int width = 0;
};

// Shows a value in messages, cut to 60 characters and ending in "..." when longer.
QString Quoted(QStringView v)
{
    QString shown = v.left(60).toString();
    if (v.size() > 60)
        shown += QStringLiteral("...");
    return u'"' + shown + u'"';
}
using Cell = ImportCell;
}  // namespace

bool CsvTextToDate(QStringView text, const CsvImportFormat& format, QString* out)
{
    int y, m, d;
    if (!ParseDate(Trimmed(text), format.dateFormat, &y, &m, &d))
        return false;
    *out = DateText(y, m, d);
    return true;
}

// The date runs to the first blank and anything after it, trimmed, is the time; with no time the
// result is midnight. With "m/d/y", "3/7/24 2:05 PM" gives "2024-03-07 14:05:00.000".
bool CsvTextToTimestamp(QStringView text, const CsvImportFormat& format, QString* out)
{
    text = Trimmed(text);
    qsizetype blank = 0;
    while (blank < text.size() && !IsBlank(text[blank]))
        ++blank;
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (!ParseDate(text.left(blank), format.dateFormat, &y, &mo, &d))
        return false;
    const QStringView time = Trimmed(text.mid(blank));
    if (!time.isEmpty() && !ParseTime(time, format, &h, &mi, &s, &ms))
        return false;
    // Ten date characters, a space and twelve time characters make 23.
    QString r(23, Qt::Uninitialized);
    QChar* p = r.data();
    PutDigits(p, y, 4);
    *p++ = u'-';
    PutDigits(p, mo, 2);
    *p++ = u'-';
    PutDigits(p, d, 2);
    *p++ = u' ';
    PutDigits(p, h, 2);
    *p++ = u':';
    PutDigits(p, mi, 2);
    *p++ = u':';
    PutDigits(p, s, 2);
    *p++ = u'.';
    PutDigits(p, ms, 3);
    *out = r;
    return true;
}

CsvImportResult ImportCsvFile(const QSqlDatabase& db, const QString& table, const QString& fileName,
                              const CsvImportFormat& format, const CsvImportProgress& progress)
{
    QByteArray data;
    QString error;
    bool exists = false;
    // A missing file counts as a successful read with exists false, so both are checked; the error
    // text is used only when the file was there.
    if (!AtomicFile::Read(fileName, &data, &error, &exists) || !exists) {
        CsvImportResult r;
        r.status = CsvImportResult::Failed;
        r.message = exists ? error : Translate(QStringLiteral("The file %1 does not exist.")).arg(fileName);
        return r;
    }
    const QString text = DecodeText(data, DetectTextEncoding(data));
    // The bytes are freed before the import, so the raw file and its decoded text are not both
    // held during the load.
    data = QByteArray();
    return ImportCsvText(db, table, text, format, progress);
}

CsvImportResult ImportCsvText(const QSqlDatabase& db, const QString& table, const QString& text,
                              const CsvImportFormat& format, const CsvImportProgress& progress)
{
    CsvImportResult result;
    // Every failure reports zero rows, whatever was inserted before it, since nothing is
    // committed.
    const auto fail = [&result](const QString& message) {
        result.status = CsvImportResult::Failed;
        result.message = message;
        result.rows = 0;
        return result;
    };
    QString tableName;
    // The table name is matched without regard to case, and the stored spelling is used from then
    // on.
    for (const QString& t : AllTables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            tableName = t;
    if (tableName.isEmpty())
        return fail(Translate(QStringLiteral("Error: table ")) + table + u' ' + Translate(QStringLiteral("not found.")));

    std::vector<Target> columns;
    for (const ColumnInfo& c : TableColumns(tableName))
        columns.push_back({c, ColumnWidth(tableName, c.name)});

    QStringView body(text);
    // A byte-order mark left by decoding is dropped so that it does not become part of the first
    // field.
    if (body.startsWith(QChar(0xFEFF)))
        body = body.mid(1);
    Parser parser(body, format.delimiter);
    std::vector<Field> fields;
    qint64 line = 0;
    QString parseError;
    std::vector<int> order;  // file column -> table column
    for (int i = 0; i < int(columns.size()); ++i)
        order.push_back(i);

    // The parser handles the double quote itself and '{' means none, so only other qualifiers are
    // stripped here: with ' as the qualifier, 'it''s' becomes it's.
    const bool stripQualifier = format.qualifier != u'"' && format.qualifier != u'{' && !format.qualifier.isNull();
    // Another qualifier than the double quote comes off each value, its doubled form inside
    // standing for one.
    const auto unqualify = [&](std::vector<Field>& row) {
        if (!stripQualifier)
            return;
        const QString twice(2, format.qualifier);
        for (Field& f : row) {
            const QStringView v = f.text();
            if (v.size() >= 2 && v.front() == format.qualifier && v.back() == format.qualifier) {
                f.owned = v.mid(1, v.size() - 2).toString().replace(twice, QString(format.qualifier));
                f.view = QStringView();
            }
        }
    };
    const auto valueOf = [](const Field& f) { return f.text(); };

    try {
        TransactionGuard tx(db);
        // A load that is large beside the time table writes the records alone and builds the comment
        // index and the running totals once at the end: their triggers cost more a row than the row.
        bool bulk = false;
        if (tableName == QLatin1String("TimeHist")) {
            // The line count is guessed from the length: 8,000,000 characters give 100,000 lines,
            // which beats max(20000, 200000 / 4) when 200,000 rows are held, so the load runs in
            // bulk.
            const qint64 lines = body.size() / 80;  // a time record's line is rarely shorter
            const qint64 held = ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toLongLong();
            bulk = lines > std::max<qint64>(20000, held / 4);
        }
        if (bulk) {
            CommentIndex::Drop(db);
            RunningTotals::Drop(db);
        }
        // The header line is consumed whenever headers is set, but it reorders the columns only if
        // every name in it matches a different table column; an unknown, repeated or empty name
        // keeps the positional order.
        if (format.headers && parser.Next(fields, &line, &parseError)) {
            unqualify(fields);
            std::vector<int> byName;
            for (const Field& f : fields) {
                const QString name = Trimmed(valueOf(f)).toString();
                int found = -1;
                for (int i = 0; i < int(columns.size()); ++i)
                    if (columns[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
                        found = i;
                if (found < 0 || std::find(byName.begin(), byName.end(), found) != byName.end()) {
                    byName.clear();
                    break;
                }
                byName.push_back(found);
            }
            if (!byName.empty())
                order = byName;
        }
        // An unclosed quote in the header line ends the import here.
        if (!parseError.isEmpty())
            return fail(parseError);

        QStringList names;
        for (const Target& t : columns)
            names << t.info.name;
        ImportRows insert(db, tableName, names);
        std::vector<Cell> cells(columns.size());
        bool keysGiven = false;
        qint64 records = 0;
        // Next returns false both at the end and on an unclosed quote; parseError tells the two
        // apart after the loop.
        while (parser.Next(fields, &line, &parseError)) {
            unqualify(fields);
            // Empty fields past the table's columns (a column the user cleared) are no values.
            while (fields.size() > order.size() && valueOf(fields.back()).isEmpty())
                fields.pop_back();
            // Fewer values than columns are accepted: the missing columns get no value.
            if (fields.size() > order.size())
                return fail(Translate(QStringLiteral("Line %1 has %2 values, but the table %3 has %4 columns."))
                                .arg(line)
                                .arg(fields.size())
                                .arg(tableName)
                                .arg(order.size()));
            // Bit col marks each table column this row set; cells are reused from row to row, so
            // only the marked ones hold this row's values.
            quint64 mask = 0;
            for (size_t i = 0; i < fields.size(); ++i) {
                const QStringView raw = valueOf(fields[i]);
                if (raw.isEmpty())
                    continue;
                const int col = order[i];
                const Target& t = columns[size_t(col)];
                Cell& cell = cells[size_t(col)];
                // The value goes in last, in one pass, so a "%1" in it stays as it is.
                const auto bad = [&](const QString& what) {
                    return Translate(QStringLiteral("Line %1, column %2 (%3): %4 %5"))
                        .arg(QString::number(line), QString::number(i + 1), t.info.name, Quoted(raw), what);
                };
                const auto Tr = [](const char* s) { return Translate(QString::fromUtf8(s)); };
                switch (t.info.kind) {
                case ColumnKind::Text:
                    if (t.width > 0 && raw.size() > t.width)
                        return fail(bad(Tr("is longer than the column's %1 characters.").arg(t.width)));
                    cell.type = Cell::Text;
                    cell.text = raw;
                    break;
                case ColumnKind::Integer: {
                    bool ok = false;
                    // Blanks around the number are ignored; anything else that is not a whole
                    // 64-bit number fails.
                    cell.i = Trimmed(raw).toLongLong(&ok);
                    if (!ok)
                        return fail(bad(Tr("is not a whole number.")));
                    cell.type = Cell::Integer;
                    // A value given for the automatic key is remembered, so ResetCountingKeys runs
                    // once after all rows are in.
                    if (t.info.autoKey)
                        keysGiven = true;
                    break;
                }
                case ColumnKind::Float: {
                    QString s = Trimmed(raw).toString();
                    if (format.decimalSymbol != u'.') {
                        if (s.contains(u'.'))
                            return fail(bad(Tr("is not a number.")));
                        s.replace(format.decimalSymbol, u'.');
                    }
                    bool ok = false;
                    cell.d = s.toDouble(&ok);
                    if (!ok)
                        return fail(bad(Tr("is not a number.")));
                    cell.type = Cell::Float;
                    break;
                }
                case ColumnKind::Boolean: {
                    const QStringView s = Trimmed(raw);
                    // The literals are compared after trimming and without regard to case.
                    if (s.compare(format.trueLiteral, Qt::CaseInsensitive) == 0)
                        cell.i = 1;
                    else if (s.compare(format.falseLiteral, Qt::CaseInsensitive) == 0)
                        cell.i = 0;
                    else
                        return fail(bad(Tr("is neither %1 nor %2.").arg(format.trueLiteral, format.falseLiteral)));
                    cell.type = Cell::Boolean;
                    break;
                }
                case ColumnKind::Date:
                    // The converted text is kept in the cell itself, and text points at it.
                    if (!CsvTextToDate(raw, format, &cell.owned))
                        return fail(bad(Tr("is not a date in the form %1.").arg(format.dateFormat)));
                    cell.type = Cell::Text;
                    cell.text = cell.owned;
                    break;
                case ColumnKind::Timestamp:
                    if (!CsvTextToTimestamp(raw, format, &cell.owned))
                        return fail(
                            bad(Tr("is not a date and time in the form %1.").arg(format.dateFormat + u' ' + format.timeFormat)));
                    cell.type = Cell::Text;
                    cell.text = cell.owned;
                    break;
                }
                mask |= quint64(1) << col;
            }
            if (mask == 0)
                continue;  // a row with nothing in it
            // A non-null error from ImportRows fails the whole import, naming the record's line.
            if (const QString error = insert.Row(mask, cells); !error.isNull())
                return fail(Translate(QStringLiteral("Line %1: %2")).arg(line).arg(error));
            ++records;
            // Progress is the parser's position against the text's length; a false answer returns
            // Cancelled before the commit, with rows left at zero.
            if (progress && records % kProgressEvery == 0 && !progress(parser.Position(), body.size())) {
                result.status = CsvImportResult::Cancelled;
                return result;
            }
        }
        if (!parseError.isEmpty())
            return fail(parseError);
        if (keysGiven)
            ResetCountingKeys(db);
        // Rebuilt after the last row and before the commit, inside the same transaction as the
        // rows.
        if (bulk) {
            CommentIndex::Create(db);
            RunningTotals::Install(db);
        }
        tx.Commit();
        result.rows = records;
        // A last call reports the whole text read; its answer is ignored because the work is
        // already committed.
        if (progress)
            progress(body.size(), body.size());
    } catch (const DbError& e) {
        return fail(e.message());
    }
    return result;
}
