// The time history manager on the firm database (1,000,000 time records of 50 logins over 10
// years): opening the window as an administrator (every record) and as a user (his 20,000), from
// creating it until it has been shown, its first page read and painted once; finding one day of
// one login with the quick filter; finding records by a word of their comments (the grid's first
// page) beside a bare scan of the same condition with the sqlite3 library (its count of the
// records); and reading five pages further down as the grid scrolls.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "ui/Messages.h"
#include "data/CommentIndex.h"
#include "data/DM.h"
#include "data/Sql.h"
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

double g_findMs = 0, g_scanMs = 0;
const char* const kWord = "bridge";  // in 6 % of the comments

double Mean(const std::vector<double>& ms)
{
    double sum = 0;
    for (double m : ms)
        sum += m;
    return ms.empty() ? 0 : sum / double(ms.size());
}

void FindByComment(benchmark::State& state, const char* text, double* mean)
{
    Setup();
    AsAdministrator();
    std::unique_ptr<TPagedList> list(NewTimeHistoryList());
    TPagedList& model = *list;
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        model.Show(TimeHistoryCondition({.text = QString::fromLatin1(text)}));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (model.rowCount() == 0)
            state.SkipWithError("nothing found");
    }
    if (mean)
        *mean = Mean(ms);
}

void BM_FindByCommentWord(benchmark::State& state) { FindByComment(state, kWord, &g_findMs); }
BENCHMARK(BM_FindByCommentWord)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_FindByCommentPhrase(benchmark::State& state) { FindByComment(state, "audit bridge", nullptr); }
BENCHMARK(BM_FindByCommentPhrase)->Iterations(20)->Unit(benchmark::kMillisecond);

// The scan the comment condition needs without an index, as bare as it gets: sqlite3 on the same
// file, the same condition, counting what it selects.
void BM_BareScanOfTheComments(benchmark::State& state)
{
    Setup();
    const QByteArray file = DM->Db().databaseName().toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM TimeHist WHERE lower(Comments) LIKE lower(?) ESCAPE '!'", -1, &st, nullptr);
    const QByteArray pattern = QByteArray("%") + kWord + "%";
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int64(st, 0) == 0)
            state.SkipWithError("the scan found nothing");
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    g_scanMs = Mean(ms);
}
BENCHMARK(BM_BareScanOfTheComments)->Iterations(10)->Unit(benchmark::kMillisecond);

// Find as it was before the comment index: the scan, in the grid's order. Last, as it drops the
// index of the benchmark's copy.
void BM_FindByCommentWordWithoutTheIndex(benchmark::State& state)
{
    Setup();
    {
        TransactionGuard tx(DM->Db());
        CommentIndex::Drop(DM->Db());
        tx.Commit();
    }
    FindByComment(state, kWord, nullptr);
}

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
BENCHMARK(BM_FindByCommentWordWithoutTheIndex)->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    const int rc = RunWindowBenchmarks(argc, argv, g_home);
    if (g_findMs > 0 && g_scanMs > 0)
        std::printf("find by a word of the comments: %.1f ms (goal under 50 ms); the bare scan %.1f ms: ratio %.2f "
                    "(goal at most 1.5)\n",
                    g_findMs, g_scanMs, g_findMs / g_scanMs);
    return rc;
}
