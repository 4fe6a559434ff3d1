// Opening the assignment manager for tasks and the login manager on the firm database (20,000
// active tasks), with 50 logins in Users and Security and 400 tasks assigned to each. The time
// runs from creating the window until it has been shown and painted once.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

#include "base/AtomicFile.h"
#include "ui/Messages.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "security/Secure.h"
#include "security/fManageEmployeeAccounts.h"
#include "security/fManageSecurity.h"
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
    // A copy: the assignments written below stay out of the shared firm database.
    OpenFirmSessionCopy(g_home->path());
    const FirmSize size;
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    for (int i = 0; i < size.logins; ++i) {
        ExecSql(db, QStringLiteral("INSERT INTO Users (LoginID) VALUES (?)"), {FirmLogin(i)});
        ExecSql(db, QStringLiteral("INSERT INTO Security (LoginID, Password, Level) VALUES (?, '', 'U')"), {FirmLogin(i)});
        for (int t = 0; t < 400; ++t)
            ExecSql(db, QStringLiteral("INSERT INTO UserTasks (LoginID, TaskID) VALUES (?, ?)"),
                    {FirmLogin(i), FirmTaskID((i * 400 + t) % size.tasks)});
    }
    tx.Commit();
    Secure->Security = false;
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

void BM_OpenTaskAssignments(benchmark::State& state)
{
    Open<TfrmManageEmployeeAccounts>(state, [] { return new TfrmManageEmployeeAccounts(AccountKind::Task); });
}
BENCHMARK(BM_OpenTaskAssignments)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenLoginManager(benchmark::State& state)
{
    Open<TfrmManageSecurity>(state, [] { return new TfrmManageSecurity; });
}
BENCHMARK(BM_OpenLoginManager)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
