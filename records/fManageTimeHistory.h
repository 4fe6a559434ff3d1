#pragma once
#include "records/TimeHistory.h"
#include "ui/RecordWindow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TAccountCombo;
class TAccountRows;

// "Manage Time History": the time records a login may see, newest first, read as the grid is
// scrolled, with a quick filter over them, and one record at a time to view, add, change or delete.
class TfrmManageTimeHistory : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmManageTimeHistory(QWidget* parent = nullptr);

    // Accounts to select when the list is empty (IDs).
    QString Project, Task, Client;
    // The quick filter the window opens with (another window's door), if any.
    std::optional<TimeHistoryFilter> StartFilter;

    // Record panel.
    QLabel *lblID, *lblLoginID, *lblStartTime, *lblEndTime, *lblInvoice, *lblItem, *lblItemQuantity, *lblComments;
    QLineEdit* edtID;
    QComboBox* cboLoginID;
    TAccountRows* AccountRows;  // client, project and task
    QLineEdit *edtStartTime, *edtEndTime, *edtInvoice, *edtItemQuantity, *edtComments;
    TAccountCombo* cboItem;
    QCheckBox *chkSynch, *chkPrinted, *chkBillable;
    QGroupBox* rgBillingType;
    QButtonGroup* BillingTypes;
    QPushButton *btnNew, *btnEdit, *btnSave, *btnDelete, *btnHelp, *btnOK;
    // Takes back this session's last change to a time record (Ctrl+Z too).
    QPushButton* btnUndo = nullptr;

    // Quick filter.
    QGroupBox* gbFilter;
    QComboBox* cboFilterLogin;
    TAccountCombo *cboFilterClient, *cboFilterProject, *cboFilterTask;
    QCheckBox *chkFrom, *chkTo;
    QDateEdit *dtpFrom, *dtpTo;
    QLineEdit* edtFilterText;
    QPushButton *btnFind, *btnClearFilter;

    QTableView* grdHist;
    TPagedList* Model;
    QLabel* lblCount;

public slots:
    void btnNewClick();
    void btnEditClick();
    // True when the record was saved.
    bool btnSaveClick();
    void btnDeleteClick();
    // Loads the grid's current row into the panel (double-click, Enter), asking about unsaved edits first.
    void LoadCurrentRecord();
    void ApplyFilter();
    void ClearFilter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormShow() override;
    bool HasUnsaved() const override;
    bool Save() override { return btnSaveClick(); }

private:
    void BuildControls();
    QWidget* BuildFilter();
    // Shows the rows of the filter; a failed read is shown and leaves the list empty.
    void ShowList(const TimeHistoryFilter& filter);
    void ReloadList();
    void ShowRecord(const TimeHistoryRow& row);
    void ClearFields();
    void LockFields(bool locked);
    void Browse();
    void SelectRow(int row);
    void ShowCount();
    TimeHistoryFilter FilterOfControls() const;
    void SetFilterControls(const TimeHistoryFilter& f);

    QString m_held;  // the login the window is held to, or null
};

// The Tools menu command: the window, modal over the owner; the clock's current account is
// preselected when there are no records.
void ShowManageTimeHistory(QWidget* owner);
