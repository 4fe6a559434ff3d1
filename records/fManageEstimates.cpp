/*
 * Shows the estimates in a paged, sortable grid and loads the selected row into the boxes above
 * it, where they can be created, edited, saved and deleted. BuildControls creates and connects
 * every widget, and FormShow fills the login and account lists, then either loads the first
 * estimate or prepares a new one for the account the window was opened with. Any user change
 * switches Save on, so its enabled state serves as the unsaved flag; m_filling keeps the fills
 * done by code from counting as changes. Saves go through ::SaveEstimate, which may refuse one
 * box; the form then focuses that box and keeps its state.
 */
#include "records/fManageEstimates.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/PagedList.h"
#include "data/store/Logins.h"
#include "records/Estimates.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers this window's name and factory for translation at static initialisation.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmManageEstimates"), [] { return new TfrmManageEstimates; });

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// The column holding an estimate's ID in the list, used to find and read rows.
const QString kID = QStringLiteral("EstID");

// Formats in the current locale without group separators, so 1234.5 with 2 decimals gives
// "1234.50" where the decimal sign is a dot.
QString Number(double v, int decimals)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'f', decimals);
}
}  // namespace

TfrmManageEstimates::TfrmManageEstimates(QWidget* parent, const QString& client, const QString& project,
                                         const QString& task)
    : TRecordWindow(parent), Client(client), Project(project), Task(task)
{
    setObjectName(QStringLiteral("frmManageEstimates"));
    setWindowTitle(QStringLiteral("Manage Estimates"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
}

void TfrmManageEstimates::BuildControls()
{
    // Makes an accessible line edit; a maxLength of 0 keeps the default limit.
    auto edit = [this](const char* name, const QString& accessible, int maxLength = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(accessible);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    auto label = [this](const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    auto picker = [this](const char* name, const QString& accessible) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        if (Config && !Config->ShortDateFormat.isEmpty())
            d->setDisplayFormat(Config->ShortDateFormat);
        d->setAccessibleName(accessible);
        // A date change by the user turns Save on; LoadEstimate and ClearEstimateFields set dates
        // with m_filling up, so their changes do not.
        connect(d, &QDateEdit::dateChanged, this, [this] {
            if (!m_filling)
                btnSave->setEnabled(true);
        });
        return d;
    };
    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };

    lblEstIDValue = new QLabel(this);
    lblEstIDValue->setObjectName(QStringLiteral("lblEstIDValue"));
    lblEstIDValue->setMinimumWidth(60);
    lblEstIDValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblEstID = label("lblEstID", QStringLiteral("Estimate ID:"), nullptr);
    edtDescription = edit("edtDescription", QStringLiteral("Description"), kMaxEstimateDescription);
    cboLoginID = new QComboBox(this);
    cboLoginID->setObjectName(QStringLiteral("cboLoginID"));
    // Editable so a login can be typed as well as picked; NoInsert keeps typed text from being
    // added to the list.
    cboLoginID->setEditable(true);
    cboLoginID->setInsertPolicy(QComboBox::NoInsert);
    cboLoginID->lineEdit()->setMaxLength(kMaxLoginID);
    cboLoginID->setAccessibleName(QStringLiteral("Login ID"));
    AccountRows = new TAccountRows(this, 150);
    edtEstHrs = edit("edtEstHrs", QStringLiteral("Estimated hours"));
    edtActHrs = edit("edtActHrs", QStringLiteral("Actual hours"));
    edtEstCost = edit("edtEstCost", QStringLiteral("Estimated cost"));
    edtActCost = edit("edtActCost", QStringLiteral("Actual cost"));
    // The four number boxes align right and are rewritten with two decimals when left; a save
    // rewrites the hours boxes again as whole numbers.
    for (QLineEdit* e : {edtEstHrs, edtActHrs, edtEstCost, edtActCost}) {
        e->setAlignment(Qt::AlignRight);
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(TwoDecimalsText(e->text())); });
    }
    dtpEstStart = picker("dtpEstStart", QStringLiteral("Estimated start date"));
    dtpEstFinish = picker("dtpEstFinish", QStringLiteral("Estimated end date"));
    dtpActStart = picker("dtpActStart", QStringLiteral("Actual start date"));
    dtpActFinish = picker("dtpActFinish", QStringLiteral("Actual end date"));
    edtPriority = edit("edtPriority", QStringLiteral("Priority"));
    edtStatus = edit("edtStatus", QStringLiteral("Status"));
    edtEMail = edit("edtEMail", QStringLiteral("E-mail"), kMaxEstimateEMail);
    chkNotified = new QCheckBox(QStringLiteral("Notified"), this);
    chkNotified->setObjectName(QStringLiteral("chkNotified"));
    chkNotified->setToolTip(QStringLiteral("Clear it to have the notice sent again"));

    lblDescription = label("lblDescription", QStringLiteral("Description:"), edtDescription);
    lblLoginID = label("lblLoginID", QStringLiteral("Login ID:"), cboLoginID);
    lblEstHrs = label("lblEstHrs", QStringLiteral("Estimated hours:"), edtEstHrs);
    lblActHrs = label("lblActHrs", QStringLiteral("Actual hours:"), edtActHrs);
    lblEstCost = label("lblEstCost", QStringLiteral("Estimated cost:"), edtEstCost);
    lblActCost = label("lblActCost", QStringLiteral("Actual cost:"), edtActCost);
    lblEstStart = label("lblEstStart", QStringLiteral("Estimated start date:"), dtpEstStart);
    lblEstFinish = label("lblEstFinish", QStringLiteral("Estimated end date:"), dtpEstFinish);
    lblActStart = label("lblActStart", QStringLiteral("Actual start date:"), dtpActStart);
    lblActFinish = label("lblActFinish", QStringLiteral("Actual end date:"), dtpActFinish);
    lblPriority = label("lblPriority", QStringLiteral("Priority:"), edtPriority);
    lblStatus = label("lblStatus", QStringLiteral("Status:"), edtStatus);
    lblEMail = label("lblEMail", QStringLiteral("E-mail:"), edtEMail);

    btnNew = button("btnNew", QStringLiteral("&New"), QStringLiteral("Clear fields to enter new estimate"));
    btnEdit = button("btnEdit", QStringLiteral("&Edit"), QStringLiteral("Edit the current estimate"));
    btnSave = button("btnSave", QStringLiteral("&Save"), QStringLiteral("Save changes to the current estimate"));
    btnDelete = button("btnDelete", QStringLiteral("&Delete"), QStringLiteral("Delete the current estimate"));
    btnHelp = button("btnHelp", QStringLiteral("&Help"), {});
    btnOK = button("btnOK", QStringLiteral("&OK"), {});
    btnOK->setDefault(true);
    btnEdit->setEnabled(false);
    btnSave->setEnabled(false);
    btnDelete->setEnabled(false);

    // The grid's sort indicator starts at the list's own sort column and order, so the header
    // matches the rows shown.
    List = Estimates::NewList(this);
    grdEstimates = new QTableView(this);
    grdEstimates->setObjectName(QStringLiteral("grdEstimates"));
    grdEstimates->setAccessibleName(QStringLiteral("Estimates"));
    grdEstimates->setModel(List);
    grdEstimates->horizontalHeader()->setSortIndicator(List->SortColumn(), List->SortOrder());
    grdEstimates->setSortingEnabled(true);
    grdEstimates->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEstimates->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEstimates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEstimates->verticalHeader()->setVisible(false);
    // Row height follows the font, with 6 pixels added.
    grdEstimates->verticalHeader()->setDefaultSectionSize(grdEstimates->fontMetrics().height() + 6);
    grdEstimates->setContextMenuPolicy(Qt::CustomContextMenu);
    grdEstimates->setMinimumHeight(140);
    mnuList = new QMenu(this);
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuLoadEstimate = AddNamedAction(mnuList, "mnuLoadEstimate", "&Load estimate");
    mnuDeleteEstimate = AddNamedAction(mnuList, "mnuDeleteEstimate", "&Delete estimate");

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    int r = 0;
    fields->addWidget(lblEstID, r, 0);
    fields->addWidget(lblEstIDValue, r, 1);
    fields->addWidget(lblLoginID, r, 2);
    fields->addWidget(cboLoginID, r++, 3);
    fields->addWidget(lblDescription, r, 0);
    fields->addWidget(edtDescription, r++, 1, 1, 3);
    fields->addWidget(AccountRows, r++, 0, 1, 4);
    // Places two label and box pairs on row r and moves to the next row; a null second label
    // leaves column 2 empty, as for the check box, which carries its own text.
    auto pair = [&](QLabel* l1, QWidget* w1, QLabel* l2, QWidget* w2) {
        fields->addWidget(l1, r, 0);
        fields->addWidget(w1, r, 1);
        if (l2)
            fields->addWidget(l2, r, 2);
        fields->addWidget(w2, r++, 3);
    };
    pair(lblEstHrs, edtEstHrs, lblActHrs, edtActHrs);
    pair(lblEstCost, edtEstCost, lblActCost, edtActCost);
    pair(lblEstStart, dtpEstStart, lblEstFinish, dtpEstFinish);
    pair(lblActStart, dtpActStart, lblActFinish, dtpActFinish);
    pair(lblPriority, edtPriority, lblStatus, edtStatus);
    pair(lblEMail, edtEMail, nullptr, chkNotified);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete, btnHelp, btnOK})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(8);
    top->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(grdEstimates, 1);

    AccountRows->SetTabNeighbours(edtDescription, {edtEstHrs, edtActHrs, edtEstCost, edtActCost, dtpEstStart,
                                                   dtpEstFinish, dtpActStart, dtpActFinish, edtPriority, edtStatus,
                                                   edtEMail, chkNotified, btnNew});
    // Login before description; the buttons run down their column and the grid comes last.
    setTabOrder(cboLoginID, edtDescription);
    setTabOrder(btnNew, btnEdit);
    setTabOrder(btnEdit, btnSave);
    setTabOrder(btnSave, btnDelete);
    setTabOrder(btnDelete, btnHelp);
    setTabOrder(btnHelp, btnOK);
    setTabOrder(btnOK, grdEstimates);

    // Date pickers and the account rows go into the edit set and the line edits into the read-only
    // set; LockEstimateFields switches them through SetEditing.
    SetEditFields({AccountRows, dtpEstStart, dtpEstFinish, dtpActStart, dtpActFinish});
    SetReadOnlyFields({edtDescription, edtEstHrs, edtActHrs, edtEstCost, edtActCost, edtPriority, edtStatus, edtEMail});
    // A failed page fetch is reported as a warning, whenever it happens.
    connect(List, &TPagedList::fetchFailed, this, [](const QString& m) { ShowMessageBox(m, MsgIcon::Warning); });

    // After an account is added all three lists are refilled, which loses the choices, so they are
    // restored; the added kind selects the new ID. Example: adding project P9 keeps the client and
    // task and selects P9.
    connect(AccountRows, &TAccountRows::accountAdded, this, [this](TAccountKind kind, const QString& id) {
        const QString client = AccountRows->SelectedClientID(), project = AccountRows->SelectedProjectID(),
                      task = AccountRows->SelectedTaskID();
        AccountRows->FillClientList();
        AccountRows->FillProjectList({}, false);
        AccountRows->FillTaskList({});
        AccountRows->SelectClient(kind == TAccountKind::Client ? id : client);
        AccountRows->SelectProject(kind == TAccountKind::Project ? id : project);
        AccountRows->SelectTask(kind == TAccountKind::Task ? id : task);
    });
    // Typing into unlocked boxes is a change to save, as a date change is.
    auto changed = [this] {
        if (!m_filling)
            btnSave->setEnabled(true);
    };
    // textEdited fires only on typing, so setText in LoadEstimate does not turn Save on.
    for (QLineEdit* e : {edtDescription, edtEstHrs, edtActHrs, edtEstCost, edtActCost, edtPriority, edtStatus, edtEMail})
        connect(e, &QLineEdit::textEdited, this, changed);
    connect(cboLoginID, &QComboBox::currentTextChanged, this, changed);
    connect(chkNotified, &QCheckBox::toggled, this, changed);
    connect(AccountRows, &TAccountRows::clientChosen, this, changed);
    connect(AccountRows, &TAccountRows::projectChosen, this, changed);
    connect(AccountRows, &TAccountRows::taskChosen, this, changed);
    connect(btnNew, &QPushButton::clicked, this, &TfrmManageEstimates::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmManageEstimates::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveEstimate(); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmManageEstimates::btnDeleteClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // A double-click loads the row under the current index, as the menu's Load does.
    connect(grdEstimates, &QTableView::doubleClicked, this, [this] { LoadEstimate(); });
    connect(grdEstimates, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuList->popup(grdEstimates->viewport()->mapToGlobal(p)); });
    connect(mnuLoadEstimate, &QAction::triggered, this, &TfrmManageEstimates::LoadEstimate);
    connect(mnuDeleteEstimate, &QAction::triggered, this, &TfrmManageEstimates::mnuDeleteEstimateClick);
}

void TfrmManageEstimates::FormShow()
{
    // Column order, type-ahead and the firm's terms; a column swap empties the lists.
    AccountRows->ApplySettings();
    AccountRows->ApplyTerms();

    // The blocker holds until FormShow returns, so refilling the login box and loading the first
    // estimate do not fire its change signal.
    const QSignalBlocker block(cboLoginID);
    cboLoginID->clear();
    // Only an administrator with security on picks among logins; any other user sees only their
    // own login, greyed.
    const bool admin = SecurityOn() && Config->IsAdmin();
    if (admin)
        FillReportLogins(cboLoginID);
    else
        cboLoginID->addItem(Config->LoginID);
    cboLoginID->setCurrentText(Config->LoginID);
    cboLoginID->setEnabled(admin);
    lblLoginID->setEnabled(admin);

    // The lists are filled after ApplySettings, which can empty them with a column swap.
    AccountRows->FillClientList();
    AccountRows->FillProjectList({}, false);
    AccountRows->FillTaskList({});

    RefreshList();
    // With rows, the first one is selected and loaded, which also locks the boxes.
    if (List->rowCount() > 0) {
        grdEstimates->selectRow(0);
        LoadEstimate();
    } else {
        // Nothing to show: a new estimate for the main window's account is ready to be typed.
        ClearEstimateFields();
        AccountRows->SelectClient(Client);
        AccountRows->SelectProject(Project);
        AccountRows->SelectTask(Task);
        LockEstimateFields(false);
    }
    edtDescription->setFocus();
}

void TfrmManageEstimates::RefreshList()
{
    // A failed read leaves the grid empty rather than showing stale rows.
    if (!Guarded([this] { List->Show(Estimates::ListCondition()); }))
        List->Clear();
    // Measured on the rows read so far, which is at most one page of the list.
    grdEstimates->resizeColumnsToContents();
}

// Fetches every remaining page before counting; rowCount alone counts only the rows read so far.
int TfrmManageEstimates::ListRowCount() const
{
    while (List->canFetchMore())
        List->fetchMore();
    return List->rowCount();
}

// False when the ID is not in the list or the search failed; then the selection is unchanged.
bool TfrmManageEstimates::SelectEstimate(qint64 id)
{
    int row = -1;
    Guarded([&] { row = List->FindRow(kID, qlonglong(id)); });
    if (row < 0)
        return false;
    grdEstimates->selectRow(row);
    grdEstimates->scrollTo(List->index(row, 0));
    return true;
}

void TfrmManageEstimates::LoadEstimate()
{
    if (List->rowCount() == 0) {
        ClearEstimateFields();
        return;
    }
    // Edit and Delete follow the estimates permission, whatever was shown before.
    const bool mayEdit = MayEditEstimates();
    btnEdit->setEnabled(mayEdit);
    btnDelete->setEnabled(mayEdit);
    // With no current index the first row is used.
    const int row = std::max(0, grdEstimates->currentIndex().row());
    // The ID is read before any save, because the save refreshes the list and rows can move;
    // SelectEstimate then finds the clicked estimate again.
    const qint64 id = List->Value(row, kID).toLongLong();
    if (btnSave->isEnabled() &&
        AskConfirmation(Translate(QStringLiteral("Save changes?")), Btn::Yes | Btn::No | Btn::Cancel) == Btn::Yes) {
        SaveEstimate();
        SelectEstimate(id);
    }
    std::optional<EstimateRow> est;
    Guarded([&] { est = Estimates::Find(id); });
    if (!est) {
        ClearEstimateFields();
        return;
    }
    // m_filling stays up while the boxes are set, so the date, login and check-box signals do not
    // turn Save on.
    m_filling = true;
    lblEstIDValue->setText(QString::number(est->id));
    edtDescription->setText(est->description);
    cboLoginID->setCurrentText(est->loginID);
    SelectByID(AccountRows->cboClient, est->clientID);
    SelectByID(AccountRows->cboProject, est->projectID);
    SelectByID(AccountRows->cboTask, est->taskID);
    // Hours show without decimals and costs with two.
    edtEstHrs->setText(Number(est->estHrs, 0));
    edtActHrs->setText(Number(est->actHrs, 0));
    edtEstCost->setText(Number(est->estCost, 2));
    edtActCost->setText(Number(est->actCost, 2));
    // A missing date shows as today, since these pickers have no blank value.
    const QDate today = Today();
    dtpEstStart->setDate(est->estStart.isValid() ? est->estStart : today);
    dtpEstFinish->setDate(est->estFinish.isValid() ? est->estFinish : today);
    dtpActStart->setDate(est->actStart.isValid() ? est->actStart : today);
    dtpActFinish->setDate(est->actFinish.isValid() ? est->actFinish : today);
    edtPriority->setText(QString::number(est->priority));
    edtStatus->setText(QString::number(est->status));
    edtEMail->setText(est->eMail);
    chkNotified->setChecked(est->notified);
    m_filling = false;
    // After the fill the shown estimate counts as saved, and its boxes are locked until Edit.
    btnSave->setEnabled(false);
    LockEstimateFields(true);
}

void TfrmManageEstimates::ClearEstimateFields()
{
    // Signals raised while clearing are ignored as for a load; the login returns to the current
    // login.
    m_filling = true;
    lblEstIDValue->clear();
    for (QLineEdit* e : {edtDescription, edtEstHrs, edtActHrs, edtEstCost, edtActCost, edtPriority, edtStatus, edtEMail})
        e->clear();
    for (TAccountCombo* c : {AccountRows->cboClient, AccountRows->cboProject, AccountRows->cboTask})
        c->SetItemIndex(-1);
    for (QDateEdit* d : {dtpEstStart, dtpEstFinish, dtpActStart, dtpActFinish})
        d->setDate(Today());
    cboLoginID->setCurrentText(Config->LoginID);
    chkNotified->setChecked(false);
    m_filling = false;
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
}

// Locking means leaving edit mode for both field sets registered in BuildControls.
void TfrmManageEstimates::LockEstimateFields(bool lock) { SetEditing(!lock); }

// Save is on at once, so a new estimate counts as unsaved even before anything is typed.
void TfrmManageEstimates::btnNewClick()
{
    btnEdit->setEnabled(false);
    btnSave->setEnabled(true);
    ClearEstimateFields();
    LockEstimateFields(false);
    edtDescription->setFocus();
}

void TfrmManageEstimates::btnEditClick()
{
    btnEdit->setEnabled(false);
    btnSave->setEnabled(true);
    LockEstimateFields(false);
    edtDescription->setFocus();
}

bool TfrmManageEstimates::SaveEstimate()
{
    EstimateEdit e;
    // An empty ID text stands for a new estimate, since ClearEstimateFields clears the label and
    // only a load or a save fills it.
    e.idText = lblEstIDValue->text();
    e.description = edtDescription->text();
    e.loginID = cboLoginID->currentText();
    e.clientID = AccountRows->SelectedClientID();
    e.projectID = AccountRows->SelectedProjectID();
    e.taskID = AccountRows->SelectedTaskID();
    e.estHrs = edtEstHrs->text();
    e.actHrs = edtActHrs->text();
    e.estCost = edtEstCost->text();
    e.actCost = edtActCost->text();
    e.estStart = dtpEstStart->date();
    e.estFinish = dtpEstFinish->date();
    e.actStart = dtpActStart->date();
    e.actFinish = dtpActFinish->date();
    e.priority = edtPriority->text();
    e.status = edtStatus->text();
    e.eMail = edtEMail->text();
    e.notified = chkNotified->isChecked();

    EstimateSave saved;
    // Passes Delete's enabled state, which LoadEstimate and a successful save turn on and
    // ClearEstimateFields turns off; a failure inside Guarded returns false with the boxes
    // untouched.
    if (!Guarded([&] { saved = ::SaveEstimate(e, btnDelete->isEnabled()); }))
        return false;
    // A refused box gets focus and, for line edits, its text selected; the window stays in its
    // editing state.
    switch (saved.refused) {
    case EstimateField::Priority: edtPriority->setFocus(); edtPriority->selectAll(); return false;
    case EstimateField::Status: edtStatus->setFocus(); edtStatus->selectAll(); return false;
    case EstimateField::EstStart: dtpEstStart->setFocus(); return false;
    case EstimateField::ActStart: dtpActStart->setFocus(); return false;
    case EstimateField::EMail: edtEMail->setFocus(); edtEMail->selectAll(); return false;
    case EstimateField::None: break;
    }
    // The boxes show what a save reads from them, stored or not.
    for (QLineEdit* b : {edtEstHrs, edtActHrs, edtPriority, edtStatus})
        b->setText(WholeNumberText(b->text()));
    for (QLineEdit* b : {edtEstCost, edtActCost})
        b->setText(TwoDecimalsText(b->text()));
    if (!saved.Saved())
        return false;
    // Read before the label is overwritten: an empty label means this save created the estimate.
    const bool wasNew = lblEstIDValue->text().isEmpty();
    lblEstIDValue->setText(QString::number(saved.id));
    RefreshList();
    btnEdit->setEnabled(true);
    btnDelete->setEnabled(MayEditEstimates());
    // Save is turned off before the reload below, so LoadEstimate does not ask to save again.
    btnSave->setEnabled(false);
    LockEstimateFields(true);
    SelectEstimate(saved.id);
    // A new estimate is reloaded from the store so the boxes show it as stored.
    if (wasNew)
        LoadEstimate();
    return true;
}

void TfrmManageEstimates::btnDeleteClick()
{
    // -1 is passed when no estimate is shown.
    const qint64 id = lblEstIDValue->text().isEmpty() ? -1 : lblEstIDValue->text().toLongLong();
    bool deleted = false;
    // Returns on a failure or when nothing was deleted, leaving the form as it was.
    if (!Guarded([&] { deleted = DeleteShownEstimate(id, btnSave->isEnabled()); }) || !deleted)
        return;
    const int row = grdEstimates->currentIndex().row();
    btnSave->setEnabled(false);
    RefreshList();
    if (List->rowCount() > 0)
        grdEstimates->selectRow(std::clamp(row, 0, List->rowCount() - 1));
    // With Save off, the load asks nothing; with an empty list it only clears the boxes.
    LoadEstimate();
    btnEdit->setEnabled(List->rowCount() > 0);
    btnSave->setEnabled(false);
    LockEstimateFields(true);
}

void TfrmManageEstimates::mnuDeleteEstimateClick()
{
    const int row = grdEstimates->currentIndex().row();
    // The row's ID is read as text; no current row means no ID and no delete.
    const QString id = row >= 0 ? List->Value(row, kID).toString() : QString();
    bool deleted = false;
    if (!id.isEmpty() && Guarded([&] { deleted = DeleteListedEstimate(id); }) && deleted) {
        RefreshList();
        if (List->rowCount() > 0)
            grdEstimates->selectRow(std::clamp(row, 0, List->rowCount() - 1));
    }
    // Save is turned off whether or not a row was deleted.
    btnSave->setEnabled(false);
}

bool TfrmManageEstimates::HasUnsaved() const { return btnSave->isEnabled(); }

void ShowManageEstimates(QWidget* parent, const QString& client, const QString& project, const QString& task)
{
    // Without permission the user is warned and no window is built.
    if (!MayOpenEstimates()) {
        Warn(QStringLiteral("Only administrators may view this table."));
        return;
    }
    // The window lives on the stack and is destroyed when the modal loop ends.
    TfrmManageEstimates frm(parent, client, project, task);
    frm.exec();
}
