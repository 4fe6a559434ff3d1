// Report runs on the firm database (1,000,000 time records over ten years, about 100,000 a year):
// the summary by client over one year and over all records, and the time detail of one month and
// of one year, written to PDF. Each time runs from reading the template to the finished PDF bytes;
// the counters split it into the statement, the script, the pagination and the painting.
// Wall time is the benchmark's Time, CPU time its CPU (the whole process).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
void RunToPdf(benchmark::State& state, const char* templateName, const QDate& from, const QDate& to)
{
    Setup();
    const QString file = Config->ReportsPath + QLatin1String(templateName) + QLatin1String(kReportExtension);
    size_t rows = 0, bytes = 0;
    int pages = 0;
    double sqlMs = 0, scriptMs = 0, layoutMs = 0, pdfMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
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
        const QByteArray pdf = ReportPdfBytes(doc);
        pdfMs += t.restart();
        rows = r->main.rows.size();
        bytes = pdf.size();
    }
    const double n = double(state.iterations());
    state.counters["sql_ms"] = sqlMs / n;
    state.counters["script_ms"] = scriptMs / n;
    state.counters["layout_ms"] = layoutMs / n;
    state.counters["pdf_ms"] = pdfMs / n;
    state.counters["rows"] = double(rows);
    state.counters["pages"] = pages;
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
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
    RunToPdf(state, "Time Detail by Project", QDate(2020, 1, 1), QDate(2020, 12, 31));
}

}  // namespace

BENCHMARK(BM_SummaryByClientOneYear)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_SummaryByClientAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_TimeDetailOneMonthToPdf)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
BENCHMARK(BM_TimeDetailOneYearToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
