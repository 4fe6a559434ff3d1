// Opening the client, project, task and item managers on the firm database (2,000 clients,
// 5,000 projects, 20,000 tasks, 1,000,000 time records), and picking a task in the task
// manager. An opening runs from creating the window until it has been shown and painted once.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ui/Messages.h"
#include "ui/AccountCombo.h"
#include "data/DM.h"
#include "records/fManageAccounts.h"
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
    SetMessageHook([](const MessageRequest&) { return QMessageBox::Yes; });
    OpenFirmSessionCopy(g_home->path());
}

void Open(benchmark::State& state, ManagerKind kind)
{
    Setup();
    OpeningTimes times(state);
    for (auto _ : state) {
        times.Start();
        auto* w = new TfrmManageAccounts(kind);
        w->show();
        w->repaint();
        QApplication::processEvents();
        times.Stop();
        state.PauseTiming();
        w->reject();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenClientManager(benchmark::State& state) { Open(state, ManagerKind::Clients); }
void BM_OpenProjectManager(benchmark::State& state) { Open(state, ManagerKind::Projects); }
void BM_OpenTaskManager(benchmark::State& state) { Open(state, ManagerKind::Tasks); }
void BM_OpenItemManager(benchmark::State& state) { Open(state, ManagerKind::Items); }
BENCHMARK(BM_OpenClientManager)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProjectManager)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTaskManager)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenItemManager)->Iterations(10)->Unit(benchmark::kMillisecond);

// A person moving through the task list: each step reads and shows one task.
void BM_PickTask(benchmark::State& state)
{
    Setup();
    TfrmManageAccounts w(ManagerKind::Tasks);
    w.show();
    int row = 1;
    for (auto _ : state) {
        w.cboList->setCurrentIndex(row);
        row = row % (w.cboList->RowCount() - 1) + 1;
    }
    w.reject();
}
BENCHMARK(BM_PickTask)->Iterations(200)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
