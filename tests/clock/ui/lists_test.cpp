/*
 * Checks the functions that fill a TAccountCombo with clients, projects, tasks or items, and the
 * two login lists, against a test database filled through the QueryFixture helpers. Each account
 * list starts with a blank row, and project and client rows follow the column shown first, which
 * IDsInFirstColumn makes the ID or the description. The tests cover which rows a login's
 * assignments, a chosen client or project and the active flag let through, the fallback lists used
 * when these leave nothing, the warning for an empty description, and what a database error does
 * to the list and the caller.
 */
#include <gtest/gtest.h>

#include "../../data/QueryFixture.h"
#include "TestEnv.h"
#include "ui/AccountCombo.h"
#include "data/DataFns.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// The ID column of every row after the blank first one.
QStringList Ids(const TAccountCombo& c)
{
    QStringList l;
    // Starts at 1 to skip the blank row that every list begins with.
    for (int r = 1; r < c.RowCount(); ++r)
        l << c.Cell(r, IDColumn());
    return l;
}

void ExpectBlankFirstRow(const TAccountCombo& c)
{
    ASSERT_GE(c.RowCount(), 1);
    // All three columns of the blank row are expected to be empty.
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(c.Cell(0, col), "");
}
}  // namespace

TEST(FillProjects, ActiveProjectsByDescriptionWithIDsLast)
{
    TestEnv env;
    AddProject("P2", "Alpha");
    AddProject("P1", "Beta");
    AddProject("P3", "Closed", {}, {.active = false});
    TAccountCombo c;
    FillProjects(&c);
    ExpectBlankFirstRow(c);
    // The blank row plus the two active projects; inactive P3 is left out.
    ASSERT_EQ(c.RowCount(), 3);
    // With names first a row holds the description in column 0, nothing in column 1 and the ID in
    // column 2.
    EXPECT_EQ(c.Cell(1, 0), "Alpha");
    EXPECT_EQ(c.Cell(1, 1), "");
    EXPECT_EQ(c.Cell(1, 2), "P2");
    EXPECT_EQ(Ids(c), QStringList({"P2", "P1"}));
    // A fill leaves no row selected.
    EXPECT_EQ(c.ItemIndex(), -1);

    // The same combo refilled: with IDs first the ID moves to column 0, the description to column
    // 2, and the order now follows the IDs.
    Config->IDsInFirstColumn = true;
    FillProjects(&c);
    EXPECT_EQ(c.Cell(1, 0), "P1");
    EXPECT_EQ(c.Cell(1, 2), "Beta");
    EXPECT_EQ(Ids(c), QStringList({"P1", "P2"}));
}

TEST(FillProjects, ClientLimitOffersProjectsOfNoClientToEveryClient)
{
    TestEnv env;
    AddProject("P1", "Acme site", "C1");
    AddProject("P2", "Internal");  // NULL client
    AddProject("P3", "Bolt shop", "C2");
    TAccountCombo c;
    // Limited to C1: C1's project and the client-less one, ordered by description, so Acme site
    // comes before Internal.
    FillProjects(&c, "C1", true);
    EXPECT_EQ(Ids(c), QStringList({"P1", "P2"}));
    FillProjects(&c, "C2", true);
    EXPECT_EQ(Ids(c), QStringList({"P3", "P2"}));
    // Not limited, or no client chosen: everything active.
    FillProjects(&c, "C1", false);
    EXPECT_EQ(Ids(c), QStringList({"P1", "P3", "P2"}));
    FillProjects(&c, "", true);
    EXPECT_EQ(Ids(c), QStringList({"P1", "P3", "P2"}));
}

TEST(FillProjects, ClientWithoutProjectsGetsEveryActiveProject)
{
    TestEnv env;
    AddProject("P1", "Acme site", "C1");
    AddProject("P3", "Bolt shop", "C2");
    TAccountCombo c;
    // C7 has no projects, so the client limit falls back to every active project rather than an
    // empty list.
    FillProjects(&c, "C7", true);
    EXPECT_EQ(Ids(c), QStringList({"P1", "P3"}));
}

TEST(FillProjects, AssignedLoginSeesOwnProjectsAndRetriesWhenNoneActive)
{
    TestEnv env;
    Config->LoginID = "ann";
    AddProject("P1", "Ann active");
    AddProject("P2", "Ann closed", {}, {.active = false});
    AddProject("P3", "Bob active");
    AddProject("P4", "Nobody's");
    AssignProject("ann", "P1");
    AssignProject("ann", "P2");
    AssignProject("bob", "P3");
    AssignProject("bob", "P3");  // duplicates collapse
    TAccountCombo c;
    FillProjects(&c);
    // ann has P1 and the inactive P2 assigned, so only P1 is listed; bob's P3 and the unassigned
    // P4 are hidden.
    EXPECT_EQ(Ids(c), QStringList({"P1"}));

    // Only an inactive project of her own: every active assigned project, not an empty list.
    ExecSql(DM->Db(), "DELETE FROM UserProjects WHERE ProjectID='P1'");
    FillProjects(&c);
    // With P1 gone ann holds only the inactive P2; the retry lists P3, the one active project that
    // has an assignment, while P4, assigned to nobody, stays out. P3's duplicate assignment still
    // gives a single row.
    EXPECT_EQ(Ids(c), QStringList({"P3"}));

    Config->IDsInFirstColumn = true;
    FillProjects(&c);
    // The same fallback holds with IDs first, and none of these fills warns.
    EXPECT_EQ(Ids(c), QStringList({"P3"}));
    EXPECT_TRUE(env.messages.empty());
}

TEST(FillProjects, EmptyDescriptionWarnsWithTheTermAndGoesOn)
{
    TestEnv env;
    // The warning is expected to use the configured term, "Job" here.
    Config->ProjectTerm = "Job";
    AddProject("P1", "");
    AddProject("P2", "Named");
    TAccountCombo c;
    FillProjects(&c);
    EXPECT_EQ(env.messageTexts(), QStringList({"Job:P1 has no associated description."}));
    EXPECT_EQ(env.messages.at(0).icon, MsgIcon::Warning);
    // The project without a description is still listed, and its empty description sorts it first.
    EXPECT_EQ(Ids(c), QStringList({"P1", "P2"}));

    // With IDs first the ID shows, so there is nothing to warn about.
    env.messages.clear();
    Config->IDsInFirstColumn = true;
    FillProjects(&c);
    EXPECT_TRUE(env.messages.empty());
}

TEST(FillProjects, ColumnZeroWidthFollowsItsLongestText)
{
    TestEnv env;
    AddProject("P1", "Short");
    AddProject("P2", "A much longer name");
    TAccountCombo c;
    QFont f = c.font();
    f.setPointSize(10);
    c.setFont(f);
    FillProjects(&c);
    // At 10 point the width is expected to be 12 per character of the longest column-0 text: 18
    // characters for "A much longer name", and 2 for "P1" once IDs come first.
    EXPECT_EQ(c.Column(0).Width, 12 * 18);
    Config->IDsInFirstColumn = true;
    FillProjects(&c);
    EXPECT_EQ(c.Column(0).Width, 12 * 2);
}

TEST(FillProjects, ErrorIsShownAndTheListKeepsItsRows)
{
    TestEnv env;
    AddProject("P1", "Alpha");
    TAccountCombo c;
    FillProjects(&c);
    ExecSql(DM->Db(), "DROP TABLE Projects");
    // The second fill fails: the warning carries the database's own message and the combo keeps
    // the rows of the earlier fill.
    FillProjects(&c);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    // The engine's own text; the server spells the table in lower case.
    EXPECT_TRUE(env.messages[0].text.contains("Projects", Qt::CaseInsensitive)) << env.messages[0].text.toStdString();
    EXPECT_EQ(Ids(c), QStringList({"P1"}));
}

// One FillTasks call: the ShowAllTasksIfUnassigned setting, the project passed, and the task IDs
// expected after the blank row.
struct TaskCase {
    bool showAll;
    const char* project;
    QStringList expected;
};

TEST(FillTasks, ProjectTasksAndTheShowAllSetting)
{
    TestEnv env;
    AddProject("P1", "One");
    AddProject("P2", "No tasks");
    AddProject("P3", "Only closed tasks");
    AddTask("T1", "A", "P1");
    AddTask("T2", "B", "P1");
    AddTask("T3", "C", "P4");
    AddTask("T4", "D", "P3", {.active = false});
    // P4 owns T3 but is never added as a project, and P3's only task is inactive. Without showAll,
    // a project with no active task of its own gets only the blank row; with no project chosen,
    // every active task is listed either way.
    const TaskCase cases[] = {
        {true, "P1", {"T1", "T2"}},
        {false, "P1", {"T1", "T2"}},
        {true, "P2", {"T1", "T2", "T3"}},   // no task at all: every active task
        {false, "P2", {}},                  // only the blank entry
        {true, "P3", {"T1", "T2", "T3"}},   // none active: the retry offers all
        {false, "P3", {}},
        {false, "", {"T1", "T2", "T3"}},
    };
    // One combo reused for every case, so each fill must replace the earlier rows.
    TAccountCombo c;
    for (const auto& tc : cases) {
        Config->ShowAllTasksIfUnassigned = tc.showAll;
        FillTasks(&c, tc.project);
        ExpectBlankFirstRow(c);
        EXPECT_EQ(Ids(c), tc.expected) << tc.project << " showAll=" << tc.showAll;
    }
}

TEST(FillTasks, AssignedTasksOfTheLogin)
{
    TestEnv env;
    Config->LoginID = "ann";
    AddTask("T1", "A", "P1");
    AddTask("T2", "B", "P1");
    AssignTask("ann", "T2");
    Config->TaskTerm = "Step";
    AddTask("T3", "", "P1");
    AssignTask("ann", "T3");
    TAccountCombo c;
    FillTasks(&c, "P1");
    // Only ann's assigned tasks, ordered by description, so T3's empty one comes before T2's "B";
    // the empty description warns with the "Step" term.
    EXPECT_EQ(Ids(c), QStringList({"T3", "T2"}));
    EXPECT_EQ(env.messageTexts(), QStringList({"Step:T3 has no associated description."}));
}

TEST(FillClients, AssignedClientsWithoutRetry)
{
    TestEnv env;
    Config->LoginID = "ann";
    AddClient("C1", "Zeta");
    AddClient("C2", "Acme");
    AddClient("C3", "Gone", {.active = false});
    TAccountCombo c;
    FillClients(&c);
    // With no assignments for anyone, every active client is listed by name: Acme (C2) before Zeta
    // (C1).
    EXPECT_EQ(Ids(c), QStringList({"C2", "C1"}));

    AssignClient("ann", "C1");
    FillClients(&c);
    // Once ann has an assignment, only her C1 is listed.
    EXPECT_EQ(Ids(c), QStringList({"C1"}));
    Config->LoginID = "bob";
    FillClients(&c);
    // bob has no assigned clients and gets only the blank row; unlike projects and tasks, clients
    // have no fallback retry.
    EXPECT_EQ(c.RowCount(), 1);

    Config->LoginID = "ann";
    Config->ClientTerm = "Customer";
    AddClient("C4", "");
    AssignClient("ann", "C4");
    FillClients(&c);
    EXPECT_EQ(env.messageTexts(), QStringList({"Customer:C4 has no associated name."}));
}

TEST(FillItems, EveryItemByIDAndErrorsReachTheCaller)
{
    TestEnv env;
    AddItem("I2", "Parking");
    AddItem("I1", "Mileage");
    TAccountCombo c;
    FillItems(&c);
    EXPECT_EQ(Ids(c), QStringList({"I1", "I2"}));
    EXPECT_EQ(c.Cell(1, 0), "Mileage");
    ExecSql(DM->Db(), "DROP TABLE Items");
    // Items, unlike the other lists, throw DbError to the caller and show no warning.
    EXPECT_THROW(FillItems(&c), DbError);
    EXPECT_TRUE(env.messages.empty());
}

TEST(LoginLists, LoginsAndReportLogins)
{
    TestEnv env;
    for (const char* l : {"zed", "ann", "bob", "cy"})
        AddLogin(l);
    AddToWorkGroup("Sales", "ann");
    AddToWorkGroup("Sales", "bob");
    AddToWorkGroup("Ops", "cy");
    AddHist("bob", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000");
    AddHist("zed", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000");
    AddHist("bob", "P1", "2024-03-05 09:00:00.000", "2024-03-05 10:00:00.000");

    QStringList l;
    FillLogins(l);
    // Every login, sorted.
    EXPECT_EQ(l, QStringList({"ann", "bob", "cy", "zed"}));

    FillReportLogins(l);
    // The blank entry plus the logins with time history, each once: bob's two rows give one entry,
    // and ann and cy, who have none, are left out.
    EXPECT_EQ(l, QStringList({"", "bob", "zed"}));

    // With security on and level 'M' the expected list is ann and bob, the members of ann's work
    // group Sales, and zed is left out despite his history; level 'A' gives the unrestricted list
    // again.
    Secure->Security = true;
    Config->LoginID = "ann";
    Config->SecurityLevel = 'M';
    FillReportLogins(l);
    EXPECT_EQ(l, QStringList({"", "ann", "bob"}));
    Config->SecurityLevel = 'A';
    FillReportLogins(l);
    EXPECT_EQ(l, QStringList({"", "bob", "zed"}));
}
