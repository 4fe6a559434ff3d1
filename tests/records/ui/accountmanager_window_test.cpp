/*
 * Drives the account manager window for clients, projects, tasks and items the way a person would,
 * by picking rows, typing into boxes and clicking buttons. It checks the button states, the listed
 * rows, the messages shown and the rows left in the database. The ManagerWindow fixture seeds four
 * clients (one inactive), two projects, three tasks, one item and one time record before each
 * test, under the C locale. Questions are answered from env.answers in order, and every message
 * shown lands in env.messages. Some tests make updates or deletes fail with a database trigger, on
 * Postgres or SQLite, to check that nothing changes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "clock/ClockPanel.h"
#include "upkeep/Backup.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "records/fManageAccounts.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {

// Runs a query and returns the first column of every row as text, in row order; a query with no
// rows gives an empty list.
QStringList Column(const char* sql, std::initializer_list<QVariant> values = {})
{
    QStringList out;
    QSqlQuery q = ExecSql(DM->Db(), QString::fromLatin1(sql), values);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Starts at row 1, so the combo's first row is never counted; the tests expect that row to be the
// blank one.
QStringList ListedIDs(const TAccountCombo* c)
{
    QStringList ids;
    for (int r = 1; r < c->RowCount(); ++r)
        ids << c->Cell(r, IDColumn());
    return ids;
}

// A person picking a row.
void Pick(TAccountCombo* c, const QString& id) { c->setCurrentIndex(FindListIndex(id, c)); }

// A person typing into a box and leaving it.
void Type(QLineEdit* e, const QString& text)
{
    e->setText(text);
    // Emitting editingFinished by hand stands in for focus leaving the box, which the ID, Rate and
    // DepositHours checks below depend on.
    emit e->editingFinished();
}

// Makes every update of a table fail, as a lock or a broken disk would; LiftFailures ends it.
void FailUpdatesOn(const char* table)
{
    // Postgres needs a trigger function that raises, while SQLite raises inline with RAISE(ABORT);
    // SQLite trigger names are unique across the database, so LiftFailures must run before this is
    // called again.
    if (TestOnPostgres()) {
        ExecSql(DM->Db(), "CREATE OR REPLACE FUNCTION fail_update() RETURNS trigger LANGUAGE plpgsql "
                          "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$");
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_update BEFORE UPDATE ON %1 "
                                         "FOR EACH ROW EXECUTE FUNCTION fail_update()").arg(table));
    } else {
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_update BEFORE UPDATE ON %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
    }
}

// Postgres drops a trigger by table, SQLite by name alone; the Postgres trigger function is left
// in place and replaced by the next CREATE OR REPLACE.
void LiftFailures(const char* table)
{
    if (TestOnPostgres())
        ExecSql(DM->Db(), QStringLiteral("DROP TRIGGER fail_update ON %1").arg(table));
    else
        ExecSql(DM->Db(), "DROP TRIGGER fail_update");
}

// Sets the default QLocale for the guard's lifetime; m_old is built from the default before the
// constructor body runs, so the destructor puts back the locale that was in force before.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Each test gets a fresh TestEnv and the C locale, so number formats in the expected strings do
// not depend on the machine.
class ManagerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // C4 is inactive, so the client list shows only C1 to C3; project P2 belongs to C4 and
        // task T3 to P2, which the project and task tests rely on.
        for (auto [id, name, active] : {std::tuple{"C1", "Acme", true}, {"C2", "Birch", true}, {"C3", "Cobalt", true},
                                        {"C4", "Dormant", false}})
            AddClient(id, name, {.active = active, .email = ""});
        AddProject("P1", "Website", "C1", {.rate = 50});
        AddProject("P2", "Ledger", "C4", {.rate = 50});
        for (auto [id, desc, project] : {std::tuple{"T1", "Design", "P1"}, {"T2", "Build", "P1"}, {"T3", "Review", "P2"}})
            AddTask(id, desc, project, {.priority = 2, .issueDate = "2026-03-09"});
        AddItem("I1", "Paper", 0.5);
        // The one time record links C1, P1, T1 and I1, so renaming or deleting any of them has a
        // linked row to move or remove.
        AddTime("ann", "P1", {}, {}, {.client = "C1", .task = "T1", .item = "I1"});
    }

    // Shown rather than run modally, so a test can work the window directly; the unique_ptr
    // deletes it at the end of the test.
    std::unique_ptr<TfrmManageAccounts> Open(ManagerKind kind)
    {
        auto frm = std::make_unique<TfrmManageAccounts>(kind);
        frm->show();
        return frm;
    }

    TestEnv env;
    LocaleGuard locale{QLocale::c()};
};

}  // namespace

TEST_F(ManagerWindow, ClientBrowsingThenNewWalksTheStates)
{
    auto frm = Open(ManagerKind::Clients);
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Manage Clients"));
    EXPECT_EQ(frm->lblList->text(), QStringLiteral("Client:"));
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"C1", "C2", "C3"})) << "inactive clients are not listed";
    // Column 2 holds the names and is 80 wide, so the names come before the ID column.
    EXPECT_EQ(frm->cboList->Column(2).Width, 80) << "names first: the ID column moved behind them";
    // Browsing, nothing shown.
    EXPECT_TRUE(frm->btnNew->isEnabled());
    EXPECT_FALSE(frm->btnEdit->isEnabled());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_FALSE(frm->btnDelete->isEnabled());
    EXPECT_FALSE(frm->Edit("Name")->isEnabled());
    EXPECT_EQ(frm->Edit("Name")->maxLength(), 50);
    EXPECT_EQ(frm->Edit("Phone")->maxLength(), 20);
    EXPECT_EQ(frm->findChild<QLabel*>("lblName")->buddy(), frm->Edit("Name"));
    EXPECT_EQ(frm->Edit("Email")->accessibleName(), QStringLiteral("E-Mail"));
    EXPECT_EQ(frm->cboList->accessibleName(), QStringLiteral("Client"));
    EXPECT_EQ(frm->lblList->buddy(), frm->cboList);

    // Browsing, record shown.
    Pick(frm->cboList, "C2");
    EXPECT_EQ(frm->Edit("Name")->text(), QStringLiteral("Birch"));
    EXPECT_TRUE(frm->btnEdit->isEnabled());
    EXPECT_TRUE(frm->btnDelete->isEnabled());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    Shoot(frm.get(), "frmManageClient.png");

    // New, no ID yet: only the ID box takes input.
    frm->btnNew->click();
    EXPECT_TRUE(frm->edtID->isVisible());
    EXPECT_FALSE(frm->cboList->isVisible());
    EXPECT_EQ(frm->lblList->buddy(), frm->edtID);
    EXPECT_TRUE(frm->edtID->isEnabled());
    EXPECT_FALSE(frm->Edit("Name")->isEnabled());
    EXPECT_TRUE(frm->Edit("Name")->text().isEmpty());
    // New starts with Active checked, which the re-added C2 in the next test depends on.
    EXPECT_TRUE(frm->chkActive->isChecked());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_FALSE(frm->btnEdit->isEnabled());
    Type(frm->edtID, "   ");
    EXPECT_FALSE(frm->btnSave->isEnabled()) << "a blank ID opens nothing";

    // New, ID given.
    Type(frm->edtID, "C5");
    EXPECT_TRUE(frm->btnSave->isEnabled());
    EXPECT_TRUE(frm->Edit("Name")->isEnabled());
    frm->Edit("Name")->setText("Eagle");
    // The C locale reads 7,5 as 7, so the box shows 7.00 and 7.0 is stored; an emptied
    // DepositHours box shows 0.
    Type(frm->Edit("Rate"), "7,5");
    EXPECT_EQ(frm->Edit("Rate")->text(), QStringLiteral("7.00"));
    Type(frm->Edit("DepositHours"), "");
    EXPECT_EQ(frm->Edit("DepositHours")->text(), QStringLiteral("0"));
    Shoot(frm.get(), "frmManageClient-new.png");
    // Saving returns to browsing with the new record listed and selected.
    frm->btnSave->click();

    EXPECT_TRUE(frm->cboList->isVisible());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_TRUE(frm->btnEdit->isEnabled());
    EXPECT_FALSE(frm->Edit("Name")->isEnabled());
    EXPECT_EQ(GetSelectedID(frm->cboList), QStringLiteral("C5"));
    EXPECT_EQ(Column("SELECT Name FROM Clients WHERE ClientID = 'C5'"), QStringList{"Eagle"});
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Rate FROM Clients WHERE ClientID = 'C5'")).toDouble(), 7.0);
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(ManagerWindow, InactiveClientLeavesTheListAndReturnsThroughNew)
{
    auto frm = Open(ManagerKind::Clients);
    Pick(frm->cboList, "C2");
    frm->btnEdit->click();
    // Edit records the ID being edited in sOldID and puts it in the ID box.
    EXPECT_EQ(frm->sOldID, QStringLiteral("C2"));
    EXPECT_EQ(frm->edtID->text(), QStringLiteral("C2"));
    // Saving the client as inactive drops it from the list, so no record is shown and Edit turns
    // off.
    frm->chkActive->setChecked(false);
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"C1", "C3"}));
    EXPECT_FALSE(frm->btnEdit->isEnabled()) << "the saved record is no longer listed";

    frm->btnNew->click();
    // Reusing the inactive C2's ID asks to replace it; the single Yes lets the save overwrite it,
    // and with Active checked it is listed again.
    Type(frm->edtID, "C2");
    frm->Edit("Name")->setText("Birch again");
    env.answers = {Btn::Yes};
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(env.messageTexts(), QStringList{"This record already exists. Do you want to replace it?"});
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"C1", "C2", "C3"}));
    EXPECT_EQ(Column("SELECT Name FROM Clients WHERE ClientID = 'C2'"), QStringList{"Birch again"});
}

TEST_F(ManagerWindow, ClientRenameAsksOnceAndMovesTheTime)
{
    // A backup path under the test home lets the rename's safety backup be found and checked.
    Config->DataBackupPath = env.home() + "/backups/";
    auto frm = Open(ManagerKind::Clients);
    Pick(frm->cboList, "C1");
    frm->btnEdit->click();
    // Changing the ID during an edit makes the save a rename; one Yes answers the one
    // linked-tables question, and the time record and project P1 follow to C9.
    frm->edtID->setText("C9");
    env.answers = {Btn::Yes};
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(env.messageTexts(), QStringList{"Update all linked tables with this changed Client?"});
    EXPECT_EQ(GetSelectedID(frm->cboList), QStringLiteral("C9"));
    EXPECT_EQ(Column("SELECT ClientID FROM TimeHist"), QStringList{"C9"});
    EXPECT_EQ(Column("SELECT ClientID FROM Projects WHERE ProjectID = 'P1'"), QStringList{"C9"});
    EXPECT_TRUE(LastBackupFile().startsWith(env.home()) && QFile::exists(LastBackupFile())) << "the safety backup";
}

// The rename of every manager is one transaction: when a write fails part way (here the
// parent row's, after its time records moved, or a linked table's), nothing has changed and
// the window stays in its edit.
TEST_F(ManagerWindow, RenameThatFailsPartWayChangesNothing)
{
    // Each case names the table whose updates fail and a probe count that must be the same after
    // the failed rename.
    struct Case {
        ManagerKind kind;
        const char* oldID;
        const char* failing;
        const char* probe;  // what must still name the old ID
    };
    // The first case fails on the Clients row itself, after its time records would have moved, so
    // the probe counts TimeHist; the second fails on Projects, so the Clients row must still
    // exist.
    const Case cases[] = {
        {ManagerKind::Clients, "C1", "Clients", "SELECT COUNT(*) FROM TimeHist WHERE ClientID = 'C1'"},
        {ManagerKind::Clients, "C1", "Projects", "SELECT COUNT(*) FROM Clients WHERE ClientID = 'C1'"},
        {ManagerKind::Projects, "P1", "Projects", "SELECT COUNT(*) FROM Tasks WHERE ProjectID = 'P1'"},
        {ManagerKind::Tasks, "T1", "Tasks", "SELECT COUNT(*) FROM TimeHist WHERE TaskID = 'T1'"},
        {ManagerKind::Items, "I1", "Items", "SELECT COUNT(*) FROM TimeHist WHERE Item = 'I1'"},
    };
    Config->DataBackupPath = env.home() + "/backups/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // before must be above zero, or an unchanged count would prove nothing.
        const int before = Column(c.probe).value(0).toInt();
        ASSERT_GT(before, 0);
        FailUpdatesOn(c.failing);
        auto frm = Open(c.kind);
        Pick(frm->cboList, c.oldID);
        frm->btnEdit->click();
        frm->edtID->setText("RENAMED");
        env.messages.clear();
        // One Yes answers the linked-tables question, so the failure that follows is the second
        // message.
        env.answers = {Btn::Yes};
        EXPECT_FALSE(frm->SaveRecord());
        EXPECT_EQ(env.messages.size(), 2u) << "the question once, then the failure";
        EXPECT_TRUE(frm->btnSave->isEnabled()) << "still editing";
        EXPECT_EQ(Column(c.probe).value(0).toInt(), before);
        // Sweeps every table and column pair for the new ID; a pair that does not exist makes exec
        // fail and is skipped, so only real columns are checked.
        for (const char* table : {"TimeHist", "Projects", "Tasks", "Clients", "Items", "Estimate", "Expenses", "Invoices"})
            for (const char* column : {"ClientID", "ProjectID", "TaskID", "Item", "ItemID", "Client"}) {
                QSqlQuery q(DM->Db());
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'RENAMED'").arg(table, column)) && q.next())
                    EXPECT_EQ(q.value(0).toInt(), 0) << table << "." << column;
            }
        // Lifted inside the loop, before the next case creates a trigger of the same name.
        LiftFailures(c.failing);
    }
}

TEST_F(ManagerWindow, RefusedEmailKeepsTheEditAndSelectsTheAddress)
{
    auto frm = Open(ManagerKind::Clients);
    Pick(frm->cboList, "C1");
    frm->btnEdit->click();
    // An address of only spaces is refused, while an emptied box saves further down.
    frm->Edit("Email")->setText("   ");
    EXPECT_FALSE(frm->SaveRecord());
    EXPECT_EQ(env.messageTexts(), QStringList{"This is not a valid email address."});
    EXPECT_TRUE(frm->btnSave->isEnabled());
    EXPECT_TRUE(frm->edtID->isVisible());
    // The refused text is left selected so the user can type over it.
    EXPECT_EQ(frm->Edit("Email")->selectedText(), QStringLiteral("   "));

    frm->Edit("Email")->clear();
    EXPECT_TRUE(frm->SaveRecord());
}

TEST_F(ManagerWindow, ClosingWithUnsavedChangesAsks)
{
    auto frm = Open(ManagerKind::Clients);
    Pick(frm->cboList, "C1");
    frm->btnEdit->click();
    frm->Edit("Name")->setText("Changed");
    // Cancel on the Save changes question keeps the window open.
    env.answers = {Btn::Cancel};
    frm->btnOK->click();
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(env.messageTexts(), QStringList{"Save changes?"});

    // Yes with a refused save keeps the window open too.
    frm->edtID->clear();
    env.answers = {Btn::Yes, Btn::Ok};
    frm->reject();
    EXPECT_TRUE(frm->isVisible());

    // No closes without saving, so C1 keeps its seeded name.
    env.answers = {Btn::No};
    frm->reject();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(Column("SELECT Name FROM Clients WHERE ClientID = 'C1'"), QStringList{"Acme"});
}

TEST_F(ManagerWindow, DeletingAClientSelectsTheOneBeforeAndKeepsItsProjects)
{
    auto frm = Open(ManagerKind::Clients);
    Pick(frm->cboList, "C2");
    // The shown record has no unsaved changes, so only the confirmation is asked.
    env.answers = {Btn::Yes, Btn::Yes};
    frm->btnDelete->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"Are you sure you want to delete this client?"});
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"C1", "C3"}));
    EXPECT_EQ(GetSelectedID(frm->cboList), QStringLiteral("C1"));
    EXPECT_EQ(frm->Edit("Name")->text(), QStringLiteral("Acme"));

    // The first listed client goes: the last one is shown, not the blank row.
    env.messages.clear();
    // Editing first makes the delete ask about unsaved changes before it confirms.
    frm->btnEdit->click();
    env.answers = {Btn::Yes, Btn::Yes};
    frm->btnDelete->click();
    EXPECT_EQ(env.messageTexts(), (QStringList{"You have not saved changes made to this client. Do you still want to delete?",
                                               "Are you sure you want to delete this client?"}));
    // With C1 gone there is no client before it, so the last listed one, C3, is shown instead of
    // the blank row.
    EXPECT_EQ(GetSelectedID(frm->cboList), QStringLiteral("C3"));
    EXPECT_TRUE(frm->cboList->isVisible());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    // Deleting a client keeps its projects and its time records, which still name C1.
    EXPECT_EQ(Column("SELECT ProjectID FROM Projects ORDER BY ProjectID"), (QStringList{"P1", "P2"}));
    EXPECT_EQ(Column("SELECT ClientID FROM TimeHist"), QStringList{"C1"});

    // Declined: nothing goes.
    env.answers = {Btn::No};
    frm->btnDelete->click();
    EXPECT_EQ(ListedIDs(frm->cboList), QStringList{"C3"});
}

TEST_F(ManagerWindow, ProjectWhoseClientIsInactiveKeepsItsClient)
{
    auto frm = Open(ManagerKind::Projects);
    EXPECT_EQ(frm->lblList->text(), QStringLiteral("Project ID:"));
    EXPECT_EQ(frm->lblParent->text(), QStringLiteral("Client ID:"));
    EXPECT_FALSE(frm->cboParent->isEnabled());
    Pick(frm->cboList, "P2");
    EXPECT_EQ(frm->Edit("Description")->text(), QStringLiteral("Ledger"));
    EXPECT_EQ(frm->Edit("Rate")->text(), QStringLiteral("50"));
    // P2's client C4 is inactive, so the parent combo has no selected row and shows C4 as its
    // placeholder text.
    EXPECT_EQ(frm->cboParent->ItemIndex(), -1) << "the inactive client is not offered";
    EXPECT_EQ(frm->cboParent->placeholderText(), QStringLiteral("C4"));
    Shoot(frm.get(), "frmManageProjects.png");
    frm->btnEdit->click();
    EXPECT_TRUE(frm->cboParent->isEnabled());
    Type(frm->Edit("Rate"), "60");
    // Saving without touching the parent keeps C4 instead of clearing it.
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(Column("SELECT ClientID FROM Projects WHERE ProjectID = 'P2'"), QStringList{"C4"});

    // Picking another client replaces it.
    Pick(frm->cboList, "P2");
    frm->btnEdit->click();
    Pick(frm->cboParent, "C2");
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(Column("SELECT ClientID FROM Projects WHERE ProjectID = 'P2'"), QStringList{"C2"});
}

TEST_F(ManagerWindow, ProjectDescriptionIsRequiredOnlyWithNamesFirst)
{
    // With IDsInFirstColumn false the description is required, so P9 without one is refused and
    // stays in edit; with it true P8 saves, so only P8 is added.
    for (const bool idsFirst : {false, true}) {
        Config->IDsInFirstColumn = idsFirst;
        env.messages.clear();
        auto frm = Open(ManagerKind::Projects);
        frm->btnNew->click();
        Type(frm->edtID, idsFirst ? "P8" : "P9");
        EXPECT_EQ(frm->SaveRecord(), idsFirst);
        EXPECT_EQ(env.sawMessage(QStringLiteral("You must enter a description.")), !idsFirst);
        EXPECT_EQ(frm->btnSave->isEnabled(), !idsFirst);
    }
    EXPECT_EQ(Column("SELECT ProjectID FROM Projects ORDER BY ProjectID"), (QStringList{"P1", "P2", "P8"}));
}

TEST_F(ManagerWindow, DeletingAProjectWithTimeAsksTheCascadeQuestion)
{
    auto frm = Open(ManagerKind::Projects);
    Pick(frm->cboList, "P1");
    // Yes to the delete and Yes to the cascade: P1's time record and its tasks T1 and T2 go, while
    // T3 under P2 stays.
    env.answers = {Btn::Yes, Btn::Yes};
    frm->btnDelete->click();
    EXPECT_EQ(env.messageTexts(),
              (QStringList{"Are you sure you want to delete this project?",
                           "Do you wish to delete all records containing this project in all linked tables as well?"}));
    EXPECT_EQ(ListedIDs(frm->cboList), QStringList{"P2"});
    EXPECT_TRUE(Column("SELECT ID FROM TimeHist").isEmpty());
    EXPECT_EQ(Column("SELECT TaskID FROM Tasks"), QStringList{"T3"});
}

TEST_F(ManagerWindow, TaskShowsItsProjectAndDatesAndRefillsItsProjectsTasks)
{
    // TaskTerm replaces the word used in the list label, giving Job ID.
    Config->TaskTerm = QStringLiteral("Job");
    auto frm = Open(ManagerKind::Tasks);
    EXPECT_EQ(frm->lblList->text(), QStringLiteral("Job ID:"));
    EXPECT_EQ(frm->lblParent->text(), QStringLiteral("Project ID:"));
    // Listed by description: Build, Design, Review.
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"T2", "T1", "T3"})) << "all active tasks, by description";
    Pick(frm->cboList, "T1");
    EXPECT_EQ(GetSelectedID(frm->cboParent), QStringLiteral("P1"));
    EXPECT_EQ(frm->DatePicker("IssueDate")->date(), QDate(2026, 3, 9));
    EXPECT_TRUE(frm->DatePicker("CompleteDate")->text().trimmed().isEmpty());
    EXPECT_EQ(frm->Edit("Priority")->text(), QStringLiteral("2"));
    Shoot(frm.get(), "frmManageTasks.png");

    frm->btnEdit->click();
    frm->DatePicker("CompleteDate")->setDate(QDate(2026, 4, 1));
    // A priority typed as 5th is stored and shown as 5.
    frm->Edit("Priority")->setText("5th");
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(frm->Edit("Priority")->text(), QStringLiteral("5"));
    // After the save the list holds only the tasks of the saved task's project P1, so T3 drops
    // out.
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"T2", "T1"})) << "the saved task's project only";
    EXPECT_EQ(GetSelectedID(frm->cboList), QStringLiteral("T1"));
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Priority FROM Tasks WHERE TaskID = 'T1'")).toInt(), 5);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Tasks WHERE TaskID = 'T1' AND CompleteDate IS NOT NULL"), QStringList{"1"});
}

TEST_F(ManagerWindow, ItemsRefuseABadCostAndRenameTheirTime)
{
    auto frm = Open(ManagerKind::Items);
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Manage Items"));
    EXPECT_EQ(frm->lblList->text(), QStringLiteral("Item ID:"));
    EXPECT_FALSE(frm->btnEdit->isEnabled()) << "nothing shown yet";
    EXPECT_FALSE(frm->btnDelete->isEnabled());
    frm->btnNew->click();
    // Unlike clients, items enable every box as soon as New is clicked, though Save still waits
    // for an ID.
    EXPECT_TRUE(frm->Edit("Description")->isEnabled()) << "items take every box at once";
    EXPECT_FALSE(frm->btnSave->isEnabled());
    Type(frm->edtID, "I2");
    EXPECT_TRUE(frm->btnSave->isEnabled());
    frm->Edit("Description")->setText("Ink");
    // Both a negative cost and a non-number are refused, with the text echoed in the message and
    // left selected; a cleared cost then saves as 0.
    for (const char* cost : {"-1", "abc"}) {
        env.messages.clear();
        frm->Edit("Cost")->setText(QString::fromLatin1(cost));
        EXPECT_FALSE(frm->SaveRecord());
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(cost) + " is not a valid cost."});
        EXPECT_EQ(frm->Edit("Cost")->selectedText(), QString::fromLatin1(cost));
    }
    frm->Edit("Cost")->clear();
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(frm->Edit("Cost")->text(), QStringLiteral("0"));
    Shoot(frm.get(), "frmManageItems.png");

    Pick(frm->cboList, "I1");
    EXPECT_EQ(frm->Edit("Description")->text(), QStringLiteral("Paper"));
    frm->btnEdit->click();
    // Renaming I1 to I7 asks the linked-tables question once and moves the time record's item with
    // it.
    frm->edtID->setText("I7");
    env.messages.clear();
    env.answers = {Btn::Yes};
    ASSERT_TRUE(frm->SaveRecord());
    EXPECT_EQ(env.messageTexts(), QStringList{"Update all linked tables with this changed Item?"});
    EXPECT_EQ(Column("SELECT Item FROM TimeHist"), QStringList{"I7"});
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"I2", "I7"}));
}

TEST_F(ManagerWindow, RestrictedLoginOnlyLooksAtItemsAndIsKeptOutOfTheOthers)
{
    // At level U with security on, ShowAccountManager refuses clients, projects and tasks with a
    // message and returns false.
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->DataReadOnly = true;
    for (ManagerKind kind : {ManagerKind::Clients, ManagerKind::Projects, ManagerKind::Tasks}) {
        env.messages.clear();
        EXPECT_FALSE(ShowAccountManager(nullptr, kind));
        EXPECT_EQ(env.messageTexts(), QStringList{"Only administrators may view this table."});
    }

    env.messages.clear();
    bool looked = false;
    // The callback is run against the modal items window that ShowAccountManager opens; looked
    // shows that it ran. The window can be browsed, but New, Edit and Delete are off.
    OnModal<TfrmManageAccounts>([&](TfrmManageAccounts* frm) {
        looked = true;
        EXPECT_FALSE(frm->btnNew->isEnabled());
        Pick(frm->cboList, "I1");
        EXPECT_EQ(frm->Edit("Description")->text(), QStringLiteral("Paper"));
        EXPECT_FALSE(frm->btnEdit->isEnabled());
        EXPECT_FALSE(frm->btnDelete->isEnabled());
        frm->btnOK->click();
    });
    EXPECT_TRUE(ShowAccountManager(nullptr, ManagerKind::Items));
    EXPECT_TRUE(looked);
    EXPECT_TRUE(env.messages.empty());
}

// One client and one project assigned to another login: the administrator still manages every
// record (listed, shown, edited), with security on or off; the user-level login's clock
// keeps to its assignment.
TEST_F(ManagerWindow, AssignmentsLimitTheClockNeverTheAdministratorsManager)
{
    // C2 and P1 are assigned to bob, and the administrator must still see and edit every record.
    AssignClient("bob", "C2", 0);
    AssignProject("bob", "P1", 0);
    Config->LoginID = QStringLiteral("Administrator");
    for (const bool security : {false, true}) {
        SCOPED_TRACE(security);
        Secure->Security = security;
        Config->SecurityLevel = QLatin1Char('A');
        auto clients = Open(ManagerKind::Clients);
        EXPECT_EQ(ListedIDs(clients->cboList), (QStringList{"C1", "C2", "C3"}));
        Pick(clients->cboList, "C3");
        EXPECT_TRUE(clients->Edit("Name")->text().startsWith("Cobalt")) << "shown";
        clients->btnEdit->click();
        clients->Edit("Name")->setText(security ? "Cobalt Ltd" : "Cobalt Inc");
        ASSERT_TRUE(clients->SaveRecord());
        EXPECT_EQ(Column("SELECT Name FROM Clients WHERE ClientID = 'C3'"),
                  QStringList{security ? "Cobalt Ltd" : "Cobalt Inc"});

        auto projects = Open(ManagerKind::Projects);
        // Projects are listed by description, Ledger before Website.
        EXPECT_EQ(ListedIDs(projects->cboList), (QStringList{"P2", "P1"}));
        EXPECT_EQ(ListedIDs(projects->cboParent), (QStringList{"C1", "C2", "C3"}));
        auto tasks = Open(ManagerKind::Tasks);
        EXPECT_EQ(ListedIDs(tasks->cboParent), (QStringList{"P2", "P1"}));
    }

    // Switching to bob at level U reads the clock's client list as that login, which holds only
    // the assigned C2.
    Config->LoginID = QStringLiteral("bob");
    Config->SecurityLevel = QLatin1Char('U');
    QStringList clock;
    for (const AccountListRow& r : ReadClientList().rows)
        clock << r.id;
    EXPECT_EQ(clock, QStringList{"C2"}) << "the user's clock keeps to its assignment";
}

TEST_F(ManagerWindow, ClockListsAndQuickPunchMenuFollowAfterTheManagerCloses)
{
    Config->IDsInFirstColumn = true;
    QMainWindow win;
    auto* clockMenu = win.menuBar()->addMenu(QStringLiteral("&Clock"));
    auto* trayMenu = new QMenu(&win);
    auto* panel = new TClockPanel(&win);
    win.setCentralWidget(panel);
    // The panel fills the clock and tray menus and loads its lists before the manager runs.
    panel->BuildMenus(clockMenu, trayMenu);
    panel->RestoreClock();
    win.show();
    Pick(panel->AccountRows->cboProject, "P1");
    ASSERT_FALSE(ListedIDs(panel->AccountRows->cboProject).contains("P5"));

    OnModal<TfrmManageAccounts>([&](TfrmManageAccounts* frm) {
        frm->btnNew->click();
        Type(frm->edtID, "P5");
        frm->Edit("Description")->setText("Garden");
        EXPECT_TRUE(frm->SaveRecord());
        frm->btnOK->click();
    });
    EXPECT_TRUE(ShowAccountManager(&win, ManagerKind::Projects));
    // The clock lists are checked only after events have been processed twice, so the update that
    // follows the manager's close has arrived.
    QApplication::processEvents();
    QApplication::processEvents();

    EXPECT_EQ(ListedIDs(panel->AccountRows->cboProject), (QStringList{"P1", "P2", "P5"}));
    EXPECT_EQ(GetSelectedID(panel->AccountRows->cboProject), QStringLiteral("P1")) << "the selection is kept";
    QMenu* quick = panel->ProjectQuickPunchMenu();
    ASSERT_NE(quick, nullptr);
    // Popped up before its actions are read and hidden afterwards; the first caption is blank.
    quick->popup(QPoint(0, 0));
    QStringList captions;
    for (QAction* a : quick->actions())
        captions << a->text();
    quick->hide();
    EXPECT_EQ(captions, (QStringList{"", "P1", "P2", "P5"}));
}

TEST_F(ManagerWindow, RefusedTaskDeleteWarnsAndKeepsTheTaskShown)
{
    // Deletes of tasks fail, as a lock or a broken disk would make them.
    if (TestOnPostgres()) {
        ExecSql(DM->Db(), "CREATE OR REPLACE FUNCTION fail_delete() RETURNS trigger LANGUAGE plpgsql "
                          "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$");
        ExecSql(DM->Db(), "CREATE TRIGGER fail_delete BEFORE DELETE ON Tasks FOR EACH ROW EXECUTE FUNCTION fail_delete()");
    } else {
        ExecSql(DM->Db(), "CREATE TRIGGER fail_delete BEFORE DELETE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    auto frm = Open(ManagerKind::Tasks);
    Pick(frm->cboList, "T1");
    // Yes confirms the delete and Ok dismisses the warning, after which the task stays listed,
    // selected and shown.
    env.answers = {Btn::Yes, Btn::Ok};
    frm->btnDelete->click();
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[1].text, QStringLiteral("This record cannot be deleted due to links to other tables. You must "
                                                   "delete all records in the other tables that reference this ID field "
                                                   "first."));
    EXPECT_EQ(env.messages[1].icon, MsgIcon::Warning);
    EXPECT_EQ(ListedIDs(frm->cboList), (QStringList{"T2", "T1", "T3"}));
    EXPECT_EQ(GetSelectedID(frm->cboList), QStringLiteral("T1"));
    EXPECT_EQ(frm->Edit("Description")->text(), QStringLiteral("Design"));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Tasks"), QStringList{"3"});
}
