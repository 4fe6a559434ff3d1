// The query library and the punch on a PostgreSQL server that holds the firm database
// (1,000,000 time records), beside the bare statements through libpq in the same process:
// each statement prepared once (PQprepare) and run with PQexecPrepared. The two sides run
// interleaved, one after the other in every iteration, so that load from elsewhere falls on
// both alike. CPU time is the program's thread plus the server process that serves its
// connection (read from /proc); wall time is shown beside it.
//
// Runs only when a server answers through libpq's environment (PGHOST, PGPORT, PGUSER ...),
// e.g.  pg_virtualenv -t build/bench/pg_bench
// The firm database is copied to the server database hourvane_bench_firm_v2 once and kept there.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "../tests/support/FakeClockView.h"
#include "base/AtomicFile.h"
#include "base/Prompt.h"
#include "clock/ClockLogic.h"
#include "upkeep/CopyDatabase.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "support/FirmData.h"
#include "datamanager/DataQuestions.h"

namespace {

const char* const kDatabase = "hourvane_bench_firm_v2";
// Written on the server database once the copy is whole; bump when the schema changes.
const char* const kComplete = "hourvane firm v2 complete";
const FirmSize kFirm;

PGconn* g_bare = nullptr;
QTemporaryDir* g_home = nullptr;
int g_libraryBackend = 0, g_bareBackend = 0;

[[noreturn]] void Fail(const char* what, PGconn* c)
{
    std::fprintf(stderr, "%s: %s\n", what, c ? PQerrorMessage(c) : "");
    std::exit(1);
}

// Runs a statement that returns no rows or whose rows are not needed.
void Command(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        Fail(sql, c);
    PQclear(r);
}

QString Text(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        Fail(sql, c);
    const QString v = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    return v;
}

// Copies the firm's SQLite database to the server unless an earlier run did.
void EnsureServerDatabase()
{
    PGconn* admin = PQconnectdb("dbname=postgres connect_timeout=5");
    if (PQstatus(admin) != CONNECTION_OK)
        Fail("server", admin);
    const QString comment = Text(admin, QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM pg_database "
                                                       "WHERE datname = '%1'").arg(QLatin1String(kDatabase)).toUtf8().constData());
    if (comment == QLatin1String(kComplete)) {
        PQfinish(admin);
        return;
    }
    Command(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(kDatabase)).toUtf8().constData());
    Command(admin, QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(kDatabase)).toUtf8().constData());

    Engine::Target from;
    from.file = DatabaseFile(CachedFirmDataFolder(QStringLiteral("v1"), kFirm));
    Engine::Target to;
    to.kind = Engine::Kind::PostgreSQL;
    to.dbname = QLatin1String(kDatabase);
    QElapsedTimer t;
    t.start();
    std::fprintf(stderr, "copying the firm database to the server ...\n");
    CopyDatabase(from, to, {});
    std::fprintf(stderr, "copied in %.1f s\n", t.elapsed() / 1000.0);
    Command(admin, QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(QLatin1String(kDatabase), QLatin1String(kComplete))
                       .toUtf8()
                       .constData());
    PQfinish(admin);
}

int BackendOf(PGconn* c) { return Text(c, "SELECT pg_backend_pid()").toInt(); }

// Nanoseconds the process has run on a CPU; 0 when /proc does not tell (a server elsewhere).
qint64 ProcessCpuNs(int pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readLine().split(' ').value(0).toLongLong();
}

qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Setup()
{
    if (g_home)
        return;
    EnsureServerDatabase();
    g_home = new QTemporaryDir;
    qputenv("HOME", g_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_home->path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (g_home->path() + QStringLiteral("/share")).toUtf8());
    SetMessageHook([](const MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return Btn::Yes;
    });
    Config = new TConfig;
    const QString folder = Config->AllUsersCommonDataPath + QStringLiteral("Data/");
    QDir().mkpath(folder);
    if (!AtomicFile::Write(folder + QStringLiteral("Hourvane.ini"),
                           QStringLiteral("[Database]\nEngine=PostgreSQL\nDBName=%1\n").arg(QLatin1String(kDatabase)).toUtf8()))
        std::exit(1);
    Config->Initialize();
    DM = new TDM;
    OpenDataFolder();
    g_libraryBackend = ScalarSql(DM->Db(), QStringLiteral("SELECT pg_backend_pid()")).toInt();

    g_bare = PQconnectdb(QStringLiteral("dbname=%1").arg(QLatin1String(kDatabase)).toUtf8().constData());
    if (PQstatus(g_bare) != CONNECTION_OK)
        Fail("bare connection", g_bare);
    Command(g_bare, "SET datestyle TO ISO, YMD");
    g_bareBackend = BackendOf(g_bare);

    // The last day of the firm leaves each login's last record open; the punch starts from a
    // closed one, as a day begins.
    Command(g_bare, QStringLiteral("UPDATE TimeHist SET EndTime = StartTime + interval '1 hour' "
                                   "WHERE LoginID = '%1' AND EndTime IS NULL").arg(FirmLogin(7)).toUtf8().constData());
    Command(g_bare, "ANALYZE");
}

void Prepare(const char* name, const char* sql)
{
    PGresult* r = PQprepare(g_bare, name, sql, 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        Fail(name, g_bare);
    PQclear(r);
}

// Runs a prepared statement; returns the first value as a number (0 for NULL or no row) and
// reads every value, as a caller would.
qint64 RunPrepared(const char* name, const std::vector<QByteArray>& args)
{
    std::vector<const char*> values;
    for (const QByteArray& a : args)
        values.push_back(a.constData());
    PGresult* r = PQexecPrepared(g_bare, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
        Fail(name, g_bare);
    qint64 v = 0;
    if (PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
        v = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    PQclear(r);
    return v;
}

QDate DayOf(int64_t i) { return kFirm.firstDay.addDays(static_cast<int>((i * 37) % (kFirm.days - 1))); }
QByteArray Stamp(const QDate& d, const char* time) { return (d.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time)).toUtf8(); }

// Time spent by one side: wall per call, and CPU of this thread and of its server process.
struct Side {
    std::vector<double> wallUs;
    qint64 cpuNs = 0;
    template <typename F>
    void measure(int backend, F&& f)
    {
        const qint64 server0 = ProcessCpuNs(backend);
        const qint64 cpu0 = ThreadCpuNs();
        QElapsedTimer t;
        t.start();
        f();
        wallUs.push_back(t.nsecsElapsed() / 1000.0);
        cpuNs += ThreadCpuNs() - cpu0 + ProcessCpuNs(backend) - server0;
    }
    double medianWallUs() const
    {
        std::vector<double> v = wallUs;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double cpuUs() const { return wallUs.empty() ? 0 : cpuNs / 1000.0 / static_cast<double>(wallUs.size()); }
};

// One line per benchmark with a goal, printed after the table: our figure, the bare one, the
// ratio and the goal.
std::vector<std::string> g_summary;

void Report(benchmark::State& state, const Side& library, const Side& bare, const char* libraryName, const char* bareName,
            double goal = 0)
{
    if (goal > 0) {
        const double ratio = bare.medianWallUs() > 0 ? library.medianWallUs() / bare.medianWallUs() : 0;
        const double cpuRatio = bare.cpuUs() > 0 ? library.cpuUs() / bare.cpuUs() : 0;
        char line[300];
        std::snprintf(line, sizeof line, "%s: %.0f us against %s %.0f us (wall, median): ratio %.2f, goal <= %.1f: %s; "
                                         "CPU ratio %.2f",
                      libraryName, library.medianWallUs(), bareName, bare.medianWallUs(), ratio, goal,
                      ratio <= goal ? "met" : "NOT met", cpuRatio);
        g_summary.push_back(line);
        state.counters["goal_ratio"] = goal;
    }
    state.counters[std::string(libraryName) + "_cpu_us"] = library.cpuUs();
    state.counters[std::string(bareName) + "_cpu_us"] = bare.cpuUs();
    state.counters["cpu_ratio"] = bare.cpuUs() > 0 ? library.cpuUs() / bare.cpuUs() : 0;
    state.counters[std::string(libraryName) + "_wall_us"] = library.medianWallUs();
    state.counters[std::string(bareName) + "_wall_us"] = bare.medianWallUs();
    state.counters["wall_ratio"] = bare.medianWallUs() > 0 ? library.medianWallUs() / bare.medianWallUs() : 0;
}

void AsUser(const QString& login)
{
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->LoginID = login;
}

const char* const kElapsed = "CAST(trunc(EXTRACT(EPOCH FROM (EndTime-StartTime))) AS bigint)";

// One login's hours of a day (the clock's day total), or of its current project that day.
void Totals(benchmark::State& state, bool project)
{
    Setup();
    AsUser(FirmLogin(7));
    Config->CurrentProject = FirmProjectID(1234);
    const char* name = project ? "project_total" : "day_total";
    const QString sql = QStringLiteral("SELECT SUM(%1) FROM TimeHist WHERE StartTime BETWEEN $1 AND $2 "
                                       "AND EndTime IS NOT NULL AND LoginID=$3%2")
                            .arg(QLatin1String(kElapsed), project ? QStringLiteral(" AND ProjectID=$4") : QString());
    Prepare(name, sql.toUtf8().constData());
    const QByteArray login = FirmLogin(7).toUtf8(), projectID = Config->CurrentProject.toUtf8();
    Side library, bare;
    int64_t i = 0;
    for (auto _ : state) {
        const QDate d = DayOf(i);
        const auto viaLibrary = [&] { benchmark::DoNotOptimize(GetDayHours(project, d)); };
        const auto viaLibpq = [&] {
            std::vector<QByteArray> args{Stamp(d, "00:00:00.000"), Stamp(d, "23:59:59.999"), login};
            if (project)
                args.push_back(projectID);
            benchmark::DoNotOptimize(static_cast<double>(RunPrepared(name, args)) / 3600.0 / 24.0);
        };
        // Each side goes first every other time.
        if (i++ % 2 == 0) {
            library.measure(g_libraryBackend, viaLibrary);
            bare.measure(g_bareBackend, viaLibpq);
        } else {
            bare.measure(g_bareBackend, viaLibpq);
            library.measure(g_libraryBackend, viaLibrary);
        }
    }
    Report(state, library, bare, "library", "libpq");
}

void BM_DayTotal(benchmark::State& state) { Totals(state, false); }
void BM_ProjectTotal(benchmark::State& state) { Totals(state, true); }

// A punch in and out through the clock's own code, against two bare commits: an insert of
// an open record and the update that closes it, each committed on its own. Goal: at most twice
// their time.
void BM_PunchPair(benchmark::State& state)
{
    Setup();
    AsUser(FirmLogin(7));
    Config->b24Hour = true;
    Prepare("bare_in", "INSERT INTO TimeHist (LoginID, ProjectID, StartTime) VALUES ($1, $2, $3) RETURNING ID");
    Prepare("bare_out", "UPDATE TimeHist SET EndTime = $1 WHERE ID = $2");
    FakeClockView v;
    v.project = FirmProjectID(7);
    v.client = FirmClientID(7);
    v.task = FirmTaskID(7);
    TClockLogic logic(v);
    Side library, bare;
    int64_t i = 0;
    bool failed = false;
    for (auto _ : state) {
        const auto viaLibrary = [&] {
            v.day = QDate::currentDate();
            v.comment = QStringLiteral("bench");
            failed |= !logic.PunchIn(false);
            failed |= !logic.PunchOut(v.project, false, false);
        };
        const auto viaLibpq = [&] {
            const qint64 id = RunPrepared("bare_in", {QByteArrayLiteral("libpq"), FirmProjectID(7).toUtf8(),
                                                      QByteArrayLiteral("2026-01-01 09:00:00.000")});
            RunPrepared("bare_out", {QByteArrayLiteral("2026-01-01 10:00:00.000"), QByteArray::number(id)});
        };
        if (i++ % 2 == 0) {
            library.measure(g_libraryBackend, viaLibrary);
            bare.measure(g_bareBackend, viaLibpq);
        } else {
            bare.measure(g_bareBackend, viaLibpq);
            library.measure(g_libraryBackend, viaLibrary);
        }
        if (failed) {
            state.SkipWithError("a punch failed");
            break;
        }
    }
    Report(state, library, bare, "punch_pair", "two_commits", 2.0);
}

BENCHMARK(BM_DayTotal)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectTotal)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PunchPair)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        PGconn* probe = PQconnectdb("dbname=postgres connect_timeout=5");
        const bool answers = PQstatus(probe) == CONNECTION_OK;
        if (!answers)
            std::fprintf(stderr, "pg_bench skipped: no PostgreSQL server answers through libpq's environment (%s)\n"
                                 "run it as: pg_virtualenv -t %s\n",
                         PQerrorMessage(probe), argv[0]);
        PQfinish(probe);
        if (!answers)
            return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& line : g_summary)
        std::printf("%s\n", line.c_str());
    if (g_bare) {
        // The bare side's rows go, so that the firm stays as copied apart from the punches.
        Command(g_bare, "DELETE FROM TimeHist WHERE LoginID = 'libpq'");
        PQfinish(g_bare);
    }
    delete DM;
    delete Config;
    delete g_home;
    return 0;
}
