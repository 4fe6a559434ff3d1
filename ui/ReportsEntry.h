#pragma once
#include <QDate>
#include <QString>

class QWidget;

enum class TPrintType { ptPrint, ptPreview, ptEMail };

// The report runner, its designer and its charts are a module of their own
// (libhourvane-reports.so) that the first report loads: the script engine and the charts stay
// out of every start that shows no report.
struct ReportsEntry {
    void (*showReports)(QWidget* parent);
    bool (*printInvoiceReport)(QWidget* parent, const QString& clientID, const QDate& from, const QDate& to,
                               const QString& invoice, TPrintType type);
    bool (*hasDefaultPrinter)();
    void (*showDashboard)(QWidget* parent);
};

// Programs that link the report code in (tests, benchmarks) hand it over here instead.
void UseLinkedReports(const ReportsEntry* entry);
// Nullptr after a warning naming the module when it cannot be loaded.
const ReportsEntry* Reports();

// The report window ("Time Reporting").
void OpenReportsWindow(QWidget* parent);
// The dashboard (its charts come with the module).
void OpenDashboard(QWidget* parent);
// Whether the desktop has a default printer (the printing libraries come with the module).
bool HasDefaultPrinter();
// The billing window's invoice print or preview (see PrintInvoiceReport); false when nothing printed.
bool PrintInvoiceThroughReports(QWidget* parent, const QString& clientID, const QDate& from, const QDate& to,
                                const QString& invoice, TPrintType type);
