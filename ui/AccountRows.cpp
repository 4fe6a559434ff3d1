/*
 * Builds the client, project and task rows of a window that picks an account, and adds the date
 * row, the sunken box and the comment box around them. The constructor makes each row in design
 * order (a label, a selector that reads its list only when needed, and a "+" button), stores the
 * widgets in the public members and connects each selector's activated signal to the matching
 * chosen signal. ApplySettings runs column order, type-ahead, terms and placement in that order.
 * PlaceRows reorders the layout by rank and rebuilds the tab order, which SetTabNeighbours also
 * rebuilds. Selection, look-up and fill calls forward to the free helpers of AccountCombo.h.
 */
#include "ui/AccountRows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/fAddField.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// Object names and untranslated texts of one row; hint is the "+" button's tooltip, which also
// becomes its accessible name.
struct RowNames {
    const char *row, *label, *text, *selector, *button, *hint;
};

// Task, and any value the switch does not name, falls through to the task names after the switch.
RowNames NamesOf(TAccountKind kind)
{
    switch (kind) {
    case TAccountKind::Client: return {"rowClient", "lblClient", "Client", "cboClient", "btnNewClient", "New client"};
    case TAccountKind::Project:
        return {"rowProject", "lblProject", "Project", "cboProject", "btnNewProject", "New project"};
    case TAccountKind::Task: break;
    }
    return {"rowTask", "lblTask", "Task", "cboTask", "btnNewTask", "New task"};
}

// The order rows are built in and the order SetTabOrder matches each layout slot against; the
// order shown on screen comes from the ranking in PlaceRows.
constexpr TAccountKind kDesignOrder[] = {TAccountKind::Client, TAccountKind::Project, TAccountKind::Task};
}  // namespace

TAccountRows::TAccountRows(QWidget* parent, int selectorWidth, TTaskWording wording)
    : QWidget(parent), m_wording(wording)
{
    setObjectName(QStringLiteral("AccountRows"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    for (TAccountKind kind : kDesignOrder) {
        const RowNames n = NamesOf(kind);
        auto* row = new QWidget(this);
        row->setObjectName(QString::fromLatin1(n.row));
        auto* g = new QGridLayout(row);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(1);
        auto* lbl = new QLabel(Translate(QString::fromLatin1(n.text)), row);
        lbl->setObjectName(QString::fromLatin1(n.label));
        auto* cbo = new TAccountCombo(row);
        cbo->setObjectName(QString::fromLatin1(n.selector));
        cbo->setAccessibleName(Translate(QString::fromLatin1(n.text)));
        cbo->setMinimumWidth(selectorWidth);
        cbo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A closed box shows one row: its list of thousands waits until it is opened or typed into.
        cbo->SetReadWhenNeeded(true);
        // The label's mnemonic moves focus to the selector.
        lbl->setBuddy(cbo);
        auto* btn = new QToolButton(row);
        btn->setObjectName(QString::fromLatin1(n.button));
        btn->setText(QStringLiteral("+"));
        btn->setToolTip(Translate(QString::fromLatin1(n.hint)));
        btn->setAccessibleName(btn->toolTip());
        // StrongFocus makes the button take focus by Tab as well as by click, so it is a stop in
        // the chain SetTabOrder builds.
        btn->setFocusPolicy(Qt::StrongFocus);
        // The label spans both grid columns of the top line; the selector and button share the
        // second, and column 0 stretches so only the selector takes spare width.
        g->addWidget(lbl, 0, 0, 1, 2);
        g->addWidget(cbo, 1, 0);
        g->addWidget(btn, 1, 1);
        g->setColumnStretch(0, 1);
        m_layout->addWidget(row);
        // kind is captured by value, so each row's button adds an account of its own kind.
        connect(btn, &QToolButton::clicked, this, [this, kind] { NewAccount(kind); });
        switch (kind) {
        case TAccountKind::Client:
            // Stores the four widgets in this kind's public members, where Row, Label, Selector
            // and Button read them back.
            std::tie(rowClient, lblClient, cboClient, btnNewClient) = std::tuple(row, lbl, cbo, btn);
            // activated fires only when a person picks a row, so the chosen signals never fire
            // from fills or from SelectByID.
            connect(cbo, &QComboBox::activated, this, &TAccountRows::clientChosen);
            break;
        case TAccountKind::Project:
            std::tie(rowProject, lblProject, cboProject, btnNewProject) = std::tuple(row, lbl, cbo, btn);
            connect(cbo, &QComboBox::activated, this, &TAccountRows::projectChosen);
            break;
        case TAccountKind::Task:
            std::tie(rowTask, lblTask, cboTask, btnNewTask) = std::tuple(row, lbl, cbo, btn);
            connect(cbo, &QComboBox::activated, this, &TAccountRows::taskChosen);
            break;
        }
    }
}

// Task, or any other value, maps to the task member; the same holds for Label, Selector and
// Button.
QWidget* TAccountRows::Row(TAccountKind kind) const
{
    return kind == TAccountKind::Client ? rowClient : kind == TAccountKind::Project ? rowProject : rowTask;
}

QLabel* TAccountRows::Label(TAccountKind kind) const
{
    return kind == TAccountKind::Client ? lblClient : kind == TAccountKind::Project ? lblProject : lblTask;
}

TAccountCombo* TAccountRows::Selector(TAccountKind kind) const
{
    return kind == TAccountKind::Client ? cboClient : kind == TAccountKind::Project ? cboProject : cboTask;
}

QToolButton* TAccountRows::Button(TAccountKind kind) const
{
    return kind == TAccountKind::Client ? btnNewClient : kind == TAccountKind::Project ? btnNewProject : btnNewTask;
}

void TAccountRows::ApplySettings()
{
    ApplyColumnOrder();
    ApplyTypeAhead();
    ApplyTerms();
    PlaceRows();
}

void TAccountRows::ApplyColumnOrder()
{
    // The narrow column is the ID column.
    for (TAccountCombo* c : {cboClient, cboProject, cboTask}) {
        // Column() reads a pending list before it returns, so this loop reads all three lists. For
        // example, with IDs set to come last, widths 80 and 175 mean the ID column is first (80 <
        // 175), so the columns swap and the rows are emptied. Equal widths never swap.
        const int w0 = c->Column(0).Width, w2 = c->Column(2).Width;
        if ((!Config->IDsInFirstColumn && w0 < w2) || (Config->IDsInFirstColumn && w2 < w0))
            SwapListColumns(c, 0, 2);
    }
}

void TAccountRows::ApplyTypeAhead()
{
    for (TAccountCombo* c : {cboClient, cboProject, cboTask})
        c->SetAutoFill(Config->AutoFill);
}

void TAccountRows::ApplyTerms()
{
    // Without firm terms the labels and accessible names keep the translated texts set at
    // construction.
    if (!RowsUseFirmTerms())
        return;
    for (TAccountKind kind : kDesignOrder) {
        Label(kind)->setText(FirmTerm(kind));
        Selector(kind)->setAccessibleName(FirmTerm(kind));
    }
}

void TAccountRows::PlaceRows()
{
    // Each ranked row is taken out of the layout and put back at index i, so the ranked rows end
    // up at the top in rank order. Removing only detaches a row from the layout; the row widget is
    // not deleted.
    const auto ranked = RankedAccountRows();
    for (TAccountKind kind : ranked)
        m_layout->removeWidget(Row(kind));
    for (size_t i = 0; i < ranked.size(); ++i) {
        m_layout->insertWidget(int(i), Row(ranked[i]));
        // A hidden row leaves no gap: the rows below it close up.
        Row(ranked[i])->setVisible(AccountRowShown(ranked[i]));
    }
    // The tab order follows layout order, so it has to be rebuilt after the rows move.
    SetTabOrder();
}

void TAccountRows::SetTabNeighbours(QWidget* before, std::vector<QWidget*> after)
{
    m_tabBefore = before;
    m_tabAfter = std::move(after);
    SetTabOrder();
}

void TAccountRows::SetTabOrder()
{
    // Builds the chain: before, then the selector and button of each row in layout order (not
    // design order), then after. For example, before = a date picker and ranks Project, Client,
    // Task give picker, cboProject, btnNewProject, cboClient, btnNewClient, cboTask, btnNewTask,
    // then the after widgets.
    std::vector<QWidget*> order;
    if (m_tabBefore)
        order.push_back(m_tabBefore);
    for (int i = 0; i < m_layout->count(); ++i)
        for (TAccountKind kind : kDesignOrder)
            if (m_layout->itemAt(i)->widget() == Row(kind))
                order.insert(order.end(), {Selector(kind), Button(kind)});
    order.insert(order.end(), m_tabAfter.begin(), m_tabAfter.end());
    // Links each neighbouring pair; a chain of fewer than two widgets sets nothing.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TAccountRows::NewAccount(TAccountKind kind)
{
    // A non-empty refusal is warned about and nothing is added.
    if (const QString refusal = NewAccountRefusal(kind, m_wording); !refusal.isEmpty()) {
        Warn(refusal);
        return;
    }
    // A task is added under the project selected now; clients and projects get an empty parent.
    const QString parent = kind == TAccountKind::Task ? SelectedProjectID() : QString();
    const QString id = AddAccount(AccountTerm(kind), QString(), parent, this);
    // An empty ID means no account was added: no signal is emitted and the selection stays as it
    // was.
    if (id.isEmpty())
        return;
    // Emitted before selecting, so the window's refill puts the new row into the list and
    // SelectByID can find it.
    emit accountAdded(kind, id);
    // SelectByID emits no change signals, so the choice is reported explicitly below.
    SelectByID(Selector(kind), id);
    // Chosen as a person would choose it, so the window's change rules follow.
    switch (kind) {
    case TAccountKind::Client: emit clientChosen(); break;
    case TAccountKind::Project: emit projectChosen(); break;
    case TAccountKind::Task: emit taskChosen(); break;
    }
}

// These forward to the free helpers, which neither read a pending list nor emit change signals.
QString TAccountRows::SelectedClientID() const { return GetSelectedID(cboClient); }
QString TAccountRows::SelectedProjectID() const { return GetSelectedID(cboProject); }
QString TAccountRows::SelectedTaskID() const { return GetSelectedID(cboTask); }
bool TAccountRows::SelectClient(const QString& id) { return SelectByID(cboClient, id); }
bool TAccountRows::SelectProject(const QString& id) { return SelectByID(cboProject, id); }
bool TAccountRows::SelectTask(const QString& id) { return SelectByID(cboTask, id); }
bool TAccountRows::Lists(TAccountKind kind, const QString& id) const { return Selector(kind)->ListsID(id); }
// These selectors read when needed, so the fills leave each list pending until its rows are first
// needed.
void TAccountRows::FillClientList() { FillClients(cboClient); }
void TAccountRows::FillProjectList(const QString& clientID, bool limitToClient)
{
    FillProjects(cboProject, clientID, limitToClient);
}
void TAccountRows::FillTaskList(const QString& projectID) { FillTasks(cboTask, projectID); }

// Returns the picker and hands the label back through label. The picker gets stretch 1 to take the
// row's spare width. The configured short date format is used only when Config exists and the
// format is non-empty; otherwise QDateEdit keeps its own format.
QDateEdit* AddDateRow(QWidget* window, QBoxLayout* layout, const char* pickerName, QLabel** label)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    *label = new QLabel(Translate(QStringLiteral("Date")), window);
    (*label)->setObjectName(QStringLiteral("lblDate"));
    auto* picker = new QDateEdit(window);
    picker->setObjectName(QString::fromLatin1(pickerName));
    picker->setCalendarPopup(true);
    if (Config && !Config->ShortDateFormat.isEmpty())
        picker->setDisplayFormat(Config->ShortDateFormat);
    picker->setAccessibleName((*label)->text());
    (*label)->setBuddy(picker);
    row->addWidget(*label);
    row->addWidget(picker, 1);
    layout->addLayout(row);
    return picker;
}

// The box is added to layout, and the rows become the first widget of the box's own layout.
QFrame* AddRowsBox(QWidget* window, QBoxLayout* layout, TAccountRows* rows)
{
    auto* box = new QFrame(window);
    box->setObjectName(QStringLiteral("spBox"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(8, 6, 8, 8);
    inner->setSpacing(4);
    inner->addWidget(rows);
    layout->addWidget(box);
    return box;
}

// Editable with NoInsert, so pressing Enter keeps the typed text without adding it to the list;
// the width hint allows at least 8 characters.
QComboBox* MakeCommentBox(QWidget* parent, QLabel** label)
{
    *label = new QLabel(Translate(QStringLiteral("Comments")), parent);
    (*label)->setObjectName(QStringLiteral("lblComments"));
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cboComments"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setAccessibleName((*label)->text());
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    (*label)->setBuddy(box);
    return box;
}

// Collects the items from index 0 upward; an empty box gives an empty list.
QStringList ListedComments(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
