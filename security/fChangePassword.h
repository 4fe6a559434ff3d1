#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Change Password" for one login.
class TfrmChangePassword : public QDialog {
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
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Refuse(const QString& message);
    QString m_login;
};
