/*
 * Builds the Change Password dialog and, on OK, passes the login and the three typed texts to
 * ChangePasswordChecked. An empty answer means the change was made; any other text is a refusal,
 * which is translated and shown with focus sent back to the new-password box. All three password
 * boxes come from one helper, so they share echo mode, style and length limit. When Guarded
 * reports failure, the click ends with the dialog left open.
 */
#include "security/fChangePassword.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Messages.h"
#include "security/Login.h"
#include "settings/Localizer.h"

namespace {
QLineEdit* PasswordBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    // The login dialog's password box has the same 10-character limit, so no password set here is
    // longer than that box accepts.
    e->setMaxLength(10);
    e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return e;
}
QLabel* Label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}
}  // namespace

TfrmChangePassword::TfrmChangePassword(const QString& loginID, QWidget* parent) : TRecordWindow(parent), m_login(loginID)
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetPlaceKept(false);

    edtOldPassword = PasswordBox(this, "edtOldPassword");
    edtNewPassword = PasswordBox(this, "edtNewPassword");
    edtConfirmPassword = PasswordBox(this, "edtConfirmPassword");
    lblOldPassword = Label(this, "lblOldPassword", QStringLiteral("Enter old password:"), edtOldPassword);
    lblNewPassword = Label(this, "lblNewPassword", QStringLiteral("Enter new password:"), edtNewPassword);
    lblConfirmPassword = Label(this, "lblConfirmPassword", QStringLiteral("Re-enter new password:"), edtConfirmPassword);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblOldPassword, 0, 0);
    grid->addWidget(edtOldPassword, 0, 1);
    grid->addWidget(lblNewPassword, 1, 0);
    grid->addWidget(edtNewPassword, 1, 1);
    grid->addWidget(lblConfirmPassword, 2, 0);
    grid->addWidget(edtConfirmPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // This one minimum width widens the whole second column, so all three boxes share it.
    edtOldPassword->setMinimumWidth(140);
    // Fixed at the size its words need once translated, not the English ones.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The button only emits the topic; whoever receives helpRequested decides what to show.
    connect(btnHelp, &QPushButton::clicked, this, [this] { emit helpRequested(HelpTopic); });
}

// Each show starts at the old password, the first of the three boxes.
void TfrmChangePassword::FormShow() { edtOldPassword->setFocus(); }

void TfrmChangePassword::Refuse(const QString& message)
{
    ShowMessageBox(Translate(message), MsgIcon::Warning);
    // Whatever the refusal says, focus goes to the new-password box, and the typed texts stay as
    // they were.
    edtNewPassword->setFocus();
}

void TfrmChangePassword::btnOKClick()
{
    QString refusal;
    // The check runs inside Guarded; a false result returns at once, with no success message and
    // no accept.
    if (!Guarded([&] {
            refusal = ChangePasswordChecked(m_login, edtOldPassword->text(), edtNewPassword->text(),
                                            edtConfirmPassword->text());
        }))
        return;
    if (!refusal.isEmpty())
        return Refuse(refusal);
    ShowMessageBox(Translate(QStringLiteral("Password changed.")), MsgIcon::Information);
    // Accepted comes only after the success message, so a caller's exec sees it only once the
    // password has changed.
    accept();
}
