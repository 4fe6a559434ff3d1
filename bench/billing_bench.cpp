// Opening the billing window on the firm database (1,000,000 time records) with every record on
// an invoice: one invoice a client a year, 20,000 in all. The time runs from creating the window
// until it has been shown (its lists filled, the first invoice loaded) and painted once; then
// loading another invoice and choosing a client in the open window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ui/Messages.h"
#include "data/PagedList.h"
#include "billing/fBilling.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DM.h"
#include "data/Sql.h"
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
    // A copy: the invoices written below stay out of the shared firm database.
    OpenFirmSessionCopy(g_home->path());
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    ExecSql(db, QStringLiteral("UPDATE TimeHist SET Invoice = ClientID || '-' || substr(StartTime, 1, 4)"));
    ExecSql(db, QStringLiteral("INSERT INTO Invoices (Invoice, Client, InvoiceDate, PaidDate, Paid) "
                               "SELECT Invoice, MIN(ClientID), MAX(substr(StartTime, 1, 10)), '1899-12-30', 0 "
                               "FROM TimeHist GROUP BY Invoice"));
    tx.Commit();
    Secure->Security = false;
}

void Open(benchmark::State& state, const QString& client)
{
    Setup();
    OpeningTimes times(state);
    for (auto _ : state) {
        times.Start();
        auto* w = new TfrmBilling(nullptr, client);
        w->show();
        w->repaint();
        QApplication::processEvents();
        times.Stop();
        state.PauseTiming();
        if (w->qryInvoices->rowCount() == 0 || w->qryHist->rowCount() == 0)
            state.SkipWithError("no invoice loaded");
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenForOneClient(benchmark::State& state) { Open(state, FirmClientID(7)); }
BENCHMARK(BM_OpenForOneClient)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenForEveryClient(benchmark::State& state) { Open(state, QString()); }
BENCHMARK(BM_OpenForEveryClient)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LoadAnotherInvoice(benchmark::State& state)
{
    Setup();
    TfrmBilling w(nullptr, QString());
    w.show();
    int row = 0;
    for (auto _ : state) {
        row = (row + 37) % TPagedList::DefaultPageSize;
        w.grdInvoices->setCurrentIndex(w.qryInvoices->index(row, 0));
        w.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadAnotherInvoice)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ChooseAClient(benchmark::State& state)
{
    Setup();
    TfrmBilling w(nullptr, QString());
    w.show();
    int client = 0;
    for (auto _ : state) {
        client = (client + 101) % 2000;
        w.cboClient->setCurrentIndex(FindListIndex(FirmClientID(client), w.cboClient));
        emit w.AccountRows->clientChosen();
        w.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ChooseAClient)->Iterations(50)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, g_home); }
