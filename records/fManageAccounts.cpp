/*
 * Builds and drives one modal manager window for clients, projects, tasks or items, laying out its
 * boxes from the kind's member description of fields. The constructor creates one box per field,
 * keyed by column in m_boxes, and FormShow applies terms and settings, fills the record list and
 * shows its first row. The window moves between browsing (list visible, fields locked, Save off),
 * entering a new record (ID box in place of the list, sOldID empty) and editing (sOldID holding
 * the old ID). SaveRecord and btnDeleteClick return it to browsing. ShowValues and BoxValues
 * convert between a record's values and the boxes, keeping blank dates and unlisted parents across
 * the round trip.
 */
#include "records/fManageAccounts.h"
#include "ui/Doors.h"


#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "data/Sql.h"
#include "security/Managers.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a window name and a factory for each of the four kinds at static initialisation; the
// array exists only so the registrations run.
[[maybe_unused]] static const bool kTranslatable[] = {
    RegisterTranslatableWindow(QStringLiteral("frmManageClient"),
                               [] { return new TfrmManageAccounts(ManagerKind::Clients); }),
    RegisterTranslatableWindow(QStringLiteral("frmManageProjects"),
                               [] { return new TfrmManageAccounts(ManagerKind::Projects); }),
    RegisterTranslatableWindow(QStringLiteral("frmManageTasks"), [] { return new TfrmManageAccounts(ManagerKind::Tasks); }),
    RegisterTranslatableWindow(QStringLiteral("frmManageItems"), [] { return new TfrmManageAccounts(ManagerKind::Items); }),
};

namespace {

// The day a date picker shows as blank: no date.
const QDate kNoDate(1899, 12, 30);

// Auto-default is off so that Enter in a box triggers only OK, the one default button.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Turns a label into an accessible name: "&Project ID:" becomes "Project ID", with the mnemonic
// sign dropped and one trailing colon cut.
QString Plain(QString label)
{
    label.remove(QLatin1Char('&'));
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

// Records both design widths on the combo's column descriptions so ApplyColumnOrder can compare
// them later; only column 0's width is applied to the view here.
void SetDesignColumns(TAccountCombo* cbo, int width0, int width2)
{
    cbo->Column(0).Width = width0;
    cbo->Column(2).Width = width2;
    cbo->SetColumnWidth(0, width0);
}

// With names first, the wide column (the names) comes first.
void ApplyColumnOrder(TAccountCombo* cbo)
{
    // Example: with IDs not first, a project list designed 75 wide for IDs and 100 for names has
    // w0 < w2, so the two columns swap; a second call finds them swapped and leaves them.
    const int w0 = cbo->Column(0).Width, w2 = cbo->Column(2).Width;
    if ((!Config->IDsInFirstColumn && w0 < w2) || (Config->IDsInFirstColumn && w2 < w0))
        SwapListColumns(cbo, 0, 2);
}

// Only projects and tasks have a parent box, so anything but a project is treated as a task here,
// whose parent is a project.
QString ParentTerm(ManagerKind kind) { return kind == ManagerKind::Projects ? Config->ClientTerm : Config->ProjectTerm; }

QString OwnTerm(ManagerKind kind)
{
    switch (kind) {
    case ManagerKind::Clients: return Config->ClientTerm;
    case ManagerKind::Projects: return Config->ProjectTerm;
    case ManagerKind::Tasks: return Config->TaskTerm;
    case ManagerKind::Items: break;
    }
    // Items have no configurable term and use this fixed word.
    return QStringLiteral("Item");
}

QString UnsavedDeleteQuestion(ManagerKind kind)
{
    switch (kind) {
    case ManagerKind::Clients:
        return Translate(QStringLiteral("You have not saved changes made to this client. Do you still want to delete?"));
    case ManagerKind::Projects:
        return Translate(QStringLiteral("You have not saved changes made to this project. Do you still want to delete?"));
    case ManagerKind::Tasks:
        return Translate(QStringLiteral("You have not saved changes made to this task. Do you still want to delete?"));
    case ManagerKind::Items: break;
    }
    return Translate(QStringLiteral("You have not saved changes made to this Item. Do you still want to delete?"));
}

QString SureDeleteQuestion(ManagerKind kind)
{
    switch (kind) {
    case ManagerKind::Clients: return Translate(QStringLiteral("Are you sure you want to delete this client?"));
    case ManagerKind::Projects: return Translate(QStringLiteral("Are you sure you want to delete this project?"));
    case ManagerKind::Tasks: return Translate(QStringLiteral("Are you sure you want to delete this task?"));
    case ManagerKind::Items: break;
    }
    return Translate(QStringLiteral("Are you sure you want to delete this Item?"));
}

}  // namespace

// member is bound from the kind before the body runs, and every field loop below walks its fields
// in order.
TfrmManageAccounts::TfrmManageAccounts(ManagerKind kind, QWidget* parent) : TRecordWindow(parent), member(Member(kind))
{
    setObjectName(member.windowName);
    setWindowTitle(member.caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const bool clients = kind == ManagerKind::Clients;

    cboList = new TAccountCombo(this);
    cboList->setObjectName(QStringLiteral("cbo") + member.key);
    cboList->setMinimumWidth(clients ? 220 : 200);
    SetDesignColumns(cboList, clients ? 80 : 75, member.listWidth2);
    edtID = new QLineEdit(this);
    edtID->setObjectName(QStringLiteral("edt") + member.key);
    edtID->setMaxLength(15);  // as wide as every ID column
    edtID->setVisible(false);
    static const char* const listLabels[] = {"Client:", "Project ID:", "Task ID:", "Item ID:"};
    // Indexed by the kind's underlying value; FormShow later replaces this text for every kind but
    // Items.
    lblList = new QLabel(QString::fromLatin1(listLabels[static_cast<int>(kind)]), this);
    lblList->setObjectName(QStringLiteral("lbl") + member.key);
    lblList->setBuddy(cboList);
    cboList->setAccessibleName(Plain(lblList->text()));
    edtID->setAccessibleName(Plain(lblList->text()));

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlFields"));
    auto* fields = new QGridLayout(m_panel);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(8);
    // The client's many boxes go in two columns, the others in one.
    const int perColumn = clients ? 8 : static_cast<int>(member.fields.size());
    int index = 0;
    for (const AccountField& f : member.fields) {
        const int row = index % perColumn, col = (index / perColumn) * 2;
        ++index;
        QWidget* box = nullptr;
        QLabel* label = nullptr;
        switch (f.kind) {
        // A check box carries its own text, so it gets no separate label and sits in the box
        // column.
        case FieldKind::Check: {
            chkActive = new QCheckBox(f.label, m_panel);
            chkActive->setObjectName(QStringLiteral("chk") + f.column);
            box = chkActive;
            fields->addWidget(box, row, col + 1);
            break;
        }
        case FieldKind::Parent: {
            cboParent = new TAccountCombo(m_panel);
            cboParent->setObjectName(QStringLiteral("cbo") + f.column);
            SetDesignColumns(cboParent, 75, 100);
            cboParent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Any change of the parent choice, whether by the user or by code, drops the parent
            // kept from a shown record.
            connect(cboParent, &QComboBox::currentIndexChanged, this, [this] { m_keptParent.clear(); });
            box = cboParent;
            break;
        }
        case FieldKind::Date: {
            auto* d = new QDateEdit(m_panel);
            d->setObjectName(QStringLiteral("dtp") + f.column);
            d->setCalendarPopup(true);
            if (Config && !Config->ShortDateFormat.isEmpty())
                d->setDisplayFormat(Config->ShortDateFormat);
            // The minimum date paired with a blank special text makes kNoDate show as an empty
            // box, and the box starts there.
            d->setMinimumDate(kNoDate);
            d->setSpecialValueText(QStringLiteral(" "));
            d->setDate(kNoDate);
            box = d;
            break;
        }
        default: {
            auto* e = new QLineEdit(m_panel);
            e->setObjectName(QStringLiteral("edt") + f.column);
            if (f.maxLength > 0)
                e->setMaxLength(f.maxLength);
            if (f.formatOnLeave)
                connect(e, &QLineEdit::editingFinished, this,
                        [e, &f] { e->setText(FormatFieldText(f, e->text())); });
            box = e;
            break;
        }
        }
        box->setAccessibleName(Plain(f.label));
        if (f.kind != FieldKind::Check) {
            label = new QLabel(f.label, m_panel);
            label->setObjectName(QStringLiteral("lbl") + f.column);
            label->setBuddy(box);
            fields->addWidget(label, row, col);
            fields->addWidget(box, row, col + 1);
            if (f.kind == FieldKind::Parent)
                lblParent = label;
        }
        // Keyed by column name; FieldBox, ShowValues, BoxValues, ClearFields and the tab order all
        // look boxes up here.
        m_boxes.insert(f.column, box);
    }
    // The stretch row below the last used row pushes the boxes to the top of the panel.
    fields->setRowStretch(perColumn, 1);
    fields->setColumnStretch(1, 1);
    if (clients)
        fields->setColumnStretch(3, 1);

    btnNew = Button(this, "btnNew", QStringLiteral("&New"));
    btnEdit = Button(this, "btnEdit", QStringLiteral("&Edit"));
    btnSave = Button(this, "btnSave", QStringLiteral("&Save"));
    btnDelete = Button(this, "btnDelete", QStringLiteral("&Delete"));
    btnHelp = Button(this, "btnHelp", QStringLiteral("&Help"));
    btnOK = Button(this, "btnOK", QStringLiteral("&OK"));
    btnOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(lblList);
    top->addWidget(cboList, 1);
    top->addWidget(edtID, 1);
    grid->addLayout(top, 0, 0);
    grid->addWidget(m_panel, 1, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete, btnHelp, btnOK})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    // The tab order follows the boxes as they are listed, then the buttons.
    QWidget* prev = edtID;
    // The list and the ID box share one place, so the ID box follows the list and then starts the
    // chain of field boxes in description order.
    setTabOrder(cboList, edtID);
    for (const AccountField& f : member.fields) {
        setTabOrder(prev, m_boxes.value(f.column));
        prev = m_boxes.value(f.column);
    }
    for (QPushButton* b : {btnNew, btnEdit, btnSave, btnDelete, btnHelp, btnOK}) {
        setTabOrder(prev, b);
        prev = b;
    }

    // SetItemIndex never signals, so only a person's pick shows a record.
    connect(cboList, &QComboBox::currentIndexChanged, this, &TfrmManageAccounts::ListChanged);
    connect(edtID, &QLineEdit::editingFinished, this, &TfrmManageAccounts::IDBoxLeft);
    connect(btnNew, &QPushButton::clicked, this, &TfrmManageAccounts::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmManageAccounts::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmManageAccounts::SaveRecord);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmManageAccounts::btnDeleteClick);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { OpenHelpTopic(QStringLiteral("topic%1").arg(member.helpTopic)); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // The list, the ID box and every field box form the edit set that LockFields switches through
    // SetEditing.
    QList<QWidget*> editFields{cboList, edtID};
    for (QWidget* box : std::as_const(m_boxes))
        editFields << box;
    SetEditFields(editFields);
}

QWidget* TfrmManageAccounts::FieldBox(const QString& column) const { return m_boxes.value(column); }
QLineEdit* TfrmManageAccounts::Edit(const QString& column) const { return qobject_cast<QLineEdit*>(FieldBox(column)); }
QDateEdit* TfrmManageAccounts::DatePicker(const QString& column) const
{
    return qobject_cast<QDateEdit*>(FieldBox(column));
}

// Runs when the window is shown, after the constructor, because the terms, column order and lists
// depend on the current settings.
void TfrmManageAccounts::FormShow()
{
    const ManagerKind kind = member.kind;
    if (kind != ManagerKind::Items) {
        ApplyColumnOrder(cboList);
        if (cboParent)
            ApplyColumnOrder(cboParent);
    }
    cboList->SetAutoFill(Config->AutoFill);
    if (cboParent)
        cboParent->SetAutoFill(Config->AutoFill);
    const QString id = Translate(QStringLiteral("ID:"));
    // Clients show their own term alone; projects and tasks show the term followed by the
    // translated "ID:"; items keep the constructor's label.
    if (kind == ManagerKind::Clients)
        lblList->setText(Config->ClientTerm + QLatin1Char(':'));
    else if (kind != ManagerKind::Items)
        lblList->setText(OwnTerm(kind) + QLatin1Char(' ') + id);
    if (lblParent)
        lblParent->setText(ParentTerm(kind) + QLatin1Char(' ') + id);
    if (kind != ManagerKind::Items) {
        // Accessible names are refreshed after the terms replace the label text.
        cboList->setAccessibleName(Plain(lblList->text()));
        edtID->setAccessibleName(Plain(lblList->text()));
    }
    if (cboParent)
        cboParent->setAccessibleName(Plain(lblParent->text()));

    FillList();
    FillParentList();
    // SetItemIndex does not signal, so the first record is shown explicitly two lines below; an
    // empty list selects nothing and ShowRecord clears the boxes.
    cboList->SetItemIndex(cboList->RowCount() > 0 ? 0 : -1);
    Browse();
    SetEditDelete(false);
    ShowRecord(GetSelectedID(cboList));
    // A login that may only look at items cannot start a new one.
    btnNew->setEnabled(!(kind == ManagerKind::Items && ItemsReadOnly()));
    // The labels just took the firm's terms: room for them before the first paint.
    layout()->activate();
    cboList->setFocus();
}

void TfrmManageAccounts::FillList(const QString& parentOfTasks)
{
    switch (member.kind) {
    case ManagerKind::Clients: FillClients(cboList, ListFor::Manager); break;
    case ManagerKind::Projects: FillProjects(cboList, {}, false, ListFor::Manager); break;
    case ManagerKind::Tasks: FillTasks(cboList, parentOfTasks, ListFor::Manager); break;
    // Only the items fill is wrapped in Guarded; the other three fills run directly.
    case ManagerKind::Items: Guarded([&] { FillItems(cboList); }); break;
    }
}

void TfrmManageAccounts::FillParentList()
{
    if (member.kind == ManagerKind::Projects)
        FillClients(cboParent, ListFor::Manager);
    else if (member.kind == ManagerKind::Tasks)
        FillProjects(cboParent, {}, false, ListFor::Manager);
}

void TfrmManageAccounts::SetEditDelete(bool on)
{
    // A login that may only look at the items never edits them.
    if (member.kind == ManagerKind::Items && ItemsReadOnly())
        on = false;
    btnEdit->setEnabled(on);
    btnDelete->setEnabled(on);
}

// Reached only from a person's pick in the list, since SetItemIndex never signals.
void TfrmManageAccounts::ListChanged()
{
    ShowRecord(GetSelectedID(cboList));
}

void TfrmManageAccounts::ShowRecord(const QString& id)
{
    // For items an empty ID leaves the boxes as they are instead of clearing them.
    if (member.kind == ManagerKind::Items && id.isEmpty())
        return;
    std::optional<AccountValues> values;
    // A failed read inside Guarded leaves values empty, so the boxes are cleared as for a missing
    // record.
    if (!id.isEmpty())
        Guarded([&] { values = ReadAccount(member.kind, id); });
    if (!values) {
        ClearFields();
        return;
    }
    ShowValues(*values);
    SetEditDelete(true);
}

void TfrmManageAccounts::ShowValues(const AccountValues& values)
{
    for (const AccountField& f : member.fields) {
        QWidget* box = m_boxes.value(f.column);
        const QVariant v = values.value(f.column);
        switch (f.kind) {
        case FieldKind::Check: chkActive->setChecked(v.toBool()); break;
        case FieldKind::Date: {
            const QDate d = v.toDate();
            // An empty or invalid stored date shows as kNoDate, which the picker draws blank and
            // BoxValues turns back into an invalid date.
            static_cast<QDateEdit*>(box)->setDate(d.isValid() ? d : kNoDate);
            break;
        }
        case FieldKind::Parent: {
            const QString parent = v.toString();
            // The selection change here fires the handler that clears m_keptParent, so the kept
            // parent is set afterwards, otherwise it would be lost at once.
            const bool listed = SelectByID(cboParent, parent);
            // A parent the list does not offer is shown greyed and kept at the save.
            m_keptParent = listed ? QString() : parent;
            // The kept parent appears as the combo's placeholder text while nothing is selected.
            cboParent->setPlaceholderText(m_keptParent);
            break;
        }
        default: static_cast<QLineEdit*>(box)->setText(v.toString()); break;
        }
    }
}

AccountValues TfrmManageAccounts::BoxValues() const
{
    AccountValues values;
    for (const AccountField& f : member.fields) {
        QWidget* box = m_boxes.value(f.column);
        switch (f.kind) {
        case FieldKind::Check: values.insert(f.column, chkActive->isChecked()); break;
        case FieldKind::Date: {
            const QDate d = static_cast<QDateEdit*>(box)->date();
            // The blank date goes out as an invalid QDate, matching what ShowValues accepts.
            values.insert(f.column, d == kNoDate ? QDate() : d);
            break;
        }
        case FieldKind::Parent: {
            const QString chosen = GetSelectedID(cboParent);
            // With nothing picked the kept parent is saved, so a record naming an inactive or
            // missing parent keeps it unless the user picks another.
            values.insert(f.column, chosen.isEmpty() ? m_keptParent : chosen);
            break;
        }
        default: values.insert(f.column, static_cast<QLineEdit*>(box)->text()); break;
        }
    }
    return values;
}

void TfrmManageAccounts::ClearFields()
{
    for (const AccountField& f : member.fields) {
        QWidget* box = m_boxes.value(f.column);
        switch (f.kind) {
        // A cleared record defaults to active.
        case FieldKind::Check: chkActive->setChecked(true); break;
        case FieldKind::Date: static_cast<QDateEdit*>(box)->setDate(kNoDate); break;
        // Only a Parent field reaches this case, and every Parent field created cboParent in the
        // constructor.
        case FieldKind::Parent: cboParent->SetItemIndex(-1); break;
        default: static_cast<QLineEdit*>(box)->clear(); break;
        }
    }
    m_keptParent.clear();
    if (cboParent)
        cboParent->setPlaceholderText({});
    // The list loses its selection too, so Edit and Delete have nothing to act on; they are turned
    // off below.
    cboList->SetItemIndex(-1);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
}

// Locking and unlocking act on the whole edit set given to SetEditFields in the constructor.
void TfrmManageAccounts::LockFields(bool lock) { SetEditing(!lock); }

// Browsing: the list is back in place of the ID box, Save is off and the fields are locked, with
// the list itself kept usable.
void TfrmManageAccounts::Browse()
{
    edtID->setVisible(false);
    cboList->setVisible(true);
    lblList->setBuddy(cboList);
    btnSave->setEnabled(false);
    LockFields(true);
    cboList->setEnabled(true);
}

void TfrmManageAccounts::btnNewClick()
{
    cboList->setVisible(false);
    edtID->setVisible(true);
    lblList->setBuddy(edtID);
    btnEdit->setEnabled(false);
    btnSave->setEnabled(false);
    ClearFields();
    if (chkActive)
        chkActive->setChecked(true);
    // Items take every box at once; the others wait for the ID.
    LockFields(member.kind != ManagerKind::Items);
    // The ID box belongs to the edit set, so it is enabled again after the lock to let the ID be
    // typed.
    edtID->setEnabled(true);
    edtID->clear();
    // An empty sOldID marks this as a new record for IDBoxLeft and SaveAccount.
    sOldID.clear();
    edtID->setFocus();
}

void TfrmManageAccounts::IDBoxLeft()
{
    // Only the first leaving of a new record's ID box opens the record.
    if (!edtID->isVisible() || !sOldID.isEmpty() || btnSave->isEnabled() || edtID->text().trimmed().isEmpty())
        return;
    btnSave->setEnabled(true);
    LockFields(false);
    // Focus moves to the box of the first field in the description.
    m_boxes.value(member.fields.front().column)->setFocus();
}

void TfrmManageAccounts::btnEditClick()
{
    const QString id = GetSelectedID(cboList);
    if (id.isEmpty())
        return;
    // Keeping the old ID lets the save find the stored record even when the user changes the ID.
    sOldID = id;
    edtID->setText(id);
    cboList->setVisible(false);
    edtID->setVisible(true);
    lblList->setBuddy(edtID);
    btnEdit->setEnabled(false);
    btnSave->setEnabled(true);
    LockFields(false);
    edtID->setFocus();
}

bool TfrmManageAccounts::SaveRecord()
{
    // Carries the old ID (empty for a new record), the typed ID and the boxes' values; the save
    // may rewrite those values.
    AccountSave edit{sOldID, edtID->text(), BoxValues()};
    SaveResult result;
    // stored is false when Guarded caught a failure; result.saved tells whether a completed save
    // was accepted.
    const bool stored = Guarded([&] { result = SaveAccount(member.kind, edit); });
    // The save rewrote the number boxes whether or not it stored.
    for (const AccountField& f : member.fields)
        if (QLineEdit* e = Edit(f.column); e && edit.values.contains(f.column))
            e->setText(edit.values.value(f.column).toString());
    if (!stored || !result.saved) {
        // The refused column is either the key, meaning the ID box, or a field column; a column
        // whose box is not a line edit gets no focus.
        QLineEdit* bad = result.badColumn == member.key ? edtID : Edit(result.badColumn);
        if (bad) {
            bad->setFocus();
            bad->selectAll();
        }
        return false;
    }
    // The ID is taken before Browse and FillList, so the saved record can be selected again once
    // the list is refilled.
    const QString saved = edit.id;
    sOldID.clear();
    Browse();
    // A task list is refilled for the saved task's project; the other kinds refill their whole
    // list.
    FillList(member.kind == ManagerKind::Tasks ? edit.values.value(QStringLiteral("ProjectID")).toString() : QString());
    // Edit and Delete are enabled only when the saved record is found in the new list.
    SetEditDelete(SelectByID(cboList, saved));
    cboList->setFocus();
    return true;
}

void TfrmManageAccounts::btnDeleteClick()
{
    const ManagerKind kind = member.kind;
    // An enabled Save means unsaved changes, which get their own question before the usual one.
    if (btnSave->isEnabled() && AskConfirmation(UnsavedDeleteQuestion(kind)) != Btn::Yes)
        return;
    if (AskConfirmation(SureDeleteQuestion(kind)) != Btn::Yes)
        return;
    // While a record is edited the list is hidden but still holds it.
    const QString id = GetSelectedID(cboList);
    if (id.isEmpty())
        return;
    bool deleted = false;
    // A failure inside Guarded leaves the window exactly as it was, still editing if it was.
    if (!Guarded([&] { deleted = DeleteAccount(kind, id); }))
        return;
    sOldID.clear();
    Browse();
    // Whatever the delete returned, the window is browsing from here on.
    if (!deleted) {
        // Still stored: the list and the boxes show it as it is.
        FillList();
        SelectByID(cboList, id);
        ShowRecord(GetSelectedID(cboList));
        return;
    }
    // The deleted row is dropped from the combo's own rows, copying the three shown columns, so
    // the list is not read again.
    const int index = cboList->ItemIndex();
    std::vector<TAccountModel::Row> rows;
    for (int r = 0; r < cboList->RowCount(); ++r)
        if (r != index)
            rows.push_back({cboList->Cell(r, 0), cboList->Cell(r, 1), cboList->Cell(r, 2)});
    cboList->Model()->ReplaceRows(std::move(rows));
    // The row before, unless that is the blank first row: then the last one.
    const int count = cboList->RowCount(), before = index - 1;
    // Example: deleting row 3 selects row 2; deleting row 1 or row 0 selects the last row; an
    // empty list selects nothing.
    cboList->SetItemIndex(count == 0 ? -1 : before <= 0 ? count - 1 : before);
    const QString shown = GetSelectedID(cboList);
    if (shown.isEmpty())
        ClearFields();
    else
        ShowRecord(shown);
    cboList->setFocus();
}

// Save is enabled exactly while a new or edited record is unsaved, so its state serves as the
// unsaved flag.
bool TfrmManageAccounts::HasUnsaved() const { return btnSave->isEnabled(); }

namespace {
// Other features' windows reach the managers through their door.
[[maybe_unused]] const bool kDoorFilled = (Doors().accountManager = &ShowAccountManager, true);
}  // namespace

bool ShowAccountManager(QWidget* parent, ManagerKind kind)
{
    // Without permission the user is warned and no window is built.
    if (!MayOpenAccountManager(kind)) {
        WarnAdminsOnly();
        return false;
    }
    // The window lives on the stack, so it is destroyed when the modal loop ends.
    TfrmManageAccounts frm(kind, parent);
    frm.exec();
    return true;
}
