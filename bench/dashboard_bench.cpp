// Opening the dashboard on the firm database (1,000,000 time records of 50 logins over ten
// years), on a day inside those years so that its week and month are full; the current project
// has an estimate and a deposit. The time runs from creating the window until it has been shown
// and painted once, its sums read; the target is 200 ms, this month's view too.
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "base/Clock.h"
#include "ui/Messages.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "reports/fDashboard.h"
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
    SetNowProvider([] { return QDateTime(QDate(2023, 6, 14), QTime(15, 0)); });
    Config->CurrentProject = FirmProjectID(1);
    ExecSql(DM->Db(), QStringLiteral("UPDATE Projects SET DepositHours=500 WHERE ProjectID=?"), {FirmProjectID(1)});
    ExecSql(DM->Db(),
            QStringLiteral("INSERT INTO Estimate (Description, LoginID, ProjectID, EstHrs) VALUES ('Build', ?, ?, 800)"),
            {FirmLogin(1), FirmProjectID(1)});
}

void Open(benchmark::State& state, int period)
{
    Setup();
    for (auto _ : state) {
        auto* w = new TfrmDashboard;
        w->cboPeriod->blockSignals(true);
        w->cboPeriod->setCurrentIndex(period);
        w->cboPeriod->blockSignals(false);
        w->show();
        w->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        if (w->Sums().totalSeconds == 0)
            state.SkipWithError("the period holds no hours");
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenDashboardWeek(benchmark::State& state) { Open(state, 0); }
BENCHMARK(BM_OpenDashboardWeek)->Iterations(20)->Unit(benchmark::kMillisecond);
void BM_OpenDashboardMonth(benchmark::State& state) { Open(state, 1); }
BENCHMARK(BM_OpenDashboardMonth)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
