// Punch in + punch out on a database of 1,000,000 time records, beside two bare commits of the
// same durability (WAL, synchronous=FULL) on the same connection. Reports both medians and
// their ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "../tests/support/FakeClockView.h"
#include "ui/Messages.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "support/WindowBenchMain.h"
#include "datamanager/DataQuestions.h"

namespace {
// Doubles as the set-up-done flag, so the database is built once per process however many
// benchmarks call Setup.
QTemporaryDir* g_home = nullptr;

void Setup()
{
    if (g_home)
        return;
    g_home = new QTemporaryDir;
    // Set before TConfig is constructed, so the configuration, and the data folder below, live in
    // the temporary folder rather than the user's own.
    qputenv("HOME", g_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_home->path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (g_home->path() + QStringLiteral("/share")).toUtf8());
    // Any prompt is answered Yes at once, so no dialog waits for a click during timing.
    SetMessageHook([](const MessageRequest&) { return QMessageBox::Yes; });
    Config = new TConfig;
    CreateBlankDatabase(Config->AllUsersCommonDataPath + QStringLiteral("Data/"));
    Config->Initialize();
    DM = new TDM;
    OpenDataFolder();
    // One transaction around the bulk insert, so the million rows commit once.
    TransactionGuard tx(DM->Db());
    // The recursive CTE counts x from 1 to 1,000,000; logins cycle over 50, clients over 20,
    // projects over 100, tasks over 300, and record x starts 7·x minutes after 2015-01-01 and ends
    // 5 minutes later (x=1: 00:07 to 00:12), so every record is closed.
    ExecSql(DM->Db(),
            QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<1000000) "
                           "INSERT INTO TimeHist (LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,Comments,BillingType) "
                           "SELECT 'user'||(x%50), 'C'||(x%20), 'P'||(x%100), 'T'||(x%300), "
                           "strftime('%Y-%m-%d %H:%M:%f', '2015-01-01', '+'||(x*7)||' minutes'), "
                           "strftime('%Y-%m-%d %H:%M:%f', '2015-01-01', '+'||(x*7+5)||' minutes'), 'work', 0 FROM c"));
    tx.Commit();
    // Refreshes the planner statistics after the bulk load, so the timed statements run with plans
    // chosen for the full table.
    ExecSql(DM->Db(), QStringLiteral("ANALYZE"));
    // user7 is one of the generated logins (x%50 == 7), so the punches land among existing
    // records.
    Config->LoginID = QStringLiteral("user7");
    Config->b24Hour = true;
}

// Takes the vector by value, so the caller's order is untouched; for an even count it picks the
// upper middle ({1,2,3,4} gives 3), and 0 when empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_PunchPairVsBareCommits(benchmark::State& state)
{
    Setup();
    const QSqlDatabase db = DM->Db();
    FakeClockView v;
    v.project = QStringLiteral("P7");
    v.client = QStringLiteral("C7");
    v.task = QStringLiteral("T7");
    v.comment = QStringLiteral("bench");
    TClockLogic logic(v);
    std::vector<double> punch, bare;
    QElapsedTimer t;
    for (auto _ : state) {
        v.day = QDate::currentDate();
        t.start();
        // The punch pair is timed as one unit, in and out with whatever commits each does.
        const bool in = logic.PunchIn(false);
        const bool out = logic.PunchOut(v.project, false, false);
        punch.push_back(t.nsecsElapsed() / 1000.0);
        // A failed punch ends the run with an error instead of reporting a half-done pair.
        if (!in || !out) {
            state.SkipWithError("punch failed");
            break;
        }
        // The comment is set again so every punch in starts with the same view state.
        v.comment = QStringLiteral("bench");

        t.start();
        {
            // Two separate transactions, each committed on its own, to match the two commits of a
            // punch in and out.
            TransactionGuard tx(db);
            ExecSql(db, QStringLiteral("INSERT INTO TimeHist (LoginID,ProjectID,StartTime) VALUES (?,?,?)"),
                    {QStringLiteral("bare"), QStringLiteral("P7"), QStringLiteral("2024-01-01 09:00:00.000")});
            tx.Commit();
        }
        {
            TransactionGuard tx(db);
            // last_insert_rowid() refers to the row inserted just above on this connection, so the
            // update closes that record.
            ExecSql(db, QStringLiteral("UPDATE TimeHist SET EndTime=? WHERE ID=last_insert_rowid()"),
                    {QStringLiteral("2024-01-01 10:00:00.000")});
            tx.Commit();
        }
        bare.push_back(t.nsecsElapsed() / 1000.0);
    }
    // The ratio is punch over bare; a zero bare median gives 0 rather than a division by zero.
    const double p = Median(punch), b = Median(bare);
    state.counters["punch_pair_median_us"] = p;
    state.counters["two_bare_commits_median_us"] = b;
    state.counters["ratio"] = b > 0 ? p / b : 0;
}
// Each of the 300 iterations adds one punch record and one bare record to the database.
BENCHMARK(BM_PunchPairVsBareCommits)->Iterations(300)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
