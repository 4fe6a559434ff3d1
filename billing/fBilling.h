#pragma once
#include "billing/Invoices.h"
#include "ui/RecordWindow.h"
#include "ui/ReportsEntry.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTableView;
class QToolBar;
class TAccountCombo;
class TAccountRows;
class TPagedList;

// "Billing": invoices, the time records and expenses on them, and the printing of one.
class TfrmBilling : public TRecordWindow {
    Q_OBJECT
public:
    // client: the client the window opens with ("" or "All": every client).
    explicit TfrmBilling(QWidget* parent = nullptr, const QString& client = {});

    QString Client;     // the client the window opened with
    QString InvoiceID;  // the stored invoice a save changes
    bool Modified = false;
    bool DblClicked = false;

    QMenuBar* mnuMain;
    QToolBar* tbMain;
    QAction *actNew, *actEdit, *actSave, *actDelete, *actPreview, *actPrint, *actHelp, *actClose;
    QAction *actLoadInvoice, *actDeleteFromList;
    QMenu* mnuInvoiceList;
    QGroupBox *grpDetails, *grpFilters;
    TAccountRows* AccountRows;
    TAccountCombo* cboClient;
    QLabel *lblClient, *lblInvoice, *lblInvoiceDate, *lblPaidDate, *lblFrom, *lblTo;
    QLineEdit* edtInvoice;
    QDateEdit *dtpInvoiceDate, *dtpPaidDate, *dtpFrom, *dtpTo;
    QCheckBox *chkPaid, *chkAllOutstanding;
    QTabWidget* tabs;
    QTableView *grdInvoices, *grdTime, *grdExpenses;
    TPagedList *qryInvoices, *qryHist, *qExpenses;

    static constexpr int HelpTopic = 135;

    void LoadInvoice();
    void FilterByClient();
    void ClearInvoiceFields();
    void LockInvoiceFields(bool lock);
    // False when the save was refused, declined or failed.
    bool SaveInvoice();
    // The condition a save applies to "TimeHist" or "Expenses", its values appended.
    QString BillingCondition(const QString& table, QVariantList* values) const;
    void NewInvoice();
    void EditInvoice();
    void DeleteInvoiceClick();
    void PrintInvoice(TPrintType type);
    // The filter of a save as the window shows it.
    BillingFilter Filter() const;

protected:
    void FormShow() override;
    bool HasUnsaved() const override;
    bool Save() override { return SaveInvoice(); }

private:
    void BuildMenus();
    void ShowRows(TPagedList* rows, const QString& column, const QString& value);
    void SelectInvoiceRow(int row);
    void DetailChanged();
    void ClientChosen();
    void AllOutstandingChanged();
    void Browse();
    int m_quiet = 0;  // fields set by the window itself: no change to mark
};

// The Tools menu command: the gate, then the window over the client selected in the main window.
void ShowBilling(QWidget* parent, const QString& client);
