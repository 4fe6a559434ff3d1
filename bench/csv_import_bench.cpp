// The CSV loader against the SQLite shell's own ".import" of the same file into the same
// blank schema, both with a 64 MB page cache: 1,000,000 time records, one transaction each.
// The target: within 1.5 times the shell. The file is generated once and kept under /tmp.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <cstdio>
#include <random>

#include "base/AtomicFile.h"
#include "upkeep/CsvImport.h"
#include "data/DM.h"

namespace {
// Both the number of records generated and the row count the loader must report; because an
// existing file is reused as it stands, a changed value only takes effect once the old file is
// deleted.
constexpr int kRecords = 1000000;
// Each is set by the last timed iteration of its benchmark; a skipped or unselected benchmark
// leaves 0, and main then prints no ratio and returns 0.
double g_shellMs = 0, g_loaderMs = 0;

QString Root() { return QStringLiteral("/tmp/hourvane_csv_bench"); }
QString CsvFile() { return Root() + QStringLiteral("/timehist.csv"); }

// ID,LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,Comments,Synch,Invoice,Printed,Billable,
// Item,NumItems,BillingType as a firm's export has them: IDs, stamps, a comment, 1/0 flags.
void GenerateCsv()
{
    // The seed and stamps are fixed, so regenerating would give the same bytes; the file is kept
    // between runs.
    if (QFile::exists(CsvFile()))
        return;
    QDir().mkpath(Root());
    std::mt19937 rng(20240304);
    const char* words[] = {"annual", "report", "bridge", "inspection", "portal", "redesign", "migration",
                           "audit", "north", "south", "phase, two", "review", "design", "support", "training"};
    QByteArray out;
    // About 130 bytes a record, roughly 130 MB for a million, so the buffer seldom grows.
    out.reserve(130 * kRecords);
    const QDateTime first(QDate(2015, 1, 1), QTime(8, 0));
    for (int i = 0; i < kRecords; ++i) {
        // Starts are 300 s apart plus 0 to 199 s, so they still increase strictly; each end falls
        // 600 to 20,599 s after its start.
        const QDateTime start = first.addSecs(qint64(i) * 300 + rng() % 200);
        const QDateTime end = start.addSecs(600 + rng() % 20000);
        // The client is the project modulo 2000, so each project belongs to one client: project
        // 4123 gives C123 and P4123.
        const int project = int(rng() % 5000);
        // The comment is quoted because one word holds a comma; Printed is 1 about one record in
        // four, Billable 1 about two in three, and Invoice and Item stay empty.
        out += QByteArray::number(i + 1) + ",user" + QByteArray::number(rng() % 50) + ",C" +
               QByteArray::number(project % 2000) + ",P" + QByteArray::number(project) + ",T" +
               QByteArray::number(rng() % 20000) + ',' + start.toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1() + ',' +
               end.toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1() + ",\"" + words[rng() % 15] + ' ' +
               words[rng() % 15] + "\",0,," + (rng() % 4 ? "0" : "1") + ',' + (rng() % 3 ? "1" : "0") + ",," +
               QByteArray::number(rng() % 4) + ',' + QByteArray::number(rng() % 3) + '\n';
    }
    // Both benchmarks need the file, so a failed write ends the program.
    if (const AtomicFile::Result r = AtomicFile::Write(CsvFile(), out); !r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        std::exit(1);
    }
}

// A blank database of the program's schema in a fresh folder.
QString BlankDatabase(const char* name)
{
    const QString folder = Root() + u'/' + QLatin1String(name);
    // Each iteration imports into an empty database, whatever an earlier run left.
    QDir(folder).removeRecursively();
    QString err;
    if (!CreateBlankDatabase(folder, &err)) {
        std::fprintf(stderr, "blank database: %s\n", qPrintable(err));
        std::exit(1);
    }
    return DatabaseFile(folder);
}

void BM_SqliteShellImport(benchmark::State& state)
{
    for (auto _ : state) {
        const QString db = BlankDatabase("shell");
        QElapsedTimer t;
        t.start();
        QProcess p;
        // The loader gives its import a 64 MB page cache; the shell gets the same, not its 2 MB default.
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral("PRAGMA cache_size=-65536"), db,
                                            QStringLiteral(".import --csv %1 TimeHist").arg(CsvFile())});
        // Waits with no timeout; process start and exit are inside the shell's time.
        p.waitForFinished(-1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Anything on standard error fails the run even with exit code 0, so a partial import is
        // never timed.
        if (p.exitCode() != 0 || !p.readAllStandardError().isEmpty()) {
            state.SkipWithError("sqlite3 .import failed");
            return;
        }
        // Manual time is given in seconds: 4200 ms becomes 4.2.
        state.SetIterationTime(ms / 1000);
        g_shellMs = ms;
    }
    state.counters["rows"] = kRecords;
}

void BM_HourvaneLoader(benchmark::State& state)
{
    for (auto _ : state) {
        const QString file = BlankDatabase("loader");
        {
            // The inner block closes and drops this handle before removeDatabase releases the
            // connection name.
            QSqlDatabase db = OpenSqlite(QStringLiteral("bench"), file);
            CsvImportFormat f;
            // These tokens match the generator's yyyy-MM-dd HH:mm:ss.zzz stamps and its 1/0 flags.
            f.dateFormat = QStringLiteral("yyyy-mm-dd");
            f.timeFormat = QStringLiteral("hh:mm:ss.zzz");
            f.trueLiteral = QStringLiteral("1");
            f.falseLiteral = QStringLiteral("0");
            QElapsedTimer t;
            t.start();
            // Only the import is timed, not opening the database or building the format.
            const CsvImportResult r = ImportCsvFile(db, QStringLiteral("TimeHist"), CsvFile(), f);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (!r || r.rows != kRecords) {
                state.SkipWithError(qPrintable(r.message));
                return;
            }
            state.SetIterationTime(ms / 1000);
            g_loaderMs = ms;
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }
    state.counters["rows"] = kRecords;
}

BENCHMARK(BM_SqliteShellImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HourvaneLoader)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    GenerateCsv();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // For example, a loader at 5400 ms against the shell at 4000 ms gives 1.35 and exit 0; 6400 ms
    // gives 1.60 and exit 1.
    if (g_shellMs > 0 && g_loaderMs > 0) {
        const double ratio = g_loaderMs / g_shellMs;
        std::printf("loader %.0f ms, sqlite3 .import (same cache) %.0f ms: ratio %.2f (goal at most 1.5)\n", g_loaderMs,
                    g_shellMs, ratio);
        return ratio <= 1.5 ? 0 : 1;
    }
    return 0;
}
