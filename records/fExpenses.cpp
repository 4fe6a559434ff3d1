/*
 * A modal dialog for the expenses of one account and day. It lists them, loads the chosen one into
 * its fields and sends edits to the save and delete functions, refreshing the list after each
 * write. An enabled Save button is the window's "unsaved change" state. m_filling keeps changes
 * made by the code itself from enabling Save, m_readOnly blocks writes, and m_leaving marks an
 * exit that needs no further question. Database calls run inside Guarded, and a false result from
 * Guarded is treated as a failed call.
 */
#include "records/fExpenses.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Prompt.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "ui/Shell.h"

// Registers at static initialisation a factory for this window, under the same name the
// constructor gives it with setObjectName.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmExpenses"), [] { return new TfrmExpenses; });

namespace {
// The key column used to find a saved expense in the list and to delete a listed one.
const QString kID = QStringLiteral("ExpenseID");

// Two decimals with the locale's decimal sign and no grouping. For example, 1234.5 becomes
// "1234.50", not "1,234.50".
QString AmountText(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'f', 2);
}
}  // namespace

// The account and day stored here select the listed expenses and the account a new expense starts
// with. Filling the fields waits until FormShow.
TfrmExpenses::TfrmExpenses(QWidget* parent, const QString& project, const QString& task, const QString& client,
                           const QDate& day)
    : TRecordWindow(parent), Project(project), Task(task), Client(client), Day(day)
{
    setObjectName(QStringLiteral("frmExpenses"));
    setWindowTitle(QStringLiteral("Expenses Form"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();
}

void TfrmExpenses::BuildControls()
{
    auto edit = [this](const char* name, const QString& accessible, bool enabled = true, int maxLength = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(accessible);
        e->setEnabled(enabled);
        // A length of 0 leaves the box without a limit.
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
    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            b->setToolTip(hint);
        // Buttons do not take over Enter when focused, so Enter reaches btnSave, the one default
        // button.
        b->setAutoDefault(false);
        return b;
    };

    // The ID, login and date boxes are disabled. They are filled by the code, never typed.
    edtID = edit("edtID", QStringLiteral("Expense ID"), false);
    edtDescription = edit("edtDescription", QStringLiteral("Description"), true, kMaxExpenseDescription);
    AccountRows = new TAccountRows(this, 150);
    // Accounts are added in their managers; an expense only points at them.
    for (TAccountKind kind : {TAccountKind::Client, TAccountKind::Project, TAccountKind::Task})
        AccountRows->Button(kind)->hide();
    edtLoginID = edit("edtLoginID", QStringLiteral("Login ID"), false);
    edtInvoice = edit("edtInvoice", QStringLiteral("Invoice"), true, kMaxExpenseInvoice);
    edtAmount = edit("edtAmount", QStringLiteral("Amount"));
    edtAmount->setAlignment(Qt::AlignRight);
    edtCurrency = edit("edtCurrency", QStringLiteral("Currency"));
    edtCurrency->setAlignment(Qt::AlignRight);
    edtCurrency->setToolTip(QStringLiteral("The number of the currency"));
    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    if (Config && !Config->ShortDateFormat.isEmpty())
        dtpDate->setDisplayFormat(Config->ShortDateFormat);
    dtpDate->setAccessibleName(QStringLiteral("Date"));
    dtpDate->setEnabled(false);

    lblID = label("lblID", QStringLiteral("Expense ID:"), edtID);
    lblDescription = label("lblDescription", QStringLiteral("Description:"), edtDescription);
    lblLoginID = label("lblLoginID", QStringLiteral("Login ID:"), edtLoginID);
    lblInvoice = label("lblInvoice", QStringLiteral("Invoice:"), edtInvoice);
    lblAmount = label("lblAmount", QStringLiteral("Amount:"), edtAmount);
    lblCurrency = label("lblCurrency", QStringLiteral("Currency:"), edtCurrency);
    lblDate = label("lblDate", QStringLiteral("Date:"), dtpDate);

    btnNew = button("btnNew", QStringLiteral("&New"), QStringLiteral("Add new expense record"));
    btnSave = button("btnSave", QStringLiteral("&Save"), QStringLiteral("Save expense record"));
    btnSave->setDefault(true);
    // Save stays disabled until something changes, so its state tells whether there is anything to
    // save.
    btnSave->setEnabled(false);
    btnDelete = button("btnDelete", QStringLiteral("&Delete"), QStringLiteral("Delete expense record"));
    btnHelp = button("btnHelp", QStringLiteral("&Help"), {});
    btnOK = button("btnOK", QStringLiteral("&OK"), QStringLiteral("Save changes and close"));
    btnClose = button("btnClose", QStringLiteral("&Close"), {});
    chkNewAfterSave = new QCheckBox(QStringLiteral("New record after save"), this);
    chkNewAfterSave->setObjectName(QStringLiteral("chkNewAfterSave"));
    chkClearFields = new QCheckBox(QStringLiteral("Clear fields on new record"), this);
    chkClearFields->setObjectName(QStringLiteral("chkClearFields"));

    List = Expenses::NewList(this);
    grdExpenses = new QTableView(this);
    grdExpenses->setObjectName(QStringLiteral("grdExpenses"));
    grdExpenses->setAccessibleName(QStringLiteral("Expenses"));
    grdExpenses->setModel(List);
    grdExpenses->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdExpenses->setSelectionMode(QAbstractItemView::SingleSelection);
    grdExpenses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdExpenses->verticalHeader()->setVisible(false);
    grdExpenses->verticalHeader()->setDefaultSectionSize(grdExpenses->fontMetrics().height() + 6);
    grdExpenses->horizontalHeader()->setStretchLastSection(true);
    // The header's arrow starts out showing the list's own sort.
    grdExpenses->horizontalHeader()->setSortIndicator(List->SortColumn(), List->SortOrder());
    grdExpenses->setSortingEnabled(true);
    grdExpenses->setContextMenuPolicy(Qt::CustomContextMenu);
    grdExpenses->setMinimumHeight(120);
    mnuList = new QMenu(this);
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuLoadExpense = AddNamedAction(mnuList, "mnuLoadExpense", "&Load expense");
    mnuDeleteExpense = AddNamedAction(mnuList, "mnuDeleteExpense", "&Delete expense");

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(lblID, 0, 0);
    fields->addWidget(edtID, 0, 1);
    fields->addWidget(lblDate, 0, 2);
    fields->addWidget(dtpDate, 0, 3);
    fields->addWidget(lblDescription, 1, 0);
    fields->addWidget(edtDescription, 1, 1, 1, 3);
    fields->addWidget(AccountRows, 2, 0, 1, 4);
    fields->addWidget(lblLoginID, 3, 0);
    fields->addWidget(edtLoginID, 3, 1);
    fields->addWidget(lblInvoice, 3, 2);
    fields->addWidget(edtInvoice, 3, 3);
    fields->addWidget(lblAmount, 4, 0);
    fields->addWidget(edtAmount, 4, 1);
    fields->addWidget(lblCurrency, 4, 2);
    fields->addWidget(edtCurrency, 4, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnSave, btnDelete, btnHelp, btnOK, btnClose})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(8);
    top->addLayout(buttons);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkNewAfterSave);
    checks->addWidget(chkClearFields);
    checks->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(checks);
    main->addWidget(grdExpenses, 1);

    // Tab moves from the description into the account rows and then through the listed widgets in
    // this order.
    AccountRows->SetTabNeighbours(edtDescription, {edtInvoice, edtAmount, edtCurrency, btnNew, btnSave, btnDelete, btnHelp,
                                                   btnOK, btnClose, chkNewAfterSave, chkClearFields, grdExpenses});

    // Typing into a shown expense, or choosing its account, is a change to save.
    const auto changed = [this] {
        // Changes made while the code fills the fields, or while the window is read-only, do not
        // count as edits.
        if (!m_filling && !m_readOnly)
            btnSave->setEnabled(true);
    };
    for (QLineEdit* e : {edtDescription, edtInvoice, edtAmount, edtCurrency})
        connect(e, &QLineEdit::textEdited, this, changed);
    connect(AccountRows, &TAccountRows::clientChosen, this, changed);
    connect(AccountRows, &TAccountRows::projectChosen, this, changed);
    connect(AccountRows, &TAccountRows::taskChosen, this, changed);
    // When editing finishes, the amount is rewritten in the form AmountBoxText gives it.
    connect(edtAmount, &QLineEdit::editingFinished, this, [this] { edtAmount->setText(AmountBoxText(edtAmount->text())); });
    connect(btnNew, &QPushButton::clicked, this, &TfrmExpenses::NewExpense);
    // A lambda, because SaveExpense returns a bool that the signal has no use for.
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveExpense(); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmExpenses::DeleteExpense);
    const auto help = [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); };
    connect(btnHelp, &QPushButton::clicked, this, help);
    connect(btnOK, &QPushButton::clicked, this, &TfrmExpenses::OKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdExpenses, &QTableView::doubleClicked, this, [this] { LoadExpense(); });
    connect(grdExpenses, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuList->popup(grdExpenses->viewport()->mapToGlobal(p)); });
    connect(mnuLoadExpense, &QAction::triggered, this, &TfrmExpenses::LoadExpense);
    connect(mnuDeleteExpense, &QAction::triggered, this, &TfrmExpenses::mnuDeleteExpenseClick);
    connect(List, &TPagedList::fetchFailed, this, [](const QString& m) { ShowMessageBox(m, MsgIcon::Warning); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, help);
}

void TfrmExpenses::FormShow()
{
    // Column order, type-ahead, the firm's terms and the rows' places, as the clock has them.
    AccountRows->ApplySettings();
    // m_filling covers the list fills, so choices made while filling do not enable Save.
    m_filling = true;
    Guarded([this] {
        AccountRows->FillClientList();
        AccountRows->FillProjectList({}, false);
        AccountRows->FillTaskList({});
    });
    m_filling = false;
    // Config is used without a null check from here on.
    chkNewAfterSave->setChecked(Config->NewExpenseRecordAfterSave);
    chkClearFields->setChecked(Config->ClearFieldsOnNewExpenseRecord);
    dtpDate->setDate(Day);
    RefreshList();
    // With expenses listed, the first is loaded. Otherwise the fields show a new expense for the
    // constructor's account and the user's own login.
    if (List->rowCount() > 0) {
        grdExpenses->selectRow(0);
        LoadExpense();
    } else {
        m_filling = true;
        edtID->setText(NewExpenseText());
        ShowAccount(Client, Project, Task);
        edtLoginID->setText(Config->LoginID);
        m_filling = false;
    }
    // Read-only data: nothing may be added, changed or deleted here.
    m_readOnly = RestrictedNotAdmin() && Config->DataReadOnly;
    if (m_readOnly) {
        // Cast to QWidget* so the initializer list has one element type.
        for (QWidget* w : {static_cast<QWidget*>(btnNew), static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btnDelete),
                           static_cast<QWidget*>(AccountRows)})
            w->setEnabled(false);
        mnuDeleteExpense->setEnabled(false);
    }
    edtDescription->setFocus();
}

void TfrmExpenses::ShowAccount(const QString& client, const QString& project, const QString& task)
{
    SelectKeeping(AccountRows->cboClient, client);
    SelectKeeping(AccountRows->cboProject, project);
    SelectKeeping(AccountRows->cboTask, task);
}

void TfrmExpenses::RefreshList()
{
    // On a failed read the list is emptied rather than left showing rows of an earlier account.
    if (!Guarded([this] { List->Show(Expenses::ListCondition(ExpenseFilterFor(Day, Project, Task, Client))); }))
        List->Clear();
    grdExpenses->resizeColumnsToContents();
}

void TfrmExpenses::LoadExpense()
{
    // With no current row (-1) the first row is loaded. An empty list loads nothing.
    const int row = std::max(0, grdExpenses->currentIndex().row());
    if (row >= List->rowCount())
        return;
    const auto text = [&](const char* column) { return List->Value(row, QLatin1String(column)).toString(); };
    m_filling = true;
    edtID->setText(text("ExpenseID"));
    edtDescription->setText(text("Description"));
    ShowAccount(text("ClientID"), text("ProjectID"), text("TaskID"));
    edtLoginID->setText(text("LoginID"));
    edtInvoice->setText(text("Invoice"));
    // The amount is reformatted through AmountText, and the currency is shown as a whole number.
    edtAmount->setText(AmountText(text("Amount").toDouble()));
    edtCurrency->setText(QString::number(List->Value(row, QStringLiteral("Currency")).toLongLong()));
    dtpDate->setDate(SQLTextToDate(text("ExpenseDate")));
    m_filling = false;
    // A freshly loaded expense has nothing to save.
    btnSave->setEnabled(false);
}

void TfrmExpenses::NewExpense()
{
    m_filling = true;
    // The account, login and date stay as they were. Only the ID, and the texts when the box is
    // checked, are reset.
    edtID->setText(NewExpenseText());
    if (chkClearFields->isChecked())
        for (QLineEdit* e : {edtDescription, edtInvoice, edtAmount, edtCurrency})
            e->clear();
    m_filling = false;
    // Save is enabled straight away, so a new record can be saved even without typing.
    btnSave->setEnabled(!m_readOnly);
    edtDescription->setFocus();
}

bool TfrmExpenses::SaveExpense()
{
    // The values follow the member order of ExpenseEdit.
    const ExpenseEdit e{edtID->text(),
                        edtDescription->text(),
                        AccountRows->SelectedClientID(),
                        AccountRows->SelectedProjectID(),
                        AccountRows->SelectedTaskID(),
                        edtLoginID->text(),
                        edtInvoice->text(),
                        edtAmount->text(),
                        edtCurrency->text(),
                        dtpDate->date()};
    ExpenseSave saved;
    // A failed call or a refused save returns false and leaves every field as typed.
    if (!Guarded([&] { saved = ::SaveExpense(e); }) || !saved.Saved())
        return false;
    m_filling = true;
    // Shows the amount and currency as the save read them.
    edtAmount->setText(saved.amount);
    edtCurrency->setText(saved.currency);
    m_filling = false;
    RefreshList();
    btnSave->setEnabled(false);
    if (chkNewAfterSave->isChecked()) {
        NewExpense();
    } else if (saved.isNew) {
        // After saving a new expense, its row is found by ID and loaded, so the fields show the
        // stored record.
        int row = -1;
        Guarded([&] { row = List->FindRow(kID, saved.id); });
        if (row >= 0) {
            grdExpenses->selectRow(row);
            LoadExpense();
        } else {
            // Saved for another account than the list's: the boxes go on showing it, stored.
            edtID->setText(QString::number(saved.id));
        }
    }
    return true;
}

void TfrmExpenses::DeleteExpense()
{
    bool deleted = false;
    if (Guarded([&] { deleted = DeleteShownExpense(edtID->text()); }) && deleted)
        RefreshList();
}

void TfrmExpenses::mnuDeleteExpenseClick()
{
    const int row = grdExpenses->currentIndex().row();
    if (row >= 0 && row < List->rowCount()) {
        bool deleted = false;
        if (Guarded([&] { deleted = DeleteListedExpense(List->Value(row, kID).toString()); }) && deleted)
            RefreshList();
    }
    btnSave->setEnabled(false);
}

void TfrmExpenses::OKClick()
{
    // A pending change is saved first. If the save fails, the window stays open.
    if (btnSave->isEnabled() && !SaveExpense())
        return;
    // Marks the exit as already settled, so done does not ask about unsaved changes.
    m_leaving = true;
    accept();
    m_leaving = false;
}

// While leaving, nothing counts as unsaved.
bool TfrmExpenses::HasUnsaved() const { return btnSave->isEnabled() && !m_leaving; }

void TfrmExpenses::done(int r)
{
    // Every way out comes here, Escape too: it closes the window and deletes nothing.
    if (!m_leaving && !MayClose())
        return;
    // Both checkbox choices are stored on every close, whichever way the window is left.
    Config->NewExpenseRecordAfterSave = chkNewAfterSave->isChecked();
    Config->ClearFieldsOnNewExpenseRecord = chkClearFields->isChecked();
    Guarded([] { Config->SaveUserSettings(); });
    // The flag is set only for the base close and restored afterwards, so it covers this one call.
    const bool leaving = m_leaving;
    m_leaving = true;  // asked already
    TRecordWindow::done(r);
    m_leaving = leaving;
}

void ShowExpenses(QWidget* parent, const QString& project, const QString& task, const QString& client, const QDate& day)
{
    // A stack object shown modally. exec returns once the window closes, and it is destroyed here.
    TfrmExpenses frm(parent, project, task, client, day);
    frm.exec();
}
