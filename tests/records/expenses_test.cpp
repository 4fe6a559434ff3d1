/*
 * Tests the expense records. It covers which rows the main window's list shows for a day and
 * account under each security level, how typed amounts are read and stored under different decimal
 * separators, and when a blank record needs confirming. It also covers how saves and deletes treat
 * stored, changed and vanished rows. Expenses::Insert and Expenses::Find go to the table directly,
 * while SaveExpense and the delete functions are the window's paths that may raise messages.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "TestEnv.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "records/Expenses.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
const QDate kMarch5(2024, 3, 5);

// Inserts a row directly, bypassing SaveExpense's checks; it defaults to C1 and T1 with amount 1,
// and returns the new row's ID.
qint64 AddExpense(const QString& login, const QString& project, const QDate& day, const QString& task = "T1",
                  const QString& client = "C1", double amount = 1)
{
    return Expenses::Insert({-1, "Taxi", client, project, task, login, "", amount, 1, day});
}

// Loads the list for the filter and collects its ExpenseID column in list order.
QList<qint64> Ids(const ExpenseFilter& filter)
{
    std::unique_ptr<TPagedList> list(Expenses::NewList());
    list->Show(Expenses::ListCondition(filter));
    QList<qint64> ids;
    for (int r = 0; r < list->rowCount(); ++r)
        ids << list->Value(r, "ExpenseID").toLongLong();
    return ids;
}

// NewExpenseText() as the ID text marks the edit as a record not yet stored.
ExpenseEdit NewEdit(const QString& amount, const QString& description = "Hotel", const QString& invoice = "")
{
    return {NewExpenseText(), description, "C1", "P1", "T1", "ann", invoice, amount, "978", kMarch5};
}

// Runs a test body under another default locale and puts the old one back.
struct LocaleScope {
    explicit LocaleScope(const QLocale& l) : old(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old); }
    QLocale old;
};
}  // namespace

TEST(ExpenseList, TheMainWindowsDayAndAccountOnly)
{
    TestEnv env;
    Config->LoginID = "ann";
    const qint64 mine = AddExpense("ann", "P1", kMarch5);
    const qint64 bobs = AddExpense("bob", "P1", kMarch5);
    const qint64 otherTask = AddExpense("ann", "P1", kMarch5, "T2");
    const qint64 otherClient = AddExpense("ann", "P1", kMarch5, "T1", "C2");
    AddExpense("ann", "P1", kMarch5.addDays(1));
    AddExpense("ann", "P2", kMarch5);

    // Only the P1 rows of March 5 can match, and an empty task or client does not narrow the list.
    // At level U ann sees only her own rows, and M is held the same way: C1 with any task gives
    // her T1 and T2 rows.
    struct Case {
        bool security;
        char level;
        QString task, client;
        QList<qint64> ids;
    } cases[] = {
        {false, 'U', "T1", "C1", {mine, bobs}},
        {false, 'U', "", "", {mine, bobs, otherTask, otherClient}},
        {true, 'A', "T1", "C1", {mine, bobs}},
        {true, 'U', "T1", "C1", {mine}},
        {true, 'M', "", "C1", {mine, otherTask}},
    };
    for (const Case& c : cases) {
        Secure->Security = c.security;
        Config->SecurityLevel = QLatin1Char(c.level);
        EXPECT_EQ(Ids(ExpenseFilterFor(kMarch5, "P1", c.task, c.client)), c.ids) << c.security << c.level << c.task.toStdString() << c.client.toStdString();
    }
    // Switched off again so later tests start without security.
    Secure->Security = false;
}

TEST(SaveExpense, AmountsWithCentsUnderEveryDecimalSeparator)
{
    // Text around the number is dropped and the amount rounded to cents, then shown with the
    // locale's separator. For example, "1234,567" under German becomes 1234,57 and is stored as
    // 1234.57.
    struct Case {
        QLocale locale;
        const char *typed, *shown;
        double stored;
    } cases[] = {
        {QLocale::c(), "12.5 EUR", "12.50", 12.5},
        {QLocale::c(), "EUR 3", "3.00", 3},
        {QLocale::c(), "-4", "-4.00", -4},
        {QLocale(QLocale::German, QLocale::Germany), "12,5 EUR", "12,50", 12.5},
        {QLocale(QLocale::German, QLocale::Germany), "1234,567", "1234,57", 1234.57},
    };
    for (const Case& c : cases) {
        TestEnv env;
        LocaleScope scope(c.locale);
        const ExpenseSave s = SaveExpense(NewEdit(c.typed));
        ASSERT_TRUE(s.Saved()) << c.typed;
        EXPECT_TRUE(s.isNew);
        EXPECT_EQ(s.amount, c.shown);
        EXPECT_EQ(s.currency, "978");
        const auto row = Expenses::Find(s.id);
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->amount, c.stored) << c.typed;
        EXPECT_EQ(row->currency, 978);
        EXPECT_EQ(row->date, kMarch5);
        EXPECT_EQ(row->loginID, "ann");
        EXPECT_TRUE(env.messages.empty());
    }
}

TEST(SaveExpense, ABlankRecordIsAskedForFirst)
{
    TestEnv env;
    ExpenseEdit blank = NewEdit("", "");
    // With amount, description, invoice and currency all empty, the empty currency is later saved
    // and shown as 0.
    blank.currency = "";
    env.answers = {Btn::No};
    const ExpenseSave declined = SaveExpense(blank);
    EXPECT_TRUE(declined.declined);
    EXPECT_EQ(env.messageTexts(), QStringList{"Are you sure you want to add a blank expense record?"});
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Expenses").toInt(), 0);

    env.answers = {Btn::Yes};
    const ExpenseSave saved = SaveExpense(blank);
    ASSERT_TRUE(saved.Saved());
    EXPECT_EQ(saved.amount, "0.00");
    EXPECT_EQ(saved.currency, "0");
    // Only all three empty count as blank.
    env.messages.clear();
    EXPECT_TRUE(SaveExpense(NewEdit("", "", "INV-1")).Saved());
    EXPECT_TRUE(env.messages.empty());
}

TEST(SaveExpense, AStoredExpenseIsChangedAndAVanishedOneRefused)
{
    TestEnv env;
    const qint64 id = SaveExpense(NewEdit("5")).id;
    ExpenseEdit e = NewEdit("7.25", "Train");
    e.idText = QString::number(id);
    const ExpenseSave changed = SaveExpense(e);
    EXPECT_EQ(changed.id, id);
    EXPECT_FALSE(changed.isNew);
    EXPECT_EQ(Expenses::Find(id)->description, "Train");
    EXPECT_DOUBLE_EQ(Expenses::Find(id)->amount, 7.25);

    // Once the row is gone, a save with its ID is refused with a message and inserts no new row.
    ASSERT_TRUE(Expenses::Delete(id));
    const ExpenseSave gone = SaveExpense(e);
    EXPECT_TRUE(gone.missing);
    EXPECT_FALSE(gone.Saved());
    EXPECT_EQ(env.messageTexts(), QStringList{QString("Expense record with ID: %1 could not be found.").arg(id)});
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Expenses").toInt(), 0);
}

TEST(DeleteExpense, TheButtonAsksNothingAndTheListMenuAsksOnce)
{
    TestEnv env;
    const qint64 a = AddExpense("ann", "P1", kMarch5);
    const qint64 b = AddExpense("ann", "P1", kMarch5);

    // The delete button of a shown record removes it without a question.
    EXPECT_TRUE(DeleteShownExpense(QString::number(a)));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_FALSE(Expenses::Find(a));

    // A new record has no stored row, so deleting it reports it as not found.
    EXPECT_FALSE(DeleteShownExpense(NewExpenseText()));
    EXPECT_EQ(env.messageTexts(), QStringList{"Expense record with ID: New could not be found."});

    env.messages.clear();
    env.answers = {Btn::No};
    // The list menu asks once; No keeps the row, and the next call, with no answer scripted,
    // deletes it.
    EXPECT_FALSE(DeleteListedExpense(QString::number(b)));
    EXPECT_EQ(env.messageTexts(), QStringList{QString("Are you sure you want to delete record %1?").arg(b)});
    EXPECT_TRUE(Expenses::Find(b));
    EXPECT_TRUE(DeleteListedExpense(QString::number(b)));
    EXPECT_FALSE(Expenses::Find(b));
}
