// The clock window's own steps on the firm-sized database (bench/support/FirmData.h): a project
// change as a person makes it in the project selector, and opening that selector (all active
// projects) for the first time and again.
// Run: build/bench/clock_bench   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <cstdio>

#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "clock/ClockPanel.h"
#include "data/DM.h"
#include "settings/Config.h"
#include "support/FirmData.h"
#include "datamanager/DataQuestions.h"

namespace {
struct Window {
    QMainWindow frame;
    TClockPanel* panel;
    Window()
    {
        auto* trayMenu = new QMenu(&frame);
        panel = new TClockPanel(&frame);
        frame.setCentralWidget(panel);
        panel->BuildMenus(frame.menuBar()->addMenu(QStringLiteral("&Clock")), trayMenu);
        panel->RestoreClock();
        frame.show();
        QApplication::processEvents();
    }
};

void ChooseProject(TClockPanel* panel, const QString& id)
{
    SelectByID(panel->AccountRows->cboProject, id);
    panel->Commands().ProjectChosen();
}

void BM_ProjectChange(benchmark::State& state)
{
    Window w;
    int64_t i = 0;
    for (auto _ : state) {
        ChooseProject(w.panel, FirmProjectID(static_cast<int>((i++ * 97) % 5000)));
        benchmark::DoNotOptimize(w.panel->SelectedProjectID());
    }
    state.counters["tasks listed"] = w.panel->AccountRows->cboTask->RowCount();
}

// The selector of the window, filled as at start; each round opens a freshly filled one. With
// the list left to read when needed (as the window's own selectors), the opening reads it.
void BM_OpenProjectSelectorFirstTime(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        auto* c = new TAccountCombo(w.panel);
        c->SetReadWhenNeeded(state.range(0) != 0);
        FillProjects(c);
        SelectByID(c, FirmProjectID(2500));
        c->show();
        QApplication::processEvents();
        state.ResumeTiming();
        c->showPopup();
        QApplication::processEvents();
        state.PauseTiming();
        c->hidePopup();
        delete c;
        state.ResumeTiming();
    }
    state.counters["rows"] = w.panel->AccountRows->cboProject->RowCount();
}

void BM_OpenProjectSelectorAgain(benchmark::State& state)
{
    Window w;
    TAccountCombo* c = w.panel->AccountRows->cboProject;
    c->showPopup();
    c->hidePopup();
    for (auto _ : state) {
        c->showPopup();
        QApplication::processEvents();
        state.PauseTiming();
        c->hidePopup();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = c->RowCount();
}
}  // namespace

BENCHMARK(BM_ProjectChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProjectSelectorFirstTime)->ArgName("readWhenNeeded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenProjectSelectorAgain)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toUtf8());
    QApplication app(argc, argv);
    const QString folder = CachedFirmDataFolder(QStringLiteral("startup-v2"));
    Config = new TConfig;
    Config->Initialize();
    Config->DataPath = folder;
    DM = new TDM;
    if (!OpenDataFolder()) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(folder));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    return 0;
}
