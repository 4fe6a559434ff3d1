/*
 * Tests the expenses window on the day 5 March 2024 and the account C1/P1/T1. The fixture inserts
 * the client, projects and task by plain SQL, and AddExpense stores rows for login ann in currency
 * 978 through Expenses::Insert. Open builds and shows a window and flushes events. Tests then read
 * the List model, boxes and buttons, and check the Expenses table through Expenses::Find and
 * Stored. Questions are answered from env.answers and the shown texts are read from env.messages.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/DM.h"
#include "data/Sql.h"
#include "records/Expenses.h"
#include "records/fExpenses.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// The day every window in these tests opens on.
const QDate kMarch5(2024, 3, 5);

qint64 AddExpense(const QString& description, const QString& project, const QDate& day, double amount)
{
    // Returns the stored ID, which tests compare with edtID and pass to Expenses::Find.
    return Expenses::Insert({-1, description, "C1", project, "T1", "ann", "", amount, 978, day});
}

class ExpensesWindow : public ::testing::Test {
protected:
    ExpensesWindow()
    {
        Config->LoginID = "ann";
        ExecSql(DM->Db(), "INSERT INTO Clients (ClientID, Name, Active) VALUES ('C1', 'Acme', ?)", {true});
        for (const char* p : {"P1", "P2"})
            ExecSql(DM->Db(), "INSERT INTO Projects (ProjectID, Description, ClientID, Active) VALUES (?, ?, 'C1', ?)",
                    {p, QString("Project ") + p, true});
        ExecSql(DM->Db(), "INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES ('T1', 'Design', 'P1', ?)", {true});
    }
    // Tests turn security on; this resets it for the next test.
    ~ExpensesWindow() override { Secure->Security = false; }

    // The window of 5 March for P1, shown.
    std::unique_ptr<TfrmExpenses> Open()
    {
        // The constructor takes project, task, client and day, unlike the estimates window, which
        // takes client, project and task.
        auto frm = std::make_unique<TfrmExpenses>(nullptr, "P1", "T1", "C1", kMarch5);
        frm->resize(640, 460);
        frm->show();
        QApplication::processEvents();
        return frm;
    }
    // Row count of Expenses, used to show that a declined or refused action stored nothing.
    int Stored() { return ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Expenses").toInt(); }

    TestEnv env;
};
}  // namespace

TEST_F(ExpensesWindow, ListsTheExpensesOfTheClocksDayAndAccount)
{
    // Of four expenses only Taxi and Hotel are on P1 and 5 March; Train is a day later and Lunch
    // is on P2, so the list has two rows and Taxi is loaded.
    const qint64 taxi = AddExpense("Taxi", "P1", kMarch5, 12.5);
    AddExpense("Hotel", "P1", kMarch5, 89);
    AddExpense("Train", "P1", kMarch5.addDays(1), 30);
    AddExpense("Lunch", "P2", kMarch5, 15);
    auto frm = Open();

    ASSERT_EQ(frm->List->rowCount(), 2);
    EXPECT_EQ(frm->List->index(1, 1).data().toString(), "Hotel");
    EXPECT_EQ(frm->edtID->text(), QString::number(taxi));
    EXPECT_EQ(frm->edtDescription->text(), "Taxi");
    EXPECT_EQ(frm->edtAmount->text(), "12.50");
    EXPECT_EQ(frm->edtCurrency->text(), "978");
    EXPECT_EQ(frm->AccountRows->SelectedProjectID(), "P1");
    EXPECT_EQ(frm->dtpDate->date(), kMarch5);
    EXPECT_FALSE(frm->btnSave->isEnabled());
    // The day belongs to the main window; the account is chosen in the rows.
    for (QWidget* w : {static_cast<QWidget*>(frm->edtID), static_cast<QWidget*>(frm->edtLoginID),
                       static_cast<QWidget*>(frm->dtpDate)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : {frm->AccountRows->cboClient, frm->AccountRows->cboProject, frm->AccountRows->cboTask})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QLabel* l : {frm->lblDescription, frm->lblAmount, frm->lblCurrency, frm->lblInvoice})
        EXPECT_NE(l->buddy(), nullptr);
    Shoot(frm.get(), "frmExpenses.png");

    // Changing the shown expense is saved to its row.
    frm->edtDescription->setText("Taxi to the airport");
    // setText does not emit textEdited, so the test emits it to mark the change that enables Save.
    emit frm->edtDescription->textEdited("Taxi to the airport");
    ASSERT_TRUE(frm->btnSave->isEnabled());
    ASSERT_TRUE(frm->SaveExpense());
    EXPECT_EQ(Expenses::Find(taxi)->description, "Taxi to the airport");
    // The save updated Taxi in place, so all four rows remain.
    EXPECT_EQ(Stored(), 4);
}

TEST_F(ExpensesWindow, AnEmptyDayStartsNewAndABlankRecordIsAskedFor)
{
    auto frm = Open();
    // An empty day opens on a new record showing "New", with the passed account and the current
    // login.
    EXPECT_EQ(frm->edtID->text(), "New");
    EXPECT_EQ(frm->AccountRows->SelectedClientID(), "C1");
    EXPECT_EQ(frm->AccountRows->SelectedTaskID(), "T1");
    EXPECT_EQ(frm->edtLoginID->text(), "ann");

    frm->btnNew->click();
    ASSERT_TRUE(frm->btnSave->isEnabled());
    env.answers = {Btn::No};
    // Saving a blank record asks first; with No nothing is stored and Save stays enabled.
    EXPECT_FALSE(frm->SaveExpense());
    EXPECT_EQ(env.messageTexts(), QStringList{"Are you sure you want to add a blank expense record?"});
    EXPECT_EQ(Stored(), 0);
    EXPECT_TRUE(frm->btnSave->isEnabled());
}

TEST_F(ExpensesWindow, AmountsAreStoredWithCentsAndTheNewRowShown)
{
    // Without new-after-save the boxes show the stored ID and Save turns off; with it they return
    // to "New" with Save on for the next entry.
    struct Case {
        bool newAfterSave;
        const char* idShown;  // "" for the stored ID
        bool saveAfter;
    } cases[] = {{false, "", false}, {true, "New", true}};
    for (const Case& c : cases) {
        // The table is emptied per case, so the single-row ID query finds the row just saved.
        ExecSql(DM->Db(), "DELETE FROM Expenses");
        auto frm = Open();
        frm->chkNewAfterSave->setChecked(c.newAfterSave);
        frm->btnNew->click();
        frm->edtDescription->setText("Hotel");
        // "12.5 EUR" is reformatted to "12.50" when editing finishes, stored as 12.5, and shown as
        // "12.50" in list column 7.
        frm->edtAmount->setText("12.5 EUR");
        emit frm->edtAmount->editingFinished();
        EXPECT_EQ(frm->edtAmount->text(), "12.50");
        frm->edtCurrency->setText("978");
        ASSERT_TRUE(frm->SaveExpense());
        const qint64 id = ScalarSql(DM->Db(), "SELECT ExpenseID FROM Expenses").toLongLong();
        EXPECT_DOUBLE_EQ(Expenses::Find(id)->amount, 12.5);
        EXPECT_EQ(Expenses::Find(id)->date, kMarch5);
        EXPECT_EQ(frm->edtID->text(), *c.idShown ? QString(c.idShown) : QString::number(id)) << c.newAfterSave;
        EXPECT_EQ(frm->btnSave->isEnabled(), c.saveAfter) << c.newAfterSave;
        EXPECT_EQ(frm->List->rowCount(), 1);
        EXPECT_EQ(frm->List->index(0, 7).data().toString(), "12.50");
        EXPECT_TRUE(env.messages.empty());
        // The check box is cleared before closing because its state is kept in Config and would
        // carry into the next case's window.
        frm->chkNewAfterSave->setChecked(false);
        env.answers = {Btn::No};
        frm->reject();
    }
}

TEST_F(ExpensesWindow, DeleteButtonAsksNothingAndTheListMenuAsksFirst)
{
    const qint64 taxi = AddExpense("Taxi", "P1", kMarch5, 12.5);
    const qint64 hotel = AddExpense("Hotel", "P1", kMarch5, 89);
    auto frm = Open();

    // The Delete button removes Taxi without asking, while the boxes still show its values.
    frm->btnDelete->click();
    EXPECT_TRUE(env.messages.empty());
    EXPECT_FALSE(Expenses::Find(taxi));
    EXPECT_EQ(frm->List->rowCount(), 1);
    EXPECT_EQ(frm->edtDescription->text(), "Taxi") << "the boxes keep the deleted expense";

    frm->grdExpenses->selectRow(0);
    env.answers = {Btn::No};
    // The list menu asks with the record ID first; No keeps Hotel and the next trigger deletes it.
    frm->mnuDeleteExpense->trigger();
    EXPECT_EQ(env.messageTexts(), QStringList{QString("Are you sure you want to delete record %1?").arg(hotel)});
    EXPECT_TRUE(Expenses::Find(hotel));
    frm->mnuDeleteExpense->trigger();
    EXPECT_FALSE(Expenses::Find(hotel));
    EXPECT_EQ(frm->List->rowCount(), 0);
}

TEST_F(ExpensesWindow, EscapeClosesTheWindowAndKeepsTheCheckBoxes)
{
    const qint64 taxi = AddExpense("Taxi", "P1", kMarch5, 12.5);
    auto frm = Open();
    frm->chkNewAfterSave->setChecked(true);
    frm->chkClearFields->setChecked(true);
    frm->activateWindow();
    // Escape closes the window with no question and deletes nothing, and the two check box states
    // are written to Config.
    QTest::keyClick(frm.get(), Qt::Key_Escape);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(Expenses::Find(taxi)) << "Esc deletes nothing";
    EXPECT_TRUE(env.messages.empty());
    EXPECT_TRUE(Config->NewExpenseRecordAfterSave);
    EXPECT_TRUE(Config->ClearFieldsOnNewExpenseRecord);

    // The next window starts with them, and a new record clears the boxes.
    auto again = Open();
    EXPECT_TRUE(again->chkClearFields->isChecked());
    again->btnNew->click();
    EXPECT_EQ(again->edtID->text(), "New");
    EXPECT_TRUE(again->edtDescription->text().isEmpty());
    EXPECT_TRUE(again->edtAmount->text().isEmpty());
    EXPECT_EQ(again->AccountRows->SelectedProjectID(), "P1");
}

TEST_F(ExpensesWindow, ReadOnlyDataLetsAUserLookOnly)
{
    AddExpense("Taxi", "P1", kMarch5, 12.5);
    // A 'U' user with read-only data can list expenses, but New, Save, Delete and the delete menu
    // are off, and an edit does not turn Save on.
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->DataReadOnly = true;
    auto frm = Open();
    EXPECT_EQ(frm->List->rowCount(), 1);
    EXPECT_FALSE(frm->btnNew->isEnabled());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_FALSE(frm->btnDelete->isEnabled());
    EXPECT_FALSE(frm->mnuDeleteExpense->isEnabled());
    emit frm->edtDescription->textEdited("x");
    EXPECT_FALSE(frm->btnSave->isEnabled());
}

TEST_F(ExpensesWindow, TheAccountIsChosenInTheRowsAndSavedWithTheExpense)
{
    ExecSql(DM->Db(), "INSERT INTO Clients (ClientID, Name, Active) VALUES ('C2', 'Globex', ?)", {true});
    ExecSql(DM->Db(), "INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES ('T2', 'Rollout', 'P2', ?)", {true});
    const qint64 taxi = AddExpense("Taxi", "P1", kMarch5, 12.5);
    auto frm = Open();
    ASSERT_EQ(frm->AccountRows->SelectedProjectID(), "P1");
    EXPECT_FALSE(frm->btnSave->isEnabled());

    // The shown expense moves to another project: saved, and gone from the list of P1's day.
    ASSERT_TRUE(SelectByID(frm->AccountRows->cboProject, "P2"));
    // The test emits projectChosen itself, and that signal turns Save on for the moved expense.
    emit frm->AccountRows->projectChosen();
    ASSERT_TRUE(frm->btnSave->isEnabled());
    ASSERT_TRUE(frm->SaveExpense());
    EXPECT_EQ(Expenses::Find(taxi)->projectID, "P2");
    // After the save Taxi is on P2, so it leaves the list of P1's day while the boxes keep its ID.
    EXPECT_EQ(frm->List->rowCount(), 0);
    EXPECT_EQ(frm->edtID->text(), QString::number(taxi));

    // A new expense takes the account as chosen; the boxes show its stored ID.
    frm->btnNew->click();
    frm->edtDescription->setText("Parking");
    ASSERT_TRUE(SelectByID(frm->AccountRows->cboClient, "C2"));
    ASSERT_TRUE(SelectByID(frm->AccountRows->cboTask, "T2"));
    emit frm->AccountRows->taskChosen();
    ASSERT_TRUE(frm->SaveExpense());
    // The newest ID is the Parking row, since IDs of later rows are larger here.
    const qint64 parking = ScalarSql(DM->Db(), "SELECT MAX(ExpenseID) FROM Expenses").toLongLong();
    ASSERT_NE(parking, taxi);
    const ExpenseRow stored = *Expenses::Find(parking);
    EXPECT_EQ(stored.clientID, "C2");
    // The stored project is P2, the one still chosen in the rows from the move.
    EXPECT_EQ(stored.projectID, "P2");
    EXPECT_EQ(stored.taskID, "T2");
    EXPECT_EQ(frm->edtID->text(), QString::number(parking));
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(ExpensesWindow, OKSavesAndClosesCloseAsksAboutChanges)
{
    struct Case {
        const char* what;
        // OK saves without asking and closes; Close asks "Save changes?", and Yes saves and
        // closes, No closes unsaved, Cancel stays open unsaved.
        bool ok;                   // OK, else Close
        std::deque<int> answers;  // to "Save changes?"
        bool asked, saved, closes;
    } cases[] = {
        {"OK saves without a question", true, {}, false, true, true},
        {"Close, Yes", false, {Btn::Yes}, true, true, true},
        {"Close, No", false, {Btn::No}, true, false, true},
        {"Close, Cancel", false, {Btn::Cancel}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecSql(DM->Db(), "DELETE FROM Expenses");
        const qint64 taxi = AddExpense("Taxi", "P1", kMarch5, 12.5);
        auto frm = Open();
        EXPECT_EQ(frm->btnOK->text(), "&OK");
        EXPECT_EQ(frm->btnClose->text(), "&Close");
        frm->edtDescription->setText("Taxi home");
        emit frm->edtDescription->textEdited("Taxi home");
        // Messages are cleared so only the question raised by the click is counted.
        env.messages.clear();
        env.answers = c.answers;
        (c.ok ? frm->btnOK : frm->btnClose)->click();
        EXPECT_EQ(env.messageTexts(), c.asked ? QStringList{"Save changes?"} : QStringList{});
        EXPECT_EQ(Expenses::Find(taxi)->description, c.saved ? "Taxi home" : "Taxi");
        EXPECT_EQ(frm->isVisible(), !c.closes);
    }
}
