// The estimate and expense windows and the completion check of a punch-out on the firm database
// (1,000,000 time records), with an estimate for every one of its 20,000 tasks and 200,000
// expenses over its ten years. A window's time runs from creating it until it has been shown and
// painted once; the target is 200 ms.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

#include "ui/Messages.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "records/Estimates.h"
#include "records/fExpenses.h"
#include "records/fManageEstimates.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "support/FirmData.h"
#include "support/WindowBenchMain.h"

namespace {
QTemporaryDir* g_home = nullptr;
const FirmSize kSize;

void Setup()
{
    if (g_home)
        return;
    g_home = new QTemporaryDir;
    SetMessageHook([](const MessageRequest&) { return QMessageBox::No; });
    // A copy: the rows written below stay out of the shared firm database.
    OpenFirmSessionCopy(g_home->path());
    Secure->Security = false;
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    for (int t = 0; t < kSize.tasks; ++t)
        ExecSql(db,
                QStringLiteral("INSERT INTO Estimate (Description, LoginID, ClientID, ProjectID, TaskID, EstHrs, EMail, "
                               "Notified) VALUES (?, ?, ?, ?, ?, 100000, 'pm@firm.example', ?)"),
                {QStringLiteral("Estimate %1").arg(t), FirmLogin(t % kSize.logins), FirmClientID(t % kSize.clients),
                 FirmProjectID(t % kSize.projects), FirmTaskID(t), false});
    for (int e = 0; e < 200000; ++e)
        ExecSql(db,
                QStringLiteral("INSERT INTO Expenses (Description, ClientID, ProjectID, TaskID, LoginID, Amount, "
                               "Currency, ExpenseDate) VALUES ('Taxi', ?, ?, ?, ?, 12.5, 1, ?)"),
                {FirmClientID(e % kSize.clients), FirmProjectID(e % kSize.projects), FirmTaskID(e % kSize.tasks),
                 FirmLogin(e % kSize.logins), SQLDateLiteral(kSize.firstDay.addDays(e % kSize.days))});
    tx.Commit();
}

template <typename Window>
void Open(benchmark::State& state, const std::function<Window*()>& make)
{
    Setup();
    OpeningTimes times(state);
    for (auto _ : state) {
        times.Start();
        Window* w = make();
        w->show();
        w->repaint();
        QApplication::processEvents();
        times.Stop();
        state.PauseTiming();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenEstimates(benchmark::State& state)
{
    Open<TfrmManageEstimates>(state, [] {
        return new TfrmManageEstimates(nullptr, FirmClientID(1), FirmProjectID(1), FirmTaskID(1));
    });
}
BENCHMARK(BM_OpenEstimates)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenExpenses(benchmark::State& state)
{
    Open<TfrmExpenses>(state, [] {
        return new TfrmExpenses(nullptr, FirmProjectID(7), {}, {}, kSize.firstDay.addDays(7));
    });
}
BENCHMARK(BM_OpenExpenses)->Iterations(20)->Unit(benchmark::kMillisecond);

// What a punch-out adds when NotifyOnNearProjectCompletion is on: no notice is due here.
void BM_CompletionCheck(benchmark::State& state)
{
    Setup();
    int i = 0;
    for (auto _ : state) {
        const int t = (i++ * 37) % kSize.tasks;
        benchmark::DoNotOptimize(EstimateCompletion(FirmClientID(t % kSize.clients), FirmProjectID(t % kSize.projects),
                                                    FirmTaskID(t)));
    }
}
BENCHMARK(BM_CompletionCheck)->Iterations(200)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
