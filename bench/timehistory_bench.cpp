// The time history manager on the firm database (1,000,000 time records of 50 logins over 10
// years): opening the window as an administrator (every record) and as a user (his 20,000), from
// creating it until it has been shown, its first page read and painted once; finding one day of
// one login with the quick filter; and reading five pages further down as the grid scrolls.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "ui/Messages.h"
#include "data/DM.h"
#include "records/fManageTimeHistory.h"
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
    // A copy, so the session's own upgrade of the indexes stays out of the shared firm database.
    OpenFirmSessionCopy(g_home->path());
}

void AsAdministrator()
{
    Secure->Security = false;
    Config->LoginID = FirmLogin(0);
}

void AsUser()
{
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->LoginID = FirmLogin(7);
}

void Open(benchmark::State& state, void (*as)())
{
    Setup();
    as();
    OpeningTimes times(state);
    for (auto _ : state) {
        times.Start();
        auto* w = new TfrmManageTimeHistory;
        w->show();
        w->repaint();
        QApplication::processEvents();
        times.Stop();
        state.PauseTiming();
        if (w->Model->rowCount() == 0)
            state.SkipWithError("no records listed");
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenAsAdministrator(benchmark::State& state) { Open(state, AsAdministrator); }
BENCHMARK(BM_OpenAsAdministrator)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenAsUser(benchmark::State& state) { Open(state, AsUser); }
BENCHMARK(BM_OpenAsUser)->Iterations(20)->Unit(benchmark::kMillisecond);

// "Last Tuesday's charge" of one login, five years back.
void BM_FindOneDayOfOneLogin(benchmark::State& state)
{
    Setup();
    AsAdministrator();
    std::unique_ptr<TPagedList> list(NewTimeHistoryList());
    TPagedList& model = *list;
    const QDate day(2020, 3, 10);
    for (auto _ : state) {
        model.Show(TimeHistoryCondition({.login = FirmLogin(7), .from = day, .to = day}));
        if (model.rowCount() == 0)
            state.SkipWithError("nothing found");
    }
}
BENCHMARK(BM_FindOneDayOfOneLogin)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ScrollFivePages(benchmark::State& state)
{
    Setup();
    AsAdministrator();
    std::unique_ptr<TPagedList> list(NewTimeHistoryList());
    TPagedList& model = *list;
    for (auto _ : state) {
        model.Show(TimeHistoryCondition({}));
        for (int i = 0; i < 5; ++i)
            model.fetchMore();
    }
}
BENCHMARK(BM_ScrollFivePages)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
