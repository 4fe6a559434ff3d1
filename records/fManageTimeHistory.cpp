/*
 * Browses and edits time history records: a record panel with its buttons on top, a quick filter
 * in the middle and a paged grid of records below, backed by Model. FormShow fills the login and
 * account lists, applies StartFilter when one is given, shows the list and loads its first row. A
 * row is loaded by double-click or Enter through LoadCurrentRecord, which fills the panel with
 * ShowRecord. New and Edit unlock the panel and enable Save, and btnSaveClick sends the panel's
 * text to SaveTimeHistoryRecord inside an undo step, then rereads the list and selects the saved
 * row by ID. Whether Save is enabled serves as the unsaved-changes flag, and a non-null m_held
 * pins both login boxes to one login.
 */
#include "records/fManageTimeHistory.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "ui/Doors.h"
#include "ui/UndoAction.h"
#include "data/store/UndoJournal.h"
#include "data/DataFns.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory for this window under its object name; the bool only exists so that the call
// runs during static initialization.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmManageTimeHistory"), [] { return new TfrmManageTimeHistory; });

namespace {
// Turns a UTF-8 literal into a QString and passes it through Translate, so every caption and
// tooltip below is translated once, when it is built.
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

template <typename W>
W* Named(W* w, const char* name, const QString& accessible = {})
{
    w->setObjectName(QString::fromLatin1(name));
    if (!accessible.isEmpty())
        w->setAccessibleName(accessible);
    return w;
}

// The buddy makes the label's mnemonic move focus to that widget.
QLabel* Label(QWidget* parent, const char* name, const char* text, QWidget* buddy)
{
    auto* l = Named(new QLabel(Tr(text), parent), name);
    l->setBuddy(buddy);
    return l;
}

// A maxLength of 0 or less leaves Qt's own limit on the edit.
QLineEdit* Edit(QWidget* parent, const char* name, const char* accessible, int maxLength = 0)
{
    auto* e = Named(new QLineEdit(parent), name, Tr(accessible));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// The narrow column holds the IDs, as in the clock's selectors.
void OrderColumns(TAccountCombo* c)
{
    // Swaps columns 0 and 2 when their width order disagrees with the setting. Example:
    // IDsInFirstColumn false, w0 = 40, w2 = 150: column 0 is the narrower one, so the two are
    // swapped.
    const int w0 = c->Column(0).Width, w2 = c->Column(2).Width;
    if ((!Config->IDsInFirstColumn && w0 < w2) || (Config->IDsInFirstColumn && w2 < w0))
        SwapListColumns(c, 0, 2);
}

}  // namespace

TfrmManageTimeHistory::TfrmManageTimeHistory(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmManageTimeHistory"));
    setWindowTitle(Tr("Manage Time History"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Kept for the window's life; a null string means no restricted login, and every login box and
    // filter below checks it.
    m_held = RestrictedLogin();
    BuildControls();
    resize(900, 640);
    // Centres the window on its parent's top-level window, so a child widget passed as parent
    // still centres on the whole window.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

void TfrmManageTimeHistory::BuildControls()
{
    // --- the record panel
    auto* panel = new QGridLayout;
    panel->setHorizontalSpacing(8);
    panel->setVerticalSpacing(2);

    // Never editable; btnSaveClick sends its text as the record ID, and ClearFields empties it
    // when a new record is started.
    edtID = Edit(this, "edtID", "ID");
    edtID->setEnabled(false);
    lblID = Label(this, "lblID", "ID:", edtID);
    cboLoginID = Named(new QComboBox(this), "cboLoginID", Tr("Login ID"));
    cboLoginID->setEditable(true);
    // NoInsert keeps typed logins out of the list: the text is read with currentText, and the list
    // stays the one FillReportLogins gave.
    cboLoginID->setInsertPolicy(QComboBox::NoInsert);
    cboLoginID->lineEdit()->setMaxLength(30);
    lblLoginID = Label(this, "lblLoginID", "Login ID:", cboLoginID);

    AccountRows = new TAccountRows(this, 150);
    AccountRows->setObjectName(QStringLiteral("AccountRows"));
    // Accounts are added in their managers; here a record only points at them.
    for (TAccountKind kind : {TAccountKind::Client, TAccountKind::Project, TAccountKind::Task})
        AccountRows->Button(kind)->hide();

    edtStartTime = Edit(this, "edtStartTime", "Start Time");
    lblStartTime = Label(this, "lblStartTime", "Start Time:", edtStartTime);
    edtEndTime = Edit(this, "edtEndTime", "End Time");
    lblEndTime = Label(this, "lblEndTime", "End Time:", edtEndTime);
    // An empty end time shows this placeholder instead of a blank box.
    edtEndTime->setPlaceholderText(Tr("(running)"));
    edtInvoice = Edit(this, "edtInvoice", "Invoice", 15);
    lblInvoice = Label(this, "lblInvoice", "Invoice:", edtInvoice);
    cboItem = Named(new TAccountCombo(this), "cboItem", Tr("Item"));
    lblItem = Label(this, "lblItem", "Item:", cboItem);
    edtItemQuantity = Edit(this, "edtItemQuantity", "Item Quantity");
    lblItemQuantity = Label(this, "lblItemQuantity", "Item Quantity:", edtItemQuantity);
    edtComments = Edit(this, "edtComments", "Comments");
    lblComments = Label(this, "lblComments", "Comments:", edtComments);
    chkSynch = Named(new QCheckBox(Tr("Synch"), this), "chkSynch");
    chkPrinted = Named(new QCheckBox(Tr("Printed"), this), "chkPrinted");
    chkBillable = Named(new QCheckBox(Tr("Billable"), this), "chkBillable");

    rgBillingType = Named(new QGroupBox(Tr("Billing Type"), this), "rgBillingType");
    BillingTypes = new QButtonGroup(this);
    auto* types = new QVBoxLayout(rgBillingType);
    types->setSpacing(0);
    const char* const typeNames[] = {"rbNormal", "rbHoliday", "rbSickDay", "rbOvertime"};
    // Each radio button's id is its index in BillingTypeNames, so checkedId in btnSaveClick and
    // button(r.billingType) in ShowRecord both use that index as the billing type.
    for (int i = 0; i < BillingTypeNames().size(); ++i) {
        auto* rb = Named(new QRadioButton(Translate(BillingTypeNames().at(i)), rgBillingType), typeNames[i]);
        BillingTypes->addButton(rb, i);
        types->addWidget(rb);
    }

    auto* left = new QGridLayout;
    left->setVerticalSpacing(2);
    left->addWidget(lblID, 0, 0);
    left->addWidget(lblLoginID, 0, 1);
    left->addWidget(edtID, 1, 0);
    left->addWidget(cboLoginID, 1, 1);
    left->addWidget(AccountRows, 2, 0, 1, 2);
    left->setColumnStretch(1, 1);
    edtID->setMaximumWidth(90);

    auto* middle = new QGridLayout;
    middle->setVerticalSpacing(2);
    middle->addWidget(lblStartTime, 0, 0);
    middle->addWidget(lblEndTime, 0, 1);
    middle->addWidget(edtStartTime, 1, 0);
    middle->addWidget(edtEndTime, 1, 1);
    middle->addWidget(lblItem, 2, 0);
    middle->addWidget(lblItemQuantity, 2, 1);
    middle->addWidget(cboItem, 3, 0);
    middle->addWidget(edtItemQuantity, 3, 1);
    middle->addWidget(lblInvoice, 4, 0);
    middle->addWidget(edtInvoice, 5, 0);
    auto* marks = new QHBoxLayout;
    marks->addWidget(chkSynch);
    marks->addWidget(chkPrinted);
    marks->addWidget(chkBillable);
    marks->addStretch(1);
    middle->addLayout(marks, 6, 0, 1, 2);
    middle->addWidget(lblComments, 7, 0);
    middle->addWidget(edtComments, 8, 0, 1, 2);
    middle->setRowStretch(9, 1);

    auto* typesColumn = new QVBoxLayout;
    typesColumn->addWidget(rgBillingType);
    typesColumn->addStretch(1);

    panel->addLayout(left, 0, 0);
    panel->addLayout(middle, 0, 1);
    panel->addLayout(typesColumn, 0, 2);
    panel->setColumnStretch(0, 3);
    panel->setColumnStretch(1, 3);

    // --- the buttons
    const auto button = [this](const char* name, const char* text, const char* hint) {
        auto* b = Named(new QPushButton(Tr(text), this), name);
        b->setToolTip(Tr(hint));
        b->setAutoDefault(false);
        return b;
    };
    btnNew = button("btnNew", "&New", "Clear fields to enter a new time record");
    btnEdit = button("btnEdit", "&Edit", "Edit the current time record");
    btnSave = button("btnSave", "&Save", "Save changes to the current time record");
    btnDelete = button("btnDelete", "&Delete", "Delete the current time record");
    btnHelp = button("btnHelp", "&Help", "Get help");
    btnOK = button("btnOK", "&OK", "Exit");
    btnUndo = button("btnUndo", "&Undo", "Undo the last change to a time record");
    // After an undo, the panel goes back to browsing, which drops any edits, and the list is
    // reread so that it shows the undone state.
    QAction* undo = AddUndoAction(this, nullptr, [this] {
        Browse();
        ReloadList();
    });
    // The button and the action's shortcut both run the same action.
    connect(btnUndo, &QPushButton::clicked, undo, &QAction::trigger);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete, btnUndo, btnHelp, btnOK})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(panel, 1);
    top->addLayout(buttons);

    // --- the grid
    Model = NewTimeHistoryList(this);
    grdHist = Named(new QTableView(this), "grdHist", Tr("Time records"));
    grdHist->setModel(Model);
    grdHist->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHist->setSelectionMode(QAbstractItemView::SingleSelection);
    grdHist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHist->setAlternatingRowColors(true);
    grdHist->verticalHeader()->hide();
    grdHist->verticalHeader()->setDefaultSectionSize(grdHist->fontMetrics().height() + 6);
    grdHist->horizontalHeader()->setHighlightSections(false);
    // The indicator is set before sorting is enabled, because enabling sorting sorts by the
    // current indicator; this way the first sort matches the model's own order.
    grdHist->horizontalHeader()->setSortIndicator(Model->SortColumn(), Model->SortOrder());
    grdHist->setSortingEnabled(true);
    grdHist->setWordWrap(false);
    // The filter turns Enter on the grid into a load; see eventFilter.
    grdHist->installEventFilter(this);
    grdHist->horizontalHeader()->setDefaultSectionSize(80);
    // Width taken from a sample timestamp in the grid's font, plus 12 pixels of padding, so the
    // two time columns fit a full stamp.
    const int stampWidth = grdHist->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00.000 PM")) + 12;
    grdHist->setColumnWidth(0, 60);
    grdHist->setColumnWidth(5, stampWidth);
    grdHist->setColumnWidth(6, stampWidth);
    grdHist->setColumnWidth(7, 220);
    for (int c : {8, 10, 11})
        grdHist->setColumnWidth(c, 60);
    lblCount = Named(new QLabel(this), "lblCount");

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(BuildFilter());
    main->addWidget(grdHist, 1);
    main->addWidget(lblCount);

    AccountRows->SetTabNeighbours(cboLoginID, {edtStartTime, edtEndTime, cboItem, edtItemQuantity, edtInvoice, chkSynch,
                                               chkPrinted, chkBillable, edtComments});
    // The billing type group comes after Comments in the tab order, and New comes after it.
    setTabOrder(edtComments, BillingTypes->button(0));
    setTabOrder(BillingTypes->button(0), btnNew);

    // Both lists are registered with the base window before FormShow's first LockFields call,
    // which switches them through SetEditing.
    SetEditFields({AccountRows->cboClient, AccountRows->cboProject, AccountRows->cboTask, cboItem, chkSynch, chkPrinted,
                   chkBillable, rgBillingType});
    SetReadOnlyFields({edtStartTime, edtEndTime, edtInvoice, edtItemQuantity, edtComments});

    connect(btnNew, &QPushButton::clicked, this, &TfrmManageTimeHistory::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmManageTimeHistory::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmManageTimeHistory::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmManageTimeHistory::btnDeleteClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("timehistory")); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // A new order starts from the top again; the record shown keeps its row when read.
    connect(grdHist->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { SelectRow(Model->LoadedRow(QStringLiteral("ID"), edtID->text().toLongLong())); });
    // A double-click on a row loads that record into the panel.
    connect(grdHist, &QAbstractItemView::doubleClicked, this, &TfrmManageTimeHistory::LoadCurrentRecord);
    // The count label follows both paged fetches (rowsInserted) and full reloads (modelReset).
    connect(Model, &QAbstractItemModel::rowsInserted, this, &TfrmManageTimeHistory::ShowCount);
    connect(Model, &QAbstractItemModel::modelReset, this, &TfrmManageTimeHistory::ShowCount);
    // A failed fetch is shown as a warning; the rows already loaded stay in the grid.
    connect(Model, &TPagedList::fetchFailed, this,
            [](const QString& message) { ShowMessageBox(message, MsgIcon::Warning); });
}

QWidget* TfrmManageTimeHistory::BuildFilter()
{
    // The filter's controls only take effect when Find, Return in the text box or Clear calls
    // ApplyFilter; changing a box alone does nothing.
    gbFilter = Named(new QGroupBox(Tr("Find records"), this), "gbFilter");
    auto* g = new QGridLayout(gbFilter);
    g->setVerticalSpacing(2);

    cboFilterLogin = Named(new QComboBox(gbFilter), "cboFilterLogin", Tr("Find login"));
    cboFilterClient = Named(new TAccountCombo(gbFilter), "cboFilterClient", Tr("Find client"));
    cboFilterProject = Named(new TAccountCombo(gbFilter), "cboFilterProject", Tr("Find project"));
    cboFilterTask = Named(new TAccountCombo(gbFilter), "cboFilterTask", Tr("Find task"));
    chkFrom = Named(new QCheckBox(Tr("From:"), gbFilter), "chkFrom");
    chkTo = Named(new QCheckBox(Tr("To:"), gbFilter), "chkTo");
    // Uses the configured short date format when one is set, and otherwise the locale's short
    // format.
    const QString dayFormat = Config && !Config->ShortDateFormat.isEmpty() ? Config->ShortDateFormat
                                                                           : QLocale().dateFormat(QLocale::ShortFormat);
    // Builds both date pickers in one loop. Each starts at Today() and is disabled, and its check
    // box's toggled signal enables it, so a date only counts while its box is checked (see
    // FilterOfControls).
    for (auto [box, picker, name, check] : {std::tuple{&dtpFrom, "dtpFrom", "From day", chkFrom},
                                            std::tuple{&dtpTo, "dtpTo", "To day", chkTo}}) {
        *box = Named(new QDateEdit(Today(), gbFilter), picker, Tr(name));
        (*box)->setCalendarPopup(true);
        (*box)->setDisplayFormat(dayFormat);
        (*box)->setEnabled(false);
        (*box)->setMinimumWidth((*box)->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 48);
        QDateEdit* d = *box;
        connect(check, &QCheckBox::toggled, d, &QWidget::setEnabled);
    }
    edtFilterText = Named(new QLineEdit(gbFilter), "edtFilterText", Tr("Find comment text"));
    edtFilterText->setClearButtonEnabled(true);
    btnFind = Named(new QPushButton(Tr("&Find"), gbFilter), "btnFind");
    btnFind->setAutoDefault(false);
    btnClearFilter = Named(new QPushButton(Tr("C&lear"), gbFilter), "btnClearFilter");
    btnClearFilter->setAutoDefault(false);

    g->addWidget(Label(gbFilter, "lblFilterLogin", "Login:", cboFilterLogin), 0, 0);
    g->addWidget(Label(gbFilter, "lblFilterClient", "Client:", cboFilterClient), 0, 1);
    g->addWidget(Label(gbFilter, "lblFilterProject", "Project:", cboFilterProject), 0, 2);
    g->addWidget(Label(gbFilter, "lblFilterTask", "Task:", cboFilterTask), 0, 3);
    g->addWidget(Label(gbFilter, "lblFilterText", "Comment contains:", edtFilterText), 0, 6);
    g->addWidget(cboFilterLogin, 1, 0);
    g->addWidget(cboFilterClient, 1, 1);
    g->addWidget(cboFilterProject, 1, 2);
    g->addWidget(cboFilterTask, 1, 3);
    g->addWidget(chkFrom, 0, 4);
    g->addWidget(dtpFrom, 1, 4);
    g->addWidget(chkTo, 0, 5);
    g->addWidget(dtpTo, 1, 5);
    g->addWidget(edtFilterText, 1, 6);
    g->addWidget(btnFind, 1, 7);
    g->addWidget(btnClearFilter, 1, 8);
    g->setColumnStretch(6, 1);
    // Keeps the three account filters from shrinking below 90 pixels when the comment text column
    // stretches.
    for (TAccountCombo* c : {cboFilterClient, cboFilterProject, cboFilterTask})
        c->setMinimumWidth(90);

    connect(btnFind, &QPushButton::clicked, this, &TfrmManageTimeHistory::ApplyFilter);
    connect(btnClearFilter, &QPushButton::clicked, this, &TfrmManageTimeHistory::ClearFilter);
    // Return in the comment text runs the same search as Find.
    connect(edtFilterText, &QLineEdit::returnPressed, this, &TfrmManageTimeHistory::ApplyFilter);
    return gbFilter;
}

// ---------------------------------------------------------------------------------------------
// Showing

void TfrmManageTimeHistory::FormShow()
{
    // Column order, type-ahead and rows as the clock has them; the labels name the IDs.
    AccountRows->ApplySettings();
    // Renames the three account labels with the firm's term for each kind, followed by "ID:",
    // since these boxes select IDs.
    for (TAccountKind kind : {TAccountKind::Client, TAccountKind::Project, TAccountKind::Task})
        AccountRows->Label(kind)->setText(FirmTerm(kind) + QLatin1Char(' ') + Tr("ID:"));
    // The filter labels are found by object name; a label that is not found keeps its text.
    for (auto [name, kind] : {std::pair{"lblFilterClient", TAccountKind::Client}, std::pair{"lblFilterProject", TAccountKind::Project},
                              std::pair{"lblFilterTask", TAccountKind::Task}})
        if (auto* l = gbFilter->findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(FirmTerm(kind) + QLatin1Char(':'));
    // Column order and type-ahead follow the same settings as the clock's selectors, for the item
    // box and the filters.
    for (TAccountCombo* c : {cboItem, cboFilterClient, cboFilterProject, cboFilterTask}) {
        OrderColumns(c);
        c->SetAutoFill(Config->AutoFill);
    }

    // The login box: a held user sees his own login only.
    if (!m_held.isNull()) {
        for (QComboBox* c : {cboLoginID, cboFilterLogin}) {
            c->addItem(m_held);
            c->setCurrentIndex(0);
            c->setEnabled(false);
        }
        lblLoginID->setEnabled(false);
    } else {
        // Filling is wrapped in Guarded; the defaults below are set whether or not it succeeds.
        Guarded([this] {
            FillReportLogins(cboLoginID);
            FillReportLogins(cboFilterLogin);
        });
        cboLoginID->setCurrentText(Config->LoginID);
        // Entry 0 is also where ClearFilter resets the login filter.
        cboFilterLogin->setCurrentIndex(0);
    }
    // With AutoFill off, the combo boxes' completers are removed, so typing does not complete
    // logins.
    for (QComboBox* c : {cboLoginID, cboFilterLogin})
        if (!Config->AutoFill && c->completer())
            c->setCompleter(nullptr);

    Guarded([this] {
        AccountRows->FillClientList();
        AccountRows->FillProjectList({}, false);
        AccountRows->FillTaskList({});
        FillItems(cboItem);
    });
    // The filter offers the same accounts: copied, not read a second time.
    for (auto [from, to] : {std::pair{AccountRows->cboClient, cboFilterClient}, std::pair{AccountRows->cboProject, cboFilterProject},
                            std::pair{AccountRows->cboTask, cboFilterTask}}) {
        // Copies every row of the panel's account lists into the matching filter list instead of
        // querying the data a second time.
        std::vector<TAccountModel::Row> rows;
        rows.reserve(static_cast<size_t>(from->RowCount()));
        for (int i = 0; i < from->RowCount(); ++i)
            rows.push_back(from->Model()->RowAt(i));
        to->Model()->ReplaceRows(std::move(rows));
    }
    // No item and no account filter is selected at first, so the first list is not narrowed by an
    // account.
    cboItem->SetItemIndex(-1);
    for (TAccountCombo* c : {cboFilterClient, cboFilterProject, cboFilterTask})
        c->SetItemIndex(-1);

    // New is disabled only when the user is both restricted and not an admin and the data is
    // read-only; Edit and Delete wait for a loaded record.
    btnNew->setEnabled(!(RestrictedNotAdmin() && Config->DataReadOnly));
    btnEdit->setEnabled(false);
    btnSave->setEnabled(false);
    btnDelete->setEnabled(false);
    LockFields(true);

    // StartFilter is set by ShowFilteredTimeHistory before exec, so the first list already uses
    // the dashboard's filter.
    if (StartFilter)
        SetFilterControls(*StartFilter);
    ShowList(FilterOfControls());
    // With rows, the first one is loaded; with none, the panel preselects the main window's
    // account from Client, Project and Task, which are empty on the filtered path.
    if (Model->rowCount() > 0) {
        SelectRow(0);
        LoadCurrentRecord();
    } else {
        AccountRows->SelectClient(Client);
        AccountRows->SelectProject(Project);
        AccountRows->SelectTask(Task);
    }
    grdHist->setFocus();
}

void TfrmManageTimeHistory::ShowList(const TimeHistoryFilter& filter)
{
    // When the query fails, the model is cleared so the grid does not show rows from an earlier
    // filter.
    if (!Guarded([&] { Model->Show(TimeHistoryCondition(filter)); }))
        Model->Clear();
}

void TfrmManageTimeHistory::ReloadList()
{
    // Rereads with the model's current condition; a failure empties the grid, as in ShowList.
    if (!Guarded([this] { Model->Refresh(); }))
        Model->Clear();
}

void TfrmManageTimeHistory::ShowCount()
{
    // Example: 25 rows with more pending gives "25 records shown, more as you scroll"; exactly 1
    // row uses the singular text.
    const int n = Model->rowCount();
    QString text = n == 1 ? Tr("1 record shown") : Tr("%1 records shown").arg(n);
    if (Model->canFetchMore())
        text += QStringLiteral(", ") + Tr("more as you scroll");
    lblCount->setText(text);
}

void TfrmManageTimeHistory::SelectRow(int row)
{
    // Any row outside the loaded range, including a negative one, clears the selection instead of
    // pointing at a wrong row.
    if (row < 0 || row >= Model->rowCount()) {
        grdHist->clearSelection();
        return;
    }
    const QModelIndex i = Model->index(row, 0);
    grdHist->setCurrentIndex(i);
    grdHist->scrollTo(i);
}

// ---------------------------------------------------------------------------------------------
// The record panel

void TfrmManageTimeHistory::ShowRecord(const TimeHistoryRow& r)
{
    edtID->setText(QString::number(r.id));
    // A restricted user's login box already holds his login and is left alone; otherwise a login
    // missing from the list is still shown as edit text.
    if (m_held.isNull()) {
        const int i = cboLoginID->findText(r.login);
        cboLoginID->setCurrentIndex(i);
        if (i < 0)
            cboLoginID->setEditText(r.login);
    }
    SelectKeeping(AccountRows->cboClient, r.client);
    SelectKeeping(AccountRows->cboProject, r.project);
    SelectKeeping(AccountRows->cboTask, r.task);
    SelectKeeping(cboItem, r.item);
    edtStartTime->setText(DateTimeFieldText(r.start));
    edtEndTime->setText(DateTimeFieldText(r.end));
    edtInvoice->setText(r.invoice);
    // An invalid quantity shows as an empty box rather than as text.
    edtItemQuantity->setText(r.numItems.isValid() ? r.numItems.toString() : QString());
    edtComments->setText(r.comments);
    for (auto [box, on] : {std::pair{chkSynch, r.synch}, std::pair{chkPrinted, r.printed}, std::pair{chkBillable, r.billable}}) {
        // Tristate is turned off because ClearFields turns it on for a new record; a loaded
        // record's flags are always plain on or off.
        box->setTristate(false);
        box->setChecked(on);
    }
    if (QAbstractButton* b = BillingTypes->button(r.billingType))
        b->setChecked(true);
    else if (QAbstractButton* checked = BillingTypes->checkedButton()) {
        // A type the group does not offer shows none checked (and is saved as normal hours).
        BillingTypes->setExclusive(false);
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // switched off just for this call.
        checked->setChecked(false);
        BillingTypes->setExclusive(true);
    }
    // Clears each edit's modified flag, so it only counts changes made after this load.
    for (QLineEdit* e : {edtStartTime, edtEndTime, edtInvoice, edtItemQuantity, edtComments})
        e->setModified(false);
}

void TfrmManageTimeHistory::ClearFields()
{
    edtID->clear();
    for (QLineEdit* e : {edtStartTime, edtEndTime, edtInvoice, edtItemQuantity, edtComments})
        e->clear();
    if (m_held.isNull())
        cboLoginID->setCurrentText(Config->LoginID);
    for (TAccountCombo* c : {AccountRows->cboClient, AccountRows->cboProject, AccountRows->cboTask, cboItem})
        c->SetItemIndex(-1);
    for (QCheckBox* c : {chkSynch, chkPrinted, chkBillable}) {
        // Partially checked means "not given": btnSaveClick sends it as std::nullopt.
        c->setTristate(true);
        c->setCheckState(Qt::PartiallyChecked);
    }
    BillingTypes->button(0)->setChecked(true);  // normal hours
}

void TfrmManageTimeHistory::LockFields(bool locked)
{
    SetEditing(!locked);
    cboLoginID->setEnabled(!locked && m_held.isNull());
}

void TfrmManageTimeHistory::Browse()
{
    btnSave->setEnabled(false);
    LockFields(true);
}

void TfrmManageTimeHistory::LoadCurrentRecord()
{
    // Returns without doing anything when the grid is empty or has no current row.
    const int row = grdHist->currentIndex().row();
    if (Model->rowCount() == 0 || row < 0)
        return;
    // Edit and Delete are allowed for an admin or when the data is not read-only.
    const bool mayChange = GateAdmin() || !Config->DataReadOnly;
    btnEdit->setEnabled(mayChange);
    btnDelete->setEnabled(mayChange);
    // Taken before the question: a save refreshes the list under it.
    const TimeHistoryRow chosen = TimeHistoryRowAt(*Model, row);
    // Only Yes saves; No and Cancel both drop the pending edits before the chosen record is shown.
    if (btnSave->isEnabled() &&
        AskConfirmation(Tr("Save changes?"), Btn::Yes | Btn::No | Btn::Cancel) == Btn::Yes)
        btnSaveClick();
    Browse();
    ShowRecord(chosen);
    // The row is looked up again by ID because a save in between rereads the list and may move it.
    SelectRow(Model->LoadedRow(QStringLiteral("ID"), chosen.id));
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TfrmManageTimeHistory::btnNewClick()
{
    // Starting a new record turns off Edit and Delete, since the panel no longer holds a stored
    // record.
    btnEdit->setEnabled(false);
    btnSave->setEnabled(true);
    ClearFields();
    LockFields(false);
    btnDelete->setEnabled(false);
    edtStartTime->setFocus();
}

void TfrmManageTimeHistory::btnEditClick()
{
    btnEdit->setEnabled(false);
    btnSave->setEnabled(true);
    LockFields(false);
    edtStartTime->setFocus();
}

bool TfrmManageTimeHistory::btnSaveClick()
{
    TimeHistoryEdit e;
    e.id = edtID->text();
    e.login = cboLoginID->currentText();
    e.client = AccountRows->SelectedClientID();
    e.project = AccountRows->SelectedProjectID();
    e.task = AccountRows->SelectedTaskID();
    e.start = edtStartTime->text();
    e.end = edtEndTime->text();
    e.invoice = edtInvoice->text();
    e.item = GetSelectedID(cboItem);
    e.quantity = edtItemQuantity->text();
    e.comments = edtComments->text();
    // A partially checked box becomes std::nullopt; otherwise the value is its checked state.
    const auto mark = [](const QCheckBox* c) -> std::optional<bool> {
        if (c->checkState() == Qt::PartiallyChecked)
            return std::nullopt;
        return c->isChecked();
    };
    e.synch = mark(chkSynch);
    e.printed = mark(chkPrinted);
    e.billable = mark(chkBillable);
    // checkedId is -1 when no button is checked, which becomes 0.
    e.billingType = std::max(0, BillingTypes->checkedId());

    // The undo step is kept only when the save stored something.
    TUndoChange change(Translate(QStringLiteral("History edit")));
    const TimeHistorySave r = SaveTimeHistoryRecord(e);
    if (r.saved)
        change.Keep();
    // A refused field gets the focus and false is returned with Save still enabled, so the edits
    // stay open to be corrected.
    switch (r.refused) {
    case TimeHistorySave::Field::Quantity:
        edtItemQuantity->setFocus();
        edtItemQuantity->selectAll();
        return false;
    case TimeHistorySave::Field::Start: edtStartTime->setFocus(); return false;
    case TimeHistorySave::Field::End: edtEndTime->setFocus(); return false;
    case TimeHistorySave::Field::None: break;
    }
    if (!r.saved)
        return false;
    // The quantity box shows the value returned by the save.
    edtItemQuantity->setText(r.quantity);
    // The ID of an added record, so a second save changes it instead of adding another.
    edtID->setText(QString::number(r.id));
    if (!m_held.isNull())
        cboLoginID->setCurrentText(m_held);

    // The list is reread and the saved row is selected through the ID that the save returned.
    ReloadList();
    SelectRow(Model->LoadedRow(QStringLiteral("ID"), r.id));
    btnEdit->setEnabled(true);
    btnDelete->setEnabled(GateAdmin() || !Config->DataReadOnly);
    Browse();
    return true;
}

void TfrmManageTimeHistory::btnDeleteClick()
{
    // With unsaved edits the user confirms twice: once to drop the edits and once to delete.
    if (btnSave->isEnabled() &&
        AskConfirmation(Tr("You have not saved changes made to this record. Do you still want to delete?")) != Btn::Yes)
        return;
    if (AskConfirmation(Tr("Are you sure you want to delete this record?")) != Btn::Yes)
        return;
    bool ok = false;
    // An ID that does not parse, as for a new record never saved, skips the deletion but still
    // drops the edits and rereads the list.
    const qint64 id = edtID->text().toLongLong(&ok);
    // When Guarded reports a failure, the window stays exactly as it was.
    if (ok && !Guarded([id] {
            TUndoChange change(Translate(QStringLiteral("Delete")));
            if (DeleteTimeHistoryRecord(id))
                change.Keep();
        }))
        return;
    // The row position is taken before the reread. Example: deleting row 9 of 10 leaves 9 rows, so
    // row min(9, 8) = 8 is loaded; an ID not found counts as row 0.
    const int row = std::max(0, Model->LoadedRow(QStringLiteral("ID"), id));
    // The edits went with the record: loading the next one asks nothing.
    Browse();
    ReloadList();
    if (Model->rowCount() == 0) {
        // An emptied list leaves the panel blank, with the flags shown unchecked instead of the
        // partial state ClearFields sets.
        ClearFields();
        for (QCheckBox* c : {chkSynch, chkPrinted, chkBillable})
            c->setCheckState(Qt::Unchecked);
        btnEdit->setEnabled(false);
        btnDelete->setEnabled(false);
        return;
    }
    SelectRow(std::min(row, Model->rowCount() - 1));
    // Browse has already disabled Save, so loading asks no question.
    LoadCurrentRecord();
    btnEdit->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// The quick filter

TimeHistoryFilter TfrmManageTimeHistory::FilterOfControls() const
{
    TimeHistoryFilter f;
    // A restricted user always filters on his own login, whatever the box shows.
    f.login = m_held.isNull() ? cboFilterLogin->currentText().trimmed() : m_held;
    f.client = GetSelectedID(cboFilterClient);
    f.project = GetSelectedID(cboFilterProject);
    f.task = GetSelectedID(cboFilterTask);
    // A date bound counts only while its check box is ticked; otherwise it is left unset.
    if (chkFrom->isChecked())
        f.from = dtpFrom->date();
    if (chkTo->isChecked())
        f.to = dtpTo->date();
    f.text = edtFilterText->text().trimmed();
    return f;
}

void TfrmManageTimeHistory::ApplyFilter()
{
    ShowList(FilterOfControls());
    // Keeps the shown record selected when it is among the new rows; otherwise, or with an empty
    // ID, the selection is cleared.
    SelectRow(Model->LoadedRow(QStringLiteral("ID"), edtID->text().toLongLong()));
}

void TfrmManageTimeHistory::SetFilterControls(const TimeHistoryFilter& f)
{
    // The login is applied only for an unrestricted user; a restricted user's filter box keeps his
    // own login.
    if (m_held.isNull())
        cboFilterLogin->setCurrentText(f.login);
    SelectByID(cboFilterClient, f.client);
    SelectByID(cboFilterProject, f.project);
    SelectByID(cboFilterTask, f.task);
    // Checking the boxes enables the pickers through their toggled connection; an invalid date
    // leaves its picker's date unchanged.
    chkFrom->setChecked(f.from.isValid());
    chkTo->setChecked(f.to.isValid());
    if (f.from.isValid())
        dtpFrom->setDate(f.from);
    if (f.to.isValid())
        dtpTo->setDate(f.to);
    edtFilterText->setText(f.text);
}

void TfrmManageTimeHistory::ClearFilter()
{
    if (m_held.isNull())
        cboFilterLogin->setCurrentIndex(0);
    for (TAccountCombo* c : {cboFilterClient, cboFilterProject, cboFilterTask})
        c->SetItemIndex(-1);
    chkFrom->setChecked(false);
    chkTo->setChecked(false);
    edtFilterText->clear();
    ApplyFilter();
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TfrmManageTimeHistory::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row loads it, as a double-click does.
    if (watched == grdHist && event->type() == QEvent::KeyPress) {
        // Returning true consumes Enter, so the view does not also handle the key.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            LoadCurrentRecord();
            return true;
        }
    }
    return TRecordWindow::eventFilter(watched, event);
}

// Save is enabled exactly while a new or edited record has not been saved.
bool TfrmManageTimeHistory::HasUnsaved() const { return btnSave->isEnabled(); }

void ShowManageTimeHistory(QWidget* owner)
{
    TfrmManageTimeHistory frm(owner);
    frm.Client = Config->CurrentClient;
    frm.Project = Config->CurrentProject;
    frm.Task = Config->CurrentTask;
    frm.exec();
}

namespace {
void ShowFilteredTimeHistory(QWidget* owner, const TimeHistoryFilter& filter)
{
    TfrmManageTimeHistory frm(owner);
    frm.StartFilter = filter;
    frm.exec();
}
// The dashboard opens the history filtered to a bar through this door.
[[maybe_unused]] const bool kHistoryDoorFilled = (Doors().timeHistory = &ShowFilteredTimeHistory, true);
}  // namespace
