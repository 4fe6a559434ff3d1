/*
 * Builds a modal dialog that creates one client, project or task record. The constructor lays out
 * the labels, edits and parent combo, then calls Prepare. Prepare fills and labels the parent
 * combo according to iTerm and writes the heading from the configured terms. btnOKClick validates
 * the fields, normalises the rate, inserts through Accounts and stores the new ID before
 * accepting. AddAccount runs the whole dialog and returns that ID, or an empty string on cancel.
 */
#include "ui/fAddField.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Messages.h"
#include "ui/AccountCombo.h"
#include "data/store/Accounts.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// Any term other than Task or Client maps to Project, the same fallback as the default branch in
// Prepare.
AccountKind KindOf(int term)
{
    return term == TfrmAddField::Task ? AccountKind::Task : term == TfrmAddField::Client ? AccountKind::Client
                                                                                         : AccountKind::Project;
}

QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }
}  // namespace

TfrmAddField::TfrmAddField(int term, QWidget* parent, const QString& projectToSelect)
    : TRecordWindow(parent), iTerm(term), sID2(projectToSelect)
{
    setObjectName(QStringLiteral("frmAddField"));
    setWindowTitle(Tr("Add field"));
    setModal(true);
    SetPlaceKept(false);

    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);
    auto mk = [this](const char* name, const char* text) {
        auto* l = new QLabel(Tr(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblID = mk("lblID", "ID:");
    lblDescription = mk("lblDescription", "Description:");
    lblRate = mk("lblRate", "Rate:");
    // The parent label starts empty; Prepare gives it the configured project or client term, and a
    // client form keeps it empty and hidden.
    lblParent = mk("lblParent", "");
    edtID = new QLineEdit(this);
    edtID->setObjectName(QStringLiteral("edtID"));
    edtID->setMaxLength(kMaxAccountID);
    edtID->setAccessibleName(Tr("ID:"));
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaxLength(kMaxClientName);
    edtDescription->setAccessibleName(Tr("Description:"));
    edtRate = new QLineEdit(this);
    edtRate->setObjectName(QStringLiteral("edtRate"));
    edtRate->setAccessibleName(Tr("Rate:"));
    cboParent = new TAccountCombo(this);
    cboParent->setObjectName(QStringLiteral("cboParent"));
    for (QLabel* l : {lblID, lblDescription, lblRate, lblParent})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblID->setBuddy(edtID);
    lblDescription->setBuddy(edtDescription);
    lblRate->setBuddy(edtRate);
    lblParent->setBuddy(cboParent);

    auto* form = new QFormLayout;
    form->addRow(lblID, edtID);
    form->addRow(lblDescription, edtDescription);
    form->addRow(lblRate, edtRate);
    form->addRow(lblParent, cboParent);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddField::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->addWidget(lblHeading);
    main->addLayout(form);
    main->addWidget(buttons);
    setMinimumWidth(320);

    // Prepare must run after every widget exists, because it fills, relabels or hides cboParent
    // and lblParent.
    Prepare();
}

void TfrmAddField::Prepare()
{
    TranslateNow();
    // When IDs do not come first, columns 0 and 2 swap only while column 0 is the narrower one, so
    // a swap is not repeated once column 0 holds the wider column.
    if (!Config->IDsInFirstColumn && cboParent->Column(0).Width < cboParent->Column(2).Width)
        SwapListColumns(cboParent, 0, 2);
    QString term;
    switch (iTerm) {
    case Task:
        term = Config->TaskTerm;
        FillProjects(cboParent);
        lblParent->setText(Config->ProjectTerm + QLatin1Char(':'));
        // A new task's combo preselects sID2, the project handed in by the caller; whatever
        // FindListIndex gives for no match is passed on unchanged.
        cboParent->SetItemIndex(FindListIndex(sID2, cboParent));
        break;
    case Client:
        term = Config->ClientTerm;
        // A client has no parent, so label and combo are hidden, and btnOKClick leaves
        // account.parent unset for it.
        lblParent->hide();
        cboParent->hide();
        break;
    default:
        term = Config->ProjectTerm;
        FillClients(cboParent);
        lblParent->setText(Config->ClientTerm + QLatin1Char(':'));
        break;
    }
    // The accessible name is read after the switch so it carries the term set there; for a client
    // it is the label's initial empty text.
    cboParent->setAccessibleName(lblParent->text());
    cboParent->SetAutoFill(Config->AutoFill);
    lblHeading->setText(Tr("Enter the new") + QLatin1Char(' ') + term + QLatin1Char(' ') +
                        Tr("ID and description."));
}

void TfrmAddField::btnOKClick()
{
    NewAccount account{KindOf(iTerm), edtID->text(), edtDescription->text()};
    // The field checks run before the rate is parsed, so a refused ID or description returns with
    // the rate box still as typed.
    if (const QString refusal = CheckNewAccountFields(account); !refusal.isEmpty()) {
        Warn(refusal);
        return;
    }
    account.rate = ReadAccountRate(edtRate->text());
    // The parsed rate is written back with two decimals in the user's locale (12.5 shows as 12.50
    // or 12,50), and this happens even when the insert below then fails.
    edtRate->setText(QLocale().toString(account.rate, 'f', 2));
    if (iTerm != Client)
        account.parent = GetSelectedID(cboParent);
    try {
        // A false from Insert means such a record already exists; the dialog stays open for
        // another try, as it does after a caught database error.
        if (!Accounts::Insert(account)) {
            Warn(AccountExistsText(account.kind));
            return;
        }
    } catch (const DbError& e) {
        Warn(e.message());
        return;
    }
    // m_newID is set only on this successful path, so NewID stays empty after a cancel.
    m_newID = account.id;
    accept();
}

QString AddAccount(int iTerm, const QString& preset, const QString& sID2, QWidget* parent)
{
    TfrmAddField dlg(iTerm, parent, sID2);
    // The same preset text goes into both the ID box and the description box before the dialog is
    // shown.
    dlg.edtID->setText(preset);
    dlg.edtDescription->setText(preset);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.NewID();
}
