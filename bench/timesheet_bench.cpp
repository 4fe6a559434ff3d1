// Loading one login's week on the firm database (1,000,000 records of 50 logins over ten years,
// some 40 records a week each), as IDs and as names, and opening the timesheet window on it.
// Weeks rotate through the years so no run reads only what the last one left in the cache.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ui/Messages.h"
#include "base/Clock.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "entry/TimeSheet.h"
#include "entry/fTimeSheet.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "support/FirmData.h"
#include "support/WindowBenchMain.h"

namespace {
QTemporaryDir* g_home = nullptr;

void Setup()
{
    if (g_home)
        return;
    g_home = new QTemporaryDir;
    SetMessageHook([](const MessageRequest&) { return QMessageBox::No; });
    OpenFirmSessionCopy(g_home->path());
    Secure->Security = false;
    Config->LoginID = FirmLogin(7);
    Config->wrdDOW = 1;
}

// The week query's plan must go through the login's start-time index, not a scan.
bool IndexServesTheWeek()
{
    const QDate first = WeekStart(QDate(2020, 6, 10), 1);
    QSqlQuery q = ExecSql(DM->Db(),
                          QStringLiteral("EXPLAIN QUERY PLAN SELECT ClientID FROM TimeHist WHERE LoginID=? AND "
                                         "StartTime BETWEEN ? AND ?"),
                          {Config->LoginID, SQLDayStart(first), SQLDayEnd(first.addDays(6))});
    QString plan;
    while (q.next())
        plan += q.value(3).toString() + QLatin1Char('\n');
    return plan.contains(QLatin1String("TimeHist_LoginStart"));
}

void LoadWeeks(benchmark::State& state, bool ids)
{
    Setup();
    if (!IndexServesTheWeek()) {
        state.SkipWithError("the week query does not use the (LoginID, StartTime) index");
        return;
    }
    Config->IDsInFirstColumn = ids;
    const QDate start = WeekStart(QDate(2016, 1, 6), 1);
    int week = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QStringList list;
        LoadWeek(list, start.addDays(7 * ((week++ * 37) % 450)));
        rows += list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

void BM_LoadWeekIDs(benchmark::State& state) { LoadWeeks(state, true); }
BENCHMARK(BM_LoadWeekIDs)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_LoadWeekNames(benchmark::State& state) { LoadWeeks(state, false); }
BENCHMARK(BM_LoadWeekNames)->Iterations(200)->Unit(benchmark::kMillisecond);

// From creating the window until it has been shown and painted once.
void BM_OpenTimeSheet(benchmark::State& state)
{
    Setup();
    Config->IDsInFirstColumn = false;
    SetNowProvider([] { return QDateTime(QDate(2020, 6, 10), QTime(10, 0)); });
    OpeningTimes times(state);
    for (auto _ : state) {
        times.Start();
        auto* w = new TfrmTimeSheet;
        w->show();
        w->repaint();
        QApplication::processEvents();
        times.Stop();
        state.PauseTiming();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    SetNowProvider({});
}
BENCHMARK(BM_OpenTimeSheet)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
