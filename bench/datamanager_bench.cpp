// The data manager on the firm database (1,000,000 time records of 50 logins over 10 years),
// opened on "Time History" as an administrator (every record) and as a user (his 20,000): from
// creating the window until it has been shown, its first page read and painted once (to stay
// under 200 ms); then five pages read further down as the grid scrolls.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "data/DM.h"
#include "datamanager/TableRules.h"
#include "datamanager/fTables.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "support/FirmData.h"
#include "support/WindowBenchMain.h"
#include "ui/Messages.h"

namespace {
QTemporaryDir* g_home = nullptr;

void Setup()
{
    if (g_home)
        return;
    g_home = new QTemporaryDir;
    SetMessageHook([](const MessageRequest&) { return QMessageBox::No; });
    OpenFirmSessionCopy(g_home->path());
}

void AsAdministrator()
{
    Secure->Security = false;
    Config->LoginID = FirmLogin(0);
    DM->ApplyLoginFilter();
}

void AsUser()
{
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->LoginID = FirmLogin(7);
    DM->ApplyLoginFilter();
}

void Open(benchmark::State& state, void (*as)())
{
    Setup();
    as();
    for (auto _ : state) {
        Config->LastTable = TableRules::kTimeHistory;
        Config->LastTableTab = 0;
        auto* w = new TfrmTables;
        w->show();
        w->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        if (w->GridModel()->rowCount() == 0)
            state.SkipWithError("no records listed");
        w->close();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenOnTimeHistoryAsAdministrator(benchmark::State& state) { Open(state, AsAdministrator); }
BENCHMARK(BM_OpenOnTimeHistoryAsAdministrator)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenOnTimeHistoryAsUser(benchmark::State& state) { Open(state, AsUser); }
BENCHMARK(BM_OpenOnTimeHistoryAsUser)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ScrollFivePages(benchmark::State& state)
{
    Setup();
    AsAdministrator();
    Config->LastTable = TableRules::kTimeHistory;
    Config->LastTableTab = 0;
    TfrmTables w;
    w.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        w.TableChoice->button(TableRules::kTimeHistory)->click();
        state.ResumeTiming();
        for (int i = 0; i < 5; ++i) {
            w.DBGrid1->scrollToBottom();
            QApplication::processEvents();
        }
        if (w.GridModel()->rowCount() < 1000)
            state.SkipWithError("the grid read no further pages");
    }
    w.close();
}
BENCHMARK(BM_ScrollFivePages)->Iterations(10)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
