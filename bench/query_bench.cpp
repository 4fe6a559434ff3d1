// The query library against the bare SQLite statement that answers the same question, on the
// firm-sized database (bench/support/FirmData.h: 1,000,000 time records of 50 logins over 10
// years, 5,000 projects, 20,000 tasks, 2,000 clients). The bare statement is prepared once and
// only reset between calls, the best a hand-written caller could do. Each round runs the routine
// and the bare statement on the same arguments, in alternating order, and times both on the
// thread's CPU clock, so a busy machine or a warm cache favours neither side. Only like is
// compared with like: the same statement shape, one statement against one.
// Run: build/bench/query_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "ui/AccountCombo.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "support/FirmData.h"
#include "datamanager/DataQuestions.h"

namespace {

const FirmSize kFirm;

// SQLITE_OK, SQLITE_DONE and SQLITE_ROW count as success; any other code prints SQLite's message
// and ends the process.
void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A second connection to the same file, used only by the bare side.
sqlite3* g_bare = nullptr;
// One prepared statement per SQL text, kept for the whole run and finalized in main.
std::map<std::string, sqlite3_stmt*> g_stmts;

// A bound parameter: text is used for Text, number for Int.
struct BareArg {
    enum Kind { Text, Int } kind;
    QByteArray text;
    int number = 0;
};

// The bare statement, prepared on first use and reset after each call.
double BareScalar(const char* sql, const std::vector<BareArg>& args, int* rows = nullptr)
{
    // A reference into the cache, so preparing on the first call stores the handle for later
    // calls.
    sqlite3_stmt*& st = g_stmts[sql];
    if (!st)
        Check(sqlite3_prepare_v2(g_bare, sql, -1, &st, nullptr), g_bare, sql);
    for (size_t i = 0; i < args.size(); ++i) {
        // Parameters are numbered from 1. SQLITE_STATIC leaves the bytes in args, which stays
        // alive for the whole step loop; every call binds every parameter again.
        if (args[i].kind == BareArg::Text)
            sqlite3_bind_text(st, static_cast<int>(i) + 1, args[i].text.constData(), static_cast<int>(args[i].text.size()),
                              SQLITE_STATIC);
        else
            sqlite3_bind_int(st, static_cast<int>(i) + 1, args[i].number);
    }
    double v = 0;
    int n = 0;
    int rc;
    // The result is the first column of the first row as a double; further rows are only read.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (n++ == 0)
            v = sqlite3_column_double(st, 0);
        // Read every column of the row, as a caller filling a list would.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    // After the loop rc is SQLITE_DONE unless a step failed, in which case Check exits.
    Check(rc, g_bare, sql);
    // Reset so the next call steps the cached statement from the start.
    sqlite3_reset(st);
    if (rows)
        *rows = n;
    return v;
}

BareArg T(const QString& s) { return {BareArg::Text, s.toUtf8(), 0}; }
BareArg I(int n) { return {BareArg::Int, {}, n}; }

QString Login(int i) { return FirmLogin(i); }
QString ProjectID(int i) { return FirmProjectID(i); }
// Spreads consecutive calls over the period in steps of 37 days: i=0 gives firstDay, i=1 gives
// firstDay+37; the modulus keeps every result before the last day.
QDate DayOf(int64_t i) { return kFirm.firstDay.addDays(static_cast<int>((i * 37) % (kFirm.days - 1))); }
// Day bounds in the stored text form, so BETWEEN DayStart and DayEnd takes in the whole day down
// to the last millisecond.
QString DayStart(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"); }
QString DayEnd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59.999"); }

// Milliseconds of each stamp are seconds from strftime('%s') times 1000 plus characters 21 to 23,
// the digits after the dot in 'yyyy-MM-dd HH:MM:SS.mmm'; integer division by 1000 of the
// difference gives whole seconds, so 09:00:00.500 to 09:00:01.250 counts 0.
#define ELAPSED                                                                                        \
    "((CAST(strftime('%s',EndTime) AS INTEGER)*1000+CAST(substr(EndTime,21,3) AS INTEGER))-"          \
    "(CAST(strftime('%s',StartTime) AS INTEGER)*1000+CAST(substr(StartTime,21,3) AS INTEGER)))/1000"

// Turns security on at level 'U' for one login, matching the bare statements that filter on
// LoginID.
void AsUser(const QString& login)
{
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->LoginID = login;
}
// Turns security off at level 'A'; the bare statements of the AllLogins cases have no login
// filter.
void AsEveryone()
{
    Secure->Security = false;
    Config->SecurityLevel = QLatin1Char('A');
}

// One question asked both ways; call i of each gets the same arguments.
struct Comparison {
    const char* name;
    std::function<void()> as;  // the login the routine runs as
    std::function<void(int64_t)> routine;
    std::function<void(int64_t)> bare;
};

std::vector<Comparison> Comparisons()
{
    // Every comparison uses login 7 and project 1234.
    const QString login = Login(7), project = ProjectID(1234);
    return {
        {"GetDayHours_OneLogin", [login] { AsUser(login); },
         [](int64_t i) { benchmark::DoNotOptimize(GetDayHours(false, DayOf(i))); },
         [login](int64_t i) {
             const QDate d = DayOf(i);
             benchmark::DoNotOptimize(BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE StartTime BETWEEN ? AND ? "
                                                 "AND EndTime IS NOT NULL AND LoginID=?",
                                                 {T(DayStart(d)), T(DayEnd(d)), T(login)}));
         }},
        {"GetDayHours_AllLogins", AsEveryone, [](int64_t i) { benchmark::DoNotOptimize(GetDayHours(false, DayOf(i))); },
         [](int64_t i) {
             const QDate d = DayOf(i);
             benchmark::DoNotOptimize(BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE StartTime BETWEEN ? AND ? "
                                                 "AND EndTime IS NOT NULL",
                                                 {T(DayStart(d)), T(DayEnd(d))}));
         }},
        {"GetDayHours_Project",
         [login, project] {
             AsUser(login);
             Config->CurrentProject = project;
         },
         [](int64_t i) { benchmark::DoNotOptimize(GetDayHours(true, DayOf(i))); },
         [login, project](int64_t i) {
             const QDate d = DayOf(i);
             benchmark::DoNotOptimize(BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE StartTime BETWEEN ? AND ? "
                                                 "AND EndTime IS NOT NULL AND LoginID=? AND ProjectID=?",
                                                 {T(DayStart(d)), T(DayEnd(d)), T(login), T(project)}));
         }},
        {"HasBillingTypeOnDay_OneLogin", [login] { AsUser(login); },
         [](int64_t i) { benchmark::DoNotOptimize(HasBillingTypeOnDay(1, DayOf(i))); },
         [login](int64_t i) {
             const QDate d = DayOf(i);
             int rows = 0;
             // Half-open day, from this day's start to the next day's, with LIMIT 1: only whether
             // a row exists (rows 0 or 1) is used.
             BareScalar("SELECT Billable FROM TimeHist WHERE StartTime>=? AND StartTime<? AND BillingType=? AND LoginID=? "
                        "LIMIT 1",
                        {T(DayStart(d)), T(DayStart(d.addDays(1))), I(1), T(login)}, &rows);
             benchmark::DoNotOptimize(rows);
         }},
        {"HasBillingTypeOnDay_AllLogins", AsEveryone,
         [](int64_t i) { benchmark::DoNotOptimize(HasBillingTypeOnDay(2, DayOf(i))); },
         [](int64_t i) {
             const QDate d = DayOf(i);
             int rows = 0;
             BareScalar("SELECT Billable FROM TimeHist WHERE StartTime>=? AND StartTime<? AND BillingType=? LIMIT 1",
                        {T(DayStart(d)), T(DayStart(d.addDays(1))), I(2)}, &rows);
             benchmark::DoNotOptimize(rows);
         }},
        // The routine also puts the rows into a selector: that is the price of the list the user sees.
        {"FillProjects", AsEveryone,
         [combo = std::make_shared<TAccountCombo>()](int64_t) {
             FillProjects(combo.get());
             benchmark::DoNotOptimize(combo->RowCount());
         },
         [](int64_t) {
             int rows = 0;
             BareScalar("SELECT ProjectID,Description FROM Projects WHERE Active=TRUE ORDER BY Description",
                        {}, &rows);
             benchmark::DoNotOptimize(rows);
         }},
    };
}

// CPU time of this thread only, in seconds, so time spent by other threads or while waiting is not
// counted.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void Compare(benchmark::State& s, const Comparison& c)
{
    // Sets the login state once, before any timing.
    c.as();
    double routine = 0, bare = 0;
    int64_t i = 0;
    for (auto _ : s) {
        // Whichever runs second finds the pages the first one read: the order alternates.
        const bool routineFirst = i % 2 == 0;
        // Three readings bracket both calls: when the routine goes first its time is t1-t0 and the
        // bare time t2-t1; on odd i the two swap.
        const double t0 = CpuSeconds();
        routineFirst ? c.routine(i) : c.bare(i);
        const double t1 = CpuSeconds();
        routineFirst ? c.bare(i) : c.routine(i);
        const double t2 = CpuSeconds();
        const double r = routineFirst ? t1 - t0 : t2 - t1;
        routine += r;
        bare += routineFirst ? t2 - t1 : t1 - t0;
        // With manual time, the time reported per iteration is the routine's CPU time alone; the
        // bare time shows only in the counters.
        s.SetIterationTime(r);
        ++i;
    }
    // kAvgIterations divides the totals by the iteration count, giving mean microseconds per call.
    s.counters["routine_us"] = benchmark::Counter(routine * 1e6, benchmark::Counter::kAvgIterations);
    s.counters["bare_us"] = benchmark::Counter(bare * 1e6, benchmark::Counter::kAvgIterations);
    // Ratio of the two totals; 0 when the bare total is zero.
    s.counters["ratio"] = bare > 0 ? routine / bare : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller already chose a platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before QApplication and TConfig exist, so settings written during the run stay in a
    // folder removed when main returns.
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
    const QString file = DatabaseFile(folder);
    // Read-only: the bare side never writes to the file that the library's connection has open.
    Check(sqlite3_open_v2(file.toUtf8().constData(), &g_bare, SQLITE_OPEN_READONLY, nullptr), g_bare, "bare open");

    const std::vector<Comparison> comparisons = Comparisons();
    // Each lambda holds a reference into comparisons, which outlives RunSpecifiedBenchmarks;
    // UseManualTime makes SetIterationTime's value the reported time.
    for (const Comparison& c : comparisons)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { Compare(s, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Every cached statement is finalized before the connection closes, since sqlite3_close
    // refuses a connection that still has unfinalized statements.
    for (auto& [sql, st] : g_stmts)
        sqlite3_finalize(st);
    sqlite3_close(g_bare);
    // The globals are deleted and set back to null.
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    return 0;
}
