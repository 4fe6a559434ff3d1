/*
 * Shows a dialog that gives users accounts of one kind (AccountType), with users in a tree on the
 * left and the active accounts in a list on the right. FormShow reads the accounts, the logins and
 * the existing assignment rows, then builds m_nodes with one UserNode per top-level tree item in
 * the same order, so a top-level index is also an index into m_nodes. Account children are built
 * only when a user is first expanded, and kFilledRole marks that. Accounts are assigned by
 * dragging IDs out of the list, by Enter on a user or by the Assign button, and removed by Delete
 * or the context menu. Each change is written through Assignments first, and m_nodes and the tree
 * change only when that write succeeds.
 */
#include "security/fManageEmployeeAccounts.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>

#include "ui/Shell.h"
#include "base/Prompt.h"
#include "data/store/Assignments.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory that builds the window with its default arguments under its object name; the
// bool only makes the call run during static initialisation.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmManageEmployeeAccounts"),
                                                             [] { return new TfrmManageEmployeeAccounts; });

namespace {
// FillChildren sets this on a user item once its account children exist. AssignTo reads it to
// decide whether new accounts also need tree items or only go into m_nodes.
constexpr int kFilledRole = Qt::UserRole + 1;  // a user's account nodes have been made
}

// ---------------------------------------------------------------------------------------------

const QString TAccountListModel::MimeType = QStringLiteral("application/x-hourvane-account-ids");

// Rows can be selected and dragged but not edited or dropped on. The invalid root index gets no
// flags, so the list accepts no drops between rows either.
Qt::ItemFlags TAccountListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TAccountListModel::mimeTypes() const { return {MimeType}; }

// Sorting by row sends the IDs in list order, whatever order they were selected in: picking row 5,
// then row 2, sends row 2's ID, a newline, then row 5's. The drag takes over the returned
// QMimeData.
QMimeData* TAccountListModel::mimeData(const QModelIndexList& indexes) const
{
    QModelIndexList sorted = indexes;
    std::sort(sorted.begin(), sorted.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList ids;
    for (const QModelIndex& i : sorted)
        ids << i.data().toString();
    auto* mime = new QMimeData;
    mime->setData(MimeType, ids.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

// ---------------------------------------------------------------------------------------------

QTreeWidgetItem* TUserTree::UserAt(const QPoint& pos) const
{
    // Only an item with no parent is a user; a point over an account child or over empty space
    // gives null, which makes moves and drops refuse.
    QTreeWidgetItem* item = itemAt(pos);
    return item && !item->parent() ? item : nullptr;
}

// Any drag carrying the account format is let in wherever it enters; dragMoveEvent then decides
// per position.
void TUserTree::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasFormat(TAccountListModel::MimeType))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TUserTree::dragMoveEvent(QDragMoveEvent* e)
{
    // Accepting only over a user makes the cursor show no-drop over account children and empty
    // space while dragging.
    if (e->mimeData()->hasFormat(TAccountListModel::MimeType) && UserAt(e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TUserTree::dropEvent(QDropEvent* e)
{
    QTreeWidgetItem* user = UserAt(e->position().toPoint());
    // The drop point is checked again, because a drop may be delivered without a final move event
    // at that spot.
    if (!user || !e->mimeData()->hasFormat(TAccountListModel::MimeType)) {
        e->ignore();
        return;
    }
    const QString ids = QString::fromUtf8(e->mimeData()->data(TAccountListModel::MimeType));
    e->acceptProposedAction();
    // SkipEmptyParts turns an empty payload into an empty list, which AssignTo ignores.
    emit accountsDropped(user, ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

void TUserTree::keyPressEvent(QKeyEvent* e)
{
    QTreeWidgetItem* item = currentItem();
    // Returning without the base handler keeps Enter on a user from also doing the tree's default
    // action; Delete acts only on account children, and every other key keeps normal navigation.
    if (item && !item->parent() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        emit assignRequested(item);
        return;
    }
    if (item && item->parent() && e->key() == Qt::Key_Delete) {
        emit deleteRequested(item);
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void TUserTree::contextMenuEvent(QContextMenuEvent* e)
{
    QTreeWidgetItem* item = nullptr;
    QPoint at = e->globalPos();
    // A menu opened from the keyboard is placed at the centre of the current item rather than at
    // the pointer. A mouse menu maps the point into viewport coordinates, because itemAt expects
    // those. The item may be null, and ShowMenu ignores both null and user items.
    if (e->reason() == QContextMenuEvent::Keyboard) {
        item = currentItem();
        if (item)
            at = viewport()->mapToGlobal(visualItemRect(item).center());
    } else {
        item = itemAt(viewport()->mapFrom(this, e->pos()));
    }
    emit menuRequested(item, at);
}

// ---------------------------------------------------------------------------------------------

TfrmManageEmployeeAccounts::TfrmManageEmployeeAccounts(AccountKind accountType, QWidget* parent)
    : TRecordWindow(parent), AccountType(accountType)
{
    setObjectName(QStringLiteral("frmManageEmployeeAccounts"));
    setWindowTitle(QStringLiteral("Manage User Accounts"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Shown again, it reads the table again: others may have changed it meanwhile.
    SetFilledOnEveryShow(true);

    tvUsers = new TUserTree(this);
    tvUsers->setObjectName(QStringLiteral("tvUsers"));
    tvUsers->setHeaderHidden(true);
    tvUsers->setColumnCount(1);
    tvUsers->setAcceptDrops(true);
    // In an item view the viewport gets the drag events, so it must accept drops as well as the
    // tree itself.
    tvUsers->viewport()->setAcceptDrops(true);
    tvUsers->setDragDropMode(QAbstractItemView::DropOnly);
    tvUsers->setDropIndicatorShown(true);
    tvUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    tvUsers->setAccessibleName(QStringLiteral("Users"));
    tvUsers->setMinimumSize(200, 260);
    lblUsers = new QLabel(QStringLiteral("Users"), this);
    lblUsers->setObjectName(QStringLiteral("lblUsers"));
    lblUsers->setBuddy(tvUsers);

    Accounts = new TAccountListModel(this);
    lstAccounts = new QListView(this);
    lstAccounts->setObjectName(QStringLiteral("lstAccounts"));
    lstAccounts->setModel(Accounts);
    // Tens of thousands of rows: one height for all keeps opening and scrolling quick.
    lstAccounts->setUniformItemSizes(true);
    // Extended selection lets several accounts be dragged or assigned in one step.
    lstAccounts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstAccounts->setDragEnabled(true);
    lstAccounts->setDragDropMode(QAbstractItemView::DragOnly);
    // Copy matches the model's only drag action, so a drag never removes rows from the list.
    lstAccounts->setDefaultDropAction(Qt::CopyAction);
    lstAccounts->setMinimumSize(200, 260);
    lblAccounts = new QLabel(this);
    lblAccounts->setObjectName(QStringLiteral("lblAccounts"));
    lblAccounts->setBuddy(lstAccounts);

    btnAssign = new QPushButton(QStringLiteral("<< &Assign"), this);
    btnAssign->setObjectName(QStringLiteral("btnAssign"));
    btnAssign->setToolTip(QStringLiteral("Give the selected accounts to the chosen user"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With auto-default off, no button becomes the dialog's default, so Enter in the tree reaches
    // TUserTree as an assign request rather than a button click.
    for (QPushButton* b : {btnAssign, btnHelp, btnClose})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblUsers, 0, 0);
    grid->addWidget(lblAccounts, 0, 1);
    grid->addWidget(tvUsers, 1, 0);
    grid->addWidget(lstAccounts, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAssign);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    resize(520, 420);

    setTabOrder(tvUsers, lstAccounts);
    setTabOrder(lstAccounts, btnAssign);
    setTabOrder(btnAssign, btnHelp);
    setTabOrder(btnHelp, btnClose);

    // Account children are created on first expansion instead of in FormShow.
    connect(tvUsers, &QTreeWidget::itemExpanded, this, &TfrmManageEmployeeAccounts::FillChildren);
    connect(tvUsers, &TUserTree::accountsDropped, this, &TfrmManageEmployeeAccounts::AssignTo);
    connect(tvUsers, &TUserTree::assignRequested, this,
            [this](QTreeWidgetItem* user) { AssignTo(user, SelectedAccounts()); });
    connect(tvUsers, &TUserTree::deleteRequested, this, &TfrmManageEmployeeAccounts::DeleteAssignment);
    connect(tvUsers, &TUserTree::menuRequested, this, &TfrmManageEmployeeAccounts::ShowMenu);
    // The current tree item may be an account child; UserOf climbs to its user, so Assign works
    // whichever node is selected.
    connect(btnAssign, &QPushButton::clicked, this,
            [this] { AssignTo(UserOf(tvUsers->currentItem()), SelectedAccounts()); });
    // The help topic number depends on AccountType; one lambda serves both the button and the
    // platform's help key.
    const auto help = [this] { OpenHelpTopic(QStringLiteral("topic%1").arg(AssignmentHelpTopic(AccountType))); };
    connect(btnHelp, &QPushButton::clicked, this, help);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, help);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmManageEmployeeAccounts::FormShow()
{
    // Captions, labels and hints are set here from AccountType, on every show.
    setWindowTitle(AssignmentCaption(AccountType));
    lblAccounts->setText(AssignmentListLabel(AccountType));
    lstAccounts->setAccessibleName(lblAccounts->text());
    const QString hint = AssignmentHint(AccountType);
    lstAccounts->setToolTip(hint);
    tvUsers->setToolTip(hint);

    QStringList accounts, logins;
    std::vector<std::pair<QString, QString>> rows;
    // All three reads share one Guarded call, and the views are then filled from whatever the
    // variables hold.
    Guarded([&] {
        accounts = Assignments::ActiveAccounts(AccountType);
        logins = Assignments::LoginsOf(AssignmentLoginSource());
        rows = Assignments::All(AccountType);
    });
    Accounts->setStringList(accounts);
    // m_nodes is replaced before the tree is rebuilt, so the top-level order below always matches
    // it.
    m_nodes = BuildUserNodes(logins, rows);
    // Clearing also drops the old filled children; the new items carry no kFilledRole and fill
    // again on expansion.
    tvUsers->clear();
    QList<QTreeWidgetItem*> top;
    top.reserve(qsizetype(m_nodes.size()));
    for (const UserNode& n : m_nodes) {
        auto* item = new QTreeWidgetItem(QStringList{n.loginID});
        // Account nodes are made when a user is opened: a firm may have thousands.
        item->setChildIndicatorPolicy(n.accounts.isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                           : QTreeWidgetItem::ShowIndicator);
        top << item;
    }
    tvUsers->addTopLevelItems(top);
    if (!top.isEmpty())
        tvUsers->setCurrentItem(top.first());
    tvUsers->setFocus();
}

void TfrmManageEmployeeAccounts::FillChildren(QTreeWidgetItem* user)
{
    const int index = tvUsers->indexOfTopLevelItem(user);
    // A negative index means the expanded item is not a user. The filled flag stops a second
    // expansion from adding the same children twice.
    if (index < 0 || user->data(0, kFilledRole).toBool())
        return;
    user->setData(0, kFilledRole, true);
    QList<QTreeWidgetItem*> children;
    for (const QString& account : m_nodes[size_t(index)].accounts)
        children << new QTreeWidgetItem(QStringList{account});
    user->addChildren(children);
    // Once children exist, the arrow follows the real child count, so removing the last account
    // hides it.
    user->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QStringList TfrmManageEmployeeAccounts::SelectedAccounts() const
{
    // selectedRows comes in selection order; sorting matches the drag order, so the button, Enter
    // and a drop all pass IDs alike.
    QModelIndexList rows = lstAccounts->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList ids;
    for (const QModelIndex& i : rows)
        ids << i.data().toString();
    return ids;
}

QTreeWidgetItem* TfrmManageEmployeeAccounts::UserOf(QTreeWidgetItem* item) const
{
    // Climbs to the top-level ancestor; null stays null.
    while (item && item->parent())
        item = item->parent();
    return item;
}

void TfrmManageEmployeeAccounts::AssignTo(QTreeWidgetItem* user, const QStringList& accounts)
{
    // A null user, an account child or an empty list does nothing.
    const int index = user ? tvUsers->indexOfTopLevelItem(user) : -1;
    if (index < 0 || accounts.isEmpty())
        return;
    UserNode& node = m_nodes[size_t(index)];
    // AccountsToAdd works out the IDs to add from what node.accounts already holds; when it
    // returns none, nothing is written, but the user is still expanded.
    const QStringList add = AccountsToAdd(node.accounts, accounts);
    if (!add.isEmpty()) {
        // On a failed write the node, the tree and the expansion stay unchanged.
        if (!Guarded([&] { Assignments::Add(AccountType, node.loginID, add); }))
            return;
        node.accounts << add;
        // If the children were never built, only m_nodes grows, and the expansion below builds
        // them from m_nodes, new accounts included.
        if (user->data(0, kFilledRole).toBool())
            for (const QString& account : add)
                user->addChild(new QTreeWidgetItem(QStringList{account}));
    }
    user->setExpanded(true);
}

void TfrmManageEmployeeAccounts::DeleteAssignment(QTreeWidgetItem* item)
{
    // Only an item whose parent is a top-level user qualifies; users themselves and null give a
    // negative index.
    QTreeWidgetItem* user = item ? item->parent() : nullptr;
    const int index = user ? tvUsers->indexOfTopLevelItem(user) : -1;
    if (index < 0)
        return;
    // The question comes before any change, and a refusal leaves everything as it was.
    if (AskConfirmation(Translate(QStringLiteral("Are you sure you wish to delete this item?"))) != Btn::Yes)
        return;
    UserNode& node = m_nodes[size_t(index)];
    const QString account = item->text(0);
    if (!Guarded([&] { Assignments::Remove(AccountType, node.loginID, account); }))
        return;
    // Every row of that account went, so every node showing it goes too.
    node.accounts.removeAll(account);
    // Counting down keeps the remaining indexes valid while takeChild removes items.
    for (int i = user->childCount() - 1; i >= 0; --i)
        if (user->child(i)->text(0) == account)
            delete user->takeChild(i);
}

void TfrmManageEmployeeAccounts::ShowMenu(QTreeWidgetItem* item, const QPoint& globalPos)
{
    // Users, empty space and null get no menu.
    if (!item || !item->parent())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmAccount"));
    // The action keeps item; the menu runs modally here and is gone before the tree can change.
    AddNamedAction(&menu, "mnuDelete", "&Delete", this, [this, item] { DeleteAssignment(item); });
    menu.exec(globalPos);
}

void ShowManageEmployeeAccounts(QWidget* parent, AccountKind accountType)
{
    // Without the manager permission, only the warning is shown.
    if (!MayManageAssignments()) {
        WarnAdminsOnly();
        return;
    }
    // The dialog lives on the stack and is destroyed when exec returns.
    TfrmManageEmployeeAccounts frm(accountType, parent);
    frm.exec();
}
