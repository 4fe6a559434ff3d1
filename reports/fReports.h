#pragma once
#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "reports/ReportFilters.h"
#include "ui/RecordWindow.h"
#include "ui/ReportsEntry.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPrintPreviewDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAccountRows;
class ReportDocument;
struct PreparedReport;

// "Time Reporting": the templates of the reports folder as a tree, the filters, and print,
// preview, e-mail and the designer.
class TfrmReports : public TRecordWindow {
    Q_OBJECT
public:
    // hidden: the billing window's instance, which shows nothing but the report.
    explicit TfrmReports(QWidget* parent, bool hidden = false);
    ~TfrmReports() override;

    void FillReportTree();
    QString SelectedReportFile();
    void EnableFiltersFor(const QString& statement);
    ReportFilters CurrentFilters() const;
    bool PrintReport(const QString& fileName, const QString& invoice, TPrintType type);
    void PrintSelected(TPrintType type);
    void DesignReportFile(const QString& fileName);
    void NewReport();
    QString ReportLoginText() const;

    // Shows the mail window over the PDF; tests answer it here.
    static std::function<void(QWidget* owner)> ShowMail;
    // Asked which file a Custom Reports entry opens; tests answer it here.
    static std::function<QString(QWidget* owner)> PickReportFile;

    QTreeWidget* tvReports;
    QGroupBox* gbFilters;
    QDateEdit *dtpFrom, *dtpTo;
    TAccountRows* rows;
    QLabel* lblUser;
    QComboBox* cboUser;
    QPushButton *btnPrint, *btnPreview, *btnEdit, *btnHelp;
    QMenu *mnuFile, *mnuCustom, *mnuHelp;
    QPointer<QPrintPreviewDialog> lastPreview;
    QString lastInvoice;  // the invoice number the last invoice report printed

protected:
    void FormShow() override;

private:
    void AddNodes(QTreeWidgetItem* parent, const ReportNode& node);
    void TreeSelectionChanged();
    void AskOldReports();
    void ClientChanged();
    void ProjectChanged();
    bool m_hidden;
};

// Copies the shipped templates into the reports folder when they are not there yet.
void InstallShippedReports(const QString& reportsPath);
// The shipped invoice template's file name.
QString InvoiceReportFile();

void ShowReports(QWidget* parent);

// The billing window's hidden report runner: prints or previews the invoice template for one
// invoice (empty: allocate a number) over the client and dates given. False when nothing printed.
bool PrintInvoiceReport(QWidget* parent, const QString& clientID, const QDate& from, const QDate& to,
                        const QString& invoice, TPrintType type);
