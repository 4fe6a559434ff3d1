/*
 * A modal billing window for browsing, creating, editing, deleting and printing invoices. The
 * constructor builds the actions, menus, a details group that borrows the client row of
 * TAccountRows, a filter group and three paged lists (invoices, time history, expenses) in tabs,
 * then wires their signals. The counter m_quiet is raised around changes the code makes itself, so
 * the selection and detail-change slots ignore them. Modified together with actSave's enabled
 * state marks unsaved edits, and whether dtpInvoiceDate is enabled tells the slots that an invoice
 * is being edited. ShowBilling checks permission before running the dialog.
 */
#include "billing/fBilling.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "data/PagedList.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/Sql.h"
#include "security/Managers.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory under the form's object name in the translatable-window registry. The call
// runs during static initialization of this file.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmBilling"), [] { return new TfrmBilling; });

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// The buddy lets the label's & mnemonic move focus to the paired widget.
QLabel* Label(QWidget* parent, const char* name, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(Tr(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    return l;
}

QDateEdit* DatePicker(QWidget* parent, const char* name, const char* accessibleName)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    d->setAccessibleName(Tr(accessibleName));
    return d;
}

// The lists are read-only with whole-row single selection, and each row is the font height plus 6
// pixels. The sort indicator is copied from the list's current sort so the header matches the
// initial order.
QTableView* Grid(QWidget* parent, const char* name, TPagedList* rows)
{
    auto* g = new QTableView(parent);
    g->setObjectName(QLatin1String(name));
    g->setModel(rows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setDefaultSectionSize(110);
    g->horizontalHeader()->setSortIndicator(rows->SortColumn(), rows->SortOrder());
    g->setSortingEnabled(true);
    return g;
}

// A null hint leaves no tooltip, and an empty key sequence leaves no shortcut.
QAction* Action(QObject* parent, const char* name, const char* text, const char* hint, const QKeySequence& keys = {})
{
    auto* a = new QAction(Tr(text), parent);
    a->setObjectName(QLatin1String(name));
    if (hint)
        a->setToolTip(Tr(hint));
    if (!keys.isEmpty())
        a->setShortcut(keys);
    return a;
}
}  // namespace

TfrmBilling::TfrmBilling(QWidget* parent, const QString& client) : TRecordWindow(parent), Client(client)
{
    setObjectName(QStringLiteral("frmBilling"));
    setWindowTitle(Tr("Billing"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    actNew = Action(this, "actNew", "&New Invoice", "New invoice", QKeySequence::New);
    actEdit = Action(this, "actEdit", "Ed&it Invoice", "Edit invoice", QKeySequence(Qt::CTRL | Qt::Key_E));
    actSave = Action(this, "actSave", "&Save Invoice", "Save invoice", QKeySequence::Save);
    actDelete = Action(this, "actDelete", "&Delete Invoice", "Delete invoice");
    actPreview = Action(this, "actPreview", "Pre&view Invoice", "Preview invoice");
    actPrint = Action(this, "actPrint", "&Print Invoice", "Print invoice", QKeySequence::Print);
    actHelp = Action(this, "actHelp", "&Help", "Get help", QKeySequence::HelpContents);
    actClose = Action(this, "actClose", "&Close", nullptr);
    actLoadInvoice = Action(this, "actLoadInvoice", "&Load invoice", nullptr);
    actDeleteFromList = Action(this, "actDeleteFromList", "&Delete invoice", nullptr);
    // Save, Edit and Delete stay disabled until an invoice is loaded or edited.
    actSave->setEnabled(false);
    actEdit->setEnabled(false);
    actDelete->setEnabled(false);
    // This must come before the layout below, which uses the mnuMain and tbMain it creates.
    BuildMenus();

    // Invoice details: the client row of the shared account rows, the others unused here.
    grpDetails = new QGroupBox(Tr("Invoice Details"), this);
    grpDetails->setObjectName(QStringLiteral("grpDetails"));
    AccountRows = new TAccountRows(grpDetails, 200);
    AccountRows->rowProject->hide();
    AccountRows->rowTask->hide();
    // These are aliases for widgets owned by AccountRows, not new widgets.
    cboClient = AccountRows->cboClient;
    lblClient = AccountRows->lblClient;
    edtInvoice = new QLineEdit(grpDetails);
    edtInvoice->setObjectName(QStringLiteral("edtInvoice"));
    edtInvoice->setMaxLength(kInvoiceNumberWidth);
    edtInvoice->setAccessibleName(Tr("Invoice:"));
    // The number comes from the numbering, never from typing.
    edtInvoice->setReadOnly(true);
    edtInvoice->setEnabled(false);
    lblInvoice = Label(grpDetails, "lblInvoice", "Invoice:", edtInvoice);
    dtpInvoiceDate = DatePicker(grpDetails, "dtpInvoiceDate", "Invoice Date:");
    dtpPaidDate = DatePicker(grpDetails, "dtpPaidDate", "Paid Date:");
    // The zero date means "not paid yet" and shows as nothing.
    for (QDateEdit* d : {dtpInvoiceDate, dtpPaidDate})
        d->setMinimumDate(ZeroDate());
    // QDateEdit shows the special text when the date equals its minimum, so a paid date at
    // ZeroDate shows as blank. The invoice date has no such text.
    dtpPaidDate->setSpecialValueText(QStringLiteral(" "));
    lblInvoiceDate = Label(grpDetails, "lblInvoiceDate", "Invoice D&ate:", dtpInvoiceDate);
    lblPaidDate = Label(grpDetails, "lblPaidDate", "Paid Da&te:", dtpPaidDate);
    chkPaid = new QCheckBox(Tr("&Paid"), grpDetails);
    chkPaid->setObjectName(QStringLiteral("chkPaid"));
    // Starts half-checked, which means the paid state is not set yet.
    chkPaid->setTristate(true);
    auto* details = new QGridLayout(grpDetails);
    details->addWidget(AccountRows, 0, 0, 1, 4);
    details->addWidget(lblInvoice, 1, 0);
    details->addWidget(edtInvoice, 1, 1);
    details->addWidget(chkPaid, 1, 3);
    details->addWidget(lblInvoiceDate, 2, 0);
    details->addWidget(dtpInvoiceDate, 2, 1);
    details->addWidget(lblPaidDate, 2, 2);
    details->addWidget(dtpPaidDate, 2, 3);
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);

    grpFilters = new QGroupBox(Tr("Filters"), this);
    grpFilters->setObjectName(QStringLiteral("grpFilters"));
    dtpFrom = DatePicker(grpFilters, "dtpFrom", "Date From:");
    dtpTo = DatePicker(grpFilters, "dtpTo", "Date To:");
    lblFrom = Label(grpFilters, "lblFrom", "Date &From:", dtpFrom);
    lblTo = Label(grpFilters, "lblTo", "Date T&o:", dtpTo);
    chkAllOutstanding = new QCheckBox(Tr("All o&utstanding"), grpFilters);
    chkAllOutstanding->setObjectName(QStringLiteral("chkAllOutstanding"));
    // Checked by default. The AllOutstandingChanged call at the end of the constructor then
    // disables the date pickers to match.
    chkAllOutstanding->setChecked(true);
    auto* filters = new QGridLayout(grpFilters);
    filters->addWidget(lblFrom, 0, 0);
    filters->addWidget(dtpFrom, 0, 1);
    filters->addWidget(lblTo, 1, 0);
    filters->addWidget(dtpTo, 1, 1);
    filters->addWidget(chkAllOutstanding, 2, 0, 1, 2);
    filters->setRowStretch(3, 1);

    // The lists start with no condition; FormShow and the load paths give them their filters.
    qryInvoices = new TPagedList(QStringLiteral("Invoices"), QStringLiteral("Invoice"), {}, this);
    qryHist = new TPagedList(QStringLiteral("TimeHist"), QStringLiteral("ID"), {}, this);
    qExpenses = new TPagedList(QStringLiteral("Expenses"), QStringLiteral("ExpenseID"), {}, this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    grdInvoices = Grid(tabs, "grdInvoices", qryInvoices);
    grdTime = Grid(tabs, "grdTime", qryHist);
    grdExpenses = Grid(tabs, "grdExpenses", qExpenses);
    grdInvoices->setAccessibleName(Tr("Invoices"));
    grdTime->setAccessibleName(Tr("Time"));
    grdExpenses->setAccessibleName(Tr("Expenses"));
    tabs->addTab(grdInvoices, Tr("&Invoices"));
    tabs->addTab(grdTime, Tr("Ti&me"));
    tabs->addTab(grdExpenses, Tr("E&xpenses"));
    grdInvoices->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuInvoiceList = new QMenu(this);
    mnuInvoiceList->setObjectName(QStringLiteral("mnuInvoiceList"));
    mnuInvoiceList->addAction(actLoadInvoice);
    mnuInvoiceList->addAction(actDeleteFromList);

    auto* top = new QHBoxLayout;
    top->addWidget(grpDetails, 3);
    top->addWidget(grpFilters, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(mnuMain);
    layout->addWidget(tbMain);
    layout->addLayout(top);
    layout->addWidget(tabs, 1);
    resize(760, 520);

    // edtInvoice is left out of the chain because it is always disabled.
    setTabOrder(cboClient, dtpInvoiceDate);
    setTabOrder(dtpInvoiceDate, dtpPaidDate);
    setTabOrder(dtpPaidDate, chkPaid);
    setTabOrder(chkPaid, dtpFrom);
    setTabOrder(dtpFrom, dtpTo);
    setTabOrder(dtpTo, chkAllOutstanding);
    setTabOrder(chkAllOutstanding, tabs);

    connect(actNew, &QAction::triggered, this, &TfrmBilling::NewInvoice);
    connect(actEdit, &QAction::triggered, this, &TfrmBilling::EditInvoice);
    // The lambda is needed because SaveInvoice returns a bool that the action ignores.
    connect(actSave, &QAction::triggered, this, [this] { SaveInvoice(); });
    connect(actDelete, &QAction::triggered, this, &TfrmBilling::DeleteInvoiceClick);
    connect(actDeleteFromList, &QAction::triggered, this, &TfrmBilling::DeleteInvoiceClick);
    connect(actLoadInvoice, &QAction::triggered, this, &TfrmBilling::LoadInvoice);
    connect(actPreview, &QAction::triggered, this, [this] { PrintInvoice(TPrintType::ptPreview); });
    connect(actPrint, &QAction::triggered, this, [this] { PrintInvoice(TPrintType::ptPrint); });
    connect(actHelp, &QAction::triggered, this, [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); });
    connect(actClose, &QAction::triggered, this, &QDialog::reject);
    connect(grdInvoices, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuInvoiceList->popup(grdInvoices->viewport()->mapToGlobal(at)); });
    // A click or the keyboard moving through the list loads the invoice.
    connect(grdInvoices->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_quiet)
            LoadInvoice();
    });
    // LoadInvoice clears DblClicked instead of re-enabling Edit and Delete, so the first load
    // after a double-click leaves them as EditInvoice set them.
    connect(grdInvoices, &QAbstractItemView::doubleClicked, this, [this] {
        DblClicked = true;
        EditInvoice();
    });
    connect(AccountRows, &TAccountRows::clientChosen, this, &TfrmBilling::ClientChosen);
    // The combo is refilled under m_quiet, so the index change does not count as an edit.
    connect(AccountRows, &TAccountRows::accountAdded, this, [this](TAccountKind kind, const QString&) {
        if (kind == TAccountKind::Client) {
            ++m_quiet;
            FillClients(cboClient);
            --m_quiet;
        }
    });
    // Every detail edit funnels into DetailChanged, which counts only edits made while editing.
    connect(cboClient, &QComboBox::currentIndexChanged, this, &TfrmBilling::DetailChanged);
    connect(edtInvoice, &QLineEdit::textChanged, this, &TfrmBilling::DetailChanged);
    connect(dtpInvoiceDate, &QDateEdit::dateChanged, this, &TfrmBilling::DetailChanged);
    connect(dtpPaidDate, &QDateEdit::dateChanged, this, &TfrmBilling::DetailChanged);
    connect(chkPaid, &QCheckBox::stateChanged, this, &TfrmBilling::DetailChanged);
    // The greyed state means "not set yet": a click sets it, and it does not come back.
    connect(chkPaid, &QCheckBox::clicked, this, [this] { chkPaid->setTristate(false); });
    connect(chkAllOutstanding, &QCheckBox::toggled, this, &TfrmBilling::AllOutstandingChanged);
    // A fetch failure shows a warning rather than escaping the slot.
    for (TPagedList* rows : {qryInvoices, qryHist, qExpenses})
        connect(rows, &TPagedList::fetchFailed, this, [](const QString& m) { ShowMessageBox(m, MsgIcon::Warning); });
    // cboClient is not in this list, so it stays usable as a filter while the other fields are
    // locked.
    SetEditFields({dtpInvoiceDate, dtpPaidDate, chkPaid, AccountRows->btnNewClient});
    AllOutstandingChanged();
    LockInvoiceFields(true);
}

// Creates mnuMain and tbMain and fills them with the already-created actions, so it needs the
// actions made first.
void TfrmBilling::BuildMenus()
{
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    QMenu* file = AddNamedMenu(mnuMain, "mnuFile", "&File");
    file->addActions({actNew, actSave});
    file->addSeparator();
    file->addActions({actPreview, actPrint});
    file->addSeparator();
    file->addAction(actClose);
    QMenu* edit = AddNamedMenu(mnuMain, "mnuEdit", "&Edit");
    edit->addActions({actEdit, actDelete});
    QMenu* help = AddNamedMenu(mnuMain, "mnuHelp", "&Help");
    help->addAction(actHelp);

    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Toolbar words without the menus' underlined letters.
    const std::pair<QAction*, const char*> buttons[] = {{actNew, "New"},         {actEdit, "Edit"},
                                                         {actSave, "Save"},       {actDelete, "Delete"},
                                                         {actPreview, "Preview"}, {actPrint, "Print"},
                                                         {actHelp, "Help"}};
    for (const auto& [action, word] : buttons) {
        // Separators split the toolbar into edit, print and help groups.
        if (action == actPreview || action == actHelp)
            tbMain->addSeparator();
        tbMain->addAction(action);
        action->setIconText(Tr(word));
        // The tool button is named from the word, for example "btnSave", and its accessible name
        // comes from the action's tooltip.
        if (QWidget* b = tbMain->widgetForAction(action)) {
            b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(word));
            b->setAccessibleName(action->toolTip());
        }
    }
}

// Resets the flags, then, under m_quiet, fills the client combo, labels it with the configured
// client term, sets the default filter days and shows the three lists. It then loads the first
// invoice, or, if there is none, just selects the window's client.
void TfrmBilling::FormShow()
{
    Modified = false;
    DblClicked = false;
    ++m_quiet;
    AccountRows->ApplyColumnOrder();
    AccountRows->ApplyTypeAhead();
    FillClients(cboClient);
    lblClient->setText(Config->ClientTerm + QLatin1Char(' ') + Tr("ID:"));
    cboClient->setAccessibleName(lblClient->text());
    const DayRange days = DefaultFilterDays(Today());
    dtpFrom->setDate(days.from);
    dtpTo->setDate(days.to);
    // An empty Client or the translated "All" means no filter, so ShowRows is given an empty value
    // and every row is listed.
    const bool oneClient = !Client.isEmpty() && Client != Tr("All");
    const QString client = oneClient ? Client : QString();
    ShowRows(qryInvoices, QStringLiteral("Client"), client);
    ShowRows(qryHist, QStringLiteral("ClientID"), client);
    ShowRows(qExpenses, QStringLiteral("ClientID"), client);
    --m_quiet;
    if (qryInvoices->rowCount() > 0) {
        SelectInvoiceRow(0);
        LoadInvoice();
    } else {
        ++m_quiet;
        AccountRows->SelectClient(Client);
        --m_quiet;
    }
    Browse();
    cboClient->setFocus();
}

// An empty value shows every row; otherwise the condition is "column = ?" with the value bound as
// a parameter.
void TfrmBilling::ShowRows(TPagedList* rows, const QString& column, const QString& value)
{
    Guarded([&] {
        if (value.isEmpty())
            rows->Show(QString());
        else
            rows->Show(column + QStringLiteral(" = ?"), {value});
    });
}

// A negative row clears the selection. Raising m_quiet keeps currentRowChanged from loading an
// invoice, so callers load explicitly.
void TfrmBilling::SelectInvoiceRow(int row)
{
    ++m_quiet;
    if (row < 0)
        grdInvoices->selectionModel()->clear();
    else
        grdInvoices->selectRow(row);
    --m_quiet;
}

// Returns at once when the list is empty, and falls back to row 0 when there is no current index.
void TfrmBilling::LoadInvoice()
{
    if (qryInvoices->rowCount() == 0)
        return;
    int row = grdInvoices->currentIndex().isValid() ? grdInvoices->currentIndex().row() : 0;
    if (DblClicked) {
        DblClicked = false;
    } else {
        actEdit->setEnabled(true);
        actDelete->setEnabled(true);
    }
    // With unsaved edits the user is asked first. Yes saves and finds the wanted invoice again by
    // number, because the save refreshed the list and row positions may have moved. Any other
    // answer, Cancel included, drops the edits and locks the fields.
    if (actSave->isEnabled() && Modified) {
        const QString wanted = qryInvoices->Value(row, QStringLiteral("Invoice")).toString();
        if (AskConfirmation(Tr("Save changes?"), Btn::Yes | Btn::No | Btn::Cancel) == Btn::Yes) {
            if (!SaveInvoice())
                return;
            // The save refreshed the list: back to the invoice asked for.
            row = qryInvoices->FindRow(QStringLiteral("Invoice"), wanted);
            if (row < 0)
                return;
            SelectInvoiceRow(row);
        } else {
            actEdit->setEnabled(true);
            actSave->setEnabled(false);
            LockInvoiceFields(true);
        }
    }
    const QString number = qryInvoices->Value(row, QStringLiteral("Invoice")).toString();
    const QString date = qryInvoices->Value(row, QStringLiteral("InvoiceDate")).toString();
    const QString paidDate = qryInvoices->Value(row, QStringLiteral("PaidDate")).toString();
    ++m_quiet;
    InvoiceID = number;
    edtInvoice->setText(number);
    AccountRows->SelectClient(qryInvoices->Value(row, QStringLiteral("Client")).toString());
    // An empty date column becomes ZeroDate; otherwise the text is parsed as an ISO date.
    dtpInvoiceDate->setDate(date.isEmpty() ? ZeroDate() : QDate::fromString(date, Qt::ISODate));
    dtpPaidDate->setDate(paidDate.isEmpty() ? ZeroDate() : QDate::fromString(paidDate, Qt::ISODate));
    // Tristate is turned off, so a loaded invoice is only ever checked or unchecked.
    chkPaid->setTristate(false);
    chkPaid->setCheckState(qryInvoices->Value(row, QStringLiteral("Paid")).toBool() ? Qt::Checked : Qt::Unchecked);
    --m_quiet;
    Modified = false;
    actSave->setEnabled(false);
    // The time and expense tabs then show only the rows on this invoice.
    ShowRows(qryHist, QStringLiteral("Invoice"), number);
    ShowRows(qExpenses, QStringLiteral("Invoice"), number);
}

// An empty selected client ID shows all rows. The first invoice row is selected quietly, or the
// selection is cleared when there are none, so the caller still has to load it.
void TfrmBilling::FilterByClient()
{
    const QString client = AccountRows->SelectedClientID();
    ShowRows(qryInvoices, QStringLiteral("Client"), client);
    ShowRows(qryHist, QStringLiteral("ClientID"), client);
    ShowRows(qExpenses, QStringLiteral("ClientID"), client);
    SelectInvoiceRow(qryInvoices->rowCount() > 0 ? 0 : -1);
}

void TfrmBilling::ClientChosen()
{
    // While an invoice is edited the client is one of its details, not a filter.
    if (dtpInvoiceDate->isEnabled()) {
        DetailChanged();
        return;
    }
    // LoadInvoice then shows the first invoice of the filtered list, or does nothing when the list
    // is empty.
    FilterByClient();
    LoadInvoice();
}

// The paid box goes back to half-checked, the dates to today and the client to none, all under
// m_quiet so none of it counts as an edit.
void TfrmBilling::ClearInvoiceFields()
{
    ++m_quiet;
    edtInvoice->clear();
    chkPaid->setTristate(true);
    chkPaid->setCheckState(Qt::PartiallyChecked);
    AccountRows->SelectClient(QString());
    dtpInvoiceDate->setDate(Today());
    dtpPaidDate->setDate(Today());
    --m_quiet;
    actEdit->setEnabled(false);
    actDelete->setEnabled(false);
}

void TfrmBilling::LockInvoiceFields(bool lock)
{
    // The client selector stays: while browsing it filters the lists.
    SetEditing(!lock);
    // The number field stays disabled in both states.
    edtInvoice->setEnabled(false);
}

void TfrmBilling::Browse()
{
    actSave->setEnabled(false);
    LockInvoiceFields(true);
}

void TfrmBilling::DetailChanged()
{
    // Changes made by code (m_quiet above 0) and changes while not editing are ignored, so only
    // user edits enable Save.
    if (m_quiet || !dtpInvoiceDate->isEnabled())
        return;
    Modified = true;
    actSave->setEnabled(true);
}

void TfrmBilling::AllOutstandingChanged()
{
    const bool dates = !chkAllOutstanding->isChecked();
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(lblFrom), static_cast<QWidget*>(lblTo), static_cast<QWidget*>(dtpFrom),
                       static_cast<QWidget*>(dtpTo)})
        w->setEnabled(dates);
}

void TfrmBilling::NewInvoice()
{
    actEdit->setEnabled(false);
    ClearInvoiceFields();
    ++m_quiet;
    // A new invoice starts unpaid, with its paid date at the zero date.
    dtpPaidDate->setDate(ZeroDate());
    QString number;
    // When numbering fails the window returns to browsing with the empty number shown.
    const bool made = Guarded([&] { number = NextInvoiceNumber(); });
    edtInvoice->setText(number);
    InvoiceID = number;
    --m_quiet;
    if (!made) {
        Browse();
        return;
    }
    LockInvoiceFields(false);
    Modified = false;
    // Save stays disabled until the user changes a detail.
    actSave->setEnabled(false);
    // The row exists from now on; the list shows it.
    Guarded([&] { qryInvoices->Refresh(); });
    // If the new number is not found, FindRow's negative result clears the selection.
    const int row = qryInvoices->FindRow(QStringLiteral("Invoice"), number);
    SelectInvoiceRow(row);
    ShowRows(qryHist, QStringLiteral("Invoice"), number);
    ShowRows(qExpenses, QStringLiteral("Invoice"), number);
    cboClient->setFocus();
}

void TfrmBilling::EditInvoice()
{
    // An empty number means nothing is loaded, so there is nothing to edit.
    if (edtInvoice->text().isEmpty())
        return;
    LockInvoiceFields(false);
    actEdit->setEnabled(false);
    actSave->setEnabled(false);
    cboClient->setFocus();
}

BillingFilter TfrmBilling::Filter() const
{
    return BillingFilter{AccountRows->SelectedClientID(), chkAllOutstanding->isChecked(), dtpFrom->date(), dtpTo->date()};
}

// Builds the condition with the free function of the same name from the current filter.
QString TfrmBilling::BillingCondition(const QString& table, QVariantList* values) const
{
    return ::BillingCondition(table, Filter(), values);
}

bool TfrmBilling::SaveInvoice()
{
    // The checks run in order: the paid date against the invoice date, then the From and To range
    // (only when not all outstanding), then the confirmation for no client with all outstanding.
    // Any of them stops the save and returns false.
    if (PaidBeforeInvoiced(dtpPaidDate->date(), dtpInvoiceDate->date())) {
        ShowMessageBox(Tr("Your invoice date cannot be later than the paid date."), MsgIcon::Warning);
        dtpInvoiceDate->setFocus();
        return false;
    }
    const BillingFilter filter = Filter();
    if (!filter.allOutstanding && filter.from > filter.to) {
        ShowMessageBox(Tr("The From date should be earlier than the To date."), MsgIcon::Warning);
        dtpFrom->setFocus();
        return false;
    }
    if (filter.client.isEmpty() && filter.allOutstanding &&
        AskConfirmation(Tr("No client is selected and \"All outstanding\" is checked: every time record and expense "
                           "of every client that is on no invoice yet will be put on this invoice. Do you want to do that?")) !=
            Btn::Yes)
        return false;
    // Both the shown number and InvoiceID are passed. The number StoreInvoice returns replaces
    // both afterwards.
    const InvoiceDetails details{edtInvoice->text(), InvoiceID, filter.client, dtpInvoiceDate->date(),
                                 dtpPaidDate->date(), chkPaid->checkState() == Qt::Checked};
    QString number;
    if (!Guarded([&] { number = StoreInvoice(details, filter); }))
        return false;
    ++m_quiet;
    edtInvoice->setText(number);
    --m_quiet;
    InvoiceID = number;
    Modified = false;
    // The list is refreshed and the saved invoice reselected by number, since its row may have
    // moved. Returning true lets LoadInvoice carry on to the invoice it was asked for.
    Guarded([&] { qryInvoices->Refresh(); });
    SelectInvoiceRow(qryInvoices->FindRow(QStringLiteral("Invoice"), number));
    ShowRows(qryHist, QStringLiteral("Invoice"), number);
    ShowRows(qExpenses, QStringLiteral("Invoice"), number);
    actEdit->setEnabled(true);
    actDelete->setEnabled(true);
    Browse();
    return true;
}

void TfrmBilling::DeleteInvoiceClick()
{
    // With unsaved edits the user must confirm twice.
    if (actSave->isEnabled() &&
        AskConfirmation(Tr("You have not saved changes made to this record. Do you still want to delete?")) != Btn::Yes)
        return;
    if (AskConfirmation(Tr("Are you sure you want to delete this record?")) != Btn::Yes)
        return;
    const QString number = edtInvoice->text();
    // An empty number skips the delete but still resets the window. A failed delete returns and
    // leaves everything as it was.
    if (!number.isEmpty() && !Guarded([&] { DeleteInvoice(number); }))
        return;
    Modified = false;
    actSave->setEnabled(false);
    Guarded([&] { qryInvoices->Refresh(); });
    // After the delete the first remaining invoice is loaded; otherwise the fields and both detail
    // lists are cleared.
    if (qryInvoices->rowCount() > 0) {
        SelectInvoiceRow(0);
        LoadInvoice();
        actEdit->setEnabled(true);
    } else {
        ClearInvoiceFields();
        InvoiceID.clear();
        qryHist->Clear();
        qExpenses->Clear();
    }
    Browse();
}

void TfrmBilling::PrintInvoice(TPrintType type)
{
    // The report module finds the invoice template and puts the shipped one in place.
    const bool all = chkAllOutstanding->isChecked();
    if (!all && dtpFrom->date() > dtpTo->date()) {
        ShowMessageBox(Tr("The From date should be earlier than the To date."), MsgIcon::Warning);
        return;
    }
    if (type == TPrintType::ptPrint && !HasDefaultPrinter()) {
        ShowMessageBox(Tr("No printer is installed."), MsgIcon::Warning);
        return;
    }
    // With all outstanding checked, a fixed wide date range replaces the pickers.
    const QDate from = all ? QDate(1980, 1, 1) : dtpFrom->date();
    const QDate to = all ? QDate(2900, 1, 1) : dtpTo->date();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed =
        PrintInvoiceThroughReports(this, AccountRows->SelectedClientID(), from, to, edtInvoice->text(), type);
    QGuiApplication::restoreOverrideCursor();
    // The lists are refreshed only when printing reports success.
    if (printed) {
        // Printing put rows on the invoice (or took them to the archive).
        Guarded([&] { qryInvoices->Refresh(); });
        Guarded([&] { qryHist->Refresh(); });
        Guarded([&] { qExpenses->Refresh(); });
    }
}

// The enabled Save action is the marker for unsaved edits.
bool TfrmBilling::HasUnsaved() const { return actSave->isEnabled(); }

void ShowBilling(QWidget* parent, const QString& client)
{
    // Users without the assignment permission get a warning, and the window is not built.
    if (!MayManageAssignments()) {
        WarnAdminsOnly();
        return;
    }
    // The dialog lives on the stack and runs modally, so it is destroyed when exec returns.
    TfrmBilling frm(parent, client);
    frm.exec();
}
