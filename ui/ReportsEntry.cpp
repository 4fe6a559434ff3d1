/*
 * Finds the reports module's entry table on first use and forwards each report request through it;
 * a table handed over by UseLinkedReports replaces the loading.
 */
#include "ui/ReportsEntry.h"

#include "base/Modules.h"
#include "base/Prompt.h"

namespace {
const ReportsEntry* g_entry = nullptr;
}

void UseLinkedReports(const ReportsEntry* entry) { g_entry = entry; }

const ReportsEntry* Reports()
{
    // Once set, the table is reused and the module is never loaded again.
    if (g_entry)
        return g_entry;
    std::string error;
    void* module = LoadProgramModule("libhourvane-reports.so", &error);
    using EntryFn = const ReportsEntry* (*)();
    // When loading or the symbol lookup fails, the warning shows the error text and g_entry stays
    // null, so the next call tries again.
    if (auto entry = reinterpret_cast<EntryFn>(ProgramModuleSymbol(module, "HourvaneReportsEntry", &error)))
        g_entry = entry();
    else
        ShowMessageBox(QString::fromStdString(error), MsgIcon::Warning);
    return g_entry;
}

void OpenReportsWindow(QWidget* parent)
{
    if (const ReportsEntry* r = Reports())
        r->showReports(parent);
}

void OpenDashboard(QWidget* parent)
{
    // The dashboard is the only entry checked for null before it is called.
    if (const ReportsEntry* r = Reports(); r && r->showDashboard)
        r->showDashboard(parent);
}

bool PrintInvoiceThroughReports(QWidget* parent, const QString& clientID, const QDate& from, const QDate& to,
                                const QString& invoice, TPrintType type)
{
    const ReportsEntry* r = Reports();
    // Without the module this returns false, as it does when nothing was printed.
    return r && r->printInvoiceReport(parent, clientID, from, to, invoice, type);
}

bool HasDefaultPrinter()
{
    const ReportsEntry* r = Reports();
    return r && r->hasDefaultPrinter();
}
