#include "reports/ReportPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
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
        j = h.indexOf(QLatin1Char('<'), j);
        if (j < 0) {
            endRow(n);
            *next = n;
            break;
        }
        if (h.mid(j, 4) == QLatin1String("<!--")) {
            j = SkipComment(h, j);
            continue;
        }
        Tag g;
        if (!ReadTag(h, j, &g)) {
            ++j;
            continue;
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
    while ((i = h.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (h.mid(i, 4) == QLatin1String("<!--")) {
            i = SkipComment(h, i);
            continue;
        }
        Tag t;
        if (!ReadTag(h, i, &t)) {
            ++i;
            continue;
        }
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
};

struct Slice {
    int source = 0;
    double top = 0, bottom = 0;  // in the source's document
    double y = 0;                // on the page, below the header band
};

}  // namespace

struct ReportDocument::Plan {
    double width = 0, headerHeight = 0, footerHeight = 0, bodyHeight = 0;
    QString css;
    std::vector<Source> sources;
    std::vector<std::vector<Slice>> pages;
};

namespace {

class Planner {
public:
    Planner(ReportDocument::Plan& plan, const std::vector<QImage>& charts) : m_plan(plan), m_charts(charts) {}

    void AddRun(const QString& html)
    {
        const int source = AddSource(html, {});
        auto doc = Make(source);
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        const double height = doc->size().height();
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
        // The columns are measured once, from the header and the first rows, so that they line up on every page.
        QList<QTextLength> widths;
        {
            QString html = table.open + table.head;
            for (size_t r = 0; r < table.rows.size() && r < size_t(kWidthRows); ++r)
                html += table.rows[r].html;
            html += close;
            auto doc = MakeDocument(html, m_plan.width, m_plan.css, &m_charts);
            QTextTable* t = FirstTable(doc.get());
            const std::vector<double> lefts = t && t->columns() > 1 ? ColumnLefts(doc.get(), t) : std::vector<double>();
            if (!lefts.empty()) {
                widths = WidthsFromLefts(lefts);
                // Qt counts a fixed width its own way (paddings, borders); one pass measures the difference.
                auto fixed = MakeDocument(html, m_plan.width, m_plan.css, &m_charts, widths);
                QTextTable* ft = FirstTable(fixed.get());
                const std::vector<double> got = ft ? ColumnLefts(fixed.get(), ft) : std::vector<double>();
                if (got.size() == lefts.size()) {
                    for (size_t c = 0; c + 1 < lefts.size(); ++c) {
                        const double diff = (got[c + 1] - got[c]) - (lefts[c + 1] - lefts[c]);
                        widths[qsizetype(c)] = QTextLength(QTextLength::FixedLength, std::max(1.0, widths[qsizetype(c)].rawValue() - diff));
                    }
                }
            }
        }
        if (!table.head.isEmpty()) {
            const int source = AddSource(table.open + table.head + close, widths);
            auto doc = Make(source);
            Unit header{source, 0, doc->size().height(), true, id, true};
            m_headers[id] = header;
            m_units.push_back(header);
        }
        const size_t n = table.rows.size();
        for (size_t a = 0; a < n; a += kChunkRows) {
            const size_t b = std::min(n, a + kChunkRows);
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
                continue;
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
    }

    void Place()
    {
        const double room = m_plan.bodyHeight;
        auto& pages = m_plan.pages;
        pages.assign(1, {});
        double y = 0;
        bool content = false;
        int openTable = -1;
        auto put = [&](int source, double top, double bottom) {
            auto& page = pages.back();
            if (!page.empty() && page.back().source == source && std::abs(page.back().bottom - top) < 0.01)
                page.back().bottom = bottom;
            else
                page.push_back({source, top, bottom, y});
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
                put(u.source, top, top + part);
                top += part;
                openTable = u.table;
                newPage(u);
            }
            put(u.source, top, u.bottom);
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
    for (const BodyPart& part : body.parts) {
        if (part.table)
            planner.AddTable(*part.table);
        else
            planner.AddRun(part.run);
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

QByteArray ReportPdfBytes(const ReportDocument& doc)
{
    // Memory only: the finished bytes reach a file through the atomic writer (WriteReportPdf).
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Hourvane"));
        doc.ApplyPageLayout(&writer);
        doc.Paint(&writer, writer.resolution());
    }
    return buffer.data();
}

bool WriteReportPdf(const ReportDocument& doc, const QString& path, QString* error)
{
    const auto r = AtomicFile::Write(path, ReportPdfBytes(doc), AtomicFile::Access::Private);
    if (!r && error)
        *error = r.error;
    return r.ok;
}
