/*
 * Declares the Change Password dialog for one login: widgets made by its constructor, a help
 * signal carrying HelpTopic, and an OK slot that checks and applies the change.
 */
#pragma once
#include "ui/RecordWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Change Password" for one login.
class TfrmChangePassword : public TRecordWindow {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 280;

    explicit TfrmChangePassword(const QString& loginID, QWidget* parent = nullptr);

    QLabel* lblOldPassword;
    QLineEdit* edtOldPassword;
    QLabel* lblNewPassword;
    QLineEdit* edtNewPassword;
    QLabel* lblConfirmPassword;
    QLineEdit* edtConfirmPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

signals:
    void helpRequested(int topic);

public slots:
    void btnOKClick();

protected:
    void FormShow() override;

private:
    void Refuse(const QString& message);
    // The login passed to ChangePasswordChecked on every OK, fixed when the dialog is built.
    QString m_login;
};
