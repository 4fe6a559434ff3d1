#include "records/fExpenses.h"

#include "ui/SaveQuestion.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Prompt.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmExpenses"), [] { return new TfrmExpenses; });

namespace {
template <typename F>
bool Guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& ex) {
        ShowMessageBox(QString::fromUtf8(ex.what()), MsgIcon::Warning);
        return false;
    }
}

QString AmountText(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'f', 2);
}

QString DateText(const QDate& d)
{
    return Config && !Config->ShortDateFormat.isEmpty() ? d.toString(Config->ShortDateFormat)
                                                        : QLocale().toString(d, QLocale::ShortFormat);
}
}  // namespace

TfrmExpenses::TfrmExpenses(QWidget* parent, const QString& project, const QString& task, const QString& client,
                           const QDate& day)
    : QDialog(parent), Project(project), Task(task), Client(client), Day(day)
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

    edtID = edit("edtID", QStringLiteral("Expense ID"), false);
    edtDescription = edit("edtDescription", QStringLiteral("Description"), true, kMaxExpenseDescription);
    edtClient = edit("edtClient", QStringLiteral("Client"), false);
    edtProject = edit("edtProject", QStringLiteral("Project"), false);
    edtTask = edit("edtTask", QStringLiteral("Task"), false);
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
    lblClient = label("lblClient", QStringLiteral("Client:"), edtClient);
    lblProject = label("lblProject", QStringLiteral("Project:"), edtProject);
    lblTask = label("lblTask", QStringLiteral("Task:"), edtTask);
    lblLoginID = label("lblLoginID", QStringLiteral("Login ID:"), edtLoginID);
    lblInvoice = label("lblInvoice", QStringLiteral("Invoice:"), edtInvoice);
    lblAmount = label("lblAmount", QStringLiteral("Amount:"), edtAmount);
    lblCurrency = label("lblCurrency", QStringLiteral("Currency:"), edtCurrency);
    lblDate = label("lblDate", QStringLiteral("Date:"), dtpDate);

    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setToolTip(QStringLiteral("Add new expense record"));
    btnNew->setAutoDefault(false);
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(QStringLiteral("Save expense record"));
    btnSave->setDefault(true);
    btnSave->setEnabled(false);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setToolTip(QStringLiteral("Delete expense record"));
    btnDelete->setAutoDefault(false);
    chkNewAfterSave = new QCheckBox(QStringLiteral("New record after save"), this);
    chkNewAfterSave->setObjectName(QStringLiteral("chkNewAfterSave"));
    chkClearFields = new QCheckBox(QStringLiteral("Clear fields on new record"), this);
    chkClearFields->setObjectName(QStringLiteral("chkClearFields"));

    grdExpenses = new QTableWidget(0, 10, this);
    grdExpenses->setObjectName(QStringLiteral("grdExpenses"));
    grdExpenses->setAccessibleName(QStringLiteral("Expenses"));
    grdExpenses->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdExpenses->setSelectionMode(QAbstractItemView::SingleSelection);
    grdExpenses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdExpenses->verticalHeader()->setVisible(false);
    grdExpenses->verticalHeader()->setDefaultSectionSize(grdExpenses->fontMetrics().height() + 6);
    grdExpenses->horizontalHeader()->setStretchLastSection(true);
    grdExpenses->setContextMenuPolicy(Qt::CustomContextMenu);
    grdExpenses->setMinimumHeight(120);
    mnuList = new QMenu(this);
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuLoadExpense = mnuList->addAction(QStringLiteral("&Load expense"));
    mnuLoadExpense->setObjectName(QStringLiteral("mnuLoadExpense"));
    mnuDeleteExpense = mnuList->addAction(QStringLiteral("&Delete expense"));
    mnuDeleteExpense->setObjectName(QStringLiteral("mnuDeleteExpense"));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(lblID, 0, 0);
    fields->addWidget(edtID, 0, 1);
    fields->addWidget(lblDate, 0, 2);
    fields->addWidget(dtpDate, 0, 3);
    fields->addWidget(lblDescription, 1, 0);
    fields->addWidget(edtDescription, 1, 1, 1, 3);
    fields->addWidget(lblClient, 2, 0);
    fields->addWidget(edtClient, 2, 1);
    fields->addWidget(lblLoginID, 2, 2);
    fields->addWidget(edtLoginID, 2, 3);
    fields->addWidget(lblProject, 3, 0);
    fields->addWidget(edtProject, 3, 1);
    fields->addWidget(lblTask, 3, 2);
    fields->addWidget(edtTask, 3, 3);
    fields->addWidget(lblAmount, 4, 0);
    fields->addWidget(edtAmount, 4, 1);
    fields->addWidget(lblCurrency, 4, 2);
    fields->addWidget(edtCurrency, 4, 3);
    fields->addWidget(lblInvoice, 5, 0);
    fields->addWidget(edtInvoice, 5, 1);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnDelete);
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

    setTabOrder(edtDescription, edtAmount);
    setTabOrder(edtAmount, edtCurrency);
    setTabOrder(edtCurrency, edtInvoice);
    setTabOrder(edtInvoice, btnNew);
    setTabOrder(btnNew, btnSave);
    setTabOrder(btnSave, btnDelete);
    setTabOrder(btnDelete, chkNewAfterSave);
    setTabOrder(chkNewAfterSave, chkClearFields);
    setTabOrder(chkClearFields, grdExpenses);

    // Typing into a shown expense is a change to save.
    for (QLineEdit* e : {edtDescription, edtInvoice, edtAmount, edtCurrency})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!m_filling && !m_readOnly)
                btnSave->setEnabled(true);
        });
    connect(edtAmount, &QLineEdit::editingFinished, this, [this] { edtAmount->setText(AmountBoxText(edtAmount->text())); });
    connect(btnNew, &QPushButton::clicked, this, &TfrmExpenses::NewExpense);
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveExpense(); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmExpenses::DeleteExpense);
    connect(grdExpenses, &QTableWidget::cellDoubleClicked, this, [this] { LoadExpense(); });
    connect(grdExpenses, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuList->popup(grdExpenses->viewport()->mapToGlobal(p)); });
    connect(mnuLoadExpense, &QAction::triggered, this, &TfrmExpenses::LoadExpense);
    connect(mnuDeleteExpense, &QAction::triggered, this, &TfrmExpenses::mnuDeleteExpenseClick);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); });
}

void TfrmExpenses::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown && !e->spontaneous()) {
        m_shown = true;
        FormShow();
    }
    KeepFormOnScreen(this);
}

void TfrmExpenses::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        KeepFormOnScreen(this);
}

void TfrmExpenses::FormShow()
{
    TranslateOnShow(this);
    RestoreFormPosition(this, Config->DefaultIniFile);
    raise();
    activateWindow();
    chkNewAfterSave->setChecked(Config->NewExpenseRecordAfterSave);
    chkClearFields->setChecked(Config->ClearFieldsOnNewExpenseRecord);
    dtpDate->setDate(Day);
    RefreshList();
    if (!m_rows.empty()) {
        grdExpenses->selectRow(0);
        LoadExpense();
    } else {
        m_filling = true;
        edtID->setText(NewExpenseText());
        edtClient->setText(Client);
        edtProject->setText(Project);
        edtTask->setText(Task);
        edtLoginID->setText(Config->LoginID);
        m_filling = false;
    }
    // Read-only data: nothing may be added, changed or deleted here.
    m_readOnly = RestrictedNotAdmin() && Config->DataReadOnly;
    if (m_readOnly) {
        for (QWidget* w : {static_cast<QWidget*>(btnNew), static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btnDelete)})
            w->setEnabled(false);
        mnuDeleteExpense->setEnabled(false);
    }
    edtDescription->setFocus();
}

void TfrmExpenses::RefreshList()
{
    m_rows.clear();
    Guarded([this] { m_rows = Expenses::List(ExpenseFilterFor(Day, Project, Task, Client)); });
    static const char* const headers[] = {"ID",      "Description", "Client", "Project",  "Task",
                                          "Login ID", "Invoice",     "Amount", "Currency", "Date"};
    QStringList labels;
    for (const char* h : headers)
        labels << Translate(QString::fromLatin1(h));
    grdExpenses->setHorizontalHeaderLabels(labels);
    grdExpenses->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const ExpenseRow& x = m_rows[size_t(r)];
        const QStringList cells{QString::number(x.id), x.description, x.clientID, x.projectID, x.taskID, x.loginID,
                                x.invoice,             AmountText(x.amount), QString::number(x.currency), DateText(x.date)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0 || c == 7 || c == 8)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdExpenses->setItem(r, c, item);
        }
    }
    grdExpenses->resizeColumnsToContents();
}

void TfrmExpenses::LoadExpense()
{
    const int row = grdExpenses->currentRow() >= 0 ? grdExpenses->currentRow() : 0;
    if (row >= int(m_rows.size()))
        return;
    const ExpenseRow& x = m_rows[size_t(row)];
    m_filling = true;
    edtID->setText(QString::number(x.id));
    edtDescription->setText(x.description);
    edtClient->setText(x.clientID);
    edtProject->setText(x.projectID);
    edtTask->setText(x.taskID);
    edtLoginID->setText(x.loginID);
    edtInvoice->setText(x.invoice);
    edtAmount->setText(AmountText(x.amount));
    edtCurrency->setText(QString::number(x.currency));
    dtpDate->setDate(x.date);
    m_filling = false;
    btnSave->setEnabled(false);
}

void TfrmExpenses::NewExpense()
{
    m_filling = true;
    edtID->setText(NewExpenseText());
    if (chkClearFields->isChecked())
        for (QLineEdit* e : {edtDescription, edtInvoice, edtAmount, edtCurrency})
            e->clear();
    m_filling = false;
    btnSave->setEnabled(!m_readOnly);
    edtDescription->setFocus();
}

bool TfrmExpenses::SaveExpense()
{
    const ExpenseEdit e{edtID->text(),      edtDescription->text(), edtClient->text(),  edtProject->text(),
                        edtTask->text(),    edtLoginID->text(),     edtInvoice->text(), edtAmount->text(),
                        edtCurrency->text(), dtpDate->date()};
    ExpenseSave saved;
    if (!Guarded([&] { saved = ::SaveExpense(e); }) || !saved.Saved())
        return false;
    m_filling = true;
    edtAmount->setText(saved.amount);
    edtCurrency->setText(saved.currency);
    m_filling = false;
    RefreshList();
    btnSave->setEnabled(false);
    if (chkNewAfterSave->isChecked()) {
        NewExpense();
    } else if (saved.isNew) {
        for (int r = 0; r < int(m_rows.size()); ++r)
            if (m_rows[size_t(r)].id == saved.id)
                grdExpenses->selectRow(r);
        LoadExpense();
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
    const int row = grdExpenses->currentRow();
    if (row >= 0 && row < int(m_rows.size())) {
        bool deleted = false;
        if (Guarded([&] { deleted = DeleteListedExpense(QString::number(m_rows[size_t(row)].id)); }) && deleted)
            RefreshList();
    }
    btnSave->setEnabled(false);
}

bool TfrmExpenses::MayClose()
{
    return MayLeaveUnsaved(btnSave->isEnabled(), [this] { return SaveExpense(); });
}

void TfrmExpenses::done(int r)
{
    // Every way out comes here, Escape too: it closes the window and deletes nothing.
    if (!MayClose())
        return;
    Config->NewExpenseRecordAfterSave = chkNewAfterSave->isChecked();
    Config->ClearFieldsOnNewExpenseRecord = chkClearFields->isChecked();
    try {
        Config->SaveUserSettings();
    } catch (const std::exception& ex) {
        ShowMessageBox(QString::fromUtf8(ex.what()), MsgIcon::Warning);
    }
    if (isVisible())
        SaveFormPosition(this, Config->DefaultIniFile);
    QDialog::done(r);
}

void ShowExpenses(QWidget* parent, const QString& project, const QString& task, const QString& client, const QDate& day)
{
    TfrmExpenses frm(parent, project, task, client, day);
    frm.exec();
}
