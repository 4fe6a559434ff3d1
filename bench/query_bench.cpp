// The query library against the bare SQLite statement that answers the same question,
// on a large database: 1,000,000 time records of 50 logins over 10 years, 5,000 projects,
// 20,000 tasks and 2,000 clients. The database is generated once and kept under /tmp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <random>

#include "clock/AccountCombo.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// Bump when the schema's indexes change, so the cached database is made again.
constexpr const char* kCacheTag = "v2";
constexpr int kLogins = 50;
constexpr int kRecords = 1000000;
constexpr int kProjects = 5000;
constexpr int kTasks = 20000;
constexpr int kClients = 2000;
const QDate kFirstDay(2015, 1, 1);
constexpr int kDays = 3653;

QString Root() { return QStringLiteral("/tmp/hourvane_query_bench_%1").arg(QLatin1String(kCacheTag)); }

void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

QString Login(int i) { return QStringLiteral("user%1").arg(i + 1, 2, 10, QLatin1Char('0')); }
QString ProjectID(int i) { return QStringLiteral("P%1").arg(i + 1, 5, 10, QLatin1Char('0')); }

void Bind(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

void Generate(const QString& file)
{
    QString err;
    if (!CreateBlankDatabase(QFileInfo(file).path(), &err)) {
        std::fprintf(stderr, "blank database: %s\n", qPrintable(err));
        std::exit(1);
    }
    sqlite3* db = nullptr;
    Check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "BEGIN");
    std::mt19937 rng(20240304);
    const char* words[] = {"annual", "report", "bridge", "inspection", "portal", "redesign", "migration",
                           "audit", "north", "south", "phase", "review", "design", "support", "training"};
    auto name = [&](int n) {
        QString s;
        for (int w = 0; w < n; ++w)
            s += QString::fromLatin1(words[rng() % 15]) + QLatin1Char(' ');
        return s.trimmed().left(32);
    };

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Clients (ClientID, Name, Active) VALUES (?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < kClients; ++i) {
        Bind(st, 1, QStringLiteral("C%1").arg(i + 1, 4, 10, QLatin1Char('0')));
        Bind(st, 2, name(3) + QStringLiteral(" %1").arg(i));
        sqlite3_bind_int(st, 3, rng() % 10 ? 1 : 0);
        Check(sqlite3_step(st), db, "client");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    sqlite3_prepare_v2(db, "INSERT INTO Projects (ProjectID, Description, ClientID, Active, DepositHours) VALUES (?,?,?,?,?)",
                       -1, &st, nullptr);
    for (int i = 0; i < kProjects; ++i) {
        Bind(st, 1, ProjectID(i));
        Bind(st, 2, name(4) + QStringLiteral(" %1").arg(i));
        if (rng() % 10 == 0)
            sqlite3_bind_null(st, 3);
        else
            Bind(st, 3, QStringLiteral("C%1").arg(static_cast<int>(rng() % kClients) + 1, 4, 10, QLatin1Char('0')));
        sqlite3_bind_int(st, 4, rng() % 10 ? 1 : 0);
        sqlite3_bind_int(st, 5, i % 4 == 0 ? 50 + static_cast<int>(rng() % 400) : 0);
        Check(sqlite3_step(st), db, "project");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    sqlite3_prepare_v2(db, "INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES (?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < kTasks; ++i) {
        Bind(st, 1, QStringLiteral("T%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        Bind(st, 2, name(3));
        Bind(st, 3, ProjectID(static_cast<int>(rng() % kProjects)));
        sqlite3_bind_int(st, 4, rng() % 10 ? 1 : 0);
        Check(sqlite3_step(st), db, "task");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);

    sqlite3_prepare_v2(db,
                       "INSERT INTO TimeHist (LoginID, ClientID, ProjectID, TaskID, StartTime, EndTime, BillingType, "
                       "Printed, Billable) VALUES (?,?,?,?,?,?,?,0,1)",
                       -1, &st, nullptr);
    // Spread the records evenly over every (day, login) slot.
    const double perSlot = static_cast<double>(kRecords) / (static_cast<double>(kDays) * kLogins);
    int written = 0;
    for (int d = 0; d < kDays; ++d) {
        const QString day = kFirstDay.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
        for (int l = 0; l < kLogins; ++l) {
            const qint64 slot = static_cast<qint64>(d) * kLogins + l;
            const int n = static_cast<int>(static_cast<qint64>((slot + 1) * perSlot) - static_cast<qint64>(slot * perSlot));
            int minute = 7 * 60 + static_cast<int>(rng() % 90);
            for (int k = 0; k < n; ++k) {
                const int len = 20 + static_cast<int>(rng() % 70);
                const int ms1 = static_cast<int>(rng() % 1000), ms2 = static_cast<int>(rng() % 1000);
                const auto stamp = [&](int m, int s, int ms) {
                    return QStringLiteral("%1 %2:%3:%4.%5")
                        .arg(day)
                        .arg(m / 60, 2, 10, QLatin1Char('0'))
                        .arg(m % 60, 2, 10, QLatin1Char('0'))
                        .arg(s, 2, 10, QLatin1Char('0'))
                        .arg(ms, 3, 10, QLatin1Char('0'));
                };
                const int p = static_cast<int>(rng() % kProjects);
                Bind(st, 1, Login(l));
                Bind(st, 2, QStringLiteral("C%1").arg(p % kClients + 1, 4, 10, QLatin1Char('0')));
                Bind(st, 3, ProjectID(p));
                Bind(st, 4, QStringLiteral("T%1").arg(static_cast<int>(rng() % kTasks) + 1, 5, 10, QLatin1Char('0')));
                Bind(st, 5, stamp(minute, static_cast<int>(rng() % 60), ms1));
                const bool open = d == kDays - 1 && k == n - 1;
                if (open)
                    sqlite3_bind_null(st, 6);
                else
                    Bind(st, 6, stamp(std::min(minute + len, 23 * 60 + 59), static_cast<int>(rng() % 60), ms2));
                const int r = static_cast<int>(rng() % 100);
                sqlite3_bind_int(st, 7, r == 0 ? 1 : r == 1 ? 2 : 0);
                Check(sqlite3_step(st), db, "record");
                sqlite3_reset(st);
                minute += len + 5;
                ++written;
            }
        }
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    std::fprintf(stderr, "generated %d time records in %s\n", written, qPrintable(file));
}

// The bare statement: prepared, bound, stepped and finalized, as one call would.
sqlite3* g_bare = nullptr;
// When set, the bare statement is prepared once and only reset between calls.
bool g_reuse = false;
std::map<std::string, sqlite3_stmt*> g_stmts;

struct BareArg {
    enum Kind { Text, Int } kind;
    QByteArray text;
    int number = 0;
};

double BareScalar(const char* sql, const std::vector<BareArg>& args, int* rows = nullptr)
{
    sqlite3_stmt* st = nullptr;
    if (g_reuse && g_stmts.count(sql))
        st = g_stmts[sql];
    else
        Check(sqlite3_prepare_v2(g_bare, sql, -1, &st, nullptr), g_bare, sql);
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].kind == BareArg::Text)
            sqlite3_bind_text(st, static_cast<int>(i) + 1, args[i].text.constData(), static_cast<int>(args[i].text.size()),
                              SQLITE_STATIC);
        else
            sqlite3_bind_int(st, static_cast<int>(i) + 1, args[i].number);
    }
    double v = 0;
    int n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (n++ == 0)
            v = sqlite3_column_double(st, 0);
        // Read every column of the row, as a caller filling a list would.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
    Check(rc, g_bare, sql);
    if (g_reuse) {
        sqlite3_reset(st);
        g_stmts[sql] = st;
    } else {
        sqlite3_finalize(st);
    }
    if (rows)
        *rows = n;
    return v;
}

BareArg T(const QString& s) { return {BareArg::Text, s.toUtf8(), 0}; }
BareArg I(int n) { return {BareArg::Int, {}, n}; }

QDate DayOf(int64_t i) { return kFirstDay.addDays(static_cast<int>((i * 37) % (kDays - 1))); }
QString DayStart(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"); }
QString DayEnd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59.999"); }

#define ELAPSED                                                                                        \
    "((CAST(strftime('%s',EndTime) AS INTEGER)*1000+CAST(substr(EndTime,21,3) AS INTEGER))-"          \
    "(CAST(strftime('%s',StartTime) AS INTEGER)*1000+CAST(substr(StartTime,21,3) AS INTEGER)))/1000"

void AsUser(const QString& login)
{
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->LoginID = login;
}
void AsEveryone()
{
    Secure->Security = false;
    Config->SecurityLevel = QLatin1Char('A');
}

// ---- GetDayHours, one login
void DayHoursOneLogin_Routine(benchmark::State& s)
{
    AsUser(Login(7));
    int64_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(GetDayHours(false, DayOf(i++)));
}
void DayHoursOneLogin_Bare(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s) {
        const QDate d = DayOf(i++);
        benchmark::DoNotOptimize(BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE StartTime BETWEEN ? AND ? "
                                            "AND EndTime IS NOT NULL AND LoginID=?",
                                            {T(DayStart(d)), T(DayEnd(d)), T(Login(7))}) /
                                 3600.0 / 24.0);
    }
}

// ---- GetDayHours, all logins
void DayHoursAllLogins_Routine(benchmark::State& s)
{
    AsEveryone();
    int64_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(GetDayHours(false, DayOf(i++)));
}
void DayHoursAllLogins_Bare(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s) {
        const QDate d = DayOf(i++);
        benchmark::DoNotOptimize(BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE StartTime BETWEEN ? AND ? "
                                            "AND EndTime IS NOT NULL",
                                            {T(DayStart(d)), T(DayEnd(d))}) /
                                 3600.0 / 24.0);
    }
}

// ---- GetDayHours, one login and its current project (the project total)
void DayHoursProject_Routine(benchmark::State& s)
{
    AsUser(Login(7));
    Config->CurrentProject = ProjectID(1234);
    int64_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(GetDayHours(true, DayOf(i++)));
}
void DayHoursProject_Bare(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s) {
        const QDate d = DayOf(i++);
        benchmark::DoNotOptimize(BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE StartTime BETWEEN ? AND ? "
                                            "AND EndTime IS NOT NULL AND LoginID=? AND ProjectID=?",
                                            {T(DayStart(d)), T(DayEnd(d)), T(Login(7)), T(ProjectID(1234))}));
    }
}

// ---- HasBillingTypeOnDay (holiday), one login and all logins
void BillingTypeOneLogin_Routine(benchmark::State& s)
{
    AsUser(Login(7));
    int64_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(HasBillingTypeOnDay(1, DayOf(i++)));
}
void BillingTypeOneLogin_Bare(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s) {
        const QDate d = DayOf(i++);
        int rows = 0;
        BareScalar("SELECT 1 FROM TimeHist WHERE StartTime>=? AND StartTime<? AND BillingType=? AND LoginID=? LIMIT 1",
                   {T(DayStart(d)), T(DayStart(d.addDays(1))), I(1), T(Login(7))}, &rows);
        benchmark::DoNotOptimize(rows);
    }
}
void BillingTypeAllLogins_Routine(benchmark::State& s)
{
    AsEveryone();
    int64_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(HasBillingTypeOnDay(2, DayOf(i++)));
}
void BillingTypeAllLogins_Bare(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s) {
        const QDate d = DayOf(i++);
        int rows = 0;
        BareScalar("SELECT 1 FROM TimeHist WHERE StartTime>=? AND StartTime<? AND BillingType=? LIMIT 1",
                   {T(DayStart(d)), T(DayStart(d.addDays(1))), I(2)}, &rows);
        benchmark::DoNotOptimize(rows);
    }
}

// ---- DepositUsedUp (projects with a deposit)
QString DepositProject(int64_t i) { return ProjectID(static_cast<int>((i * 4 * 13) % kProjects)); }
void DepositUsedUp_Routine(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(DepositUsedUp(DepositProject(i++)));
}
void DepositUsedUp_Bare(benchmark::State& s)
{
    int64_t i = 0;
    for (auto _ : s) {
        const QString p = DepositProject(i++);
        const double deposit = BareScalar("SELECT DepositHours FROM Projects WHERE ProjectID=?", {T(p)});
        bool used = false;
        if (deposit > 0)
            used = BareScalar("SELECT SUM(" ELAPSED ") FROM TimeHist WHERE ProjectID=? AND EndTime IS NOT NULL", {T(p)}) >=
                   deposit * 3600;
        benchmark::DoNotOptimize(used);
    }
}

// ---- FillProjects into the selector (every active project, by description)
void FillProjects_Routine(benchmark::State& s)
{
    AsEveryone();
    TAccountCombo c;
    for (auto _ : s) {
        FillProjects(&c);
        benchmark::DoNotOptimize(c.RowCount());
    }
    s.counters["rows"] = c.RowCount();
}
void FillProjects_Bare(benchmark::State& s)
{
    for (auto _ : s) {
        int rows = 0;
        BareScalar("SELECT ClientID,ProjectID,Description,Active FROM Projects WHERE Active=1 ORDER BY Description", {},
                   &rows);
        benchmark::DoNotOptimize(rows);
    }
}

// ---- FillReportLogins (every login with time records)
void ReportLogins_Routine(benchmark::State& s)
{
    AsEveryone();
    QStringList l;
    for (auto _ : s) {
        FillReportLogins(l);
        benchmark::DoNotOptimize(l.size());
    }
}
void ReportLogins_Bare(benchmark::State& s)
{
    for (auto _ : s) {
        int rows = 0;
        BareScalar("SELECT LoginID FROM TimeHist GROUP BY LoginID", {}, &rows);
        benchmark::DoNotOptimize(rows);
    }
}

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString root = Root();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/share")).toUtf8());
    QApplication app(argc, argv);

    Config = new TConfig;
    const QString folder = Config->AllUsersCommonDataPath + QStringLiteral("Data/");
    const QString file = DatabaseFile(folder);
    if (!QFileInfo::exists(file))
        Generate(file);
    Config->Initialize();
    Config->DataPath = folder;
    DM = new TDM;
    if (!DM->ConnectToDB()) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(file));
        return 1;
    }
    Check(sqlite3_open_v2(file.toUtf8().constData(), &g_bare, SQLITE_OPEN_READONLY, nullptr), g_bare, "bare open");

    const std::pair<const char*, void (*)(benchmark::State&)> pairs[][2] = {
        {{"GetDayHours_OneLogin/routine", DayHoursOneLogin_Routine}, {"GetDayHours_OneLogin/bare", DayHoursOneLogin_Bare}},
        {{"GetDayHours_AllLogins/routine", DayHoursAllLogins_Routine}, {"GetDayHours_AllLogins/bare", DayHoursAllLogins_Bare}},
        {{"GetDayHours_Project/routine", DayHoursProject_Routine}, {"GetDayHours_Project/bare", DayHoursProject_Bare}},
        {{"HasBillingTypeOnDay_OneLogin/routine", BillingTypeOneLogin_Routine},
         {"HasBillingTypeOnDay_OneLogin/bare", BillingTypeOneLogin_Bare}},
        {{"HasBillingTypeOnDay_AllLogins/routine", BillingTypeAllLogins_Routine},
         {"HasBillingTypeOnDay_AllLogins/bare", BillingTypeAllLogins_Bare}},
        {{"DepositUsedUp/routine", DepositUsedUp_Routine}, {"DepositUsedUp/bare", DepositUsedUp_Bare}},
        {{"FillProjects/routine", FillProjects_Routine}, {"FillProjects/bare", FillProjects_Bare}},
        {{"FillReportLogins/routine", ReportLogins_Routine}, {"FillReportLogins/bare", ReportLogins_Bare}},
    };
    for (const auto& p : pairs) {
        for (const auto& [name, fn] : p)
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
        const std::string prepared = std::string(p[1].first) + "_prepared";
        auto* bareFn = p[1].second;
        benchmark::RegisterBenchmark(prepared.c_str(), [bareFn](benchmark::State& s) {
            g_reuse = true;
            bareFn(s);
            g_reuse = false;
        })->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-32s %12s %12s %8s %14s %8s\n", "question", "routine us", "bare us", "ratio", "prepared us",
                "ratio");
    for (const auto& p : pairs) {
        const std::string a = p[0].first, b = p[1].first;
        if (!reporter.ns.count(a) || !reporter.ns.count(b))
            continue;
        const std::string q = a.substr(0, a.find('/'));
        const double pr = reporter.ns[b + "_prepared"];
        std::printf("%-32s %12.1f %12.1f %8.2f %14.1f %8.2f\n", q.c_str(), reporter.ns[a], reporter.ns[b],
                    reporter.ns[a] / reporter.ns[b], pr, pr > 0 ? reporter.ns[a] / pr : 0.0);
    }
    benchmark::Shutdown();
    for (auto& [sql, st] : g_stmts)
        sqlite3_finalize(st);
    sqlite3_close(g_bare);
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    return 0;
}
