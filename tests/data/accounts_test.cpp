/*
 * Tests the Accounts store: inserting, renaming and deactivating clients, projects, tasks and
 * items, and the field checks for quick-adding an account. TableLog listens to DataEvents'
 * DataChanged signal, so each test can see which tables a call announced and that a refused call
 * announced none. Seeding helpers and getters such as GetProjectClientID read the stored rows
 * back.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "QueryFixture.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "data/store/Accounts.h"
#include "data/DataEvents.h"
#include "data/DataFns.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"

namespace {
// Tables whose change the data layer announced.
struct TableLog {
    // The connection uses context as its context object, so it ends when the log is destroyed and
    // the lambda never runs on a dead this.
    TableLog()
    {
        QObject::connect(&DataEvents(), &TDataEvents::DataChanged, &context,
                         [this](const QString& table) { tables << table; });
    }
    QObject context;
    QStringList tables;
};

// Collects the IDs of the list's rows in list order.
QStringList ListedIDs(const AccountList& list)
{
    QStringList ids;
    for (const AccountListRow& r : list.rows)
        ids << r.id;
    return ids;
}
}  // namespace

TEST(Accounts, InsertWritesEachKindAndRefusesATakenID)
{
    TestEnv env;
    TableLog log;
    // The fields are kind, ID, name and rate, and a fifth names the parent: a project's client or
    // a task's project. An item's rate lands in its Cost column.
    ASSERT_TRUE(Accounts::Insert({AccountKind::Client, "C1", "Acme", 80.5}));
    ASSERT_TRUE(Accounts::Insert({AccountKind::Project, "P1", "Website", 90, "C1"}));
    ASSERT_TRUE(Accounts::Insert({AccountKind::Task, "T1", "Design", 0, "P1"}));
    ASSERT_TRUE(Accounts::Insert({AccountKind::Item, "I1", "Paper", 2.25}));
    // Each insert announces once, naming its kind's table, in call order.
    EXPECT_EQ(log.tables, (QStringList{"Clients", "Projects", "Tasks", "Items"}));

    QSqlQuery c = ExecSql(DM->Db(), "SELECT Name, Rate, Active, Contact, Fax FROM Clients WHERE ClientID='C1'");
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toString(), "Acme");
    EXPECT_DOUBLE_EQ(c.value(1).toDouble(), 80.5);
    // A new account starts active (1).
    EXPECT_EQ(c.value(2).toInt(), 1);
    EXPECT_FALSE(c.value(3).isNull()) << "address columns start as empty texts";
    EXPECT_EQ(GetProjectClientID("P1"), "C1");
    EXPECT_EQ(GetTaskProject("T1"), "P1");
    EXPECT_DOUBLE_EQ(Scalar("SELECT Cost FROM Items WHERE ItemID='I1'").toDouble(), 2.25);

    // A taken ID changes nothing, whatever else the new account says.
    log.tables.clear();
    EXPECT_FALSE(Accounts::Insert({AccountKind::Project, "P1", "Other", 1, ""}));
    EXPECT_FALSE(Accounts::Insert({AccountKind::Client, "C1", "Other"}));
    EXPECT_EQ(GetProjectDescription("P1"), "Website");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Projects").toInt(), 1);
    EXPECT_TRUE(log.tables.isEmpty());
}

TEST(Accounts, RenameMovesOnlyTheAccountsOwnRow)
{
    TestEnv env;
    Config->LoginID = "ann";
    AddProject("P1", "Website");
    AddProject("P2", "Ledger");
    // This time row refers to P1, so the test can show that a rename leaves it alone.
    TimeRecords::Insert({.login = QStringLiteral("ann"), .project = QStringLiteral("P1")});
    TableLog log;

    // Neither refusal announces a table, as the next check shows.
    EXPECT_FALSE(Accounts::Rename(AccountKind::Project, "P1", "P2")) << "the new ID is taken";
    EXPECT_FALSE(Accounts::Rename(AccountKind::Project, "P9", "P8")) << "no such account";
    EXPECT_TRUE(log.tables.isEmpty());
    ASSERT_TRUE(Accounts::Rename(AccountKind::Project, "P1", "WEB"));
    EXPECT_EQ(log.tables, QStringList{"Projects"});
    EXPECT_FALSE(ProjectExists("P1"));
    EXPECT_EQ(GetProjectDescription("WEB"), "Website");
    EXPECT_EQ(ReadTimeRows().at(0).project, "P1") << "linked rows are the referential rules' business";
}

TEST(Accounts, DeactivatedAccountsLeaveTheListsButStay)
{
    TestEnv env;
    Config->IDsInFirstColumn = true;
    AddClient("C1", "Acme");
    AddClient("C2", "Birch");
    AddItem("I1", "Paper");
    TableLog log;
    ASSERT_TRUE(Accounts::Deactivate(AccountKind::Client, "C1"));
    EXPECT_EQ(log.tables, QStringList{"Clients"});
    // The list leaves out the deactivated C1, while ClientExists still finds it.
    EXPECT_EQ(ListedIDs(ReadClientList()), QStringList{"C2"});
    EXPECT_TRUE(ClientExists("C1"));
    EXPECT_FALSE(Accounts::Deactivate(AccountKind::Client, "C9"));
    EXPECT_FALSE(Accounts::Deactivate(AccountKind::Item, "I1")) << "items have no active flag";
}

TEST(Accounts, QuickAddFieldChecks)
{
    TestEnv env(false);
    // These lengths sit just at and just past each limit: 30/31 for project and task names, 50/51
    // for client names, and 15/16 for IDs.
    const QString name30(30, 'n'), name31(31, 'n'), name50(50, 'n'), name51(51, 'n');
    const struct {
        AccountKind kind;
        QString id, text, refusal;
    } cases[] = {
        {AccountKind::Client, "", "Acme", "You must enter an ID."},
        {AccountKind::Client, QString(16, 'x'), "", "The ID field can only be 15 characters or less."},
        {AccountKind::Project, "P1", "", "You must enter a Description."},
        {AccountKind::Project, QString(15, 'x'), name30, ""},
        {AccountKind::Task, "T1", name31, "The name field can only be 30 characters or less."},
        {AccountKind::Client, "C1", name50, ""},
        {AccountKind::Client, "C1", name51, "The name field can only be 50 characters or less."},
    };
    // An empty refusal means the fields are accepted.
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewAccountFields({c.kind, c.id, c.text}), c.refusal) << c.id.toStdString() << '/' << c.text.size();
    // Rates are rounded to two places (12.345 becomes 12.35), and text that is not a number reads
    // as 0.
    EXPECT_DOUBLE_EQ(ReadAccountRate("12.345"), 12.35);
    EXPECT_DOUBLE_EQ(ReadAccountRate("abc"), 0.0);
}
