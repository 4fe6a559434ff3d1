/*
 * Dialog that adds one client, project or task row. The constructor builds the ID, description,
 * rate and parent fields, FormShow fits them to the kind held in iTerm, and btnOKClick checks the
 * input, refuses an ID that already exists and calls Save to insert the row. AddAccount runs the
 * dialog modally with preset text and gives back the new ID, or an empty string on cancel.
 */
#include "datamanager/fAddField.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/Messages.h"
#include "clock/AccountCombo.h"
#include "base/TextNumbers.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "app/Shell.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/LangForms.h"
#include "settings/Localizer.h"

namespace {
// Length limits shared by the edit boxes and btnOKClick. The description box takes up to kMaxName
// characters for every kind, so btnOKClick applies the shorter kMaxDescription to projects and
// tasks itself.
constexpr int kMaxID = 15;
constexpr int kMaxName = 50;      // client name
constexpr int kMaxDescription = 30;  // project and task description

QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }
}  // namespace

TfrmAddField::TfrmAddField(int term, QWidget* parent, const QString& projectToSelect)
    : QDialog(parent), iTerm(term), sID2(projectToSelect)
{
    setObjectName(QStringLiteral("frmAddField"));
    setWindowTitle(Tr("Add field"));
    setModal(true);

    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);
    // Makes a translated label with an object name; the parent label starts with no text because
    // FormShow names it after the kind.
    auto mk = [this](const char* name, const char* text) {
        auto* l = new QLabel(Tr(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblID = mk("lblID", "ID:");
    lblDescription = mk("lblDescription", "Description:");
    lblRate = mk("lblRate", "Rate:");
    lblParent = mk("lblParent", "");
    edtID = new QLineEdit(this);
    edtID->setObjectName(QStringLiteral("edtID"));
    edtID->setMaxLength(kMaxID);
    edtID->setAccessibleName(Tr("ID:"));
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaxLength(kMaxName);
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

    // FormShow runs here so the fields are ready before a caller presets them; m_prepared makes
    // any later call return at once.
    FormShow();
}

void TfrmAddField::FormShow()
{
    if (m_prepared)
        return;
    m_prepared = true;
    TranslateOnShow(this);
    // Columns 0 and 2 of the parent list trade places only when IDs are not wanted first and
    // column 0 is still the narrower one.
    if (!Config->IDsInFirstColumn && cboParent->Column(0).Width < cboParent->Column(2).Width)
        SwapListColumns(cboParent, 0, 2);
    QString term;
    // A task lists projects and preselects the caller's project, a client has no parent and hides
    // that row, and any other value is handled as a project whose parent is a client.
    switch (iTerm) {
    case Task:
        term = Config->TaskTerm;
        FillProjects(cboParent);
        lblParent->setText(Config->ProjectTerm + QLatin1Char(':'));
        cboParent->SetItemIndex(FindListIndex(sID2, cboParent));
        break;
    case Client:
        term = Config->ClientTerm;
        lblParent->hide();
        cboParent->hide();
        break;
    default:
        term = Config->ProjectTerm;
        FillClients(cboParent);
        lblParent->setText(Config->ClientTerm + QLatin1Char(':'));
        break;
    }
    // The accessible name copies the label text set in the switch, so this must come after it.
    cboParent->setAccessibleName(lblParent->text());
    cboParent->SetAutoFill(Config->AutoFill);
    lblHeading->setText(Tr("Enter the new") + QLatin1Char(' ') + term + QLatin1Char(' ') +
                        Tr("ID and description."));
}

void TfrmAddField::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    KeepFormOnScreen(this);
}

void TfrmAddField::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // KeepFormOnScreen runs on each show and again whenever the dialog becomes the active window.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        KeepFormOnScreen(this);
}

void TfrmAddField::btnOKClick()
{
    const QString id = edtID->text();
    const QString description = edtDescription->text();
    // Each failed check warns and returns, leaving the dialog open with what was typed.
    if (id.isEmpty()) {
        Warn(Tr("You must enter an ID."));
        return;
    }
    if (id.size() > kMaxID) {
        Warn(Tr("The ID field can only be 15 characters or less."));
        return;
    }
    if (description.isEmpty()) {
        Warn(Tr("You must enter a Description."));
        return;
    }
    // Clients allow 50 characters of name, projects and tasks 30; a 40-character task description
    // is refused with 30 in the message.
    const int limit = iTerm == Client ? kMaxName : kMaxDescription;
    if (description.size() > limit) {
        Warn(Tr("The name field can only be") + QLatin1Char(' ') + QString::number(limit) + QLatin1Char(' ') +
             Tr("characters or less."));
        return;
    }
    // The rate is rounded to cents and written back in the locale's format: 7.456 becomes 745.6,
    // rounds to 746, and shows as 7.46.
    const double rate = std::round(StrToFloatLenient(edtRate->text()) * 100.0) / 100.0;
    edtRate->setText(QLocale().toString(rate, 'f', 2));

    // A duplicate ID is refused before any write; the table checked follows iTerm in the same way
    // as the insert.
    const bool exists = iTerm == Task ? TaskExists(id) : iTerm == Client ? ClientExists(id) : ProjectExists(id);
    if (exists) {
        Warn(iTerm == Task     ? Tr("This task already exists.")
             : iTerm == Client ? Tr("This client already exists.")
                               : Tr("This project already exists."));
        return;
    }
    // Save returns false without a database connection, which leaves the dialog open with no
    // message; a DbError from the insert is shown and also leaves it open.
    try {
        if (!Save(id, description, rate))
            return;
    } catch (const DbError& e) {
        Warn(e.message());
        return;
    }
    // Set only after a successful save; AddAccount reads it through NewID() once exec returns
    // Accepted.
    m_newID = id;
    accept();
}

bool TfrmAddField::Save(const QString& id, const QString& description, double rate)
{
    if (!DM || !DM->Connected())
        return false;
    const QSqlDatabase db = DM->Db();
    // Commit is reached only when ExecSql did not throw; a DbError goes on up to btnOKClick.
    TransactionGuard guard(db);
    // Each kind inserts into its own table, with the parent ID taken from cboParent's selection; a
    // client has no parent and gets empty strings for its contact and address columns.
    switch (iTerm) {
    case Task:
        ExecSql(db, QStringLiteral("INSERT INTO Tasks (TaskID, Description, Rate, ProjectID) VALUES (?, ?, ?, ?)"),
                {id, description, rate, GetSelectedID(cboParent)});
        break;
    case Client:
        ExecSql(db,
                QStringLiteral("INSERT INTO Clients (ClientID, Name, Contact, Address1, Address2, City, State, "
                               "Country, Postal, Email, Web, Phone, Fax, Rate) "
                               "VALUES (?, ?, '', '', '', '', '', '', '', '', '', '', '', ?)"),
                {id, description, rate});
        break;
    default:
        ExecSql(db,
                QStringLiteral("INSERT INTO Projects (ProjectID, Description, Rate, ClientID) VALUES (?, ?, ?, ?)"),
                {id, description, rate, GetSelectedID(cboParent)});
        break;
    }
    guard.Commit();
    return true;
}

QString AddAccount(int iTerm, const QString& preset, const QString& sID2, QWidget* parent)
{
    // The ID and description boxes both start with preset; sID2 only matters for a task, where it
    // picks the project.
    TfrmAddField dlg(iTerm, parent, sID2);
    dlg.edtID->setText(preset);
    dlg.edtDescription->setText(preset);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.NewID();
}
