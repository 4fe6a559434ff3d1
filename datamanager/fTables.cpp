/*
 * The Data Manager window: a tab widget whose first tab, Detail, pairs a list of table entries
 * with a browse-only grid, followed by one TDetailPage per kPages entry that edits the current row
 * of a TTable through typed editors. The grid shows a TPagedList (or the rows of an opened SQL
 * file) through TTickedRows, which adds the check column that the copy, cut, delete and archive
 * commands read. m_entry is the chosen entry and m_shownEntry the one the grid actually holds;
 * ChooseTable rebuilds the grid, and PageChange calls it whenever the Detail tab comes back.
 * FormShow must run before the tab-change signal is connected, and Closing saves the grid layout
 * and last table and tab to Config. Find and replace, the navigator bar and the menus all work on
 * the grid on the Detail tab and on the current detail page elsewhere.
 */
#include "datamanager/fTables.h"
#include "ui/Doors.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <algorithm>
#include <utility>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Prompt.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/PagedList.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "datamanager/DataQuestions.h"
#include "datamanager/TableRules.h"
#include "datamanager/fArchive.h"
#include "datamanager/fBackup.h"
#include "datamanager/fImportCSV.h"
#include "records/TimeHistory.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Files.h"
#include "settings/Localizer.h"
#include "ui/LangTemplate.h"
#include "ui/Shell.h"

using namespace TableRules;

// Runs at static initialization and registers a factory under the window's object name that builds
// a fresh TfrmTables on demand.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmTables"), [] { return new TfrmTables; });

// A reassignable hook behind every file prompt here; `save` picks the save dialog over the open
// one. Callers treat an empty result, or an unset hook, as a cancel.
std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)> TfrmTables::ChooseFile =
    [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter, bool save) {
        return save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                    : QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };

namespace {
// Translates a UTF-8 literal through the application's translator.
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// Returns the same pointer after naming it, so a widget can be created, named and stored in one
// expression; an empty accessible name leaves the widget's own.
template <typename W>
W* Named(W* w, const QString& name, const QString& accessible = {})
{
    w->setObjectName(name);
    if (!accessible.isEmpty())
        w->setAccessibleName(accessible);
    return w;
}

// The detail pages, in their order, with their tables.
struct PageInfo {
    // Translated tab caption.
    const char* caption;
    // Suffix for object names: the page becomes "ts" plus this, its scroll area "sb" plus this,
    // and each editor's name carries it plus an underscore.
    const char* name;
    // The database table the page edits; it need not match the caption, as with "Estimate" and
    // "WorkGrp".
    const char* table;
};
// Tab i + 1 shows kPages[i], because the Detail tab is added first; Page() and InsertClick depend
// on this offset.
const PageInfo kPages[] = {
    {"Clients", "Clients", "Clients"},
    {"Currencies", "Currencies", "Currencies"},
    {"Estimates", "Estimates", "Estimate"},
    {"Expenses", "Expenses", "Expenses"},
    {"Invoices", "Invoices", "Invoices"},
    {"Items", "Items", "Items"},
    {"Projects", "Projects", "Projects"},
    {"Tasks", "Tasks", "Tasks"},
    {"Time History", "TimeHistory", "TimeHist"},
    {"Programs", "Programs", "Programs"},
    {"Program Time", "ProgramTime", "ProgramTime"},
    {"User Clients", "UserClients", "UserClients"},
    {"User Projects", "UserProjects", "UserProjects"},
    {"User Tasks", "UserTasks", "UserTasks"},
    {"Work Groups", "WorkGroups", "WorkGrp"},
};

// The table a column's drop-down lists, with its key; empty for a column without one.
QString ListedTable(const QString& table, const QString& column)
{
    // "login" is a marker that Opened fills from LoginIDs(). Every other answer is "Table:Column",
    // split at the colon by Opened to build its query. For example, "ProjectID" on "Tasks" gives
    // "Projects:ProjectID", while on "Projects" itself it gives nothing and the column gets a
    // plain edit.
    if (column == QLatin1String("LoginID") && table != QLatin1String("WorkGrp"))
        return QStringLiteral("login");
    // The Invoices table names its client column "Client", so it is matched by table as well.
    if (column == QLatin1String("ClientID") || (table == QLatin1String("Invoices") && column == QLatin1String("Client")))
        return QStringLiteral("Clients:ClientID");
    if (column == QLatin1String("ProjectID") && table != QLatin1String("Projects"))
        return QStringLiteral("Projects:ProjectID");
    if (column == QLatin1String("TaskID") && table != QLatin1String("Tasks"))
        return QStringLiteral("Tasks:TaskID");
    if (column == QLatin1String("Program") && table == QLatin1String("ProgramTime"))
        return QStringLiteral("Programs:Program");
    return {};
}

// A date field that shows an empty (NULL) date as a blank.
class TNullDateEdit : public QDateEdit {
public:
    // The minimum date doubles as the empty value: QDateEdit shows the special value text (a
    // single space) whenever the date equals the minimum, so a NULL reads as a blank.
    explicit TNullDateEdit(QWidget* parent) : QDateEdit(parent)
    {
        setCalendarPopup(true);
        setMinimumDate(QDate(1753, 1, 1));
        setSpecialValueText(QStringLiteral(" "));
        SetStored({});
    }
    // Only the first ten characters are parsed as yyyy-MM-dd, so a stored date-time keeps just its
    // date. Unparsable text, empty text and the one fixed date compared here all land on the
    // minimum, which shows blank.
    void SetStored(const QString& text)
    {
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        setDate(d.isValid() && text.left(10) != QLatin1String("1899-12-30") ? d : minimumDate());
    }
    // The inverse of SetStored: the blank minimum becomes an empty string, which Post leaves
    // unwritten or writes as NULL; any other date becomes ISO text.
    QString Stored() const { return date() == minimumDate() ? QString() : date().toString(QStringLiteral("yyyy-MM-dd")); }
};

// The rows of an opened SQL file.
class TQueryRows : public QAbstractTableModel {
public:
    // Takes ownership of the query result by move. A flat model: a valid parent has no rows or
    // columns.
    TQueryRows(QueryResult rows, QObject* parent) : QAbstractTableModel(parent), m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(m_rows.rows.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(m_rows.columns.size()); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole || !i.isValid())
            return {};
        // NULL shows as an empty cell and anything else as the engine's stored text form, matching
        // what the detail pages display.
        const QVariant v = m_rows.rows[size_t(i.row())].value(i.column());
        return v.isNull() ? QString() : Engine::StoredText(v);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // Column names come from the query result; other orientations and roles fall back to the
        // base class.
        if (role == Qt::DisplayRole && o == Qt::Horizontal)
            return m_rows.columns.value(s);
        return QAbstractTableModel::headerData(s, o, role);
    }

private:
    QueryResult m_rows;
};
}  // namespace

// One detail page: a labelled editor for each column of its table, on the table object.
class TDetailPage : public QWidget {
public:
    // Binds one column to its editor. The label stays null for the billing-type group and check
    // boxes, which carry their own text, so FormShow checks it before renaming labels.
    struct Field {
        ColumnInfo column;
        QLabel* label = nullptr;
        QWidget* editor = nullptr;
        // Empty, "login" or "Table:Column", as returned by ListedTable.
        QString listed;  // what its drop-down lists
    };

    // Picks one editor per column, in this order of precedence: the Time History billing type
    // becomes a radio group, a boolean a check box, a listed column an editable drop-down, a date
    // a TNullDateEdit, the Time History comments a memo, and anything else a line edit. Each field
    // takes one grid row, with its label in column 0 and its editor in column 1.
    TDetailPage(const PageInfo& info, QWidget* parent) : QWidget(parent), Table(QString::fromLatin1(info.table))
    {
        // TfrmTables strips these two letters to name the scroll area "sb" plus the page name, and
        // FormShow hides tabs by that scroll-area name.
        setObjectName(QStringLiteral("ts") + QLatin1String(info.name));
        const QString tag = QLatin1String(info.name) + QLatin1Char('_');
        auto* grid = new QGridLayout(this);
        grid->setVerticalSpacing(3);
        int at = 0;
        for (const ColumnInfo& c : TableColumns(Table)) {
            Field f{c};
            f.listed = ListedTable(Table, c.name);
            const bool timeHist = Table == QLatin1String("TimeHist");
            if (timeHist && c.name == QLatin1String("BillingType")) {
                auto* box = Named(new QGroupBox(Tr("Billing Type"), this), QStringLiteral("rgBillingType"));
                auto* lay = new QVBoxLayout(box);
                lay->setSpacing(0);
                // Button ids are indexes into BillingTypeNames(), so the stored integer is the
                // checked id. The group box is the group's parent, which is how SetText and Text
                // recognise this field.
                BillingTypes = new QButtonGroup(box);
                for (int i = 0; i < BillingTypeNames().size(); ++i) {
                    auto* rb = new QRadioButton(Translate(BillingTypeNames().at(i)), box);
                    BillingTypes->addButton(rb, i);
                    lay->addWidget(rb);
                }
                f.editor = box;
                // No label for this field; the group box title names it.
                grid->addWidget(box, at, 1, 1, 1, Qt::AlignLeft);
                Fields.push_back(f);
                ++at;
                continue;
            }
            if (c.kind == ColumnKind::Boolean) {
                f.editor = Named(new QCheckBox(c.name, this), QStringLiteral("chk") + tag + c.name);
                // The check box shows the column name itself, so no label row is added.
                grid->addWidget(f.editor, at++, 1);
                Fields.push_back(f);
                continue;
            }
            if (!f.listed.isEmpty()) {
                auto* combo = Named(new QComboBox(this), QStringLiteral("cbo") + tag + c.name, c.name);
                combo->setEditable(true);
                // NoInsert keeps typed text out of the list, but Text still returns currentText(),
                // so values outside the list can still be typed and posted.
                combo->setInsertPolicy(QComboBox::NoInsert);
                f.editor = combo;
            } else if (c.kind == ColumnKind::Date) {
                f.editor = Named(new TNullDateEdit(this), QStringLiteral("dtp") + tag + c.name, c.name);
            } else if (timeHist && c.name == QLatin1String("Comments")) {
                auto* memo = Named(new QPlainTextEdit(this), QStringLiteral("mem") + tag + c.name, c.name);
                memo->setTabChangesFocus(true);
                memo->setMaximumHeight(70);
                f.editor = memo;
            } else {
                auto* edit = Named(new QLineEdit(this), QStringLiteral("edt") + tag + c.name, c.name);
                // A width of zero or less leaves the length unlimited.
                if (const int width = ColumnWidth(Table, c.name); width > 0)
                    edit->setMaxLength(width);
                edit->setReadOnly(c.autoKey);
                f.editor = edit;
            }
            f.label = Named(new QLabel(c.name + QLatin1Char(':'), this), QStringLiteral("lbl") + tag + c.name);
            // The buddy lets a mnemonic in the label move focus to the editor.
            f.label->setBuddy(f.editor);
            grid->addWidget(f.label, at, 0);
            grid->addWidget(f.editor, at, 1);
            ++at;
            Fields.push_back(f);
        }
        // Editors at a readable width; the room to their right stays free.
        for (Field& f : Fields)
            if (!qobject_cast<QGroupBox*>(f.editor) && !qobject_cast<QCheckBox*>(f.editor))
                f.editor->setMaximumWidth(f.column.kind == ColumnKind::Text && ColumnWidth(Table, f.column.name) == 0 ? 640 : 420);
        // After the width caps set in the loop above (640 for unbounded text, 420 otherwise), the
        // empty column 2 takes the spare width and the stretch row below the last field keeps the
        // fields packed at the top.
        grid->setColumnStretch(2, 1);
        grid->setColumnMinimumWidth(1, 260);
        grid->setRowStretch(at, 1);
    }

    // Looked up from DM on every call rather than stored, so the page always works on DM's current
    // table object.
    TTable* Object() const { return DM->Table(Table); }

    // The page comes up: its drop-downs' lists and its table are opened.
    void Opened()
    {
        // Refills every drop-down from current data each time the page opens, so rows added
        // elsewhere show up in the lists.
        for (Field& f : Fields) {
            auto* combo = qobject_cast<QComboBox*>(f.editor);
            if (!combo)
                continue;
            QStringList items;
            if (f.listed == QLatin1String("login")) {
                items = LoginIDs();
            } else {
                // For example, "Projects:ProjectID" runs SELECT ProjectID FROM Projects WHERE
                // ProjectID IS NOT NULL ORDER BY ProjectID.
                QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT %2 FROM %1 WHERE %2 IS NOT NULL ORDER BY %2")
                                                    .arg(f.listed.section(u':', 0, 0), f.listed.section(u':', 1)));
                while (q.next())
                    items << q.value(0).toString();
            }
            // clear() wipes the edit text too, so the displayed value is saved and written back
            // after the list is replaced.
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(items);
            combo->setCurrentText(text);
        }
        // The table is opened and re-selected so its rows are current; the page then shows the
        // first row, or blank editors when the table is empty.
        TTable* t = Object();
        OpenTable(t);
        if (t->Active())
            t->select();
        Row = -1;
        Move(t->rowCount() > 0 ? 0 : -1);
    }

    // An uncommitted edit is cancelled before the row changes, so moving off a row without Post
    // discards what was typed.
    void Move(int row)
    {
        TTable* t = Object();
        if (t->Editing())
            t->Cancel();
        Row = row;
        Load();
    }

    void Load()
    {
        TTable* t = Object();
        // Any row out of range, including -1, fills every editor from a null value, so the page
        // shows blanks.
        const bool has = Row >= 0 && Row < t->rowCount();
        for (Field& f : Fields) {
            const QVariant v = has ? t->Value(Row, f.column.name) : QVariant();
            const QString text = v.isNull() ? QString() : Engine::StoredText(v);
            SetText(f, text, v);
        }
    }

    // The editors' values into the row (a new one when inserting); false when a rule refused.
    bool Post()
    {
        // With no current row there is nothing to write, which counts as success.
        TTable* t = Object();
        if (Row < 0)
            return true;
        // A freshly appended row is posted even when no editor was touched; an existing row is
        // posted only if a field differs.
        bool changed = t->Inserting(Row);
        for (const Field& f : Fields) {
            if (f.column.autoKey)
                continue;
            const QVariant stored = t->Value(Row, f.column.name);
            const QString storedText = stored.isNull() ? QString() : Engine::StoredText(stored);
            const QString typed = Text(f);
            // Booleans are compared as values, since Text gives "True"/"False" while stored text
            // may be in another form.
            if (f.column.kind == ColumnKind::Boolean) {
                if (!stored.isNull() && stored.toBool() == (typed == QLatin1String("True")) && !t->Inserting(Row))
                    continue;
            } else if (typed == storedText && !t->Inserting(Row)) {
                continue;
            }
            // A blank editor over a NULL is never written, not even on a new row, so the column
            // keeps whatever default the table gives it.
            if (typed.isEmpty() && stored.isNull())
                continue;
            // Edit or SetValue returning false means the table refused the change, and Post
            // reports that by returning false without posting.
            if (!t->Edit(Row))
                return false;
            // TypedValue converts text to the column's type; an invalid result (for example,
            // unparsable text) is written as NULL, and a valid one is first converted by
            // Engine::Bindable for the open database.
            const QVariant v = TypedValue(Table, f.column.name, typed);
            if (!t->SetValue(Row, f.column.name, v.isValid() ? Engine::Bindable(DM->Db(), v) : QVariant()))
                return false;
            changed = true;
        }
        if (!changed)
            return true;
        if (!t->Post())
            return false;
        // Raised only after a successful post, so other windows reload this table only when it
        // really changed.
        NotifyDataChanged(Table);
        return true;
    }

    void Insert()
    {
        // Read-only tables ignore Insert; otherwise the page moves to the appended row and shows
        // its initial values.
        TTable* t = Object();
        if (t->ReadOnly)
            return;
        Row = t->Append();
        Load();
    }

    // The column of the editor that has (or last had) the focus: the find box takes it away.
    QString FocusedColumn() const
    {
        // Clicking into the find box takes focus off every editor; LastColumn, kept by FocusMoved,
        // then names the column the user was last in.
        for (const Field& f : Fields)
            if (f.editor && (f.editor->hasFocus() || f.editor->isAncestorOf(QApplication::focusWidget())))
                return f.column.name;
        return LastColumn;
    }
    void FocusMoved(QWidget* now)
    {
        // Every page sees every application focus change. A page records the column only when
        // focus lands on one of its own editors or on a child of one (such as a drop-down's inner
        // line edit), so focus leaving the page keeps the old value.
        for (const Field& f : Fields)
            if (now && (f.editor == now || f.editor->isAncestorOf(now)))
                LastColumn = f.column.name;
    }
    // Empty until an editor on this page has had the focus.
    QString LastColumn;

    // Disables the editors rather than making them read-only, so drop-downs and check boxes are
    // blocked too.
    void SetReadOnly(bool readOnly)
    {
        for (Field& f : Fields)
            f.editor->setEnabled(!readOnly);
    }

    // Fixed at construction from PageInfo::table.
    const QString Table;
    std::vector<Field> Fields;
    QButtonGroup* BillingTypes = nullptr;
    // -1 means no current row, which Post, Load and Navigate all treat as nothing to show or
    // write.
    int Row = -1;

private:
    // TNullDateEdit is matched with dynamic_cast because it declares no Q_OBJECT, which
    // qobject_cast requires; the other editors are standard Qt classes.
    void SetText(Field& f, const QString& text, const QVariant& v)
    {
        if (auto* e = qobject_cast<QLineEdit*>(f.editor))
            e->setText(text);
        else if (auto* c = qobject_cast<QComboBox*>(f.editor))
            c->setCurrentText(text);
        else if (auto* d = dynamic_cast<TNullDateEdit*>(f.editor))
            d->SetStored(text);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(f.editor))
            m->setPlainText(text);
        else if (auto* k = qobject_cast<QCheckBox*>(f.editor))
            k->setChecked(!v.isNull() && v.toBool());
        else if (BillingTypes && f.editor == BillingTypes->parent()) {
            // NULL selects id 0. An id without a button changes nothing, so the previous choice
            // stays checked.
            const int type = v.isNull() ? 0 : v.toInt();
            if (QAbstractButton* b = BillingTypes->button(type))
                b->setChecked(true);
        }
    }

    // Gives the text Post compares with the stored text: check boxes as "True"/"False", an empty
    // date as an empty string, and the billing type as its checked id, where no choice (-1)
    // becomes 0.
    QString Text(const Field& f) const
    {
        if (auto* e = qobject_cast<QLineEdit*>(f.editor))
            return e->text();
        if (auto* c = qobject_cast<QComboBox*>(f.editor))
            return c->currentText();
        if (auto* d = dynamic_cast<TNullDateEdit*>(f.editor))
            return d->Stored();
        if (auto* m = qobject_cast<QPlainTextEdit*>(f.editor))
            return m->toPlainText();
        if (auto* k = qobject_cast<QCheckBox*>(f.editor))
            return k->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
        if (BillingTypes && f.editor == BillingTypes->parent())
            return QString::number(std::max(0, BillingTypes->checkedId()));
        return {};
    }
};

// --- the check column

void TTickedRows::setSourceModel(QAbstractItemModel* model)
{
    // Ticks are row numbers of the previous model, so they are dropped whenever the source changes
    // and again whenever the new source resets.
    m_ticked.clear();
    QIdentityProxyModel::setSourceModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_ticked.clear(); });
}

QVariant TTickedRows::data(const QModelIndex& index, int role) const
{
    // Only column 0 carries a check state, read from the set of ticked row numbers; every other
    // role passes through to the source.
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return m_ticked.contains(index.row()) ? Qt::Checked : Qt::Unchecked;
    return QIdentityProxyModel::data(index, role);
}

bool TTickedRows::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only ticking column 0 is accepted; every other edit is refused here.
    if (index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked unticks the row.
    SetTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TTickedRows::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    // Editing is removed from every cell, so the grid can be ticked but never typed into.
    return f & ~Qt::ItemIsEditable;
}

// Sorted ascending; the numbers are source rows, since an identity proxy keeps rows one-to-one.
QList<int> TTickedRows::Ticked() const
{
    QList<int> rows = m_ticked.values();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TTickedRows::SetTicked(int row, bool on)
{
    if (on)
        m_ticked.insert(row);
    else
        m_ticked.remove(row);
    // Repaints only the check box of the changed row.
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

// --- the window

TfrmTables::TfrmTables(QWidget* parent) : TRecordWindow(parent)
{
    // Tab 0 is the Detail tab and tabs 1 to n are the pages in kPages order, which Page() relies
    // on.
    setObjectName(QStringLiteral("frmTables"));
    setWindowTitle(Tr("Data Manager"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 4);
    MainMenu = Named(new QMenuBar(this), QStringLiteral("MainMenu"));
    root->setMenuBar(MainMenu);

    pcTables = Named(new QTabWidget(this), QStringLiteral("pcTables"), Tr("Tables"));
    pcTables->setUsesScrollButtons(true);
    pcTables->addTab(BuildDetailTab(), Tr("Detail"));
    for (const PageInfo& p : kPages) {
        // Built without a parent; setWidget below makes the scroll area its owner.
        auto* page = new TDetailPage(p, nullptr);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        // For example, "tsTimeHistory" gives "sbTimeHistory", the name FormShow uses to find tabs
        // to hide.
        scroll->setObjectName(QStringLiteral("sb") + page->objectName().mid(2));
        pcTables->addTab(scroll, Tr(p.caption));
        m_pages.push_back(page);
    }
    root->addWidget(pcTables, 1);
    root->addWidget(BuildFindBox());
    root->addWidget(BuildNavigator());
    BuildMenus(MainMenu);
    // Forwards every focus change to all pages so each can remember its last focused column for
    // find and replace.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (TDetailPage* p : m_pages)
            p->FocusMoved(now);
    });
    resize(960, 700);
}

// Without this disconnect, focus changes raised while child widgets are torn down would reach the
// lambda and call FocusMoved on pages already deleted.
TfrmTables::~TfrmTables()
{
    // The pages go with the widgets; focus moves while they do.
    disconnect(qApp, nullptr, this, nullptr);
}

QWidget* TfrmTables::BuildDetailTab()
{
    // The Detail tab: the entry radio buttons on the left and the titled grid on the right.
    tsDetail = Named(new QWidget, QStringLiteral("tsDetail"));
    auto* lay = new QHBoxLayout(tsDetail);
    RadioGroup1 = Named(new QGroupBox(Tr("Select Data to View"), tsDetail), QStringLiteral("RadioGroup1"));
    TableChoice = new QButtonGroup(this);
    auto* list = new QVBoxLayout(RadioGroup1);
    list->setSpacing(1);
    // Button ids are entry indexes, so m_entry, kSqlFile, kTimeHistory and kArchive are all
    // positions in Entries().
    for (size_t i = 0; i < Entries().size(); ++i) {
        auto* rb = new QRadioButton(Tr(Entries()[i].caption), RadioGroup1);
        rb->setAccessibleName(rb->text());
        TableChoice->addButton(rb, int(i));
        list->addWidget(rb);
    }
    list->addStretch(1);
    // A click on an entry rebuilds the grid, but only while the Detail tab is showing.
    connect(TableChoice, &QButtonGroup::idClicked, this, [this](int id) {
        if (pcTables->currentWidget() == tsDetail)
            ChooseTable(id);
    });

    DBGrid1 = Named(new QTableView(tsDetail), QStringLiteral("DBGrid1"), Tr("Table rows"));
    // Single-cell selection with no edit triggers: rows change only through the menus or the
    // detail pages.
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height follows the font, with 6 pixels of padding.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmTables::HeaderClicked);
    // Any user resize or reorder marks the layout dirty, so ChooseTable and Closing save it.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { bGridChanged = true; });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { bGridChanged = true; });
    // One proxy serves the grid for its whole life; ShowGrid swaps models under it.
    m_ticks = new TTickedRows(this);

    auto* right = new QVBoxLayout;
    lblTable = Named(new QLabel(tsDetail), QStringLiteral("lblTableShown"));
    lblTable->setProperty("tag", -1);
    right->addWidget(lblTable);
    right->addWidget(DBGrid1, 1);
    lay->addWidget(RadioGroup1);
    lay->addLayout(right, 1);
    return tsDetail;
}

// Every button calls Navigate with its own pointer, and Navigate tells them apart by comparing
// that pointer.
QWidget* TfrmTables::BuildNavigator()
{
    auto* bar = Named(new QWidget(this), QStringLiteral("DBNavigator1"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(8, 0, 8, 0);
    lay->setSpacing(2);
    const auto button = [this, bar, lay](const char* name, const char* text, const char* hint) {
        auto* b = Named(new QToolButton(bar), QString::fromLatin1(name));
        b->setText(Tr(text));
        b->setToolTip(Tr(hint));
        b->setAccessibleName(Tr(hint));
        b->setMinimumWidth(64);
        connect(b, &QToolButton::clicked, this, [this, b] { Navigate(b); });
        lay->addWidget(b);
        return b;
    };
    btnFirst = button("btnFirst", "|<", "First record");
    btnPrior = button("btnPrior", "<", "Prior record");
    btnNext = button("btnNext", ">", "Next record");
    btnLast = button("btnLast", ">|", "Last record");
    btnInsert = button("btnInsert", "+", "Insert record");
    btnDelete = button("btnDelete", "-", "Delete record");
    btnPost = button("btnPost", "Post", "Post edit");
    btnCancel = button("btnCancel", "Cancel", "Cancel edit");
    lay->addStretch(1);
    return bar;
}

// The find and replace panel. Its actions run inside Guarded, whose result other callers use as a
// success flag.
QWidget* TfrmTables::BuildFindBox()
{
    gbFind = Named(new QGroupBox(Tr("Find"), this), QStringLiteral("gbFind"));
    auto* lay = new QGridLayout(gbFind);
    edtFindText = Named(new QLineEdit(gbFind), QStringLiteral("edtFindText"), Tr("Find what"));
    lblFindText = Named(new QLabel(Tr("Fi&nd what:"), gbFind), QStringLiteral("lblFindText"));
    lblFindText->setBuddy(edtFindText);
    edtReplaceText = Named(new QLineEdit(gbFind), QStringLiteral("edtReplaceText"), Tr("Replace with"));
    lblReplaceText = Named(new QLabel(Tr("Re&place with:"), gbFind), QStringLiteral("lblReplaceText"));
    lblReplaceText->setBuddy(edtReplaceText);
    auto* direction = Named(new QGroupBox(Tr("Direction"), gbFind), QStringLiteral("gbDirection"));
    auto* dirLay = new QHBoxLayout(direction);
    rbUp = Named(new QRadioButton(Tr("&Up"), direction), QStringLiteral("rbUp"));
    rbDown = Named(new QRadioButton(Tr("&Down"), direction), QStringLiteral("rbDown"));
    rbDown->setChecked(true);
    dirLay->addWidget(rbUp);
    dirLay->addWidget(rbDown);
    chkMatchCase = Named(new QCheckBox(Tr("Match &case"), gbFind), QStringLiteral("chkMatchCase"));
    const auto button = [this](const char* name, const char* text) {
        auto* b = Named(new QToolButton(gbFind), QString::fromLatin1(name));
        b->setText(Tr(text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(90);
        return b;
    };
    btnFindNext = button("btnFindNext", "&Find Next");
    btnReplace = button("btnReplace", "&Replace");
    btnReplaceAll = button("btnReplaceAll", "Replace &All");
    btnCloseFind = button("btnCloseFind", "Close");
    connect(btnFindNext, &QToolButton::clicked, this, [this] { Guarded([this] { FindNext(); }); });
    connect(btnReplace, &QToolButton::clicked, this, [this] { Guarded([this] { ReplaceOne(); }); });
    connect(btnReplaceAll, &QToolButton::clicked, this, [this] { Guarded([this] { ReplaceAllClick(); }); });
    connect(btnCloseFind, &QToolButton::clicked, gbFind, &QWidget::hide);
    // Editing the search text makes the next search start at the current row instead of stepping
    // past it.
    connect(edtFindText, &QLineEdit::textChanged, this, [this] { m_findNextStep = false; });
    lay->addWidget(lblFindText, 0, 0);
    lay->addWidget(edtFindText, 0, 1);
    lay->addWidget(lblReplaceText, 1, 0);
    lay->addWidget(edtReplaceText, 1, 1);
    // The direction box spans both rows of the panel.
    lay->addWidget(direction, 0, 2, 2, 1);
    lay->addWidget(chkMatchCase, 0, 3);
    lay->addWidget(btnFindNext, 0, 4);
    lay->addWidget(btnReplace, 1, 4);
    lay->addWidget(btnReplaceAll, 1, 5);
    lay->addWidget(btnCloseFind, 0, 5);
    lay->setColumnStretch(1, 1);
    // Hidden until Find or Replace opens it.
    gbFind->hide();
    return gbFind;
}

// Builds the File, Search, Records and Help menus. Some actions are kept in members so
// EnableCommands and FormShow can switch them.
void TfrmTables::BuildMenus(QMenuBar* bar)
{
    QMenu* file = AddNamedMenu(bar, "mnuFile", "&File");
    mnuExportCSV = AddNamedAction(file, "mnuExportCSV", "&Export to CSV", this, [this] { ExportCSVClick(); });
    mnuImportCSV = AddNamedAction(file, "mnuImportCSV", "I&mport CSV File", this, [this] { ImportCSVClick(); });
    file->addSeparator();
    // The exchanges belong to billing; they are reached through its doors.
    AddNamedAction(file, "mnuExportQBXML", "Export to Quickbooks via &QBXML", this, [this] {
        if (Doors().exportQBXML)
            Doors().exportQBXML(this);
    });
    AddNamedAction(file, "mnuExportIIF", "Export to Quickbooks &IIF Format", this, [this] {
        if (Doors().exportIIF)
            Doors().exportIIF(this);
    });
    AddNamedAction(file, "mnuExportProject", "Export Project to MS &Project", this, [this] { ExportProjectClick(); });
    AddNamedAction(file, "mnuImportProject", "Impor&t Project From MS Project", this, [this] {
        if (Doors().importProject)
            Doors().importProject(this);
        // The grid is refreshed even when no importer was set or the import was cancelled.
        RefreshGrid();
    });
    file->addSeparator();
    mnuNewSQL = AddNamedAction(file, "mnuNewSQL", "&New SQL File", this, [this] { NewSQLClick(); });
    mnuEditSQL = AddNamedAction(file, "mnuEditSQL", "E&dit SQL File", this, [this] { EditSQLClick(); });
    mnuOpenSQL = AddNamedAction(file, "mnuOpenSQL", "&Open SQL File", this, [this] { OpenSQLClick(); });
    mnuReindex = AddNamedAction(file, "mnuReindex", "&Reindex Table", this, [this] { ReindexClick(); });
    mnuExecuteSQL = AddNamedAction(file, "mnuExecuteSQL", "E&xecute SQL Query", this, [this] { ExecuteSQLClick(); });
    mnuExecuteScript =
        AddNamedAction(file, "mnuExecuteScript", "Execute SQL &Script", this, [this] { ExecuteScriptClick(); });
    file->addSeparator();
    mnuExploreBackup = AddNamedAction(file, "mnuExploreBackup", "Explore &Backup Folder", this,
                                      [] { ExploreBackupFolderClick(); });
    file->addSeparator();
    // Close accepts the dialog; Closing is expected to handle saving the settings.
    mnuClose = AddNamedAction(file, "mnuClose", "&Close", this, [this] { done(QDialog::Accepted); });

    QMenu* search = AddNamedMenu(bar, "mnuSearch", "&Search");
    mnuFind = AddNamedAction(search, "mnuFind", "&Find", this, [this] { FindClick(); });
    mnuFind->setShortcut(QKeySequence::Find);
    mnuReplace = AddNamedAction(search, "mnuReplace", "&Replace", this, [this] { ReplaceClick(); });
    mnuReplace->setShortcut(QKeySequence::Replace);

    QMenu* records = AddNamedMenu(bar, "mnuRecords", "&Records");
    mnuCopy = AddNamedAction(records, "mnuCopy", "&Copy", this, [this] { CopyClick(); });
    mnuPaste = AddNamedAction(records, "mnuPaste", "&Paste", this, [this] { PasteClick(); });
    mnuCut = AddNamedAction(records, "mnuCut", "C&ut", this, [this] { CutClick(); });
    records->addSeparator();
    mnuInsert = AddNamedAction(records, "mnuInsert", "&Insert Record", this, [this] { InsertClick(); });
    mnuDeleteSelected =
        AddNamedAction(records, "mnuDeleteSelected", "&Delete Selected Records", this, [this] { DeleteSelectedClick(); });
    mnuDeleteAll = AddNamedAction(records, "mnuDeleteAll", "Delete &All Records", this, [this] { DeleteAllClick(); });
    records->addSeparator();
    mnuArchive = AddNamedAction(records, "mnuArchive", "A&rchive History Data", this, [this] {
        // The grid is refreshed only when the archive reports it changed something.
        if (ArchiveHistoryData(this))
            RefreshGrid();
    });
    mnuArchiveSelected = AddNamedAction(records, "mnuArchiveSelected", "Archive Se&lected Records", this,
                                        [this] { ArchiveSelectedClick(false); });
    mnuUnarchive = AddNamedAction(records, "mnuUnarchive", "U&narchive Archived Data", this, [this] {
        if (UnarchiveArchivedData(this))
            RefreshGrid();
    });
    mnuUnarchiveSelected = AddNamedAction(records, "mnuUnarchiveSelected", "Unarchive Selec&ted Archived Records", this,
                                          [this] { ArchiveSelectedClick(true); });
    records->addSeparator();
    mnuBackup = AddNamedAction(records, "mnuBackup", "&Backup Data", this, [this] { BackupDataClick(this); });
    mnuRestore = AddNamedAction(records, "mnuRestore", "&Restore data", this, [this] {
        if (RestoreDataClick(this))
            RefreshGrid();
    });
    mnuEMailBackup =
        AddNamedAction(records, "mnuEMailBackup", "&E-Mail Data Backup", this, [this] { EMailDataBackupClick(this); });

    QMenu* help = AddNamedMenu(bar, "mnuHelp", "&Help");
    mnuHelpDataManager = AddNamedAction(help, "mnuHelpDataManager", "&Data Manager", this,
                                        [] { OpenHelpTopic(QStringLiteral("topic1150")); });
    mnuHelpDataManager->setShortcut(QKeySequence::HelpContents);
    mnuEngineManual = AddNamedAction(help, "mnuEngineManual", "DB &Engine Manual", this, [] {
        // The engine's own SQL manual; neither engine ships one as a file.
        OpenWebPage(Engine::Current() == Engine::Kind::PostgreSQL
                        ? QStringLiteral("https://www.postgresql.org/docs/current/sql.html")
                        : QStringLiteral("https://www.sqlite.org/lang.html"),
                    false);
    });
}

// The order matters: the table choice, read-only state and ID labels are set first, the starting
// tab is selected next, and only then is currentChanged connected, so that setting the tab does
// not run PageChange early. PageChange is then called once by hand.
void TfrmTables::FormShow()
{
    if (const QString shortList = ShortTableListTranslation(); !shortList.isEmpty())
        ShowMessageBox(shortList, MsgIcon::Warning);
    const bool restricted = RestrictedNotAdmin();
    // Administrators and unrestricted users keep every tab; a restricted user loses the Estimates
    // and Projects pages and both SQL execution commands.
    if (restricted) {
        for (int i = 0; i < pcTables->count(); ++i) {
            const QString name = pcTables->widget(i)->objectName();
            if (name == QLatin1String("sbEstimates") || name == QLatin1String("sbProjects"))
                pcTables->setTabVisible(i, false);
        }
        mnuExecuteSQL->setEnabled(false);
        mnuExecuteScript->setEnabled(false);
    }
    // An entry passed to ShowDataManager wins over the last table saved in Config; a number with
    // no matching button leaves every radio button unchecked.
    m_entry = StartOn >= 0 ? StartOn : StartEntry(Config->LastTable);
    if (QAbstractButton* b = TableChoice->button(m_entry))
        b->setChecked(true);
    ApplyReadOnly();
    // Set so Closing clears the read-only state only if it was applied here.
    m_readOnlyApplied = true;
    for (TDetailPage* p : m_pages)
        p->SetReadOnly(IsReadOnly(p->Table));

    // The terms the user chose name the ID fields.
    const QString id = QLatin1Char(' ') + Tr("ID") + QLatin1Char(':');
    for (TDetailPage* p : m_pages)
        for (TDetailPage::Field& f : p->Fields) {
            if (!f.label)
                continue;
            if (f.column.name == QLatin1String("ClientID"))
                f.label->setText(Config->ClientTerm + id);
            else if (f.column.name == QLatin1String("ProjectID"))
                f.label->setText(Config->ProjectTerm + id);
            else if (f.column.name == QLatin1String("TaskID"))
                f.label->setText(Config->TaskTerm + id);
        }

    // A requested entry always opens on the Detail tab. A saved tab that is out of range, or
    // hidden for a restricted user (such as Projects), falls back to Detail.
    int tab = StartOn >= 0 ? 0 : Config->LastTableTab;
    if (tab < 0 || tab >= pcTables->count() || !pcTables->isTabVisible(tab))
        tab = 0;
    pcTables->setCurrentIndex(tab);
    connect(pcTables, &QTabWidget::currentChanged, this, &TfrmTables::PageChange);
    PageChange(tab);
}

TDetailPage* TfrmTables::Page(int tab) const
{
    // Tab 0 is Detail, so it and any index out of range give nullptr; otherwise tab 3, for
    // example, gives m_pages[2], the Estimates page.
    if (tab <= 0 || tab > int(m_pages.size()))
        return nullptr;
    return m_pages[size_t(tab - 1)];
}

// The project of the current row, from the grid or the "Projects" page; empty when neither shows one.
QString TfrmTables::CurrentProjectID() const
{
    // On a detail page only the Projects page can supply a project, from its current row. On the
    // Detail tab, the grid must show the Projects table and have a current cell.
    if (TDetailPage* p = Page(pcTables->currentIndex())) {
        if (p->Table == QLatin1String("Projects") && p->Row >= 0 && p->Row < p->Object()->rowCount())
            return p->Object()->Value(p->Row, QStringLiteral("ProjectID")).toString();
        return {};
    }
    if (GridTable() != QLatin1String("Projects") || !DBGrid1->currentIndex().isValid())
        return {};
    return m_list->Value(DBGrid1->currentIndex().row(), QStringLiteral("ProjectID")).toString();
}

void TfrmTables::ExportProjectClick()
{
    // Without a chosen project, the user is warned and no export is attempted.
    const QString project = CurrentProjectID();
    if (project.isEmpty()) {
        ShowMessageBox(Tr("Choose a project in the Projects table first."), MsgIcon::Warning);
        return;
    }
    if (Doors().exportProject)
        Doors().exportProject(this, project);
}

QString TfrmTables::GridTable() const
{
    // Empty when nothing is shown, when the grid holds SQL file results, or when no list exists,
    // so table commands ignore those states.
    if (m_shownEntry < 0 || m_shownEntry == kSqlFile || !m_list)
        return {};
    return Entries()[size_t(m_shownEntry)].table;
}

// Callers get the ticking proxy, not the list itself, so they see the check column.
QAbstractItemModel* TfrmTables::GridModel() const { return m_ticks; }

void TfrmTables::EnableCommands()
{
    // `table` is the grid's table on the Detail tab and the page's table elsewhere. `sql` follows
    // m_entry, so choosing the SQL file entry disables the table commands even before a file is
    // open.
    const bool detail = pcTables->currentWidget() == tsDetail;
    const bool sql = m_entry == kSqlFile;
    const QString table = detail ? GridTable() : (Page(pcTables->currentIndex()) ? Page(pcTables->currentIndex())->Table : QString());
    const bool writable = !table.isEmpty() && !IsReadOnly(table);
    mnuReindex->setEnabled(!(detail && sql));
    mnuReplace->setEnabled(!(detail && sql) && writable);
    // Clipboard and multi-row deletes work on ticked rows and so exist only on the grid, for a
    // table that can be written.
    for (QAction* a : {mnuPaste, mnuCut, mnuDeleteSelected})
        a->setEnabled(detail && !sql && writable);
    mnuCopy->setEnabled(detail && !sql);
    mnuInsert->setEnabled(!(detail && sql) && writable);
    mnuDeleteAll->setEnabled(!(detail && sql) && writable);
    mnuArchiveSelected->setEnabled(detail && m_entry == kTimeHistory);
    mnuUnarchiveSelected->setEnabled(detail && m_entry == kArchive);
    // The unarchive item is shown, not just enabled, only while the archive entry is on the grid.
    mnuUnarchiveSelected->setVisible(detail && m_entry == kArchive);
    mnuExportCSV->setEnabled(!table.isEmpty());
    // The edit buttons work only on detail pages; the move buttons work everywhere except on SQL
    // file results.
    for (QToolButton* b : {btnInsert, btnDelete, btnPost, btnCancel})
        b->setEnabled(!detail && writable);
    for (QToolButton* b : {btnFirst, btnPrior, btnNext, btnLast})
        b->setEnabled(!detail || !sql);
}

void TfrmTables::ShowGrid(QAbstractTableModel* model)
{
    // The proxy drops its ticks when its source changes, and the sort indicator is cleared because
    // a new model arrives unsorted.
    m_ticks->setSourceModel(model);
    DBGrid1->setModel(m_ticks);
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void TfrmTables::ChooseTable(int entry)
{
    // The old layout is saved first, while m_list and m_shownEntry still describe the old grid;
    // SaveGridLayout reads both. The view and proxy are then detached before the models are
    // deleted, so neither keeps a pointer to freed data.
    m_entry = entry;
    EnableCommands();
    if (m_shownEntry >= 0 && bGridChanged)
        SaveGridLayout();
    bGridChanged = false;
    m_findNextStep = false;
    m_ticks->setSourceModel(nullptr);
    DBGrid1->setModel(nullptr);
    delete m_list;
    m_list = nullptr;
    delete m_query;
    m_query = nullptr;
    m_shownEntry = -1;
    lblTable->clear();
    // An entry out of range, or one refused below, leaves the grid empty with m_shownEntry at -1.
    if (entry < 0 || entry >= int(Entries().size()))
        return;
    if (const QString refused = Refusal(entry); !refused.isEmpty()) {
        ShowMessageBox(refused, MsgIcon::Warning);
        return;
    }
    if (entry == kSqlFile) {
        m_entry = kSqlFile;
        m_shownEntry = kSqlFile;
        // A file left by OpenSQLClick is taken and cleared in one step. When none is waiting,
        // OpenSQLClick asks for one; since m_shownEntry is already kSqlFile, it then reads the
        // file rather than looping back here.
        const QString file = std::exchange(m_pendingSqlFile, QString());
        OpenSQLClick(file);
        return;
    }
    const QString table = Entries()[size_t(entry)].table;
    QString key = TableKey(table);
    const std::vector<ColumnInfo> cols = TableColumns(table);
    std::vector<TPagedList::Column> shown;
    for (const ColumnInfo& c : cols) {
        TPagedList::Column col{c.name};
        // Security passwords show as asterisks when set and blank when empty, so their text never
        // appears in the grid.
        if (table == QLatin1String("Security") && c.name == QLatin1String("Password"))
            col.text = [](const QVariant& v) { return v.toString().isEmpty() ? QString() : QStringLiteral("********"); };
        shown.push_back(col);
    }
    // The key column, or the first column when the table has none, is what the list is ordered and
    // paged by.
    m_list = new TPagedList(table, key.isEmpty() ? cols.front().name : key, shown, this);
    // A table without a key of its own (the assignments, the work groups) is small: read at once.
    if (key.isEmpty())
        m_list->PageSize = 10000000;
    connect(m_list, &TPagedList::fetchFailed, this, [](const QString& m) { ShowMessageBox(m, MsgIcon::Warning); });
    m_shownEntry = entry;
    const TableRows rows = VisibleRows(table);
    // Only the rows allowed by VisibleRows are loaded, using its condition and bound values.
    Guarded([&] { m_list->Show(rows.condition, rows.values); });
    ShowGrid(m_list);
    lblTable->setText(Tr(Entries()[size_t(entry)].caption));
    RestoreGridLayout();
    // Restoring the layout moves and resizes sections, which sets the dirty flag, so the flag is
    // cleared again here: only user changes count.
    bGridChanged = false;
    // The first cell is made current so the navigator and Find start from the top.
    if (m_list->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_ticks->index(0, 0));
    EnableCommands();
}

void TfrmTables::RefreshGrid()
{
    // Reloads both the grid's list and the current detail page, so whichever is visible reflects
    // the change.
    if (m_list)
        Guarded([this] { m_list->Refresh(); });
    if (TDetailPage* p = Page(pcTables->currentIndex()))
        Guarded([p] { p->Opened(); });
}

void TfrmTables::PageChange(int tab)
{
    EnableCommands();
    // Both archive items are switched off here; on the Detail tab ChooseTable's EnableCommands
    // switches them back on where they apply.
    mnuArchiveSelected->setEnabled(false);
    mnuUnarchiveSelected->setEnabled(false);
    // Leaving a tab cancels any uncommitted edit on every page. Returning to Detail rebuilds the
    // grid from m_entry, so it shows rows changed on the pages.
    for (TDetailPage* p : m_pages)
        if (p->Object()->Editing())
            p->Object()->Cancel();
    if (pcTables->widget(tab) == tsDetail) {
        ChooseTable(m_entry);
        return;
    }
    if (TDetailPage* p = Page(tab))
        Guarded([p] { p->Opened(); });
}

void TfrmTables::Navigate(QToolButton* which)
{
    TDetailPage* p = Page(pcTables->currentIndex());
    // With no current page, the navigator only moves the grid's current cell and keeps its column.
    // Without a current cell, row is -1, so Prior gives max(0, -2) = 0 and Next gives min(0, rows
    // - 1) = 0. The edit buttons do nothing here.
    if (!p) {
        // On the grid the navigator moves its current row.
        const int rows = m_ticks->rowCount();
        if (rows == 0)
            return;
        int row = DBGrid1->currentIndex().row();
        const int column = std::max(0, DBGrid1->currentIndex().column());
        if (which == btnFirst)
            row = 0;
        else if (which == btnPrior)
            row = std::max(0, row - 1);
        else if (which == btnNext)
            row = std::min(row + 1, rows - 1);
        else if (which == btnLast) {
            // All remaining pages are fetched first, so Last reaches the table's real last row and
            // not just the last loaded one.
            while (m_ticks->canFetchMore({}))
                m_ticks->fetchMore({});
            row = m_ticks->rowCount() - 1;
        } else
            return;
        DBGrid1->setCurrentIndex(m_ticks->index(row, column));
        return;
    }
    Guarded([&] {
        TTable* t = p->Object();
        if (which == btnPost) {
            const int row = p->Row;
            // The row index is clamped in case the row count changed while posting. A failed post
            // stays on the row in edit mode.
            if (p->Post())
                p->Move(std::min(row, t->rowCount() - 1));
            return;
        }
        if (which == btnCancel) {
            t->Cancel();
            // Clamped because the row count may have shrunk; for example, 5 rows with the current
            // row at index 5 moves to index 4.
            p->Move(std::min(p->Row, t->rowCount() - 1));
            return;
        }
        if (which == btnInsert) {
            p->Insert();
            return;
        }
        if (which == btnDelete) {
            // Nothing happens without a current row or when the user does not choose Ok.
            if (p->Row < 0 || AskConfirmation(Tr("Delete record?"), Btn::Ok | Btn::Cancel) != Btn::Ok)
                return;
            if (t->DeleteRow(p->Row))
                NotifyDataChanged(p->Table);
            // The same index now holds the following row. After deleting the last row the previous
            // one shows, and after deleting the only row min(0, -1) gives -1 and the page shows
            // blanks.
            p->Move(std::min(p->Row, t->rowCount() - 1));
            return;
        }
        int row = p->Row;
        if (which == btnFirst)
            row = 0;
        else if (which == btnPrior)
            row = std::max(0, row - 1);
        else if (which == btnNext) {
            // Next past the last loaded row fetches one more batch before clamping, so it can step
            // into rows not yet loaded.
            if (row + 1 >= t->rowCount() && t->canFetchMore())
                t->fetchMore();
            row = std::min(row + 1, t->rowCount() - 1);
        } else if (which == btnLast) {
            while (t->canFetchMore())
                t->fetchMore();
            row = t->rowCount() - 1;
        }
        // An empty table gives -1, so the page shows blanks.
        p->Move(t->rowCount() > 0 ? row : -1);
    });
}

void TfrmTables::HeaderClicked(int section)
{
    // The security table and the SQL file keep their order.
    if (!m_list || section < 0 || m_entry > 16)
        return;
    // Clicking the column already sorted ascending switches to descending; any other click sorts
    // ascending. For example, two clicks on column 2 give ascending, then descending.
    const Qt::SortOrder order = m_list->SortColumn() == section && m_list->SortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_list->sort(section, order);
    DBGrid1->horizontalHeader()->setSortIndicator(section, order);
}

void TfrmTables::SaveGridLayout()
{
    // Saves the columns in their visual order, each with its name, width, caption and a read-only
    // flag (an auto key, or a read-only table). Sections past the table's own columns are skipped.
    const QString table = GridTable();
    if (table.isEmpty() || !m_list)
        return;
    QHeaderView* h = DBGrid1->horizontalHeader();
    std::vector<GridColumn> columns;
    const std::vector<ColumnInfo> cols = TableColumns(table);
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical < 0 || logical >= int(cols.size()))
            continue;
        columns.push_back({cols[size_t(logical)].name, h->sectionSize(logical),
                           m_list->headerData(logical, Qt::Horizontal).toString(),
                           cols[size_t(logical)].autoKey || IsReadOnly(table)});
    }
    // The layout is written under the table's name in the default ini file.
    Guarded([&] { TableRules::SaveGridLayout(Config->DefaultIniFile, table, columns); });
}

void TfrmTables::RestoreGridLayout()
{
    const QString table = GridTable();
    if (table.isEmpty() || !m_list)
        return;
    std::vector<GridColumn> saved;
    Guarded([&] { saved = ReadGridLayout(Config->DefaultIniFile, table, m_list->columnCount()); });
    // With no saved layout, columns are sized to their contents and clamped to 50–260 pixels; for
    // example, 400 becomes 260 and 20 becomes 50.
    if (saved.empty()) {
        DBGrid1->resizeColumnsToContents();
        QHeaderView* h = DBGrid1->horizontalHeader();
        for (int i = 0; i < h->count(); ++i)
            h->resizeSection(i, std::clamp(h->sectionSize(i), 50, 260));
        return;
    }
    const std::vector<ColumnInfo> cols = TableColumns(table);
    QHeaderView* h = DBGrid1->horizontalHeader();
    // Each saved column is moved to its saved visual position, matched by name without regard to
    // case. Saved names no longer in the table are skipped, and a saved width of 0 leaves the
    // section's width as it is.
    for (int visual = 0; visual < int(saved.size()); ++visual) {
        for (int logical = 0; logical < int(cols.size()); ++logical) {
            if (cols[size_t(logical)].name.compare(saved[size_t(visual)].field, Qt::CaseInsensitive) != 0)
                continue;
            h->moveSection(h->visualIndex(logical), visual);
            if (saved[size_t(visual)].width > 0)
                h->resizeSection(logical, saved[size_t(visual)].width);
        }
    }
}

void TfrmTables::Closing()
{
    // SQL file results have no table to store a layout under, so they are never saved.
    if (bGridChanged && m_shownEntry != kSqlFile)
        SaveGridLayout();
    Guarded([this] {
        for (TDetailPage* p : m_pages)
            if (p->Object()->Editing())
                p->Object()->Cancel();
    });
    // The view lets go of the model before the window's children, the list included, are
    // destroyed.
    DBGrid1->setModel(nullptr);
    if (m_entry >= 0)
        Config->LastTable = quint16(m_entry);
    // currentIndex() is -1 when there are no tabs; max() keeps a negative number out of the
    // unsigned field.
    Config->LastTableTab = quint16(std::max(0, pcTables->currentIndex()));
    Config->SaveUserSettings();
    if (m_readOnlyApplied)
        Guarded([] { ClearReadOnly(); });
}

QString TfrmTables::FileInDataFolder(const char* caption, const char* filter, bool save, const QString& proposed)
{
    // Starts in the given folder, or the data folder when none is given; with no hook set the
    // answer is empty, which callers read as a cancel.
    const QString folder = proposed.isEmpty() ? Config->DataPath : proposed;
    return ChooseFile ? ChooseFile(this, Tr(caption), folder, QString::fromLatin1(filter), save) : QString();
}

namespace {
// The first filter offers SQL files, followed by text files and all files.
const char kSqlFilter[] = "SQL Files (*.SQL *.sql);;Text Files (*.TXT *.txt);;All Files (*)";

// Reads the whole file as UTF-8. Returns false and leaves *text untouched when the file cannot be
// opened.
bool ReadText(const QString& file, QString* text)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(f.readAll());
    return true;
}
}  // namespace

void TfrmTables::OpenSQLClick(const QString& given)
{
    // Runs in two passes. When the SQL entry is not yet the grid's content on the Detail tab, the
    // file is parked in m_pendingSqlFile and the entry selected, either by switching tabs
    // (PageChange then calls ChooseTable) or by calling ChooseTable directly. ChooseTable then
    // calls back here with the parked file, and this time the file is read.
    if (const QString refused = Refusal(kSqlFile); !refused.isEmpty()) {
        ShowMessageBox(refused, MsgIcon::Warning);
        return;
    }
    const QString file = given.isEmpty() ? FileInDataFolder("Select SQL file to open", kSqlFilter, false) : given;
    if (file.isEmpty())
        return;
    // The SQL file's entry is shown, on the detail page; choosing it opens the file already chosen.
    if (pcTables->currentWidget() != tsDetail || m_shownEntry != kSqlFile) {
        m_pendingSqlFile = file;
        m_entry = kSqlFile;
        TableChoice->button(kSqlFile)->setChecked(true);
        if (pcTables->currentWidget() != tsDetail)
            pcTables->setCurrentWidget(tsDetail);
        else
            ChooseTable(kSqlFile);
        return;
    }
    QString text;
    // An unreadable file leaves the grid empty, with the SQL entry selected.
    if (!ReadText(file, &text)) {
        ShowMessageBox(Tr("The file could not be read:") + QLatin1Char(' ') + file, MsgIcon::Warning);
        return;
    }
    Guarded([&] {
        // The previous result model is replaced only after OpenSql returns rows.
        QueryResult rows = OpenSql(text);
        delete m_query;
        m_query = new TQueryRows(std::move(rows), this);
        ShowGrid(m_query);
        m_shownEntry = kSqlFile;
        lblTable->setText(QFileInfo(file).fileName());
    });
    EnableCommands();
}

void TfrmTables::ExecuteSQLClick(const QString& given)
{
    // A cancelled prompt or an unreadable file does nothing, without a message. The grid is
    // refreshed only when the statements ran without error.
    const QString file = given.isEmpty() ? FileInDataFolder("Select SQL file to execute", kSqlFilter, false) : given;
    QString text;
    if (file.isEmpty() || !ReadText(file, &text))
        return;
    if (Guarded([&] { ExecuteSql(SqlUse::Execute, text); }))
        RefreshGrid();
}

void TfrmTables::ExecuteScriptClick(const QString& given)
{
    // The same flow as ExecuteSQLClick, except the text runs as a script (SqlUse::Script) rather
    // than a single execution.
    const QString file = given.isEmpty() ? FileInDataFolder("Select SQL file to execute", kSqlFilter, false) : given;
    QString text;
    if (file.isEmpty() || !ReadText(file, &text))
        return;
    if (Guarded([&] { ExecuteSql(SqlUse::Script, text); }))
        RefreshGrid();
}

void TfrmTables::NewSQLClick()
{
    // Opens the program registered for .txt files, with no file; when there is none, or it fails
    // to start, the data folder is opened with xdg-open instead.
    const QString editor = FindOpenCommand(QStringLiteral(".txt"));
    if (editor.isEmpty() || !LaunchProgram(editor, {}))
        LaunchProgram(QStringLiteral("xdg-open"), {Config->DataPath});
}

void TfrmTables::EditSQLClick()
{
    // Opens the chosen file in the .txt editor, falling back to the desktop's default handler for
    // the file.
    const QString file = FileInDataFolder("Select SQL file to open", kSqlFilter, false);
    if (file.isEmpty())
        return;
    const QString editor = FindOpenCommand(QStringLiteral(".txt"));
    if (editor.isEmpty() || !LaunchProgram(editor, {file}))
        LaunchDocument(file);
}

void TfrmTables::ReindexClick()
{
    // Reindexes the current page's table, or the grid's table on the Detail tab.
    TDetailPage* p = Page(pcTables->currentIndex());
    const QString table = p ? p->Table : GridTable();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString done;
    const bool ok = Guarded([&] { done = Reindex(table); });
    // The wait cursor is restored whether or not the reindex succeeded, since Guarded returns in
    // both cases. The report is shown only on success.
    QApplication::restoreOverrideCursor();
    RefreshGrid();
    if (ok)
        ShowMessageBox(done, MsgIcon::Information);
}

void TfrmTables::ExportCSVClick(const QString& given)
{
    // Exports the current page's table, or the grid's table; SQL file results have no table and
    // export nothing.
    TDetailPage* p = Page(pcTables->currentIndex());
    const QString table = p ? p->Table : GridTable();
    if (table.isEmpty())
        return;
    QString file = given;
    if (file.isEmpty()) {
        const QString folder = Config->strExportDir.isEmpty() ? Config->DataPath : Config->strExportDir;
        // Proposes "<table>.csv" in the last export folder, or in the data folder the first time.
        file = ChooseFile ? ChooseFile(this, Tr("Export to CSV"), QDir(folder).filePath(table + QStringLiteral(".csv")),
                                       QStringLiteral("CSV Files (*.CSV *.csv);;Text Files (*.TXT *.txt);;All Files (*)"),
                                       true)
                          : QString();
        if (file.isEmpty())
            return;
        // A name typed without an extension gets ".csv".
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".csv");
        // Remembers the folder, with a trailing slash, for the next export. A file passed in by
        // the caller skips the dialog and leaves this setting alone.
        Config->strExportDir = QFileInfo(file).absolutePath() + QLatin1Char('/');
    }
    Guarded([&] {
        // A failed export shows the error carried by the result.
        if (const AtomicFile::Result r = ExportTable(table, file); !r)
            ShowMessageBox(r.error, MsgIcon::Warning);
    });
}

void TfrmTables::ImportCSVClick()
{
    // A modal wizard started in the data folder; the grid and page are refreshed only when it
    // finishes with Accepted.
    TfrmImportCSV wizard(DM, Config->DataPath, this);
    if (wizard.Execute() == QDialog::Accepted)
        RefreshGrid();
}

// --- find and replace

int TfrmTables::SearchColumn() const
{
    // Searching follows the grid's current column, or column 0 when there is no current cell.
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.column() : 0;
}

QString TfrmTables::CellText(int row, int column) const
{
    // Read through the proxy, so the search compares the text the grid displays.
    return m_ticks->index(row, column).data(Qt::DisplayRole).toString();
}

void TfrmTables::FindClick()
{
    // Opens the panel in find mode and puts the current position at the first row, so the first
    // Find Next checks the top row itself.
    gbFind->setTitle(Tr("Find"));
    m_replacing = false;
    for (QWidget* w : std::initializer_list<QWidget*>{lblReplaceText, edtReplaceText, btnReplace, btnReplaceAll})
        w->hide();
    if (pcTables->currentWidget() == tsDetail && m_ticks->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_ticks->index(0, SearchColumn()));
    else if (TDetailPage* p = Page(pcTables->currentIndex()); p && p->Object()->rowCount() > 0)
        p->Move(0);
    m_findNextStep = false;
    gbFind->show();
    edtFindText->setFocus();
}

void TfrmTables::ReplaceClick()
{
    // A replace can touch many rows: a copy of the data comes first.
    BackupData(true);
    // FindClick hides the replace widgets and clears m_replacing, so it runs first and replace
    // mode is set up after it.
    FindClick();
    gbFind->setTitle(Tr("Replace"));
    m_replacing = true;
    for (QWidget* w : std::initializer_list<QWidget*>{lblReplaceText, edtReplaceText, btnReplace, btnReplaceAll})
        w->show();
}

bool TfrmTables::FindNext()
{
    // Searches one column: the grid's current column, or on a page the focused editor's column,
    // then the last focused one, then the first field. After a match m_findNextStep is set, so the
    // next call starts one row past it.
    const QString search = edtFindText->text();
    if (search.isEmpty())
        return false;
    const bool down = !rbUp->isChecked();
    const bool matchCase = chkMatchCase->isChecked();
    TDetailPage* page = Page(pcTables->currentIndex());
    QString pageColumn;
    if (page) {
        pageColumn = page->FocusedColumn();
        if (pageColumn.isEmpty() && !page->Fields.empty())
            pageColumn = page->Fields.front().column.name;
    }
    const int column = SearchColumn();
    const auto count = [&] { return page ? page->Object()->rowCount() : m_ticks->rowCount(); };
    const auto more = [&] {
        if (page && page->Object()->canFetchMore()) {
            page->Object()->fetchMore();
            return true;
        }
        if (!page && m_ticks->canFetchMore({})) {
            m_ticks->fetchMore({});
            return true;
        }
        return false;
    };
    const auto text = [&](int row) {
        if (page) {
            const QVariant v = page->Object()->Value(row, pageColumn);
            return v.isNull() ? QString() : Engine::StoredText(v);
        }
        return CellText(row, column);
    };
    const int start = page ? page->Row : DBGrid1->currentIndex().row();
    int row = std::max(start, 0);
    if (m_findNextStep)
        row += down ? 1 : -1;
    // Going down past the loaded rows fetches more and tries the same row again, because
    // `continue` does not advance the row. For example, with 3 rows loaded and more available, row
    // 3 triggers a fetch and is then checked. Going up stops after row 0.
    while (row >= 0) {
        if (row >= count() && !(down && more()))
            break;
        if (row >= count())
            continue;
        if (Matches(text(row), search, matchCase)) {
            if (page)
                page->Move(row);
            else
                DBGrid1->setCurrentIndex(m_ticks->index(row, column));
            m_findNextStep = true;
            return true;
        }
        row += down ? 1 : -1;
    }
    // With no match, the position returns to where the search started.
    ShowMessageBox(Tr("No matches found."), MsgIcon::Information);
    if (page)
        page->Move(start);
    else if (start >= 0)
        DBGrid1->setCurrentIndex(m_ticks->index(start, column));
    return false;
}

namespace {
// A row of the grid as the rules name it: its key, or every column's value.
RowRef RefOf(const TPagedList* list, const QString& table, int row)
{
    // A row is named by its key value alone when the table has a key, and otherwise by every
    // column's value in TableColumns order, which DeleteRows and UpdateCell use to find it.
    RowRef ref;
    const QString key = TableKey(table);
    if (!key.isEmpty()) {
        ref.values << list->Value(row, key);
        return ref;
    }
    for (const ColumnInfo& c : TableColumns(table))
        ref.values << list->Value(row, c.name);
    return ref;
}
}  // namespace

bool TfrmTables::ReplaceOne()
{
    // Clearing the step flag makes FindNext check the current row first, so a match under the
    // cursor is replaced rather than skipped. FindNext then sets the flag again, so the next
    // replace moves on.
    m_findNextStep = false;
    if (!FindNext())
        return false;
    const QString search = edtFindText->text(), replacement = edtReplaceText->text();
    if (TDetailPage* page = Page(pcTables->currentIndex())) {
        QString column = page->FocusedColumn();
        if (column.isEmpty())
            column = page->Fields.front().column.name;
        TTable* t = page->Object();
        // Only the first occurrence in the field is replaced, and the result goes through the
        // table's own Edit, SetValue and Post; a refusal at any step returns false.
        const QString now = Engine::StoredText(t->Value(page->Row, column));
        if (!t->Edit(page->Row) ||
            !t->SetValue(page->Row, column, TypedValue(page->Table, column, ReplaceFirst(now, search, replacement))) ||
            !t->Post())
            return false;
        NotifyDataChanged(page->Table);
        page->Load();
        return true;
    }
    const QString table = GridTable();
    if (table.isEmpty())
        return false;
    const int row = DBGrid1->currentIndex().row();
    // Grid columns are in TableColumns order, because the list was built from it, so the current
    // column's index gives its name.
    const QString column = TableColumns(table)[size_t(SearchColumn())].name;
    CheckReplaceable(table, column);
    const QVariant stored = m_list->Value(row, column);
    const bool done = UpdateCell(table, RefOf(m_list, table, row), column,
                                 ReplaceFirst(stored.isNull() ? QString() : stored.toString(), search, replacement));
    const int col = SearchColumn();
    // The list is reloaded to show the new value, and the current cell is set back to the same row
    // and column.
    m_list->Refresh();
    DBGrid1->setCurrentIndex(m_ticks->index(row, col));
    return done;
}

void TfrmTables::ReplaceAllClick()
{
    TDetailPage* page = Page(pcTables->currentIndex());
    // Replaces through the whole column of the table, not just loaded rows, using the same column
    // choice as ReplaceOne.
    const QString table = page ? page->Table : GridTable();
    if (table.isEmpty())
        return;
    QString column;
    if (page) {
        column = page->FocusedColumn();
        if (column.isEmpty())
            column = page->Fields.front().column.name;
    } else {
        column = TableColumns(table)[size_t(SearchColumn())].name;
    }
    const int changed = ReplaceAll(table, column, edtFindText->text(), edtReplaceText->text());
    if (changed == 0)
        ShowMessageBox(Tr("No matches found."), MsgIcon::Information);
    RefreshGrid();
}

// --- the clipboard and deletes

std::vector<std::vector<QVariant>> TfrmTables::TickedValues(const QList<int>& rows) const
{
    // Each ticked row's values in TableColumns order, which CopyClick pairs with the column kinds
    // by index.
    std::vector<std::vector<QVariant>> out;
    const std::vector<ColumnInfo> cols = TableColumns(GridTable());
    for (int row : rows) {
        std::vector<QVariant> values;
        for (const ColumnInfo& c : cols)
            values.push_back(m_list->Value(row, c.name));
        out.push_back(std::move(values));
    }
    return out;
}

// Each ticked row becomes one CopyLine of its values formatted for the clipboard by column kind;
// lines are joined with CRLF.
void TfrmTables::CopyClick()
{
    const QString table = GridTable();
    if (table.isEmpty())
        return;
    const std::vector<ColumnInfo> cols = TableColumns(table);
    QStringList lines;
    for (const std::vector<QVariant>& row : TickedValues(m_ticks->Ticked())) {
        QStringList values;
        for (size_t i = 0; i < cols.size(); ++i)
            values << ClipboardText(cols[i].kind, row[i]);
        lines << CopyLine(values);
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

bool TfrmTables::CheckTicked()
{
    // Ticked-row commands need the Detail tab, at least one ticked row and a table on the grid.
    // SQL file results fail the last check without a message.
    if (pcTables->currentWidget() != tsDetail) {
        ShowMessageBox(Tr("This operation can only be performed in detail view."), MsgIcon::Warning);
        return false;
    }
    if (m_ticks->Ticked().isEmpty()) {
        ShowMessageBox(Tr("No records are selected. Select records by checking to box to the left of the desired "
                          "records."),
                       MsgIcon::Warning);
        return false;
    }
    return !GridTable().isEmpty();
}

void TfrmTables::CutClick()
{
    // Copies first, then collects the row references before deleting, since row numbers shift once
    // rows go.
    if (!CheckTicked())
        return;
    CopyClick();
    const QString table = GridTable();
    std::vector<RowRef> refs;
    for (int row : m_ticks->Ticked())
        refs.push_back(RefOf(m_list, table, row));
    Guarded([&] { DeleteRows(table, refs); });
    RefreshGrid();
}

void TfrmTables::PasteClick()
{
    const QString table = GridTable();
    if (table.isEmpty())
        return;
    // The clipboard text is handed to PasteRows for parsing into rows of the grid's table.
    const QString text = QApplication::clipboard()->text();
    Guarded([&] { PasteRows(table, text); });
    RefreshGrid();
}

void TfrmTables::InsertClick()
{
    // On the Detail tab, Insert first switches to the visible page that edits the grid's table, at
    // tab i + 1; that switch opens the page before the row is appended. A table without such a
    // page stays on the grid, and nothing is inserted.
    const QString table = pcTables->currentWidget() == tsDetail ? GridTable() : QString();
    if (!table.isEmpty()) {
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i]->Table == table && pcTables->isTabVisible(int(i) + 1)) {
                pcTables->setCurrentIndex(int(i) + 1);
                break;
            }
    }
    if (Page(pcTables->currentIndex()))
        Navigate(btnInsert);
}

void TfrmTables::DeleteSelectedClick()
{
    if (!CheckTicked())
        return;
    // Asks with the default buttons, so only Yes proceeds.
    if (AskConfirmation(Tr("Delete selected records?")) != Btn::Yes)
        return;
    const QString table = GridTable();
    std::vector<RowRef> refs;
    for (int row : m_ticks->Ticked())
        refs.push_back(RefOf(m_list, table, row));
    Guarded([&] { DeleteRows(table, refs); });
    RefreshGrid();
}

QString TfrmTables::TableCaption() const
{
    // The entry's radio button text on the Detail tab, and the tab text elsewhere.
    if (pcTables->currentWidget() == tsDetail)
        return TableChoice->button(m_entry) ? TableChoice->button(m_entry)->text() : QString();
    return pcTables->tabText(pcTables->currentIndex());
}

void TfrmTables::DeleteAllClick()
{
    // Restricted non-administrators are refused before any table is touched. Everyone else must
    // confirm with Ok, and the prompt names the table by its caption.
    if (RestrictedNotAdmin()) {
        ShowMessageBox(Tr("Only Administrators may empty tables."), MsgIcon::Warning);
        return;
    }
    TDetailPage* page = Page(pcTables->currentIndex());
    const QString table = page ? page->Table : GridTable();
    if (table.isEmpty())
        return;
    if (AskConfirmation(Tr("Delete all records in the") + QLatin1Char(' ') + TableCaption() + QLatin1Char(' ') +
                            Tr("table?"),
                        Btn::Ok | Btn::Cancel) != Btn::Ok)
        return;
    Guarded([&] { DeleteAll(table); });
    RefreshGrid();
}

void TfrmTables::ArchiveSelectedClick(bool unArchive)
{
    if (!CheckTicked())
        return;
    // Moves ticked Time History rows into the archive, or archived rows back when unArchive is
    // set, by their ID column; the grid is refreshed only when the move reports success.
    QList<qint64> ids;
    for (int row : m_ticks->Ticked())
        ids << m_list->Value(row, QStringLiteral("ID")).toLongLong();
    if (MoveSelectedRecords(unArchive, ids))
        RefreshGrid();
}

void ShowDataManager(QWidget* parent, int entry)
{
    // Modal. An entry of zero or more opens that entry on the Detail tab; a negative one restores
    // the saved table and tab.
    TfrmTables frm(parent);
    frm.StartOn = entry;
    frm.exec();
}
