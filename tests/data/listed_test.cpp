#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "QueryFixture.h"
#include "TestEnv.h"
#include "data/DataFns.h"
#include "settings/Config.h"

namespace {
QStringList Ids(const AccountList& l)
{
    QStringList ids;
    for (const AccountListRow& r : l.rows)
        ids << r.id;
    return ids;
}

// Accounts whose lists differ by login, client, assignment and the show-all setting: projects
// of one client, of none and of another; tasks of a project, of a project with none active,
// of no listed project; assignments to two logins, one of them only to inactive rows.
void AddFirm()
{
    AddClient("C1", "Acme");
    AddClient("C2", "Bolt");
    AddClient("C3", "Gone", {.active = false});
    AddProject("P1", "Acme site", "C1");
    AddProject("P2", "Internal");
    AddProject("P3", "Bolt shop", "C2");
    AddProject("P4", "Closed", "C1", {.active = false});
    AddTask("T1", "Design", "P1");
    AddTask("T2", "Build", "P1");
    AddTask("T3", "Audit", "P9");
    AddTask("T4", "Old", "P3", {.active = false});
    for (const char* id : {"C1", "C3"})
        AssignClient("ann", id);
    AssignClient("cid", "C3");
    for (const char* id : {"P1", "P4"})
        AssignProject("ann", id);
    AssignProject("cid", "P4");
    AssignProject("cid", "P3");
    for (const char* id : {"T2", "T4"})
        AssignTask("ann", id);
    AssignTask("cid", "T4");
}
}  // namespace

// The one-row checks of the terminal commands must answer as the lists the windows show.
TEST(AccountListed, AgreesWithTheListForEveryAccountLoginAndSetting)
{
    TestEnv env;
    AddFirm();
    const QStringList clients = {"C1", "C2", "C3", "C9"};
    const QStringList projects = {"P1", "P2", "P3", "P4", "P9"};
    const QStringList tasks = {"T1", "T2", "T3", "T4", "T9"};
    // bob has no assignments (everything active), ann some, cid only inactive ones.
    for (const char* login : {"bob", "ann", "cid"}) {
        Config->LoginID = login;
        for (const bool idsFirst : {false, true}) {
            Config->IDsInFirstColumn = idsFirst;
            const QStringList listedClients = Ids(ReadClientList());
            for (const QString& id : clients)
                EXPECT_EQ(ListedClient(id).has_value(), listedClients.contains(id)) << login << " client " << id.toStdString();
            for (const QString& client : {QString(), QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C7")})
                for (const bool limited : {false, true}) {
                    const QStringList listed = Ids(ReadProjectList(client, limited));
                    for (const QString& id : projects)
                        EXPECT_EQ(ListedProject(id, client, limited).has_value(), listed.contains(id))
                            << login << " project " << id.toStdString() << " of " << client.toStdString()
                            << " limited=" << limited;
                }
            for (const bool showAll : {false, true}) {
                Config->ShowAllTasksIfUnassigned = showAll;
                for (const QString& project : {QString(), QStringLiteral("P1"), QStringLiteral("P2"),
                                               QStringLiteral("P3")}) {
                    const QStringList listed = Ids(ReadTaskList(project));
                    for (const QString& id : tasks)
                        EXPECT_EQ(ListedTask(id, project).has_value(), listed.contains(id))
                            << login << " task " << id.toStdString() << " of " << project.toStdString()
                            << " showAll=" << showAll;
                }
            }
        }
    }
    EXPECT_FALSE(ListedClient(QString()));
}

// An ID that looks like SQL is a value like any other.
TEST(AccountListed, QuotesInAnIdAreData)
{
    TestEnv env;
    AddProject("P'1", "Quoted");
    EXPECT_TRUE(ListedProject("P'1"));
    EXPECT_FALSE(ListedProject("x' OR '1'='1"));
}

// The one row a selector shows before its list is read is the list's own row for the ID.
TEST(AccountListed, RowOfAnIdIsTheListsRow)
{
    TestEnv env;
    AddFirm();
    AddProject("P5", "");  // a text the list reads as empty
    const auto check = [](const AccountList& list, const QStringList& ids,
                          const std::function<std::optional<AccountListRow>(const QString&)>& listed,
                          const std::string& what) {
        for (const QString& id : ids) {
            const auto row = listed(id);
            const auto it = std::find_if(list.rows.begin(), list.rows.end(), [&](const AccountListRow& r) { return r.id == id; });
            ASSERT_EQ(row.has_value(), it != list.rows.end()) << what << " " << id.toStdString();
            if (row) {
                EXPECT_EQ(row->id, it->id);
                EXPECT_EQ(row->text, it->text) << what << " " << id.toStdString();
            }
        }
    };
    for (const char* login : {"bob", "ann", "cid"}) {
        Config->LoginID = login;
        check(ReadClientList(), {"C1", "C2", "C3", "C9", ""}, [](const QString& id) { return ListedClient(id); }, login);
        for (const QString& client : {QString(), QStringLiteral("C1"), QStringLiteral("C7")})
            check(ReadProjectList(client, true), {"P1", "P2", "P3", "P4", "P5", "P9"},
                  [&](const QString& id) { return ListedProject(id, client, true); }, login);
        for (const QString& project : {QString(), QStringLiteral("P1"), QStringLiteral("P2")})
            check(ReadTaskList(project), {"T1", "T2", "T3", "T4", "T9"},
                  [&](const QString& id) { return ListedTask(id, project); }, login);
    }
    EXPECT_FALSE(ListedProject("x' OR '1'='1").has_value());
}
