/*
 * Tests the billing window against a small seeded database with a fixed clock. The fixture adds
 * two clients, three invoices, and time and expense rows, some on invoices and some on none. Each
 * test builds a TfrmBilling for a client, or for none, and drives its actions and widgets the way
 * a user would. It then checks the widget states and, through SQL, which invoice each TimeHist and
 * Expenses row ended up on. Message boxes are answered from env.answers, and what they showed is
 * read back from env.messages.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "base/AtomicFile.h"
#include "data/PagedList.h"
#include "billing/fBilling.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// Lets SetUp pass client, date, paid date and paid flag by position; these are packed into the
// field-initialiser overload, and a default QVariant paid date is passed on empty.
void AddInvoice(const QString& number, const QString& client, const QString& date, const QVariant& paidDate = {},
                bool paid = false)
{
    AddInvoice(number, {.client = client, .date = date, .paidDate = paidDate, .paid = paid});
}

// Every seeded time row belongs to user "ann", project P1 and task T1, and runs 09:00 to 11:00 on
// the given day (7200 s is two hours).
void AddTime(const QString& client, const QDate& day, const QVariant& invoice = {})
{
    const QDateTime start(day, QTime(9, 0));
    AddTime("ann", "P1", start, start.addSecs(7200), {.client = client, .task = "T1", .invoice = invoice});
}

// Every seeded expense is a 20.0 taxi for "ann"; the :: prefix sends the call to the global
// overload that takes the expense fields rather than back into this wrapper.
void AddExpense(const QString& client, const QDate& day, const QVariant& invoice = {})
{
    ::AddExpense("ann", {.client = client, .invoice = invoice, .description = "taxi", .amount = 20.0, .date = day});
}

// Returns the Invoice column of a table in key order; Expenses is keyed by ExpenseID and the other
// tables by ID. A NULL becomes "" through toString, which the tests read as a row on no invoice.
// Freshly seeded, TimeHist gives {"2025000001", "2025000003", "2025000002", ""}.
QStringList Invoices(const QString& table)
{
    QStringList out;
    const QString key = table == QLatin1String("Expenses") ? QStringLiteral("ExpenseID") : QStringLiteral("ID");
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT Invoice FROM %1 ORDER BY %2").arg(table, key));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Reads one named column of every row the paged list holds, as text, so that whole lists can be
// compared at once.
QStringList Column(const TPagedList* rows, const char* column)
{
    QStringList out;
    for (int r = 0; r < rows->rowCount(); ++r)
        out << rows->Value(r, QString::fromLatin1(column)).toString();
    return out;
}

// Picks the client as a person would: the selector changes and reports the choice.
void ChooseClient(TfrmBilling& frm, const QString& id)
{
    frm.cboClient->setCurrentIndex(FindListIndex(id, frm.cboClient));
    emit frm.AccountRows->clientChosen();
}

// Seeds the same data before each test; env is declared first, so it is built before the clock and
// before SetUp writes any rows.
class BillingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddClient(QStringLiteral("C1"), QStringLiteral("Acme"));
        AddClient(QStringLiteral("C2"), QStringLiteral("Brook & Sons"));
        // Invoice 1 is C1's paid invoice: dated 2025-04-30 and paid 2025-05-20.
        AddInvoice(QStringLiteral("2025000001"), QStringLiteral("C1"), QStringLiteral("2025-04-30"),
                   QStringLiteral("2025-05-20"), true);
        AddInvoice(QStringLiteral("2025000002"), QStringLiteral("C2"), QStringLiteral("2025-05-31"));
        // Invoice 3 is C1's unpaid invoice; 1899-12-30 is the stored paid date that the window
        // shows as ZeroDate() with blank text.
        AddInvoice(QStringLiteral("2025000003"), QStringLiteral("C1"), QStringLiteral("2025-05-31"),
                   QStringLiteral("1899-12-30"));
        AddTime(QStringLiteral("C1"), QDate(2025, 4, 2), QStringLiteral("2025000001"));
        AddTime(QStringLiteral("C1"), QDate(2025, 5, 6), QStringLiteral("2025000003"));
        AddTime(QStringLiteral("C2"), QDate(2025, 5, 7), QStringLiteral("2025000002"));
        // The June time row and June expense of C1 are on no invoice: they are the outstanding
        // rows that a save can claim.
        AddTime(QStringLiteral("C1"), QDate(2025, 6, 3));
        AddExpense(QStringLiteral("C1"), QDate(2025, 4, 3), QStringLiteral("2025000001"));
        AddExpense(QStringLiteral("C1"), QDate(2025, 6, 4));
    }
    TestEnv env;
    // Now is Wednesday 2025-06-11 10:00, so "this week" is Monday 9 to Sunday 15 June and a new
    // invoice is dated 11 June.
    FakeClock clock{QDateTime(QDate(2025, 6, 11), QTime(10, 0))};
};
}  // namespace

TEST_F(BillingWindow, OpensOnTheMainWindowsClientAndLoadsItsFirstInvoice)
{
    TfrmBilling frm(nullptr, QStringLiteral("C1"));
    frm.show();
    // Only C1's invoices are listed, in number order, and the first of them is loaded.
    EXPECT_EQ(Column(frm.qryInvoices, "Invoice"), (QStringList{"2025000001", "2025000003"}));
    EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000001"));
    EXPECT_EQ(frm.InvoiceID, QStringLiteral("2025000001"));
    EXPECT_EQ(GetSelectedID(frm.cboClient), QStringLiteral("C1"));
    EXPECT_EQ(frm.dtpInvoiceDate->date(), QDate(2025, 4, 30));
    EXPECT_EQ(frm.dtpPaidDate->date(), QDate(2025, 5, 20));
    EXPECT_EQ(frm.chkPaid->checkState(), Qt::Checked);
    // The tabs show the loaded invoice's rows.
    EXPECT_EQ(frm.qryHist->rowCount(), 1);
    EXPECT_EQ(Column(frm.qExpenses, "Invoice"), QStringList{"2025000001"});
    // Browsing: locked details, Edit and Delete on, Save off.
    EXPECT_TRUE(frm.actEdit->isEnabled());
    EXPECT_TRUE(frm.actDelete->isEnabled());
    EXPECT_FALSE(frm.actSave->isEnabled());
    EXPECT_FALSE(frm.dtpInvoiceDate->isEnabled());
    EXPECT_FALSE(frm.chkPaid->isEnabled());
    EXPECT_FALSE(frm.edtInvoice->isEnabled());
    EXPECT_TRUE(frm.chkAllOutstanding->isChecked());
    EXPECT_FALSE(frm.dtpFrom->isEnabled());
    EXPECT_EQ(frm.lblClient->text(), QStringLiteral("Client ID:"));
    EXPECT_EQ(frm.lblInvoiceDate->buddy(), frm.dtpInvoiceDate);
    // This week, Monday first.
    EXPECT_EQ(frm.dtpFrom->date(), QDate(2025, 6, 9));
    EXPECT_EQ(frm.dtpTo->date(), QDate(2025, 6, 15));

    // A single click on another row loads it; its zero paid date shows as no date.
    frm.grdInvoices->setCurrentIndex(frm.qryInvoices->index(1, 0));
    EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000003"));
    EXPECT_EQ(frm.dtpPaidDate->date(), ZeroDate());
    EXPECT_EQ(frm.dtpPaidDate->text(), QStringLiteral(" "));
    EXPECT_EQ(frm.chkPaid->checkState(), Qt::Unchecked);
    EXPECT_FALSE(frm.actSave->isEnabled());
    Shoot(&frm, "billing.png");
}

TEST_F(BillingWindow, WithoutAClientListsEveryInvoiceAndPickingOneFilters)
{
    // An empty client and "All" are both checked to mean no client filter.
    for (const QString& client : {QString(), QStringLiteral("All")}) {
        TfrmBilling frm(nullptr, client);
        frm.show();
        // All three seeded invoices, across both clients.
        EXPECT_EQ(frm.qryInvoices->rowCount(), 3);
        EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000001"));
        ChooseClient(frm, QStringLiteral("C2"));
        EXPECT_EQ(Column(frm.qryInvoices, "Invoice"), QStringList{"2025000002"});
        EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000002"));
        // The history tab follows the chosen client as well as the list.
        EXPECT_EQ(Column(frm.qryHist, "ClientID"), QStringList{"C2"});
    }
}

TEST_F(BillingWindow, NewInvoiceSavedForAClientTakesAllItsRows)
{
    TfrmBilling frm(nullptr, QStringLiteral("C1"));
    frm.show();
    frm.actNew->trigger();
    // The number exists from the moment New is pressed.
    EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000004"));
    // The new number is already a row in Invoices before any save; it comes after the highest
    // seeded number, 2025000003.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Invoice = ?"), {frm.edtInvoice->text()}).toInt(), 1);
    // PartiallyChecked is the "paid not set" state of a new invoice.
    EXPECT_EQ(frm.chkPaid->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(frm.dtpPaidDate->date(), ZeroDate());
    EXPECT_EQ(frm.dtpInvoiceDate->date(), QDate(2025, 6, 11));
    EXPECT_FALSE(frm.actEdit->isEnabled());
    EXPECT_FALSE(frm.actDelete->isEnabled());
    EXPECT_FALSE(frm.actSave->isEnabled());
    EXPECT_TRUE(frm.dtpInvoiceDate->isEnabled());

    // The greyed "not set" state goes at the first click and does not come back.
    frm.chkPaid->click();
    EXPECT_EQ(frm.chkPaid->checkState(), Qt::Checked);
    frm.chkPaid->click();
    EXPECT_EQ(frm.chkPaid->checkState(), Qt::Unchecked);
    frm.chkPaid->click();
    frm.chkPaid->click();
    EXPECT_EQ(frm.chkPaid->checkState(), Qt::Unchecked);

    // Choosing a client while editing marks the invoice as modified, and that is what turns Save
    // on.
    ChooseClient(frm, QStringLiteral("C1"));
    EXPECT_TRUE(frm.Modified);
    EXPECT_TRUE(frm.actSave->isEnabled());
    // Choosing the client of an edited invoice does not filter or reload.
    EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000004"));
    Shoot(&frm, "billing_new.png");

    ASSERT_TRUE(frm.SaveInvoice());
    EXPECT_TRUE(env.messages.empty());
    // The client's rows on no invoice; those of its earlier invoices stay there, and C2's too.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2025000001", "2025000003", "2025000002", "2025000004"}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), (QStringList{"2025000001", "2025000004"}));
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT Client, PaidDate, Paid FROM Invoices WHERE Invoice = ?"),
                          {QStringLiteral("2025000004")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C1"));
    // An unpaid invoice is stored with the zero paid date, read back as text.
    EXPECT_EQ(Engine::StoredText(q.value(1)), QStringLiteral("1899-12-30"));
    EXPECT_FALSE(q.value(2).toBool());
    // Back to browsing, the saved invoice selected with its rows.
    EXPECT_FALSE(frm.actSave->isEnabled());
    EXPECT_TRUE(frm.actEdit->isEnabled());
    EXPECT_FALSE(frm.dtpInvoiceDate->isEnabled());
    EXPECT_EQ(frm.qryInvoices->Value(frm.grdInvoices->currentIndex().row(), QStringLiteral("Invoice")).toString(),
              QStringLiteral("2025000004"));
    EXPECT_EQ(frm.qryHist->rowCount(), 1);
}

TEST_F(BillingWindow, DatesOfTheFilterLimitTheSave)
{
    TfrmBilling frm(nullptr, QStringLiteral("C1"));
    frm.show();
    // Edits the loaded invoice 1 so the save writes to it.
    frm.actEdit->trigger();
    frm.chkAllOutstanding->setChecked(false);
    EXPECT_TRUE(frm.dtpFrom->isEnabled());
    EXPECT_TRUE(frm.lblTo->isEnabled());
    frm.dtpFrom->setDate(QDate(2025, 6, 3));
    frm.dtpTo->setDate(QDate(2025, 6, 3));
    QVariantList values;
    EXPECT_EQ(frm.BillingCondition(QStringLiteral("TimeHist"), &values),
              QStringLiteral("ClientID = ? AND StartTime BETWEEN ? AND ?"));
    // The To bound is extended to 23:59:59.999, so a one-day range covers the whole of 3 June.
    EXPECT_EQ(values, (QVariantList{"C1", "2025-06-03 00:00:00.000", "2025-06-03 23:59:59.999"}));
    frm.chkPaid->setChecked(true);
    ASSERT_TRUE(frm.SaveInvoice());
    // The 2025-06-03 time row falls inside the range and joins invoice 1; the 2025-06-04 expense
    // falls outside it and stays on no invoice.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2025000001", "2025000003", "2025000002", "2025000001"}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), (QStringList{"2025000001", ""}));

    // Reversed dates are refused before anything is written.
    frm.actEdit->trigger();
    // From is now 30 June against To 3 June, so the range is reversed.
    frm.dtpFrom->setDate(QDate(2025, 6, 30));
    frm.chkPaid->setChecked(false);
    EXPECT_FALSE(frm.SaveInvoice());
    EXPECT_TRUE(env.sawMessage(QStringLiteral("The From date should be earlier than the To date.")));
    // Paid is still true, which shows that the unchecked box was never written.
    EXPECT_TRUE(ScalarSql(DM->Db(), QStringLiteral("SELECT Paid FROM Invoices WHERE Invoice = ?"), {QStringLiteral("2025000001")}).toBool());
}

TEST_F(BillingWindow, RefusalsAndQuestionsOfASave)
{
    // With no client, the first listed invoice is 2025000001, dated 2025-04-30.
    TfrmBilling frm(nullptr, QString());
    frm.show();
    frm.actEdit->trigger();

    // A paid date before the invoice date.
    frm.dtpPaidDate->setDate(QDate(2025, 4, 29));
    EXPECT_FALSE(frm.SaveInvoice());
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Your invoice date cannot be later than the paid date.")));
    EXPECT_EQ(frm.focusWidget(), frm.dtpInvoiceDate);
    frm.dtpPaidDate->setDate(QDate(2025, 5, 1));

    // No client and all outstanding would take every row of every client: asked first.
    ChooseClient(frm, QString());
    env.messages.clear();
    env.answers = {Btn::No};
    EXPECT_FALSE(frm.SaveInvoice());
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_TRUE(env.messages[0].text.contains(QStringLiteral("every client")));
    // After No, the outstanding fourth time row is still on no invoice, and Save stays enabled so
    // the edit can continue.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2025000001", "2025000003", "2025000002", ""}));
    EXPECT_TRUE(frm.actSave->isEnabled());

    env.answers = {Btn::Yes};
    ASSERT_TRUE(frm.SaveInvoice());
    // Only C1 had rows on no invoice, so after Yes both its June time row and its June expense
    // land on invoice 1.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2025000001", "2025000003", "2025000002", "2025000001"}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), QStringList(2, QStringLiteral("2025000001")));
}

TEST_F(BillingWindow, LeavingAChangedInvoiceAsks)
{
    TfrmBilling frm(nullptr, QStringLiteral("C1"));
    frm.show();
    frm.actEdit->trigger();
    // Invoice 1 is seeded as paid, so unchecking it is a real change.
    frm.chkPaid->setChecked(false);
    ASSERT_TRUE(frm.actSave->isEnabled());

    // Loading another invoice: No drops the change.
    env.answers = {Btn::No};
    // Moving to another row triggers the save prompt before the move.
    frm.grdInvoices->setCurrentIndex(frm.qryInvoices->index(1, 0));
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Save changes?")));
    EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000003"));
    // After No, the newly loaded invoice is shown in browse mode with its details locked.
    EXPECT_FALSE(frm.chkPaid->isEnabled());
    EXPECT_TRUE(ScalarSql(DM->Db(), QStringLiteral("SELECT Paid FROM Invoices WHERE Invoice = ?"), {QStringLiteral("2025000001")}).toBool());

    // Closing: Cancel keeps the window, Yes saves and closes.
    frm.actEdit->trigger();
    frm.chkPaid->setChecked(true);
    env.answers = {Btn::Cancel};
    frm.actClose->trigger();
    EXPECT_TRUE(frm.isVisible());
    env.answers = {Btn::Yes};
    frm.actClose->trigger();
    EXPECT_FALSE(frm.isVisible());
    // Yes saved invoice 3 as paid before the window closed.
    EXPECT_TRUE(ScalarSql(DM->Db(), QStringLiteral("SELECT Paid FROM Invoices WHERE Invoice = ?"), {QStringLiteral("2025000003")}).toBool());
}

TEST_F(BillingWindow, DeleteAsksAndLeavesTheNumberOnItsRows)
{
    TfrmBilling frm(nullptr, QStringLiteral("C1"));
    frm.show();
    env.answers = {Btn::No};
    frm.actDelete->trigger();
    // No leaves both of C1's invoices in place.
    EXPECT_EQ(frm.qryInvoices->rowCount(), 2);

    env.answers = {Btn::Yes};
    frm.actDelete->trigger();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Are you sure you want to delete this record?")));
    EXPECT_EQ(Column(frm.qryInvoices, "Invoice"), QStringList{"2025000003"});
    EXPECT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000003"));
    // Deleting invoice 1 does not clear the number off the time row that carried it.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist"))[0], QStringLiteral("2025000001"));

    // The last one: the details empty out.
    frm.actDeleteFromList->trigger();
    EXPECT_EQ(frm.qryInvoices->rowCount(), 0);
    EXPECT_TRUE(frm.edtInvoice->text().isEmpty());
    EXPECT_FALSE(frm.actDelete->isEnabled());
}

TEST_F(BillingWindow, PreviewFindsTheShippedTemplateAndTakesNothing)
{
    // A reports folder without templates yet: the shipped invoice template is found all the same.
    const QString reports = env.home() + QStringLiteral("/reports/");
    // Points reports at a folder under the test home that holds no templates.
    Config->ReportsPath = reports;
    TfrmBilling frm(nullptr, QStringLiteral("C1"));
    frm.show();
    frm.grdInvoices->setCurrentIndex(frm.qryInvoices->index(1, 0));
    ASSERT_EQ(frm.edtInvoice->text(), QStringLiteral("2025000003"));
    frm.actPreview->trigger();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    // The preview leaves the invoice template in the reports folder.
    EXPECT_TRUE(QFileInfo::exists(reports + QStringLiteral("Invoice Report.hvr")));
    QWidget* preview = nullptr;
    // Finds the preview as a visible top-level widget by its object name, so that it can be
    // closed.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmPreview") && top->isVisible())
            preview = top;
    ASSERT_NE(preview, nullptr);
    preview->close();
    // Looking takes no number and puts no row on the invoice.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM Invoices")).toInt(), 3);
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2025000001", "2025000003", "2025000002", ""}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), (QStringList{"2025000001", ""}));

    frm.chkAllOutstanding->setChecked(false);
    // From 20 June is later than To 1 June, so printing must refuse.
    frm.dtpFrom->setDate(QDate(2025, 6, 20));
    frm.dtpTo->setDate(QDate(2025, 6, 1));
    env.messages.clear();
    frm.actPrint->trigger();
    EXPECT_EQ(env.messageTexts(), QStringList{"The From date should be earlier than the To date."});
    // The refused print leaves the outstanding time row on no invoice.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2025000001", "2025000003", "2025000002", ""}));
}

TEST(BillingGate, RefusedToNonAdministratorsWhenDataIsReadOnly)
{
    TestEnv env;
    // Security on, user level 'U' and read-only data together form the case that is refused.
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->DataReadOnly = true;
    ShowBilling(nullptr, QString());
    EXPECT_EQ(env.messageTexts(), QStringList{"Only administrators may view this table."});
    // No modal window is left open after the refusal.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
