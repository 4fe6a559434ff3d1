// Start-up cost of the clock on a data folder whose TimeHist holds 1,000,000 rows, beside a
// bare Qt window program started the same way: process start to window shown, then quit.
// Run: build/bench/startup_bench   (set QT_QPA_PLATFORM=offscreen or run under xvfb-run)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "data/DM.h"
#include "data/Sql.h"
#include "data/TimeRecords.h"

extern char** environ;

namespace {
struct RunResult {
    double ms = 0;
    long maxRssKb = 0;
};

RunResult RunOnce(const std::string& exe, const std::vector<std::string>& env)
{
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    return {t.nsecsElapsed() / 1e6, ru.ru_maxrss};
}

QString BigDataHome()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir.path();
    made = true;
    const QString data = dir.path() + "/share/Zandrel/Data/";
    CreateBlankDatabase(data);
    {
        QSqlDatabase db = OpenSqlite("gen", DatabaseFile(data));
        QSqlQuery("PRAGMA synchronous=OFF", db);
        TransactionGuard tx(db);
        QSqlQuery q(db);
        q.prepare("INSERT INTO TimeHist (LoginID, ClientID, ProjectID, TaskID, StartTime, EndTime, Comments, "
                  "Billable, BillingType) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0)");
        QDateTime t(QDate(2015, 1, 1), QTime(8, 0));
        for (int i = 0; i < 1000000; ++i) {
            const QDateTime s = t.addSecs(static_cast<qint64>(i) * 315);
            q.addBindValue(QString("user%1").arg(i % 50));
            q.addBindValue(QString("C%1").arg(i % 2000));
            q.addBindValue(QString("P%1").arg(i % 5000));
            q.addBindValue(QString("T%1").arg(i % 20000));
            q.addBindValue(SQLDateTimeLiteral(s));
            q.addBindValue(SQLDateTimeLiteral(s.addSecs(3000)));
            q.addBindValue(QString("work item %1").arg(i));
            q.exec();
        }
        tx.Commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("gen");
    QDir().mkpath(dir.path() + "/run");
    return dir.path();
}

std::vector<std::string> Env(const QString& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("HOME=", 0) == 0 || s.rfind("XDG_", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + home.toStdString());
    env.push_back("XDG_CONFIG_HOME=" + (home + "/config").toStdString());
    env.push_back("XDG_DATA_HOME=" + (home + "/share").toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + (home + "/run").toStdString());
    env.push_back("HOURVANE_QUIT_WHEN_SHOWN=1");
    env.push_back("HOURVANE_MESSAGE_LOG=" + (home + "/messages.txt").toStdString());
    if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

std::string Sibling(const char* name)
{
    return (QCoreApplication::applicationDirPath() + "/" + name).toStdString();
}

void Report(benchmark::State& state, const std::vector<RunResult>& runs)
{
    std::vector<double> ms;
    long rss = 0;
    for (const auto& r : runs) {
        ms.push_back(r.ms);
        rss = std::max(rss, r.maxRssKb);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["peak_rss_MB"] = rss / 1024.0;
}

std::vector<RunResult> g_bare, g_clock;

void BM_BareWindow(benchmark::State& state)
{
    const auto env = Env(BigDataHome());
    for (auto _ : state)
        g_bare.push_back(RunOnce(Sibling("bare_window"), env));
    Report(state, g_bare);
}

void BM_ClockOnMillionRows(benchmark::State& state)
{
    const auto env = Env(BigDataHome());
    RunOnce(HOURVANE_BINARY, env);  // first run writes the settings files
    for (auto _ : state)
        g_clock.push_back(RunOnce(HOURVANE_BINARY, env));
    Report(state, g_clock);
}
}  // namespace

BENCHMARK(BM_BareWindow)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClockOnMillionRows)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto median = [](std::vector<RunResult> v) {
        std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
        return v[v.size() / 2];
    };
    if (!g_bare.empty() && !g_clock.empty()) {
        long bareRss = 0, clockRss = 0;
        for (auto& r : g_bare) bareRss = std::max(bareRss, r.maxRssKb);
        for (auto& r : g_clock) clockRss = std::max(clockRss, r.maxRssKb);
        const double b = median(g_bare).ms, c = median(g_clock).ms;
        std::printf("\nbare window: %.1f ms, %.1f MB peak\nclock on 1,000,000 rows: %.1f ms, %.1f MB peak\n"
                    "time ratio %.2f (target <= 1.5), memory ratio %.2f (target <= 2.0)\n",
                    b, bareRss / 1024.0, c, clockRss / 1024.0, c / b, double(clockRss) / bareRss);
    }
    benchmark::Shutdown();
    return 0;
}
