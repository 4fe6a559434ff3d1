// Report runs on the firm database (1,000,000 time records over ten years, about 100,000 a year):
// the summary by client over one year and over all records, and the time detail of one month and
// of one year, written to PDF. Each time runs from reading the template to the finished PDF bytes;
// the counters split it into the statement, the script, the pagination and the painting.
// Wall time is the benchmark's Time, CPU time its CPU (the whole process). The PDF is written as
// the program writes it, streamed through the atomic writer into a file; pdf_peak_MB is how far
// the process's peak memory rose above its size while the PDF was written.
// The floor of the year: the same strings at the same places on the same pages, drawn straight
// onto a QPdfWriter with none of our layout (what Qt's PDF writing alone costs here).
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <cstring>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextItem>
#include <fstream>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ui/Messages.h"
#include "data/DM.h"
#include "reports/ReportPrint.h"
#include "reports/ReportRunner.h"
#include "reports/fReports.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "support/FirmData.h"

namespace {
QTemporaryDir* g_home = nullptr;

QString PdfFile() { return g_home->path() + QStringLiteral("/report.pdf"); }

// One string as the report drew it.
struct Drawn {
    int page;
    QTransform transform;
    QPointF at;
    QFont font;
    QColor color;
    QString text;
};
std::vector<Drawn> g_items;
int g_pages = 0;
QPageLayout g_layout;
double g_yearMs = 0, g_floorMs = 0;

// Keeps the strings a painter draws, with their place, font and page; draws nothing.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & QPaintEngine::DirtyTransform)
            m_transform = s.transform();
        if (s.state() & QPaintEngine::DirtyPen)
            m_color = s.pen().color();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        items.push_back({page, m_transform, p, ti.font(), m_color, ti.text()});
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<Drawn> items;
    int page = 0;

private:
    QTransform m_transform;
    QColor m_color;
};

// A paged device with the page and resolution of the report's PDF writer, recording.
class Recorder : public QPagedPaintDevice {
public:
    Recorder() : QPagedPaintDevice(nullptr), m_pdf(&m_buffer)
    {
        m_pdf.setResolution(300);
        m_pdf.setPageLayout(g_layout);
    }
    bool newPage() override
    {
        ++engine.page;
        ++pages;
        return true;
    }
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_pdf.width();
        case PdmHeight: return m_pdf.height();
        case PdmWidthMM: return m_pdf.widthMM();
        case PdmHeightMM: return m_pdf.heightMM();
        case PdmNumColors: return m_pdf.colorCount();
        case PdmDepth: return m_pdf.depth();
        case PdmDpiX: return m_pdf.logicalDpiX();
        case PdmDpiY: return m_pdf.logicalDpiY();
        case PdmPhysicalDpiX: return m_pdf.physicalDpiX();
        case PdmPhysicalDpiY: return m_pdf.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

    RecordingEngine engine;
    int pages = 1;

private:
    QBuffer m_buffer;
    QPdfWriter m_pdf;
};

// Linux keeps the peak of the resident size; writing 5 to clear_refs sets it to the present size.
double StatusMB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}
double ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusMB("VmRSS:");
}
double PeakMemoryMB() { return StatusMB("VmHWM:"); }

void Setup()
{
    if (g_home)
        return;
    g_home = new QTemporaryDir;
    SetMessageHook([](const MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return int(QMessageBox::Yes);
    });
    OpenFirmSessionCopy(g_home->path());
    Secure->Security = false;
    InstallShippedReports(Config->ReportsPath);
}

// One run to PDF; the counters say how many rows and pages it made.
void RunToPdf(benchmark::State& state, const char* templateName, const QDate& from, const QDate& to, bool record = false)
{
    Setup();
    const QString file = Config->ReportsPath + QLatin1String(templateName) + QLatin1String(kReportExtension);
    size_t rows = 0, bytes = 0;
    int pages = 0;
    double sqlMs = 0, scriptMs = 0, layoutMs = 0, pdfMs = 0;
    double peakMB = 0;
    for (auto _ : state) {
        QElapsedTimer t, t0;
        t.start();
        t0.start();
        ReportFilters f;
        f.from = from;
        f.to = to;
        f.enabled = EnableFilters(ReadReportTemplate(file, nullptr)->Statement(QStringLiteral("SQL")), true);
        const auto r = PrepareReport(file, f, {});
        if (!r)
            qFatal("the report did not prepare");
        sqlMs += t.restart();
        const ScriptResult s = RenderReport(*r);
        scriptMs += t.restart();
        if (!s.ok)
            qFatal("script error at line %d: %s", s.errorLine, qPrintable(s.error));
        ReportDocument doc(s, r->report.page);
        pages = doc.PageCount(96);
        layoutMs += t.restart();
        const double before = ResetPeakMemory();
        QString error;
        if (!WriteReportPdf(doc, PdfFile(), &error))
            qFatal("%s", qPrintable(error));
        pdfMs += t.restart();
        peakMB = std::max(peakMB, PeakMemoryMB() - before);
        rows = r->main.rows.size();
        bytes = QFileInfo(PdfFile()).size();
        if (record) {
            g_yearMs = double(t0.nsecsElapsed()) / 1e6;
            {
                QBuffer scratch;
                QPdfWriter layout(&scratch);
                doc.ApplyPageLayout(&layout);
                g_layout = layout.pageLayout();
            }
            Recorder rec;
            doc.Paint(&rec, 300);
            g_items = std::move(rec.engine.items);
            g_pages = rec.pages;
        }
    }
    const double n = double(state.iterations());
    state.counters["sql_ms"] = sqlMs / n;
    state.counters["script_ms"] = scriptMs / n;
    state.counters["layout_ms"] = layoutMs / n;
    state.counters["pdf_ms"] = pdfMs / n;
    state.counters["rows"] = double(rows);
    state.counters["pages"] = pages;
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
    state.counters["pdf_peak_MB"] = peakMB;
}

void BM_SummaryByClientOneYear(benchmark::State& state)
{
    RunToPdf(state, "Summary by Client", QDate(2020, 1, 1), QDate(2020, 12, 31));
}
void BM_SummaryByClientAllRecords(benchmark::State& state)
{
    RunToPdf(state, "Summary by Client", QDate(2000, 1, 1), QDate(2030, 12, 31));
}
void BM_TimeDetailOneMonthToPdf(benchmark::State& state)
{
    RunToPdf(state, "Time Detail by Project", QDate(2020, 3, 1), QDate(2020, 3, 31));
}
void BM_TimeDetailOneYearToPdf(benchmark::State& state)
{
    RunToPdf(state, "Time Detail by Project", QDate(2020, 1, 1), QDate(2020, 12, 31), true);
}

// The year's strings drawn where the report drew them, page by page, and nothing else.
void BM_FloorOfTheYear(benchmark::State& state)
{
    if (g_items.empty()) {
        state.SkipWithError("the year's report has not run");
        return;
    }
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            QPdfWriter writer(PdfFile() + QStringLiteral(".floor"));
            writer.setResolution(300);
            writer.setPageLayout(g_layout);
            QPainter painter(&writer);
            int page = 0;
            for (const Drawn& d : g_items) {
                while (page < d.page) {
                    writer.newPage();
                    ++page;
                }
                painter.setTransform(d.transform);
                painter.setFont(d.font);
                painter.setPen(d.color);
                painter.drawText(d.at, d.text);
            }
            while (page + 1 < g_pages) {
                writer.newPage();
                ++page;
            }
        }
        ms = double(t.nsecsElapsed()) / 1e6;
    }
    g_floorMs = ms;
    state.counters["pages"] = g_pages;
    state.counters["strings"] = double(g_items.size());
}

}  // namespace

BENCHMARK(BM_SummaryByClientOneYear)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_SummaryByClientAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_TimeDetailOneMonthToPdf)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
BENCHMARK(BM_TimeDetailOneYearToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_FloorOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_yearMs > 0 && g_floorMs > 0)
        std::printf("a year of time detail to PDF: %.0f ms, the floor (same strings, places and pages on QPdfWriter) "
                    "%.0f ms: ratio %.2f (goal at most 1.5)\n",
                    g_yearMs, g_floorMs, g_yearMs / g_floorMs);
    QFile::remove(PdfFile());
    QFile::remove(PdfFile() + QStringLiteral(".floor"));
    return 0;
}
