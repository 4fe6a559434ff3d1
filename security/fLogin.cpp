/*
 * Runs the login dialog. Each show refills the login list, after making sure the built-in
 * Administrator exists, and clears the password. OK matches the typed name against that list,
 * checks it with CheckLogin and ends exec with Accepted, WrongPassword or NoSuchLogin.
 * ShowLoginDialog reuses one dialog across repeated exec calls, showing a message after each
 * failure and setting the static LoginFocussed so the next show starts in the login box or the
 * password box. It stops when a login is accepted or the dialog ends any other way.
 */
#include "security/fLogin.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Messages.h"
#include "security/Login.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

// Shared by every login dialog: window activation and ShowLoginDialog write it, and FormShow reads
// it.
bool TfrmLogin::LoginFocussed = false;

TfrmLogin::TfrmLogin(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login Dialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Asked again after a wrong password: the list and the boxes start over on every show.
    SetPlaceKept(false);
    SetFilledOnEveryShow(true);

    lblLoginID = new QLabel(QStringLiteral("Login:"), this);
    lblLoginID->setObjectName(QStringLiteral("lblLoginID"));
    lblLoginID->setVisible(false);
    cboLoginID = new QComboBox(this);
    cboLoginID->setObjectName(QStringLiteral("cboLoginID"));
    cboLoginID->setEditable(true);
    cboLoginID->setInsertPolicy(QComboBox::NoInsert);
    cboLoginID->setMinimumWidth(200);
    lblPassword = new QLabel(QStringLiteral("Enter password:"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(10);
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    lblPassword->setBuddy(edtPassword);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(cboLoginID, 0, 0, 1, 2);
    grid->addWidget(lblPassword, 1, 0, 1, 2);
    grid->addWidget(edtPassword, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Fixed at the size its words need once translated, not the English ones.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmLogin::event(QEvent* e)
{
    // Any activation sets it, so the next show starts at the login box unless ShowLoginDialog
    // clears it after a wrong password.
    if (e->type() == QEvent::WindowActivate)
        LoginFocussed = true;
    return TRecordWindow::event(e);
}

void TfrmLogin::FormShow()
{
    cboLoginID->clear();
    if (!Guarded([this] {
            // The built-in Administrator always exists, so a new database offers it at once.
            EnsureAdministrator();
            m_listed = LoginList();
        }))
        m_listed.clear();
    cboLoginID->addItems(m_listed);
    // indexOf gives -1 when the last login is not listed, and a null Config gives -1 too; either
    // leaves nothing selected.
    cboLoginID->setCurrentIndex(Config ? m_listed.indexOf(Config->LastLogin) : -1);
    if (cboLoginID->currentIndex() < 0)
        cboLoginID->setEditText(QString());
    edtPassword->clear();
    if (LoginFocussed)
        cboLoginID->setFocus();
    else
        edtPassword->setFocus();
}

void TfrmLogin::btnOKClick()
{
    // CheckLogin receives what MatchListedLogin makes of the typed text against the list shown at
    // this show.
    const QString name = MatchListedLogin(m_listed, cboLoginID->currentText());
    // Any result other than accepted or wrong password, including this starting value, ends as
    // NoSuchLogin.
    int result = LoginNoSuchLogin;
    // A false result from Guarded returns without done(), so the dialog stays open.
    if (!Guarded([&] { result = CheckLogin(name, edtPassword->text()); }))
        return;
    if (result == LoginAccepted)
        done(Accepted);
    else if (result == LoginWrongPassword)
        done(WrongPassword);
    else
        done(NoSuchLogin);
}

bool ShowLoginDialog()
{
    // One dialog serves every retry; SetFilledOnEveryShow makes each exec refill it through
    // FormShow.
    TfrmLogin frm(QApplication::activeWindow());
    for (;;) {
        switch (frm.exec()) {
        case QDialog::Accepted:
            return true;
        case TfrmLogin::WrongPassword:
            ShowMessageBox(Translate(QStringLiteral("Invalid Password.")), MsgIcon::Warning);
            // After a wrong password the next show starts at the password box; after an unknown
            // login it starts at the login box.
            TfrmLogin::LoginFocussed = false;
            break;
        case TfrmLogin::NoSuchLogin:
            ShowMessageBox(Translate(QStringLiteral("Invalid Login.")), MsgIcon::Warning);
            TfrmLogin::LoginFocussed = true;
            break;
        // Rejected from Cancel, and any other result, ends the loop with false.
        default:
            return false;
        }
    }
}
