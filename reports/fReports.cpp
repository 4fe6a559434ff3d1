#include "reports/fReports.h"

// Placeholder until the report runner is built.
bool PrintInvoiceReport(QWidget*, const QString&, const QDate&, const QDate&, const QString&, TPrintType)
{
    return false;
}
