#pragma once
#include <QStringList>

#include "ui/RecordWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Login Dialog": a login name from the list and its password.
class TfrmLogin : public TRecordWindow {
    Q_OBJECT
public:
    // Results besides Accepted and Rejected.
    enum { WrongPassword = 2, NoSuchLogin = 3 };

    explicit TfrmLogin(QWidget* parent = nullptr);

    // Focus goes to the login box on the next show (set on activation and after an unknown login).
    static bool LoginFocussed;

    QComboBox* cboLoginID;
    QLabel* lblLoginID;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void btnOKClick();

protected:
    void FormShow() override;
    bool event(QEvent* e) override;

private:
    QStringList m_listed;
};

// Runs the login dialog until a login is accepted (true) or the user cancels (false).
bool ShowLoginDialog();
