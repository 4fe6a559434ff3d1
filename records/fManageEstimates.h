#pragma once
#include "ui/RecordWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TPagedList;
class QTableView;
class TAccountRows;

// "Manage Estimates": the estimates of table Estimate, one shown in the boxes, all in the list.
class TfrmManageEstimates : public TRecordWindow {
    Q_OBJECT
public:
    // client, project, task: the account selected in the main window.
    TfrmManageEstimates(QWidget* parent = nullptr, const QString& client = {}, const QString& project = {},
                        const QString& task = {});

    QString Client, Project, Task;

    QLabel *lblEstID, *lblEstIDValue, *lblDescription, *lblLoginID, *lblEstHrs, *lblActHrs, *lblEstCost, *lblActCost,
        *lblEstStart, *lblEstFinish, *lblActStart, *lblActFinish, *lblPriority, *lblStatus, *lblEMail;
    QLineEdit *edtDescription, *edtEstHrs, *edtActHrs, *edtEstCost, *edtActCost, *edtPriority, *edtStatus, *edtEMail;
    QComboBox* cboLoginID;
    TAccountRows* AccountRows;
    QDateEdit *dtpEstStart, *dtpEstFinish, *dtpActStart, *dtpActFinish;
    QCheckBox* chkNotified;
    QPushButton *btnNew, *btnEdit, *btnSave, *btnDelete, *btnHelp, *btnOK;
    QTableView* grdEstimates;
    QMenu* mnuList;
    QAction *mnuLoadEstimate, *mnuDeleteEstimate;

    static constexpr int HelpTopic = 150;

    // Handlers, public so that the window can be driven like a user would.
    void LoadEstimate();
    void ClearEstimateFields();
    void LockEstimateFields(bool lock);
    bool SaveEstimate();
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void mnuDeleteEstimateClick();
    // Makes the list row of an estimate current; false when it is not listed.
    bool SelectEstimate(qint64 id);
    int ListRowCount() const;

    TPagedList* List;

protected:
    void FormShow() override;
    bool HasUnsaved() const override;
    bool Save() override { return SaveEstimate(); }

private:
    void BuildControls();
    void RefreshList();
    // Set while the program fills the boxes: a date set then is no change by the user.
    bool m_filling = false;
};

// The Tools menu command: the gate, then the window with the main window's account.
void ShowManageEstimates(QWidget* parent, const QString& client, const QString& project, const QString& task);
