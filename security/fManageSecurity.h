#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Manage Security": logins, their passwords and levels (table Security).
class TfrmManageSecurity : public QDialog {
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
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    void FillList(const QString& select);
    void LoadLogin();
    void Browse();
    void EnableFields(bool on);
    void LoginBoxLeft();
    // The close question; true when the window may close.
    bool MayClose();
};

// The Tools menu command: the gate, then the window.
void ShowManageSecurity(QWidget* parent);
