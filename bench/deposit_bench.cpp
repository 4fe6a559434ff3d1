// The deposit check and the clock's totals statement on the firm database with 1,000,000 and
// with 5,000,000 time records, beside the sum over a project's whole history that the check
// made before it read the running total. Rounds alternate between the two sizes, so load from
// elsewhere falls on both; each figure is the median of the rounds. Goal: the check costs the
// same at 5,000,000 records as at 1,000,000 (within 10 %).
// Run: build/bench/deposit_bench [rounds]   (the two databases are made once under /tmp)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/Prompt.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "support/FirmData.h"

namespace {

constexpr int kCalls = 2000;

qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Microseconds of thread CPU per call of f over kCalls projects spread over the firm.
template <typename F>
double PerCallUs(const FirmSize& size, F&& f)
{
    const qint64 t0 = ThreadCpuNs();
    for (int i = 0; i < kCalls; ++i)
        f(FirmProjectID(1 + (i * 7919) % size.projects), size.firstDay.addDays((i * 37) % (size.days - 1)));
    return (ThreadCpuNs() - t0) / 1000.0 / kCalls;
}

struct Figures {
    std::vector<double> check, totals, historySum;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Round(const FirmSize& size, const QString& folder, Figures& out)
{
    Config->DataPath = folder;
    OpenReport report;
    if (!DM->ConnectToDB(report)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(folder));
        std::exit(1);
    }
    const QString historySum = QStringLiteral("SELECT COALESCE(SUM(%1),0) FROM TimeHist WHERE ProjectID=? AND EndTime IS NOT NULL")
                                   .arg(Engine::ElapsedSecondsOfRecord());
    const auto check = [](const QString& p, const QDate&) { return DepositUsedUp(p); };
    const auto totals = [](const QString& p, const QDate& d) { return ReadDayTotals(d, p).depositUsedUp; };
    const auto sum = [&historySum](const QString& p, const QDate&) { return ScalarSql(DM->Db(), historySum, {p}).toLongLong() > 0; };
    // A first pass warms the page cache and the prepared statements.
    PerCallUs(size, check), PerCallUs(size, totals);
    out.check.push_back(PerCallUs(size, check));
    out.totals.push_back(PerCallUs(size, totals));
    out.historySum.push_back(PerCallUs(size, sum));
    DM->Disconnect();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toUtf8());
    SetMessageHook([](const MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return Btn::Yes;
    });
    FirmSize small, large;
    large.records = 5000000;
    // Made with this version's schema, running totals included; kept apart from the shared firm.
    const QString smallFolder = CachedFirmDataFolder(QStringLiteral("totals-v1"), small);
    const QString largeFolder = CachedFirmDataFolder(QStringLiteral("totals-v1"), large);
    Config = new TConfig;
    Config->Initialize();
    DM = new TDM;
    Figures at1, at5;
    for (int r = 0; r < rounds; ++r) {
        // Each size goes first every other round.
        if (r % 2 == 0) {
            Round(small, smallFolder, at1);
            Round(large, largeFolder, at5);
        } else {
            Round(large, largeFolder, at5);
            Round(small, smallFolder, at1);
        }
    }
    const auto line = [](const char* what, const std::vector<double>& a, const std::vector<double>& b, const char* goal) {
        const double x = Median(a), y = Median(b);
        std::printf("%-34s %9.1f us %9.1f us   ratio %.2f   %s\n", what, x, y, x > 0 ? y / x : 0, goal);
    };
    std::printf("%-34s %12s %12s   (5M / 1M, median of %d rounds, thread CPU per call)\n", "", "1M records", "5M records",
                rounds);
    line("deposit check (DepositUsedUp)", at1.check, at5.check, "goal <= 1.10");
    line("clock totals, one statement", at1.totals, at5.totals, "bounded by the day");
    line("project history sum (before)", at1.historySum, at5.historySum, "grows with the history");
    const bool met = Median(at1.check) > 0 && Median(at5.check) / Median(at1.check) <= 1.10;
    std::printf("deposit check goal %s\n", met ? "met" : "NOT met");
    delete DM;
    delete Config;
    return 0;
}
