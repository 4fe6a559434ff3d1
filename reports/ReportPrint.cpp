#include "reports/ReportPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "base/AtomicFile.h"
#include "reports/ReportCharts.h"

namespace {

constexpr double kLogicalDpi = 96.0;  // the documents are laid out at screen size and scaled
constexpr double kBandGap = 4.0;       // millimetres between header, body and footer
constexpr int kChunkRows = 48;         // table rows laid out together; about a page
constexpr int kWidthRows = 100;        // rows that decide a long table's column widths

QPageSize PageSizeOf(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("letter"))
        return QPageSize(QPageSize::Letter);
    if (n == QLatin1String("legal"))
        return QPageSize(QPageSize::Legal);
    if (n == QLatin1String("a3"))
        return QPageSize(QPageSize::A3);
    if (n == QLatin1String("a5"))
        return QPageSize(QPageSize::A5);
    return QPageSize(QPageSize::A4);
}

QString BandHtml(QString html, int page, int pages)
{
    return html.replace(QLatin1String("{page}"), QString::number(page)).replace(QLatin1String("{pages}"), QString::number(pages));
}

const char* const kStyle =
    "body { font-family: 'DejaVu Sans', sans-serif; font-size: 9pt; color: #222; }"
    "h1 { font-size: 16pt; color: #1d3f6e; margin-bottom: 2px; } h2 { font-size: 12pt; color: #1d3f6e; margin: 10px 0 4px 0; }"
    "h3 { font-size: 10pt; margin: 8px 0 2px 0; } .sub { color: #666; } .right, td.num { text-align: right; }"
    "table { border-collapse: collapse; } th { background-color: #1d3f6e; color: white; font-weight: bold; padding: 3px; }"
    "td { padding: 2px 3px; } tr.total td { font-weight: bold; border-top: 1px solid #1d3f6e; }"
    "tr.group td { background-color: #e6ecf5; font-weight: bold; } tr.odd td { background-color: #f6f8fb; }";

double MmToPx(double mm) { return mm / 25.4 * kLogicalDpi; }

QTextTable* FirstTable(QTextDocument* doc)
{
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
            return t;
    return nullptr;
}

std::unique_ptr<QTextDocument> MakeDocument(const QString& html, double widthPx, const QString& css = {},
                                            const std::vector<QImage>* charts = nullptr,
                                            const QList<QTextLength>& columnWidths = {})
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultStyleSheet(QLatin1String(kStyle) + css);
    doc->setDocumentMargin(0);
    if (charts && html.contains(QLatin1String("chart:")))
        for (size_t i = 0; i < charts->size(); ++i)
            doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart:%1").arg(i)), (*charts)[i]);
    doc->setHtml(html);
    if (!columnWidths.isEmpty())
        if (QTextTable* t = FirstTable(doc.get()); t && t->columns() == columnWidths.size()) {
            QTextTableFormat f = t->format();
            f.setColumnWidthConstraints(columnWidths);
            t->setFormat(f);
        }
    doc->setTextWidth(widthPx);
    return doc;
}

// ---- The body cut into runs of text and tables of rows -------------------------------------

struct Tag {
    QString name;  // lower case
    bool closing = false, selfClosing = false;
    qsizetype start = 0, end = 0;  // end: after the '>'
};

// The tag at h[i] == '<'; false for a '<' that opens no tag.
bool ReadTag(const QString& h, qsizetype i, Tag* tag)
{
    const qsizetype n = h.size();
    qsizetype j = i + 1;
    tag->closing = j < n && h[j] == QLatin1Char('/');
    if (tag->closing)
        ++j;
    const qsizetype nameStart = j;
    while (j < n && (h[j].isLetterOrNumber() || h[j] == QLatin1Char('-')))
        ++j;
    if (j == nameStart || !h[nameStart].isLetter())
        return false;
    tag->name = h.mid(nameStart, j - nameStart).toLower();
    QChar quote;
    QChar previous;
    for (; j < n; ++j) {
        const QChar c = h[j];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && previous == QLatin1Char('=')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            break;
        }
        if (!c.isSpace())
            previous = c;
    }
    tag->start = i;
    tag->end = j < n ? j + 1 : n;
    tag->selfClosing = j < n && h[j - 1] == QLatin1Char('/');
    return true;
}

bool IsVoid(const QString& name)
{
    static const std::set<QString> names{"br", "img", "hr", "meta", "link", "input", "col", "area", "base", "wbr", "source", "param"};
    return names.count(name) > 0;
}

bool ClosesParagraph(const QString& name)
{
    static const std::set<QString> names{"p", "div", "table", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "pre", "blockquote", "hr"};
    return names.count(name) > 0;
}

qsizetype SkipComment(const QString& h, qsizetype i)
{
    const qsizetype e = h.indexOf(QLatin1String("-->"), i + 4);
    return e < 0 ? h.size() : e + 3;
}

// The first tag at or after from, past comments and any '<' that starts no tag; false when
// the text has none left.
bool NextTag(const QString& h, qsizetype from, Tag* tag)
{
    for (qsizetype i = from; (i = h.indexOf(QLatin1Char('<'), i)) >= 0;) {
        if (h.mid(i, 4) == QLatin1String("<!--"))
            i = SkipComment(h, i);
        else if (ReadTag(h, i, tag))
            return true;
        else
            ++i;
    }
    return false;
}

struct BodyRow {
    QString html;
    bool group = false;  // a group title: kept with the row after it
};

struct BodyTable {
    QString open;  // the <table ...> tag
    QString head;  // the header rows, repeated on each page
    std::vector<BodyRow> rows;
};

struct BodyPart {
    QString run;  // text between tables, when no table
    std::optional<BodyTable> table;
};

struct Body {
    std::vector<BodyPart> parts;
    QString css;  // the body's own <style> rules, for every band
};

// Reads the table whose tag is t up to its end (*next: after </table>); nullopt when its rows
// cannot be cut apart (spanning rows, captions, cells outside rows).
std::optional<BodyTable> ReadTable(const QString& h, const Tag& t, qsizetype* next)
{
    static const QRegularExpression groupClass(QStringLiteral("class\\s*=\\s*[\"']?[^\"'>]*\\bgroup\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    BodyTable table;
    table.open = h.mid(t.start, t.end - t.start);
    bool splittable = true, inHead = false, sawHead = false;
    qsizetype rowStart = -1;
    bool rowHead = false, rowHasTd = false, rowGroup = false;
    auto endRow = [&](qsizetype end) {
        if (rowStart < 0)
            return;
        const QString row = h.mid(rowStart, end - rowStart);
        if (rowHead || (!sawHead && !rowHasTd && table.rows.empty()))
            table.head += row;
        else
            table.rows.push_back({row, rowGroup});
        rowStart = -1;
    };
    int nested = 0;
    qsizetype j = t.end;
    const qsizetype n = h.size();
    for (;;) {
        Tag g;
        if (!NextTag(h, j, &g)) {
            endRow(n);
            *next = n;
            break;
        }
        j = g.end;
        if (g.name == QLatin1String("table")) {
            if (!g.closing) {
                ++nested;
            } else if (nested > 0) {
                --nested;
            } else {
                endRow(g.start);
                *next = g.end;
                break;
            }
            continue;
        }
        if (nested > 0)
            continue;
        if (g.name == QLatin1String("thead") || g.name == QLatin1String("tbody") || g.name == QLatin1String("tfoot")) {
            endRow(g.start);
            inHead = g.name == QLatin1String("thead") && !g.closing;
            sawHead = sawHead || inHead;
        } else if (g.name == QLatin1String("tr")) {
            if (g.closing) {
                endRow(g.end);
            } else {
                endRow(g.start);
                rowStart = g.start;
                rowHead = inHead;
                rowHasTd = false;
                rowGroup = groupClass.match(h.mid(g.start, g.end - g.start)).hasMatch();
            }
        } else if (g.name == QLatin1String("td") || g.name == QLatin1String("th")) {
            if (rowStart < 0 || h.mid(g.start, g.end - g.start).contains(QLatin1String("rowspan"), Qt::CaseInsensitive))
                splittable = false;
            rowHasTd = rowHasTd || g.name == QLatin1String("td");
        } else if (g.name == QLatin1String("caption") || g.name == QLatin1String("colgroup") || g.name == QLatin1String("col")) {
            splittable = false;
        }
    }
    if (!splittable)
        return std::nullopt;
    return table;
}

Body SplitBody(const QString& h)
{
    Body body;
    QStringList open;  // elements open outside the tables; a table inside one stays in its run
    qsizetype runStart = 0, i = 0;
    const qsizetype n = h.size();
    auto endRun = [&](qsizetype end) {
        const QString run = h.mid(runStart, end - runStart);
        if (!run.trimmed().isEmpty())
            body.parts.push_back({run, std::nullopt});
    };
    Tag t;
    while (NextTag(h, i, &t)) {
        if (!t.closing && (t.name == QLatin1String("style") || t.name == QLatin1String("script") || t.name == QLatin1String("title"))) {
            qsizetype e = h.indexOf(QLatin1String("</") + t.name, t.end, Qt::CaseInsensitive);
            if (e < 0)
                e = n;
            if (t.name == QLatin1String("style"))
                body.css += h.mid(t.end, e - t.end) + QLatin1Char('\n');
            i = e;
            if (e == n)
                break;
            continue;
        }
        if (!t.closing && ClosesParagraph(t.name) && !open.isEmpty() && open.last() == QLatin1String("p"))
            open.removeLast();
        if (t.name == QLatin1String("table") && !t.closing && open.isEmpty()) {
            qsizetype next = n;
            auto table = ReadTable(h, t, &next);
            if (table) {
                endRun(t.start);
                if (!table->head.isEmpty() || !table->rows.empty())
                    body.parts.push_back({QString(), std::move(table)});
                runStart = next;
            }
            i = next;
            continue;
        }
        i = t.end;
        if (IsVoid(t.name) || t.selfClosing || t.name == QLatin1String("html") || t.name == QLatin1String("body") ||
            t.name == QLatin1String("head"))
            continue;
        if (t.closing) {
            const qsizetype k = open.lastIndexOf(t.name);
            if (k >= 0)
                open.resize(k);
        } else {
            open.append(t.name);
        }
    }
    endRun(n);
    return body;
}

// ---- Measuring ----------------------------------------------------------------------------------

double CellContentTop(QAbstractTextDocumentLayout* layout, const QTextTableCell& cell)
{
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    return layout->blockBoundingRect(cell.firstCursorPosition().block()).top() - f.topPadding() - f.topBorder();
}

// The top of each row; NaN for a row no cell starts in. The tallest cell of a row starts at its top
// whatever its alignment, so the smallest of the cells' tops is the row's.
std::vector<double> RowTops(QTextDocument* doc, QTextTable* t)
{
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    std::vector<double> tops(t->rows(), std::nan(""));
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue;
            const double top = CellContentTop(layout, cell);
            if (std::isnan(tops[r]) || top < tops[r])
                tops[r] = top;
        }
    return tops;
}

// The left edge of each column, from cells that span one column; empty when one is not known.
std::vector<double> ColumnLefts(QTextDocument* doc, QTextTable* t)
{
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    std::vector<double> lefts(t->columns(), std::nan(""));
    int known = 0;
    for (int r = 0; r < t->rows() && known < t->columns(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            if (!std::isnan(lefts[c]))
                continue;
            const QTextTableCell cell = t->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c || cell.columnSpan() != 1)
                continue;
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            lefts[c] = layout->blockBoundingRect(cell.firstCursorPosition().block()).left() - f.leftPadding() - f.leftBorder();
            ++known;
        }
    if (known < t->columns())
        return {};
    return lefts;
}

QList<QTextLength> WidthsFromLefts(const std::vector<double>& lefts)
{
    QList<QTextLength> widths;
    for (size_t c = 0; c + 1 < lefts.size(); ++c)
        widths << QTextLength(QTextLength::FixedLength, std::max(1.0, lefts[c + 1] - lefts[c]));
    widths << QTextLength();  // the last column takes what is left
    return widths;
}


// ---- Plain rows: cells of text, drawn without a document ---------------------------------------
// Qt lays out a table row in about a quarter of a millisecond; a row whose cells hold only text
// (in inline formatting) is measured and drawn here instead, in the look Qt gives a sample of it.

bool IsInlineFormat(const QString& name)
{
    static const std::set<QString> names{"b", "i", "u", "strong", "em", "font", "span", "small", "big", "code", "tt", "s", "strike"};
    return names.count(name) > 0;
}

// HTML text as it shows: entities decoded, white space run together; nullopt for an entity not known here.
std::optional<QString> PlainText(const QString& h, qsizetype from, qsizetype to)
{
    static const QHash<QString, QChar> named{{"amp", QLatin1Char('&')},  {"lt", QLatin1Char('<')},   {"gt", QLatin1Char('>')},
                                              {"quot", QLatin1Char('"')}, {"apos", QLatin1Char('\'')}, {"nbsp", QChar(0xa0)},
                                              {"ndash", QChar(0x2013)},   {"mdash", QChar(0x2014)},   {"euro", QChar(0x20ac)},
                                              {"hellip", QChar(0x2026)},  {"middot", QChar(0xb7)},    {"times", QChar(0xd7)},
                                              {"copy", QChar(0xa9)},      {"pound", QChar(0xa3)},     {"yen", QChar(0xa5)}};
    QString out;
    out.reserve(to - from);
    bool space = false;
    for (qsizetype i = from; i < to; ++i) {
        QChar c = h[i];
        if (c == QLatin1Char('&')) {
            const qsizetype semi = h.indexOf(QLatin1Char(';'), i);
            if (semi < 0 || semi >= to || semi - i > 10)
                return std::nullopt;
            const QString name = h.mid(i + 1, semi - i - 1);
            if (name.startsWith(QLatin1Char('#'))) {
                bool ok = false;
                const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                            : name.mid(1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0xffff)
                    return std::nullopt;
                c = QChar(char16_t(code));
            } else if (const auto it = named.constFind(name); it != named.constEnd()) {
                c = *it;
            } else {
                return std::nullopt;
            }
            i = semi;
        } else if (c.isSpace() && c != QChar(0xa0)) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out += QLatin1Char(' ');
        space = false;
        out += c;
    }
    return out;
}

struct PlainRow {
    QString signature;  // the row's tags: rows that share them look alike
    QString sample;     // the row with each cell's text replaced by a sample letter
    QStringList texts;
};

// A row whose cells hold text wrapped only in inline formatting; nullopt for anything else.
std::optional<PlainRow> ReadPlainRow(const QString& h)
{
    Tag tr;
    if (!h.startsWith(QLatin1Char('<')) || !ReadTag(h, 0, &tr) || tr.name != QLatin1String("tr") || tr.closing)
        return std::nullopt;
    PlainRow row;
    row.signature = h.left(tr.end);
    row.sample = row.signature;
    qsizetype i = tr.end;
    const qsizetype n = h.size();
    while (i < n) {
        const qsizetype lt = h.indexOf(QLatin1Char('<'), i);
        if (lt < 0 ? !h.mid(i).trimmed().isEmpty() : !h.mid(i, lt - i).trimmed().isEmpty())
            return std::nullopt;  // text outside a cell
        if (lt < 0)
            break;
        Tag cell;
        if (!ReadTag(h, lt, &cell))
            return std::nullopt;
        if (cell.name == QLatin1String("tr") && cell.closing)
            break;
        if (cell.closing || (cell.name != QLatin1String("td") && cell.name != QLatin1String("th")))
            return std::nullopt;
        // prefix tags, one text, suffix tags, up to the cell's end
        QString prefix, suffix;
        qsizetype j = cell.end, textFrom = -1, textTo = -1;
        for (;;) {
            const qsizetype next = h.indexOf(QLatin1Char('<'), j);
            const qsizetype stop = next < 0 ? n : next;
            if (!h.mid(j, stop - j).trimmed().isEmpty()) {
                if (textFrom >= 0)
                    return std::nullopt;  // text, tags, text again
                textFrom = j;
                textTo = stop;
            }
            if (next < 0) {
                i = n;
                break;
            }
            Tag t;
            if (!ReadTag(h, next, &t))
                return std::nullopt;
            if (t.name == QLatin1String("td") || t.name == QLatin1String("th") || t.name == QLatin1String("tr")) {
                i = (t.closing && t.name != QLatin1String("tr")) ? t.end : next;
                break;
            }
            if (!IsInlineFormat(t.name))
                return std::nullopt;
            (textFrom < 0 ? prefix : suffix) += h.mid(t.start, t.end - t.start);
            j = t.end;
        }
        const auto text = textFrom < 0 ? std::optional<QString>(QString()) : PlainText(h, textFrom, textTo);
        if (!text)
            return std::nullopt;
        const QString open = h.mid(cell.start, cell.end - cell.start);
        row.signature += open + prefix + QChar(1) + suffix + QChar(2);
        row.sample += open + prefix + QLatin1Char('X') + suffix + QLatin1String("</") + cell.name + QLatin1Char('>');
        row.texts << *text;
    }
    row.sample += QLatin1String("</tr>");
    return row;
}

// The rows a table's column widths are measured from, in order: the first rows, then for each
// kind of row and each of its cells the rows with the longest texts, and the last rows. Rows that
// are not plain text count by their whole text.
std::vector<size_t> WidthSampleRows(const BodyTable& table, const std::vector<std::optional<PlainRow>>& read)
{
    constexpr size_t kLongest = 3;  // per kind of row and cell: digits and letters differ in width
    constexpr size_t kLast = 3;
    const size_t n = table.rows.size();
    std::set<size_t> picked;
    for (size_t r = 0; r < n && r < size_t(kWidthRows); ++r)
        picked.insert(r);
    for (size_t r = n > kLast ? n - kLast : 0; r < n; ++r)
        picked.insert(r);
    // By the row's kind and the cell's place: the longest texts and their rows, shortest first.
    QHash<QString, std::vector<std::multimap<qsizetype, size_t>>> longest;
    for (size_t r = size_t(kWidthRows); r < n; ++r) {
        QStringList texts;
        QString kind;
        if (read[r]) {
            texts = read[r]->texts;
            kind = read[r]->signature;
        } else {
            texts << table.rows[r].html;
            kind = QStringLiteral("\x01");
        }
        auto& cells = longest[kind];
        if (cells.size() < size_t(texts.size()))
            cells.resize(texts.size());
        for (qsizetype c = 0; c < texts.size(); ++c) {
            auto& best = cells[size_t(c)];
            const qsizetype length = texts[c].size();
            if (best.size() < kLongest || length > best.begin()->first) {
                best.emplace(length, r);
                if (best.size() > kLongest)
                    best.erase(best.begin());
            }
        }
    }
    for (const auto& cells : longest)
        for (const auto& best : cells)
            for (const auto& [length, r] : best)
                picked.insert(r);
    return {picked.begin(), picked.end()};
}

struct CellStyle {
    double x = 0, width = 0;               // the cell, paddings and borders included
    double textX = 0, textWidth = 0;       // where its text goes
    double padTop = 0, padBottom = 0;      // padding and border above and below the text
    double lineHeight = 0;
    QFont font;
    double advance[128] = {};  // of each ASCII letter: a text narrower than its cell needs no shaping
    // Texts laid out for this cell, kept for the rows that repeat them (days, logins, hours ...).
    struct Shaped {
        std::shared_ptr<QTextLayout> layout;
        int lines = 0;  // 0: a word wider than the cell
    };
    mutable QHash<QString, Shaped> shaped;
    QColor color;
    QTextOption option;
    Qt::Alignment vertical = Qt::AlignTop;
    QBrush background;
    double border[4] = {0, 0, 0, 0};  // top, bottom, left, right
    QBrush borderBrush[4];
};

struct RowStyle {
    bool plain = false;  // false: rows of this look go through a document
    double spacing = 0;  // between rows
    double extra = 0;    // what Qt adds to a row beyond its cells' text and paddings
    bool oneBackground = false;
    std::vector<CellStyle> cells;
};

struct PlainRowLayout {
    int style = 0;
    QStringList texts;
    double height = 0;
};


// How the rows with this sample look: laid out once by Qt, the sample followed by an empty row
// whose top gives the sample's height.
RowStyle MakeRowStyle(const QString& open, const QString& sample, const QList<QTextLength>& widths, double pageWidth,
                      const QString& css)
{
    RowStyle style;
    auto doc = MakeDocument(open + sample + QLatin1String("<tr><td></td></tr></table>"), pageWidth, css, nullptr, widths);
    QTextTable* t = FirstTable(doc.get());
    if (!t || t->rows() != 2 || t->format().border() > 0)
        return style;
    const std::vector<double> tops = RowTops(doc.get(), t);
    if (std::isnan(tops[0]) || std::isnan(tops[1]))
        return style;
    const QTextTableFormat tf = t->format();
    style.spacing = tf.borderCollapse() ? 0 : tf.cellSpacing();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QColor text = QGuiApplication::palette().color(QPalette::Text);
    double tallest = 0;
    for (int c = 0; c < t->columns(); ++c) {
        const QTextTableCell cell = t->cellAt(0, c);
        if (!cell.isValid() || cell.column() != c || cell.row() != 0)
            continue;
        const QTextBlock block = cell.firstCursorPosition().block();
        if (block != cell.lastCursorPosition().block() || !block.layout() || block.layout()->lineCount() != 1)
            return style;
        const QTextBlockFormat bf = block.blockFormat();
        if (bf.topMargin() != 0 || bf.bottomMargin() != 0 || bf.leftMargin() != 0 || bf.rightMargin() != 0 || bf.indent() != 0 ||
            bf.textIndent() != 0)
            return style;
        const QTextCharFormat cf = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        // The cell's background comes to its text too; the same colour draws nothing more.
        const bool textBackground = cf.background().style() != Qt::NoBrush && cf.background() != f.background();
        if (textBackground || cf.verticalAlignment() != QTextCharFormat::AlignNormal || cf.isAnchor())
            return style;
        const QRectF r = layout->blockBoundingRect(block);
        CellStyle cs;
        const QTextFrameFormat::BorderStyle styles[4] = {f.topBorderStyle(), f.bottomBorderStyle(), f.leftBorderStyle(), f.rightBorderStyle()};
        const double widths4[4] = {f.topBorder(), f.bottomBorder(), f.leftBorder(), f.rightBorder()};
        const QBrush brushes[4] = {f.topBorderBrush(), f.bottomBorderBrush(), f.leftBorderBrush(), f.rightBorderBrush()};
        for (int k = 0; k < 4; ++k) {
            if (widths4[k] > 0 && styles[k] != QTextFrameFormat::BorderStyle_Solid && styles[k] != QTextFrameFormat::BorderStyle_None)
                return style;
            cs.border[k] = styles[k] == QTextFrameFormat::BorderStyle_None ? 0 : widths4[k];
            cs.borderBrush[k] = brushes[k];
        }
        cs.textX = r.left();
        cs.textWidth = r.width();
        cs.x = r.left() - f.leftPadding() - f.leftBorder();
        cs.width = r.width() + f.leftPadding() + f.rightPadding() + f.leftBorder() + f.rightBorder();
        cs.padTop = f.topPadding() + f.topBorder();
        cs.padBottom = f.bottomPadding() + f.bottomBorder();
        cs.lineHeight = r.height();
        cs.font = cf.font().resolve(doc->defaultFont());
        const QFontMetricsF metrics(cs.font);
        for (char16_t c = 32; c < 127; ++c)
            cs.advance[c] = metrics.horizontalAdvance(QChar(c));
        cs.color = cf.foreground().style() != Qt::NoBrush ? cf.foreground().color() : text;
        cs.option = QTextOption(bf.alignment() & Qt::AlignHorizontal_Mask);
        cs.option.setWrapMode(QTextOption::WordWrap);
        if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
            cs.vertical = Qt::AlignVCenter;
        else if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
            cs.vertical = Qt::AlignBottom;
        cs.background = f.background();
        tallest = std::max(tallest, cs.padTop + cs.lineHeight + cs.padBottom);
        style.cells.push_back(cs);
    }
    style.extra = (tops[1] - tops[0]) - style.spacing - tallest;
    style.oneBackground = !style.cells.empty() && style.cells.front().background.style() == Qt::SolidPattern;
    for (size_t c = 1; c < style.cells.size() && style.oneBackground; ++c)
        style.oneBackground = style.cells[c].background == style.cells.front().background &&
                              std::abs(style.cells[c].x - (style.cells[c - 1].x + style.cells[c - 1].width)) < 0.01;
    if (style.cells.empty() || style.extra < -0.01)
        return style;
    style.plain = true;
    return style;
}

constexpr qsizetype kShapedTexts = 1000;  // per cell; the cache starts again when full

const CellStyle::Shaped& Shape(const CellStyle& cs, const QString& text)
{
    if (const auto it = cs.shaped.constFind(text); it != cs.shaped.constEnd())
        return *it;
    if (cs.shaped.size() >= kShapedTexts)
        cs.shaped.clear();
    CellStyle::Shaped out;
    out.layout = std::make_shared<QTextLayout>(text, cs.font);
    out.layout->setCacheEnabled(true);  // drawing it then needs no second shaping
    out.layout->setTextOption(cs.option);
    out.layout->beginLayout();
    bool fits = true;
    for (QTextLine line = out.layout->createLine(); line.isValid(); line = out.layout->createLine()) {
        line.setLineWidth(cs.textWidth);
        line.setPosition(QPointF(0, out.lines * cs.lineHeight));
        fits = fits && line.naturalTextWidth() <= cs.textWidth + 0.01;
        ++out.lines;
    }
    out.layout->endLayout();
    if (!fits)
        out.lines = 0;
    return *cs.shaped.insert(text, std::move(out));
}

// Lines of text in a cell; 0 when a word is wider than the cell (Qt would widen the column).
int CountLines(const CellStyle& cs, const QString& text)
{
    if (text.isEmpty())
        return 1;
    // Letters side by side, without kerning, are a little wider than shaped text: what fits so fits.
    double width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 128 || cs.advance[c.unicode()] <= 0) {
            width = -1;
            break;
        }
        width += cs.advance[c.unicode()];
    }
    if (width >= 0 && width <= cs.textWidth - 2)
        return 1;
    return Shape(cs, text).lines;
}

// The row's height, or 0 when it does not fit the sample's look.
double PlainRowHeight(const RowStyle& style, const QStringList& texts)
{
    if (texts.size() > qsizetype(style.cells.size()))
        return 0;
    double tallest = 0;
    for (size_t c = 0; c < style.cells.size(); ++c) {
        const CellStyle& cs = style.cells[c];
        const int lines = CountLines(cs, qsizetype(c) < texts.size() ? texts[qsizetype(c)] : QString());
        if (lines == 0)
            return 0;
        tallest = std::max(tallest, cs.padTop + lines * cs.lineHeight + cs.padBottom);
    }
    return tallest + style.extra + style.spacing;
}

// Draws the row with its top at y; the painter's pen is left as the last cell's text colour.
void DrawPlainRow(QPainter* painter, const RowStyle& style, const PlainRowLayout& row, double y)
{
    const double height = row.height - style.spacing;
    // One rectangle for a row whose cells share a background and touch; each cell's own otherwise.
    if (style.oneBackground)
        painter->fillRect(QRectF(style.cells.front().x, y, style.cells.back().x + style.cells.back().width - style.cells.front().x, height),
                          style.cells.front().background);
    for (size_t c = 0; c < style.cells.size(); ++c) {
        const CellStyle& cs = style.cells[c];
        if (!style.oneBackground && cs.background.style() != Qt::NoBrush)
            painter->fillRect(QRectF(cs.x, y, cs.width, height), cs.background);
        const QRectF edges[4] = {QRectF(cs.x, y, cs.width, cs.border[0]), QRectF(cs.x, y + height - cs.border[1], cs.width, cs.border[1]),
                                 QRectF(cs.x, y, cs.border[2], height), QRectF(cs.x + cs.width - cs.border[3], y, cs.border[3], height)};
        for (int k = 0; k < 4; ++k)
            if (cs.border[k] > 0)
                painter->fillRect(edges[k], cs.borderBrush[k]);
    }
    for (size_t c = 0; c < style.cells.size(); ++c) {
        const CellStyle& cs = style.cells[c];
        const QString text = qsizetype(c) < row.texts.size() ? row.texts[qsizetype(c)] : QString();
        if (text.isEmpty())
            continue;
        const CellStyle::Shaped& shaped = Shape(cs, text);
        const double room = height - style.extra - cs.padTop - cs.padBottom;
        const double textHeight = shaped.lines * cs.lineHeight;
        double top = y + cs.padTop;
        if (cs.vertical == Qt::AlignVCenter)
            top += (room - textHeight) / 2;
        else if (cs.vertical == Qt::AlignBottom)
            top += room - textHeight;
        if (painter->pen().color() != cs.color)
            painter->setPen(cs.color);
        shaped.layout->draw(painter, QPointF(cs.textX, top));
    }
}

struct Source {
    QString html;
    QList<QTextLength> widths;
};

struct Unit {
    int source = 0;
    double top = 0, bottom = 0;
    bool keepWithNext = false;
    int table = -1;
    bool header = false;
    int plain = -1;  // a row drawn without a document (source unused); neither: space
};

struct Slice {
    int source = 0;
    double top = 0, bottom = 0;  // in the source's document
    double y = 0;                // on the page, below the header band
    int plain = -1;
};

}  // namespace

struct ReportDocument::Plan {
    double width = 0, headerHeight = 0, footerHeight = 0, bodyHeight = 0;
    QString css;
    std::vector<Source> sources;
    std::vector<RowStyle> styles;
    std::vector<PlainRowLayout> rows;
    std::vector<std::vector<Slice>> pages;
};

namespace {

class Planner {
public:
    Planner(ReportDocument::Plan& plan, const std::vector<QImage>& charts) : m_plan(plan), m_charts(charts) {}

    // beforeTable: the run ends at its last line, as a table set right after text starts there.
    // afterTable: its first block keeps the space above it that a document's first block loses.
    void AddRun(const QString& html, bool beforeTable, bool afterTable)
    {
        const int source = AddSource(html, {});
        auto doc = Make(source);
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        if (afterTable && doc->begin().isValid() && doc->begin().blockFormat().topMargin() > 0)
            m_units.push_back({-1, 0, doc->begin().blockFormat().topMargin(), false, -1, false});
        double height = doc->size().height();
        if (beforeTable && doc->rootFrame()->childFrames().isEmpty()) {
            const double last = layout->blockBoundingRect(doc->lastBlock()).bottom();
            if (last > 0 && last < height)
                height = last;
        }
        struct Break {
            double top;
            bool keep;
        };
        std::vector<Break> breaks;
        bool afterFrame = false;
        for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
            // A frame (a table kept whole, a float) stays with the block before it, and so does the
            // block that closes it.
            if (it.currentFrame()) {
                afterFrame = true;
                continue;
            }
            const QTextBlock block = it.currentBlock();
            const QRectF rect = layout->blockBoundingRect(block);
            const bool keep = block.blockFormat().headingLevel() > 0;
            if (breaks.empty()) {
                breaks.push_back({0, keep});
            } else if (!afterFrame && rect.top() > breaks.back().top + 0.5 && rect.top() < height) {
                breaks.push_back({rect.top(), keep});
            } else {
                breaks.back().keep = keep;
            }
            afterFrame = false;
            // A block taller than a page breaks between its lines.
            if (rect.height() > m_plan.bodyHeight && block.layout())
                for (int l = 1; l < block.layout()->lineCount(); ++l) {
                    const double top = rect.top() + block.layout()->lineAt(l).y();
                    if (top > breaks.back().top + 0.5 && top < height)
                        breaks.push_back({top, false});
                }
        }
        if (breaks.empty())
            breaks.push_back({0, false});
        for (size_t i = 0; i < breaks.size(); ++i)
            m_units.push_back({source, breaks[i].top, i + 1 < breaks.size() ? breaks[i + 1].top : height, breaks[i].keep, -1, false});
    }

    void AddTable(const BodyTable& table)
    {
        const int id = m_tables++;
        const QString close = QStringLiteral("</table>");
        const size_t n = table.rows.size();
        std::vector<std::optional<PlainRow>> read(n);
        for (size_t r = 0; r < n; ++r)
            read[r] = ReadPlainRow(table.rows[r].html);
        // The columns are measured once, so that they line up on every page: from the header, the
        // first rows and the rows that hold each column's longest texts (totals and late rows too).
        QList<QTextLength> widths;
        {
            QString html = table.open + table.head;
            const std::vector<size_t> sample = WidthSampleRows(table, read);
            for (size_t r : sample)
                html += table.rows[r].html;
            html += close;
            auto doc = MakeDocument(html, m_plan.width, m_plan.css, &m_charts);
            QTextTable* t = FirstTable(doc.get());
            const std::vector<double> lefts = t && t->columns() > 1 ? ColumnLefts(doc.get(), t) : std::vector<double>();
            if (!lefts.empty()) {
                widths = WidthsFromLefts(lefts);
                // Qt counts a fixed width its own way (paddings, borders); a few rows measure the difference.
                QString few = table.open + table.head;
                for (size_t r = 0; r < table.rows.size() && r < 5; ++r)
                    few += table.rows[r].html;
                auto fixed = MakeDocument(few + close, m_plan.width, m_plan.css, &m_charts, widths);
                QTextTable* ft = FirstTable(fixed.get());
                const std::vector<double> got = ft ? ColumnLefts(fixed.get(), ft) : std::vector<double>();
                if (got.size() == lefts.size()) {
                    for (size_t c = 0; c + 1 < lefts.size(); ++c) {
                        const double diff = (got[c + 1] - got[c]) - (lefts[c + 1] - lefts[c]);
                        widths[qsizetype(c)] = QTextLength(QTextLength::FixedLength, std::max(1.0, widths[qsizetype(c)].rawValue() - diff));
                    }
                }
                FitWidestWords(table, read, sample, lefts, widths);
            }
        }
        if (!table.head.isEmpty()) {
            const int source = AddSource(table.open + table.head + close, widths);
            auto doc = Make(source);
            Unit header{source, 0, doc->size().height(), true, id, true};
            m_headers[id] = header;
            m_units.push_back(header);
        }
        // Rows of text go without a document, in the look of a sample of their kind.
        std::vector<int> plain(n, -1);
        QHash<QString, int> styles;
        for (size_t r = 0; r < n; ++r) {
            auto& row = read[r];
            if (!row)
                continue;
            int style = styles.value(row->signature, -2);
            if (style == -2) {
                m_plan.styles.push_back(MakeRowStyle(table.open, row->sample, widths, m_plan.width, m_plan.css));
                style = int(m_plan.styles.size()) - 1;
                styles.insert(row->signature, style);
            }
            if (!m_plan.styles[style].plain)
                continue;
            const double height = PlainRowHeight(m_plan.styles[style], row->texts);
            if (height <= 0)
                continue;
            plain[r] = int(m_plan.rows.size());
            m_plan.rows.push_back({style, std::move(row->texts), height});
        }
        for (size_t r = 0; r < n;) {
            if (plain[r] >= 0) {
                m_units.push_back({-1, 0, m_plan.rows[plain[r]].height, table.rows[r].group, id, false, plain[r]});
                ++r;
                continue;
            }
            size_t e = r;
            while (e < n && plain[e] < 0 && e - r < size_t(kChunkRows))
                ++e;
            AddRowChunk(table, id, widths, r, e);
            r = e;
        }
    }

    // Qt sizes a column by its width setting and its pieces between break opportunities, and
    // breaks "591,467.49" after a comma: a column narrower than a row's longest word widens here,
    // taking the room from the columns with the most to spare.
    void FitWidestWords(const BodyTable& table, const std::vector<std::optional<PlainRow>>& read,
                        const std::vector<size_t>& sample, const std::vector<double>& lefts, QList<QTextLength>& widths)
    {
        const size_t columns = lefts.size();
        std::vector<double> current(columns, 0), need(columns, 0);
        double right = lefts.back();
        QHash<QString, RowStyle> styles;
        auto columnAt = [&](double x) {
            size_t best = 0;
            for (size_t k = 1; k < columns; ++k)
                if (std::abs(lefts[k] - x) < std::abs(lefts[best] - x))
                    best = k;
            return best;
        };
        struct Span {
            size_t first, last;
            double need;
        };
        std::vector<Span> spans;
        for (size_t r : sample) {
            if (!read[r])
                continue;
            auto it = styles.find(read[r]->signature);
            if (it == styles.end())
                it = styles.insert(read[r]->signature, MakeRowStyle(table.open, read[r]->sample, widths, m_plan.width, m_plan.css));
            const RowStyle& style = *it;
            if (!style.plain || style.cells.size() != size_t(read[r]->texts.size()))
                continue;
            for (size_t c = 0; c < style.cells.size(); ++c) {
                const CellStyle& cs = style.cells[c];
                right = std::max(right, cs.x + cs.width);
                double word = 0;
                const QFontMetricsF metrics(cs.font);
                for (const QString& w : read[r]->texts[qsizetype(c)].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = std::max(word, metrics.horizontalAdvance(w));
                if (word <= 0)
                    continue;
                const double required = word + (cs.width - cs.textWidth) + 1;
                const size_t first = columnAt(cs.x);
                size_t end = first;  // the last column the cell spans
                while (end + 1 < columns && lefts[end + 1] < cs.x + cs.width - 0.5)
                    ++end;
                if (end == first)
                    need[first] = std::max(need[first], required);
                else
                    spans.push_back({first, end, required});
            }
        }
        for (size_t k = 0; k < columns; ++k)
            current[k] = (k + 1 < columns ? lefts[k + 1] : right) - lefts[k];
        for (const Span& s : spans) {
            double before = 0;
            for (size_t k = s.first; k < s.last; ++k)
                before += current[k];
            need[s.last] = std::max(need[s.last], s.need - before);
        }
        double shortage = 0;
        std::vector<double> wanted = current;
        for (size_t k = 0; k < columns; ++k)
            if (need[k] > current[k]) {
                wanted[k] = need[k];
                shortage += need[k] - current[k];
            }
        if (shortage <= 0)
            return;
        // The room comes from the columns with the most to spare, each down to its own need.
        while (shortage > 0.01) {
            size_t donor = columns;
            for (size_t k = 0; k < columns; ++k)
                if (wanted[k] == current[k] && current[k] - need[k] > 0.5 &&
                    (donor == columns || wanted[k] - need[k] > wanted[donor] - need[donor]))
                    donor = k;
            if (donor == columns)
                break;
            const double take = std::min(shortage, wanted[donor] - need[donor]);
            wanted[donor] -= take;
            shortage -= take;
            current[donor] = -1;  // gives once
        }
        for (size_t k = 0; k + 1 < columns; ++k) {
            const double from = (k + 1 < columns ? lefts[k + 1] : right) - lefts[k];
            widths[qsizetype(k)] =
                QTextLength(QTextLength::FixedLength, std::max(1.0, widths[qsizetype(k)].rawValue() + wanted[k] - from));
        }
    }

    // Rows a to b of the table laid out by Qt as one document.
    void AddRowChunk(const BodyTable& table, int id, const QList<QTextLength>& widths, size_t a, size_t b)
    {
        const QString close = QStringLiteral("</table>");
        const size_t n = table.rows.size();
        // One row more than the chunk shows gives the bottom of its last row.
        const size_t end = std::min(n, b + 1);
        QString html = table.open;
        for (size_t r = a; r < end; ++r)
            html += table.rows[r].html;
        html += close;
        const int source = AddSource(html, widths);
        auto doc = Make(source);
        QTextTable* t = FirstTable(doc.get());
        std::vector<double> tops;
        if (t && size_t(t->rows()) == end - a)
            tops = RowTops(doc.get(), t);
        if (tops.empty()) {
            // Rows the document did not keep apart: the chunk goes as one band.
            m_plan.sources[source].html = table.open;
            for (size_t r = a; r < b; ++r)
                m_plan.sources[source].html += table.rows[r].html;
            m_plan.sources[source].html += close;
            auto whole = Make(source);
            m_units.push_back({source, 0, whole->size().height(), false, id, false});
            return;
        }
        const double height = doc->size().height();
        for (size_t r = a; r < b; ++r) {
            const size_t k = r - a;
            if (std::isnan(tops[k]) && k > 0) {  // no cell starts here: part of the row above
                m_units.back().bottom = r + 1 == n ? height : tops[k + 1];
                continue;
            }
            const double top = (r == 0 && table.head.isEmpty()) || std::isnan(tops[k]) ? 0 : tops[k];
            double bottom = r + 1 == n ? height : tops[k + 1];
            if (std::isnan(bottom) || bottom < top)
                bottom = top;
            m_units.push_back({source, top, bottom, table.rows[r].group, id, false});
        }
    }

    void Place()
    {
        const double room = m_plan.bodyHeight;
        auto& pages = m_plan.pages;
        pages.assign(1, {});
        double y = 0;
        bool content = false;
        int openTable = -1;
        auto put = [&](int source, double top, double bottom, int plain = -1) {
            auto& page = pages.back();
            if (plain < 0 && !page.empty() && page.back().plain < 0 && page.back().source == source &&
                std::abs(page.back().bottom - top) < 0.01)
                page.back().bottom = bottom;
            else
                page.push_back({source, top, bottom, y, plain});
            y += bottom - top;
        };
        auto newPage = [&](const Unit& next) {
            pages.emplace_back();
            y = 0;
            content = false;
            // A table running on shows its header row first.
            if (!next.header && next.table >= 0 && next.table == openTable)
                if (auto h = m_headers.find(next.table); h != m_headers.end() && h->second.bottom - h->second.top < room / 2)
                    put(h->second.source, h->second.top, h->second.bottom);
        };
        for (size_t i = 0; i < m_units.size(); ++i) {
            const Unit& u = m_units[i];
            if (u.source < 0 && u.plain < 0) {  // space between bands: none at the top of a page
                if (content && y + (u.bottom - u.top) <= room)
                    y += u.bottom - u.top;
                continue;
            }
            // A header row or group title goes with what follows it, when the two fit on a page.
            double need = u.bottom - u.top;
            for (size_t j = i; m_units[j].keepWithNext && j + 1 < m_units.size() && need <= room; ++j)
                need += m_units[j + 1].bottom - m_units[j + 1].top;
            if (need > room)
                need = u.bottom - u.top;
            if (content && y + need > room + 0.01)
                newPage(u);
            double top = u.top;
            // Taller than what is left of an empty page: cut it, so that every page takes some of it.
            while (u.bottom - top > room - y + 0.01) {
                if (content) {
                    newPage(u);
                    continue;
                }
                const double part = room - y;
                put(u.source, top, top + part, u.plain);
                top += part;
                openTable = u.table;
                newPage(u);
            }
            put(u.source, top, u.bottom, u.plain);
            content = true;
            openTable = u.table;
        }
    }

private:
    int AddSource(const QString& html, const QList<QTextLength>& widths)
    {
        m_plan.sources.push_back({html, widths});
        return int(m_plan.sources.size()) - 1;
    }
    std::unique_ptr<QTextDocument> Make(int source)
    {
        const Source& s = m_plan.sources[source];
        return MakeDocument(s.html, m_plan.width, m_plan.css, &m_charts, s.widths);
    }

    ReportDocument::Plan& m_plan;
    const std::vector<QImage>& m_charts;
    std::vector<Unit> m_units;
    std::map<int, Unit> m_headers;
    int m_tables = 0;
};

}  // namespace

QString ReportStyleSheet() { return QLatin1String(kStyle); }

ReportDocument::ReportDocument(const ScriptResult& result, const ReportPage& page) : m_page(page), m_html(result.html)
{
    for (const ReportChart& chart : result.charts)
        m_charts.push_back(RenderReportChart(chart));
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::ApplyPageLayout(QPagedPaintDevice* device) const
{
    device->setPageLayout(QPageLayout(PageSizeOf(m_page.size), m_page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(m_page.marginLeft, m_page.marginTop, m_page.marginRight, m_page.marginBottom),
                                      QPageLayout::Millimeter));
}

const ReportDocument::Plan& ReportDocument::Layout() const
{
    if (m_plan)
        return *m_plan;
    auto plan = std::make_unique<Plan>();
    const QPageLayout layout(PageSizeOf(m_page.size), m_page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(m_page.marginLeft, m_page.marginTop, m_page.marginRight, m_page.marginBottom),
                             QPageLayout::Millimeter);
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    plan->width = MmToPx(area.width());
    if (!m_page.header.isEmpty())
        plan->headerHeight = MakeDocument(BandHtml(m_page.header, 1, 1), plan->width)->size().height() + MmToPx(kBandGap);
    if (!m_page.footer.isEmpty())
        plan->footerHeight = MakeDocument(BandHtml(m_page.footer, 1, 1), plan->width)->size().height() + MmToPx(kBandGap);
    plan->bodyHeight = std::max(MmToPx(area.height()) - plan->headerHeight - plan->footerHeight, MmToPx(20));

    const Body body = SplitBody(m_html);
    plan->css = body.css;
    Planner planner(*plan, m_charts);
    for (size_t i = 0; i < body.parts.size(); ++i) {
        if (body.parts[i].table)
            planner.AddTable(*body.parts[i].table);
        else
            planner.AddRun(body.parts[i].run, i + 1 < body.parts.size() && body.parts[i + 1].table,
                           i > 0 && body.parts[i - 1].table);
    }
    planner.Place();
    m_plan = std::move(plan);
    return *m_plan;
}

int ReportDocument::PageCount(int) const { return int(Layout().pages.size()); }

int ReportDocument::Paint(QPagedPaintDevice* device, int dpi) const
{
    const Plan& plan = Layout();
    const int pages = int(plan.pages.size());
    QPainter painter(device);
    if (!painter.isActive())
        return 0;
    const double scale = dpi / kLogicalDpi;
    // Pages go in order, so only the bands of the page before can be needed again.
    std::map<int, std::unique_ptr<QTextDocument>> docs;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device->newPage();
        painter.save();
        painter.scale(scale, scale);
        if (!m_page.header.isEmpty())
            MakeDocument(BandHtml(m_page.header, page + 1, pages), plan.width)->drawContents(&painter);
        std::map<int, std::unique_ptr<QTextDocument>> used;
        for (const Slice& s : plan.pages[page]) {
            if (s.source < 0 && s.plain < 0)
                continue;
            if (s.plain >= 0) {
                const PlainRowLayout& row = plan.rows[s.plain];
                const double y = plan.headerHeight + s.y - s.top;
                if (s.top > 0 || s.bottom < row.height) {  // a row taller than a page, in parts
                    painter.save();
                    painter.setClipRect(QRectF(0, y + s.top, plan.width, s.bottom - s.top));
                    DrawPlainRow(&painter, plan.styles[row.style], row, y);
                    painter.restore();
                } else {
                    DrawPlainRow(&painter, plan.styles[row.style], row, y);
                }
                continue;
            }
            auto it = docs.find(s.source);
            std::unique_ptr<QTextDocument> doc;
            if (it != docs.end()) {
                doc = std::move(it->second);
                docs.erase(it);
            } else if (auto u = used.find(s.source); u != used.end()) {
                doc = std::move(u->second);
            } else {
                const Source& src = plan.sources[s.source];
                doc = MakeDocument(src.html, plan.width, plan.css, &m_charts, src.widths);
            }
            painter.save();
            painter.translate(0, plan.headerHeight + s.y - s.top);
            const QRectF clip(0, s.top, plan.width, s.bottom - s.top);
            QAbstractTextDocumentLayout::PaintContext ctx;
            // Lines that only touch the band's edge belong to the band beside it.
            ctx.clip = clip.adjusted(0, 0.5, 0, -0.5);
            painter.setClipRect(clip);
            doc->documentLayout()->draw(&painter, ctx);
            painter.restore();
            used[s.source] = std::move(doc);
        }
        docs = std::move(used);
        if (!m_page.footer.isEmpty()) {
            painter.translate(0, plan.headerHeight + plan.bodyHeight + MmToPx(kBandGap));
            MakeDocument(BandHtml(m_page.footer, page + 1, pages), plan.width)->drawContents(&painter);
        }
        painter.restore();
    }
    return pages;
}

namespace {
bool PaintPdf(const ReportDocument& doc, QIODevice* out)
{
    QPdfWriter writer(out);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Hourvane"));
    doc.ApplyPageLayout(&writer);
    return doc.Paint(&writer, writer.resolution()) > 0;
}
}  // namespace

QByteArray ReportPdfBytes(const ReportDocument& doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PaintPdf(doc, &buffer);
    return buffer.data();
}

bool WriteReportPdf(const ReportDocument& doc, const QString& path, QString* error)
{
    // Streamed into the atomic writer's temporary file page by page: a year of detail is
    // thousands of pages, which need not be held in memory.
    const auto r = AtomicFile::WriteStreamed(path, [&](QIODevice& out) { return PaintPdf(doc, &out); },
                                             AtomicFile::Access::Private);
    if (!r && error)
        *error = r.error;
    return r.ok;
}
