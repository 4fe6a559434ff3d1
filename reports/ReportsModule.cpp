/*
 * Bundles the report window, invoice printing, a default-printer check and the dashboard into one
 * static entry, also exported under a C name a loader can find.
 */
#include "reports/ReportsModule.h"

#include <QPrinterInfo>

#include "reports/fDashboard.h"
#include "reports/fReports.h"

const ReportsEntry* LinkedReportsEntry()
{
    static const ReportsEntry entry{&ShowReports, &PrintInvoiceReport,
                                    [] { return !QPrinterInfo::defaultPrinter().isNull(); }, &ShowDashboard};
    return &entry;
}

extern "C" __attribute__((visibility("default"))) const ReportsEntry* HourvaneReportsEntry()
{
    return LinkedReportsEntry();
}
