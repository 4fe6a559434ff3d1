/*
 * Shows a dialog that lists, adds, edits and deletes logins along with their password and level.
 * It has two modes. In browse mode cboLoginID holds the stored logins and LoadLogin shows the
 * level of the current one. In edit mode edtLoginID takes the combo's place in the same grid cell,
 * and sOldLoginID tells SaveLogin whether an existing login is being changed (set) or a new one
 * entered (empty). The Save button's enabled state also serves as the unsaved-changes flag:
 * HasUnsaved returns it and Save calls btnSaveClick. After a save or delete the list is reloaded
 * or trimmed without signals, and LoadLogin runs once.
 */
#include "security/fManageSecurity.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Prompt.h"
#include "data/store/Logins.h"
#include "security/Managers.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory for the window under its object name; the bool only makes the call run
// during static initialisation.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmManageSecurity"), [] { return new TfrmManageSecurity; });

namespace {
// Builds a named button; Label below also sets a buddy so the label's mnemonic moves focus to its
// field.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QLabel* Label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}
}  // namespace

TfrmManageSecurity::TfrmManageSecurity(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmManageSecurity"));
    setWindowTitle(QStringLiteral("Manage Security"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Shown again, it reads the table again: others may have changed it meanwhile.
    SetFilledOnEveryShow(true);

    cboLoginID = new QComboBox(this);
    cboLoginID->setObjectName(QStringLiteral("cboLoginID"));
    cboLoginID->setMinimumWidth(180);
    cboLoginID->setAccessibleName(QStringLiteral("Login ID"));
    edtLoginID = new QLineEdit(this);
    edtLoginID->setObjectName(QStringLiteral("edtLoginID"));
    edtLoginID->setMaxLength(kMaxLoginID);
    edtLoginID->setAccessibleName(QStringLiteral("Login ID"));
    edtLoginID->setVisible(false);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    // At most 10 characters can be typed as the password.
    edtPassword->setMaxLength(10);
    // Stored passwords are hashes: the box only ever holds what is typed now, masked.
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setAccessibleName(QStringLiteral("Password"));
    cboLevel = new QComboBox(this);
    cboLevel->setObjectName(QStringLiteral("cboLevel"));
    // Editable with NoInsert: any level text up to kMaxLoginLevel can be typed, and typing never
    // adds entries to the list.
    cboLevel->setEditable(true);
    cboLevel->setInsertPolicy(QComboBox::NoInsert);
    cboLevel->addItems(kSecurityLevels);
    cboLevel->lineEdit()->setMaxLength(kMaxLoginLevel);
    cboLevel->setAccessibleName(QStringLiteral("Level"));

    lblLoginID = Label(this, "lblLoginID", QStringLiteral("Login ID:"), cboLoginID);
    lblPassword = Label(this, "lblPassword", QStringLiteral("Password:"), edtPassword);
    lblLevel = Label(this, "lblLevel", QStringLiteral("Level:"), cboLevel);

    btnNew = Button(this, "btnNew", QStringLiteral("&New"));
    btnEdit = Button(this, "btnEdit", QStringLiteral("&Edit"));
    btnSave = Button(this, "btnSave", QStringLiteral("&Save"));
    btnDelete = Button(this, "btnDelete", QStringLiteral("&Delete"));
    btnHelp = Button(this, "btnHelp", QStringLiteral("&Help"));
    btnOK = Button(this, "btnOK", QStringLiteral("&OK"));
    for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete, btnHelp, btnOK})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblLoginID, 0, 0);
    grid->addWidget(cboLoginID, 1, 0);
    // The edit box shares the combo's cell; only one of the two is ever visible.
    grid->addWidget(edtLoginID, 1, 0);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(edtPassword, 3, 0);
    grid->addWidget(lblLevel, 4, 0);
    grid->addWidget(cboLevel, 5, 0);
    grid->setRowStretch(6, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete, btnHelp, btnOK})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 7, 1);
    grid->setColumnStretch(0, 1);

    setTabOrder(cboLoginID, edtLoginID);
    setTabOrder(edtLoginID, edtPassword);
    setTabOrder(edtPassword, cboLevel);
    setTabOrder(cboLevel, btnNew);

    // FillList and btnDeleteClick change the combo with signals blocked and call LoadLogin
    // themselves, so each change loads a login only once.
    connect(cboLoginID, &QComboBox::currentIndexChanged, this, [this] { LoadLogin(); });
    // Fires on Enter or when focus leaves the box.
    connect(edtLoginID, &QLineEdit::editingFinished, this, &TfrmManageSecurity::LoginBoxLeft);
    connect(btnNew, &QPushButton::clicked, this, &TfrmManageSecurity::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmManageSecurity::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmManageSecurity::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmManageSecurity::btnDeleteClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    SetEditFields({edtPassword, cboLevel});
}

void TfrmManageSecurity::FormShow()
{
    // The completer follows AutoFill on every show; an existing one is kept while the setting
    // stays on.
    const bool autoFill = Config->AutoFill;
    if (!autoFill)
        cboLevel->setCompleter(nullptr);
    else if (!cboLevel->completer())
        cboLevel->setCompleter(new QCompleter(kSecurityLevels, cboLevel));
    // An empty selection name is not found, so the first login is selected.
    FillList({});
    Browse();
    cboLoginID->setFocus();
}

void TfrmManageSecurity::FillList(const QString& select)
{
    QStringList logins;
    Guarded([&] { logins = Logins::List(); });
    {
        const QSignalBlocker block(cboLoginID);
        cboLoginID->clear();
        cboLoginID->addItems(logins);
        // The index falls back to 0 when the name is missing and to -1 for an empty list:
        // selecting the login at index 3 gives 3, and an unknown name gives 0.
        cboLoginID->setCurrentIndex(logins.isEmpty() ? -1 : std::max<qsizetype>(0, logins.indexOf(select)));
    }
    LoadLogin();
}

void TfrmManageSecurity::LoadLogin()
{
    std::optional<LoginRow> row;
    // With no login selected the row stays empty, so the level is cleared and Edit and Delete are
    // disabled.
    if (cboLoginID->currentIndex() >= 0)
        Guarded([&] { row = Logins::Find(cboLoginID->currentText()); });
    // The password box never shows a stored value and starts empty for each login.
    edtPassword->clear();
    edtPassword->setPlaceholderText({});
    cboLevel->setEditText(row ? row->level : QString());
    btnEdit->setEnabled(row.has_value());
    btnDelete->setEnabled(row.has_value());
}

void TfrmManageSecurity::Browse()
{
    // Turning Save off here also makes HasUnsaved report nothing pending.
    edtLoginID->setVisible(false);
    cboLoginID->setVisible(true);
    lblLoginID->setBuddy(cboLoginID);
    btnSave->setEnabled(false);
    SetEditing(false);
    edtPassword->setPlaceholderText({});
}

void TfrmManageSecurity::btnNewClick()
{
    cboLoginID->setVisible(false);
    edtLoginID->setVisible(true);
    edtLoginID->setEnabled(true);
    lblLoginID->setBuddy(edtLoginID);
    edtLoginID->clear();
    edtPassword->clear();
    edtPassword->setPlaceholderText({});
    cboLevel->setEditText(QString());
    SetEditing(true);
    btnEdit->setEnabled(false);
    // Save stays off until LoginBoxLeft sees a non-blank login ID; the cleared sOldLoginID marks
    // the entry as new.
    btnSave->setEnabled(false);
    sOldLoginID.clear();
    edtLoginID->setFocus();
}

void TfrmManageSecurity::LoginBoxLeft()
{
    // Acts only while the edit box shows, the ID is not blank and Save is still off, so Save is
    // enabled and focus jumps to the password only once per entry.
    if (!edtLoginID->isVisible() || edtLoginID->text().trimmed().isEmpty() || btnSave->isEnabled())
        return;
    btnSave->setEnabled(true);
    edtPassword->setFocus();
}

void TfrmManageSecurity::btnEditClick()
{
    if (cboLoginID->currentIndex() < 0)
        return;
    // Save is enabled at once, since the login already exists.
    sOldLoginID = cboLoginID->currentText();
    edtLoginID->setText(sOldLoginID);
    cboLoginID->setVisible(false);
    edtLoginID->setVisible(true);
    lblLoginID->setBuddy(edtLoginID);
    btnEdit->setEnabled(false);
    btnSave->setEnabled(true);
    SetEditing(true);
    edtPassword->clear();
    edtPassword->setPlaceholderText(Translate(QStringLiteral("(unchanged)")));
    edtLoginID->setFocus();
}

bool TfrmManageSecurity::btnSaveClick()
{
    QString saved;
    // The old ID, new ID, typed password and level text go to SaveLogin together.
    const LoginEdit edit{sOldLoginID, edtLoginID->text(), edtPassword->text(), cboLevel->currentText()};
    // A failed call or an empty result keeps edit mode with Save on, so HasUnsaved stays true;
    // otherwise saved names the login to reselect.
    if (!Guarded([&] { saved = SaveLogin(edit); }) || saved.isEmpty())
        return false;
    sOldLoginID.clear();
    Browse();
    // Reloads from the store and selects the saved login; LoadLogin then sets the level and the
    // buttons.
    FillList(saved);
    btnEdit->setEnabled(true);
    btnDelete->setEnabled(true);
    cboLoginID->setFocus();
    return true;
}

void TfrmManageSecurity::btnDeleteClick()
{
    // While Save is on, an unsaved entry or edit is pending, so one more question comes first.
    if (btnSave->isEnabled() &&
        AskConfirmation(Translate(QStringLiteral("You have not saved changes made to this LoginID. Do you still want to delete?"))) !=
            Btn::Yes)
        return;
    if (AskConfirmation(Translate(QStringLiteral("Are you sure you want to delete this LoginID?"))) != Btn::Yes)
        return;
    const int index = cboLoginID->currentIndex();
    // The login removed is the combo's current one; with none selected the store is skipped but
    // the form is still reset.
    if (index >= 0 && !Guarded([&] { Logins::Delete(cboLoginID->currentText()); }))
        return;
    sOldLoginID.clear();
    {
        const QSignalBlocker block(cboLoginID);
        if (index >= 0)
            cboLoginID->removeItem(index);
        const int count = cboLoginID->count();
        // The previous entry is selected, or the last when the first was removed: removing index 2
        // of 5 leaves 4 and selects 1; removing index 0 of 3 leaves 2 and selects 1; none left
        // gives -1.
        cboLoginID->setCurrentIndex(count == 0 ? -1 : index > 0 ? index - 1 : count - 1);
    }
    LoadLogin();
    Browse();
    btnEdit->setEnabled(cboLoginID->currentIndex() >= 0);
    cboLoginID->setFocus();
}

// Save's enabled state doubles as the pending-changes flag.
bool TfrmManageSecurity::HasUnsaved() const { return btnSave->isEnabled(); }

void ShowManageSecurity(QWidget* parent)
{
    // Without the permission, only the warning is shown.
    if (!MayManageLogins()) {
        WarnAdminsOnly();
        return;
    }
    TfrmManageSecurity frm(parent);
    frm.exec();
}
