#pragma once
#include "ui/RecordWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Manage Security": logins, their passwords and levels (table Security).
class TfrmManageSecurity : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmManageSecurity(QWidget* parent = nullptr);

    QLabel *lblLoginID, *lblPassword, *lblLevel;
    QComboBox* cboLoginID;  // the logins, shown while browsing
    QLineEdit* edtLoginID;  // in its place while a login is entered or renamed
    QLineEdit* edtPassword;
    QComboBox* cboLevel;
    QPushButton *btnNew, *btnEdit, *btnSave, *btnDelete, *btnHelp, *btnOK;

    // The login being edited; empty while a new one is entered.
    QString sOldLoginID;

    static constexpr int HelpTopic = 200;

public slots:
    void btnNewClick();
    void btnEditClick();
    // False when the save was refused or declined.
    bool btnSaveClick();
    void btnDeleteClick();

protected:
    void FormShow() override;
    bool HasUnsaved() const override;
    bool Save() override { return btnSaveClick(); }

private:
    void FillList(const QString& select);
    void LoadLogin();
    void Browse();
    void LoginBoxLeft();
};

// The Tools menu command: the gate, then the window.
void ShowManageSecurity(QWidget* parent);
