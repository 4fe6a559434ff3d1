/*
 * Tests the two administrator windows. TfrmManageSecurity browses logins through a combo box, and
 * in New and Edit mode switches to an edit box with editable password and level.
 * TfrmManageEmployeeAccounts lists active accounts next to a tree of users and their assignments.
 * Checks go both through the widgets and straight to the database with small SQL helpers. TestEnv
 * records every message box and supplies queued answers, so delete and close confirmations can be
 * scripted. AssignmentWindow drives drag and drop, keys and the context menu with synthetic events
 * sent to the tree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QMimeData>
#include <QPushButton>

#include "data/DM.h"
#include "data/Sql.h"
#include "security/Login.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "security/fManageEmployeeAccounts.h"
#include "security/fManageSecurity.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// Reads the stored Password column for a login. The tests use it to compare hashes before and
// after a save.
QString StoredPassword(const QString& id)
{
    return ScalarSql(DM->Db(), QStringLiteral("SELECT Password FROM Security WHERE LoginID = ?"), {id}).toString();
}

// Returns the first column of every row, in the order the SQL yields. Queries that need a fixed
// order say ORDER BY.
QStringList Column(const char* sql)
{
    QStringList out;
    QSqlQuery q = ExecSql(DM->Db(), QString::fromLatin1(sql));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList Items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

class ManageSecurityWindow : public ::testing::Test {
protected:
    // Three logins are added before the window is shown, so they are already there when it loads.
    void SetUp() override
    {
        Secure->Security = true;
        for (const char* login : {"ann", "bob", "cy"})
            AddLogin(login, "pw");
        frm.show();
    }
    TestEnv env;
    // Declared after env, so it is constructed after the test environment and destroyed before it.
    TfrmManageSecurity frm;
};
}  // namespace

TEST_F(ManageSecurityWindow, BrowsingShowsLoginsButNeverAPassword)
{
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Manage Security"));
    // Logins appear in name order with the first one selected. U is the level a login gets when
    // AddLogin is called without one.
    EXPECT_EQ(Items(frm.cboLoginID), (QStringList{"ann", "bob", "cy"}));
    EXPECT_EQ(frm.cboLoginID->currentText(), QStringLiteral("ann"));
    EXPECT_EQ(frm.cboLevel->currentText(), QStringLiteral("U"));
    EXPECT_TRUE(frm.edtPassword->text().isEmpty()) << "the stored hash is never shown";
    EXPECT_EQ(frm.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frm.edtPassword->maxLength(), 10);
    EXPECT_EQ(frm.edtLoginID->maxLength(), 30) << "as wide as the login column";
    EXPECT_TRUE(frm.cboLoginID->isVisible());
    EXPECT_FALSE(frm.edtLoginID->isVisible());
    EXPECT_TRUE(frm.btnEdit->isEnabled());
    EXPECT_TRUE(frm.btnDelete->isEnabled());
    EXPECT_FALSE(frm.btnSave->isEnabled());
    EXPECT_FALSE(frm.edtPassword->isEnabled());
    EXPECT_FALSE(frm.cboLevel->isEnabled());
    EXPECT_EQ(frm.lblPassword->buddy(), frm.edtPassword);
    EXPECT_FALSE(frm.cboLoginID->accessibleName().isEmpty());

    // The level is changed behind the window's back. Selecting bob rereads his row, so the new M
    // appears without reopening the window.
    ExecSql(DM->Db(), "UPDATE Security SET Level = 'M' WHERE LoginID = 'bob'");
    frm.cboLoginID->setCurrentIndex(1);
    EXPECT_EQ(frm.cboLevel->currentText(), QStringLiteral("M"));
    EXPECT_TRUE(frm.edtPassword->text().isEmpty());
    Shoot(&frm, "frmManageSecurity.png");
}

TEST_F(ManageSecurityWindow, NewLoginIsSavedHashedAndSelected)
{
    // New swaps the combo box for the edit box and enables the password and level fields. Save
    // stays disabled until a login is typed and the edit box reports editingFinished, which the
    // test emits by hand because setText does not emit it.
    frm.btnNew->click();
    EXPECT_TRUE(frm.edtLoginID->isVisible());
    EXPECT_FALSE(frm.cboLoginID->isVisible());
    EXPECT_TRUE(frm.edtPassword->isEnabled());
    EXPECT_FALSE(frm.btnEdit->isEnabled());
    EXPECT_FALSE(frm.btnSave->isEnabled()) << "nothing to save before a login is typed";
    EXPECT_EQ(frm.lblLoginID->buddy(), frm.edtLoginID);

    frm.edtLoginID->setText(QStringLiteral("dee"));
    emit frm.edtLoginID->editingFinished();
    EXPECT_TRUE(frm.btnSave->isEnabled());
    frm.edtPassword->setText(QStringLiteral("s3cret"));
    frm.cboLevel->setEditText(QStringLiteral("M"));
    Shoot(&frm, "frmManageSecurity-new.png");
    // btnSaveClick returns whether the save went through. After a successful save the window is
    // back in browse mode on the new login with the password box cleared.
    EXPECT_TRUE(frm.btnSaveClick());

    EXPECT_EQ(frm.cboLoginID->currentText(), QStringLiteral("dee"));
    EXPECT_TRUE(frm.cboLoginID->isVisible());
    EXPECT_FALSE(frm.btnSave->isEnabled());
    EXPECT_TRUE(frm.btnEdit->isEnabled());
    EXPECT_TRUE(frm.edtPassword->text().isEmpty());
    EXPECT_TRUE(IsPasswordHash(StoredPassword(QStringLiteral("dee"))));
    EXPECT_EQ(CheckLogin(QStringLiteral("dee"), QStringLiteral("s3cret")), LoginAccepted);
    // The test expects the current security level to follow the level just saved.
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('M'));
}

TEST_F(ManageSecurityWindow, RefusedLevelKeepsTheWindowEditing)
{
    // Edit on the selected login, ann. X is refused with a message, the window stays in edit mode,
    // and the database keeps U.
    frm.btnEditClick();
    frm.cboLevel->setEditText(QStringLiteral("X"));
    EXPECT_FALSE(frm.btnSaveClick());
    EXPECT_TRUE(env.sawMessage(QStringLiteral("X is not a valid security level.")));
    EXPECT_TRUE(frm.edtLoginID->isVisible());
    EXPECT_TRUE(frm.btnSave->isEnabled());
    EXPECT_EQ(Column("SELECT Level FROM Security WHERE LoginID = 'ann'"), QStringList{"U"});
}

TEST_F(ManageSecurityWindow, EditWithAnEmptyPasswordBoxKeepsTheHash)
{
    // The hash is captured before the edit, so the comparison shows that saving with an empty
    // password box keeps it unchanged while the level change still goes through.
    const QString hash = StoredPassword(QStringLiteral("bob"));
    frm.cboLoginID->setCurrentIndex(1);
    frm.btnEdit->click();
    EXPECT_EQ(frm.sOldLoginID, QStringLiteral("bob"));
    EXPECT_EQ(frm.edtLoginID->text(), QStringLiteral("bob"));
    EXPECT_TRUE(frm.edtPassword->text().isEmpty());
    EXPECT_FALSE(frm.edtPassword->placeholderText().isEmpty()) << "the box says that empty keeps the password";
    frm.cboLevel->setEditText(QStringLiteral("A"));
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(StoredPassword(QStringLiteral("bob")), hash);
    EXPECT_EQ(Column("SELECT Level FROM Security WHERE LoginID = 'bob'"), QStringList{"A"});
}

TEST_F(ManageSecurityWindow, DeleteAsksAndSelectsTheLoginBefore)
{
    struct Case {
        int selected;
        std::deque<int> answers;
        QStringList left;
        QString shown;
    };
    // The cases run in sequence on one window. No keeps all three logins. Yes on bob removes him
    // and selects ann, the entry before him. Yes on ann, now first, removes her and leaves cy as
    // the only, selected entry.
    const Case cases[] = {
        {1, {Btn::No}, {"ann", "bob", "cy"}, "bob"},  // declined
        {1, {Btn::Yes}, {"ann", "cy"}, "ann"},        // the one before
        {0, {Btn::Yes}, {"cy"}, "cy"},                // the first: the last one
    };
    for (const Case& c : cases) {
        frm.cboLoginID->setCurrentIndex(c.selected);
        env.messages.clear();
        env.answers = c.answers;
        frm.btnDelete->click();
        ASSERT_EQ(env.messages.size(), 1u);
        EXPECT_EQ(env.messages[0].text, QStringLiteral("Are you sure you want to delete this LoginID?"));
        EXPECT_EQ(Column("SELECT LoginID FROM Security ORDER BY LoginID"), c.left);
        EXPECT_EQ(Items(frm.cboLoginID), c.left);
        EXPECT_EQ(frm.cboLoginID->currentText(), c.shown);
    }

    // Unsaved changes are asked about first; No stops there.
    frm.btnEditClick();
    env.messages.clear();
    env.answers = {Btn::No};
    frm.btnDelete->click();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text,
              QStringLiteral("You have not saved changes made to this LoginID. Do you still want to delete?"));
    EXPECT_EQ(Column("SELECT LoginID FROM Security"), QStringList{"cy"});
}

TEST_F(ManageSecurityWindow, ClosingWithUnsavedChangesAsks)
{
    // The new login eve is typed and confirmed, so the window has unsaved changes when reject is
    // called.
    frm.btnNewClick();
    frm.edtLoginID->setText(QStringLiteral("eve"));
    emit frm.edtLoginID->editingFinished();

    // Cancel keeps the window open, and the question offers Yes, No and Cancel.
    env.answers = {Btn::Cancel};
    frm.reject();
    EXPECT_TRUE(frm.isVisible());
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text, QStringLiteral("Save changes?"));
    EXPECT_EQ(env.messages[0].buttons, Btn::Yes | Btn::No | Btn::Cancel);

    // Yes saves; a refused save keeps the window open.
    frm.cboLevel->setEditText(QStringLiteral("Q"));
    env.answers = {Btn::Yes};
    frm.reject();
    EXPECT_TRUE(frm.isVisible());
    frm.cboLevel->setEditText(QStringLiteral("U"));
    env.answers = {Btn::Yes};
    frm.reject();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(Column("SELECT LoginID FROM Security WHERE LoginID = 'eve'"), QStringList{"eve"});
}

TEST(ManagerWindows, GatesRefuseWithoutOpening)
{
    TestEnv env;
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('M');
    Config->DataReadOnly = true;
    ShowManageSecurity(nullptr);
    ShowManageEmployeeAccounts(nullptr, AccountKind::Project);
    EXPECT_EQ(env.messageTexts(), QStringList(2, QStringLiteral("Only administrators may view this table.")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Four active projects, with p4 in lower case for the letter-case check below. OLD is inactive and
// must not be listed. Two users, amy and kim.
class AssignmentWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* p : {"P1", "P2", "P3", "p4"})
            AddProject(p);
        AddProject("OLD", {}, {}, {.active = false});
        for (const char* u : {"amy", "kim"})
            AddUser(u);
    }
    // Finds the nth top-level node whose text is login, counting from 0. Because of short-circuit
    // evaluation, nth-- runs only on matching names, so it reaches zero at the wanted match. A
    // missing node adds a non-fatal failure and returns nullptr.
    QTreeWidgetItem* User(TfrmManageEmployeeAccounts& frm, const char* login, int nth = 0)
    {
        for (int i = 0; i < frm.tvUsers->topLevelItemCount(); ++i)
            if (frm.tvUsers->topLevelItem(i)->text(0) == QLatin1String(login) && nth-- == 0)
                return frm.tvUsers->topLevelItem(i);
        ADD_FAILURE() << login;
        return nullptr;
    }
    // Expands the node and returns its children's texts in tree order.
    static QStringList Children(QTreeWidgetItem* user)
    {
        user->setExpanded(true);
        QStringList out;
        for (int i = 0; i < user->childCount(); ++i)
            out << user->child(i)->text(0);
        return out;
    }
    // Clears any earlier selection, then selects the list rows whose text is in ids, matching
    // case-sensitively. Ids that are not in the list are ignored.
    void Select(TfrmManageEmployeeAccounts& frm, const QStringList& ids)
    {
        frm.lstAccounts->clearSelection();
        for (int r = 0; r < frm.Accounts->rowCount(); ++r)
            if (ids.contains(frm.Accounts->index(r).data().toString()))
                frm.lstAccounts->selectionModel()->select(frm.Accounts->index(r), QItemSelectionModel::Select);
    }
    // Drags the selected accounts as the list hands them out and drops them on item.
    static bool Drop(TfrmManageEmployeeAccounts& frm, QTreeWidgetItem* item)
    {
        // The payload comes from the model's own mimeData, so the drop carries what a drag from
        // the list would. Enter and move events go to the viewport at the item's centre. A move
        // left unaccepted means the tree refuses that target, and no drop is sent.
        std::unique_ptr<QMimeData> mime(frm.Accounts->mimeData(frm.lstAccounts->selectionModel()->selectedIndexes()));
        const QPoint at = frm.tvUsers->visualItemRect(item).center();
        QWidget* vp = frm.tvUsers->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
        return drop.isAccepted();
    }
    TestEnv env;
};
}  // namespace

TEST_F(AssignmentWindow, SecurityOffListsEveryoneWhoStartedTheProgram)
{
    Secure->Security = false;
    Config->ProjectTerm = QStringLiteral("Job");
    // The tree ends up holding only amy and kim. boss exists only as a login and ghost only as an
    // assignment, and both are left out.
    AddLogin("boss", "", "A");
    AssignProject("kim", "P2");
    AssignProject("ghost", "P1");
    TfrmManageEmployeeAccounts frm(AccountKind::Project);
    frm.show();
    // The ProjectTerm value, Job, replaces the account word in the title, the label and the
    // tooltip.
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Manage User Jobs"));
    EXPECT_EQ(frm.lblAccounts->text(), QStringLiteral("Jobs"));
    EXPECT_EQ(frm.lstAccounts->toolTip(), QStringLiteral("Drag Job to a user"));
    EXPECT_EQ(frm.lblAccounts->buddy(), frm.lstAccounts);
    EXPECT_EQ(frm.tvUsers->topLevelItemCount(), 2);
    EXPECT_EQ(frm.tvUsers->topLevelItem(0)->text(0), QStringLiteral("amy"));
    EXPECT_EQ(Children(User(frm, "kim")), QStringList{"P2"});
    EXPECT_EQ(frm.Accounts->stringList(), (QStringList{"P1", "P2", "P3", "p4"})) << "active ones only";
    EXPECT_EQ(frm.lstAccounts->selectionMode(), QAbstractItemView::ExtendedSelection);
    Shoot(&frm, "frmManageEmployeeAccounts.png");
}

TEST_F(AssignmentWindow, LoginInTwoWorkGroupsShowsTwiceWithAssignmentsUnderTheFirst)
{
    Secure->Security = true;
    Config->LimitToWkgrp = true;
    // kim in two groups yields two nodes, and the assignments hang under the first node only, as
    // the nth-based lookups check.
    AddToWorkGroup("north", "kim");
    AddToWorkGroup("south", "kim");
    AddToWorkGroup("south", "amy");
    AssignProject("kim", "P1");
    AssignProject("kim", "P3");
    TfrmManageEmployeeAccounts frm(AccountKind::Project);
    frm.show();
    EXPECT_EQ(frm.tvUsers->topLevelItemCount(), 3);
    EXPECT_EQ(Children(User(frm, "kim", 0)), (QStringList{"P1", "P3"}));
    EXPECT_EQ(Children(User(frm, "kim", 1)), QStringList{});
    EXPECT_EQ(Children(User(frm, "amy")), QStringList{});
}

TEST_F(AssignmentWindow, DroppingTheSameProjectTwiceAddsItOnce)
{
    TfrmManageEmployeeAccounts frm(AccountKind::Project);
    frm.show();
    QTreeWidgetItem* kim = User(frm, "kim");
    // P1 and P3 are dropped, then P1 again, leaving two assignments in both the tree and the
    // table.
    Select(frm, {"P1", "P3"});
    EXPECT_TRUE(Drop(frm, kim));
    EXPECT_TRUE(kim->isExpanded());
    Select(frm, {"P1"});
    EXPECT_TRUE(Drop(frm, kim));
    EXPECT_EQ(Children(kim), (QStringList{"P1", "P3"}));
    EXPECT_EQ(Column("SELECT ProjectID FROM UserProjects WHERE LoginID = 'kim' ORDER BY ProjectID"),
              (QStringList{"P1", "P3"}));

    // A drop on an account node is refused.
    Select(frm, {"P2"});
    // The target is kim's first child, an assignment node, so the move is refused and no drop is
    // sent.
    EXPECT_FALSE(Drop(frm, kim->child(0)));
    EXPECT_EQ(Children(kim), (QStringList{"P1", "P3"}));

    // A user showing P4 does not take p4 as well.
    AssignProject("amy", "P4");
    // Hiding and showing the window reloads the tree, so amy's new P4 appears.
    frm.hide();
    frm.show();
    Select(frm, {"p4"});
    EXPECT_FALSE(Children(User(frm, "amy")).isEmpty());
    // The drop is accepted, yet no p4 node is added because the tree matches accounts without
    // regard to letter case. The table keeps the single P4 row.
    EXPECT_TRUE(Drop(frm, User(frm, "amy")));
    EXPECT_EQ(Children(User(frm, "amy")), QStringList{"P4"}) << "p4 and P4 are one account to the tree";
    EXPECT_EQ(Column("SELECT ProjectID FROM UserProjects WHERE LoginID = 'amy'"), QStringList{"P4"});
}

TEST_F(AssignmentWindow, KeyboardAssignsAndDeletes)
{
    TfrmManageEmployeeAccounts frm(AccountKind::Project);
    frm.show();
    QTreeWidgetItem* amy = User(frm, "amy");
    frm.tvUsers->setCurrentItem(amy);
    Select(frm, {"P2", "P3"});
    // The button assigns the selected list rows to the tree's current user.
    frm.btnAssign->click();
    EXPECT_EQ(Children(amy), (QStringList{"P2", "P3"}));

    // Enter on a user does the same as the button.
    QTreeWidgetItem* kim = User(frm, "kim");
    frm.tvUsers->setCurrentItem(kim);
    Select(frm, {"P1"});
    // Return on the current user does the same as the assign button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(frm.tvUsers, &enter);
    EXPECT_EQ(Children(kim), QStringList{"P1"});

    // Delete on an account node asks; No keeps it, Yes removes node and row.
    frm.tvUsers->setCurrentItem(amy->child(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    env.answers = {Btn::No};
    // No keeps P2. The Yes answer is then exercised by calling DeleteAssignment directly rather
    // than with a second key press.
    QApplication::sendEvent(frm.tvUsers, &del);
    ASSERT_EQ(env.messageTexts(), QStringList{"Are you sure you wish to delete this item?"});
    EXPECT_EQ(Children(amy), (QStringList{"P2", "P3"}));
    env.answers = {Btn::Yes};
    frm.DeleteAssignment(amy->child(0));
    EXPECT_EQ(Children(amy), QStringList{"P3"});
    // Ordered by login and then by project: amy's P3 first, then kim's P1.
    EXPECT_EQ(Column("SELECT ProjectID FROM UserProjects ORDER BY LoginID, ProjectID"), (QStringList{"P3", "P1"}));

    // A user node itself is not deleted.
    env.messages.clear();
    // DeleteAssignment on a top-level user node asks nothing and removes nothing.
    frm.DeleteAssignment(amy);
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(frm.tvUsers->topLevelItemCount(), 2);
}

TEST_F(AssignmentWindow, RightClickOnAnAccountOffersDelete)
{
    AssignProject("kim", "P1");
    AssignProject("kim", "P2");
    TfrmManageEmployeeAccounts frm(AccountKind::Project);
    frm.show();
    QTreeWidgetItem* kim = User(frm, "kim");
    ASSERT_EQ(Children(kim), (QStringList{"P1", "P2"}));

    // Right-clicks a node; returns the texts of the menu that came up, choosing its first entry.
    const auto rightClick = [&](QTreeWidgetItem* item) {
        QStringList offered;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    offered << a->text();
                menu->actions().first()->trigger();
                menu->close();
            }
        });
        const QPoint at = frm.tvUsers->visualItemRect(item).center();
        // The position is given in viewport coordinates, with the global position mapped from it.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, frm.tvUsers->viewport()->mapToGlobal(at));
        QApplication::sendEvent(frm.tvUsers->viewport(), &e);
        QApplication::processEvents();
        return offered;
    };
    EXPECT_EQ(rightClick(kim), QStringList{}) << "a user has no menu";
    // Choosing Delete on P2 asks for confirmation. With no answer queued, the deletion still goes
    // through.
    EXPECT_EQ(rightClick(kim->child(1)), QStringList{"&Delete"});
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Are you sure you wish to delete this item?")));
    EXPECT_EQ(Children(kim), QStringList{"P1"});
    EXPECT_EQ(Column("SELECT ProjectID FROM UserProjects"), QStringList{"P1"});
}
