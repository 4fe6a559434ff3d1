#include "reports/ReportPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include "base/AtomicFile.h"
#include "reports/ReportCharts.h"

namespace {

constexpr double kLogicalDpi = 96.0;  // the documents are laid out at screen size and scaled
constexpr double kBandGap = 4.0;       // millimetres between header, body and footer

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

std::unique_ptr<QTextDocument> MakeDocument(const QString& html, double widthPx)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultStyleSheet(QLatin1String(kStyle));
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    doc->setTextWidth(widthPx);
    return doc;
}

double MmToPx(double mm) { return mm / 25.4 * kLogicalDpi; }

}  // namespace

QString ReportStyleSheet() { return QLatin1String(kStyle); }

ReportDocument::ReportDocument(const ScriptResult& result, const ReportPage& page) : m_page(page)
{
    m_body = std::make_unique<QTextDocument>();
    m_body->setDefaultStyleSheet(QLatin1String(kStyle));
    m_body->setDocumentMargin(0);
    for (size_t i = 0; i < result.charts.size(); ++i)
        m_body->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart:%1").arg(i)),
                            RenderReportChart(result.charts[i]));
    m_body->setHtml(result.html);
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::ApplyPageLayout(QPagedPaintDevice* device) const
{
    device->setPageLayout(QPageLayout(PageSizeOf(m_page.size), m_page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(m_page.marginLeft, m_page.marginTop, m_page.marginRight, m_page.marginBottom),
                                      QPageLayout::Millimeter));
}

namespace {

struct Bands {
    double width = 0, headerHeight = 0, footerHeight = 0, bodyHeight = 0;
};

Bands Measure(const ReportPage& page, QTextDocument* body)
{
    const QPageLayout layout(PageSizeOf(page.size), page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                             QPageLayout::Millimeter);
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    Bands b;
    b.width = MmToPx(area.width());
    if (!page.header.isEmpty())
        b.headerHeight = MakeDocument(BandHtml(page.header, 1, 1), b.width)->size().height() + MmToPx(kBandGap);
    if (!page.footer.isEmpty())
        b.footerHeight = MakeDocument(BandHtml(page.footer, 1, 1), b.width)->size().height() + MmToPx(kBandGap);
    b.bodyHeight = std::max(MmToPx(area.height()) - b.headerHeight - b.footerHeight, MmToPx(20));
    body->setPageSize(QSizeF(b.width, b.bodyHeight));
    return b;
}

}  // namespace

int ReportDocument::PageCount(int) const
{
    Measure(m_page, m_body.get());
    return std::max(1, m_body->pageCount());
}

int ReportDocument::Paint(QPagedPaintDevice* device, int dpi) const
{
    const Bands b = Measure(m_page, m_body.get());
    const int pages = std::max(1, m_body->pageCount());
    QPainter painter(device);
    if (!painter.isActive())
        return 0;
    const double scale = dpi / kLogicalDpi;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device->newPage();
        painter.save();
        painter.scale(scale, scale);
        if (!m_page.header.isEmpty()) {
            auto header = MakeDocument(BandHtml(m_page.header, page + 1, pages), b.width);
            header->drawContents(&painter);
        }
        painter.save();
        painter.translate(0, b.headerHeight - page * b.bodyHeight);
        const QRectF clip(0, page * b.bodyHeight, b.width, b.bodyHeight);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        painter.setClipRect(clip);
        m_body->documentLayout()->draw(&painter, ctx);
        painter.restore();
        if (!m_page.footer.isEmpty()) {
            auto footer = MakeDocument(BandHtml(m_page.footer, page + 1, pages), b.width);
            painter.translate(0, b.headerHeight + b.bodyHeight + MmToPx(kBandGap));
            footer->drawContents(&painter);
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
