/*
 * Exercises the single-value lookup helpers: existence checks, mappings from ID to text and from
 * text to ID, the assignment-table flags and the work group of a login. Each test builds its rows
 * in a fresh TestEnv, and a missing row must come back as an empty string or false, not as an
 * error. Other tests show that names are bound as data, and that with IDs in the first column the
 * text-to-ID helpers and GetItemText return their argument without touching the database. A last
 * test shows that a failing statement throws DbError to the caller without showing a message.
 */
#include <gtest/gtest.h>

#include "QueryFixture.h"
#include "TestEnv.h"
#include "data/DataFns.h"
#include "settings/Config.h"

TEST(Lookups, FindRowsAndGiveEmptyWhenMissing)
{
    TestEnv env;
    AddClient("C1", "Acme");
    AddProject("P1", "Website", "C1");
    AddTask("T1", "Design", "P1");
    AddItem("I1", "Mileage");

    EXPECT_TRUE(ClientExists("C1"));
    EXPECT_FALSE(ClientExists("C2"));
    EXPECT_TRUE(ProjectExists("P1"));
    EXPECT_TRUE(TaskExists("T1"));
    EXPECT_FALSE(TaskExists("T2"));
    EXPECT_EQ(GetProjectDescription("P1"), "Website");
    // An unknown ID gives an empty description, not an exception.
    EXPECT_EQ(GetProjectDescription("P9"), "");
    EXPECT_EQ(GetProjectID("Website"), "P1");
    EXPECT_EQ(GetTaskProject("T1"), "P1");
    EXPECT_EQ(GetItemText("I1"), "Mileage");
    EXPECT_EQ(GetTaskDescription("T1"), "Design");
    EXPECT_EQ(GetTaskID("Design"), "T1");
    EXPECT_EQ(GetClientID("Acme"), "C1");
    EXPECT_EQ(GetClientName("C1"), "Acme");
    EXPECT_EQ(GetClientID("Nobody"), "");
    EXPECT_TRUE(ProjectHasTasks("P1"));
    // P2 has no row at all, so it has no tasks either.
    EXPECT_FALSE(ProjectHasTasks("P2"));
}

TEST(Lookups, ProjectClientOnlyWhenTheClientExists)
{
    TestEnv env;
    AddClient("C1", "Acme");
    AddProject("P1", "Has client", "C1");
    AddProject("P2", "Gone client", "C9");
    AddProject("P3", "No client");
    EXPECT_EQ(GetProjectClient("P1"), "C1");
    // P2 stores C9, but no client C9 exists, so an empty string comes back instead of the stored
    // value.
    EXPECT_EQ(GetProjectClient("P2"), "");
    EXPECT_EQ(GetProjectClient("P3"), "");
    EXPECT_EQ(GetProjectClient(""), "");
}

TEST(Lookups, QuotesAndSqlSyntaxInNamesAreData)
{
    TestEnv env;
    // Text that would end a quoted literal and start a new statement; it must be stored and found
    // as plain text.
    const QString hostile = "x'); DELETE FROM Clients; --";
    AddClient("C1", "O'Brien & Sons");
    AddClient("C2", hostile);
    AddClient("C3", "Other");
    AddProject("P1", "Bob's \"big\" job");
    AddTask("T1", "It's done", "P1");

    EXPECT_EQ(GetClientID("O'Brien & Sons"), "C1");
    EXPECT_EQ(GetClientID(hostile), "C2");
    EXPECT_EQ(GetProjectID("Bob's \"big\" job"), "P1");
    EXPECT_EQ(GetTaskID("It's done"), "T1");
    EXPECT_FALSE(ClientExists("C1' OR '1'='1"));
    // Three rows, and the unchanged name of C3, show that no stored name ran as SQL.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Clients").toInt(), 3);
    EXPECT_EQ(Scalar("SELECT Name FROM Clients WHERE ClientID='C3'").toString(), "Other");
}

TEST(Lookups, IDsFirstReturnTheTextWithoutAQuery)
{
    TestEnv env;
    Config->IDsInFirstColumn = true;
    // With the connection closed, equal results prove that these calls returned without running a
    // query.
    DM->Disconnect();  // any statement would now fail
    EXPECT_EQ(GetProjectID("P1"), "P1");
    EXPECT_EQ(GetTaskID("T'1"), "T'1");
    EXPECT_EQ(GetClientID("C1"), "C1");
    EXPECT_EQ(GetItemText("I1"), "I1");
    // An empty ID needs no query either.
    EXPECT_EQ(GetProjectDescription(""), "");
    EXPECT_EQ(GetClientName(""), "");

    // Once the setting is off, the same call needs a query, and the closed connection turns it
    // into a DbError.
    Config->IDsInFirstColumn = false;
    EXPECT_THROW(GetProjectID("Website"), DbError);
}

TEST(Lookups, FailingStatementReachesTheCaller)
{
    TestEnv env;
    // Dropping the table makes the work-group query fail.
    ExecSql(DM->Db(), "DROP TABLE WorkGrp");
    EXPECT_THROW(GetWorkGroup("ann"), DbError);
    // The error reaches the caller only as an exception, so no message is recorded.
    EXPECT_TRUE(env.messages.empty());
}

TEST(Lookups, AssignmentTablesAndWorkGroup)
{
    TestEnv env;
    // With empty assignment tables, all three flags are false.
    EXPECT_FALSE(UserClientsAssigned());
    EXPECT_FALSE(UserProjectsAssigned());
    EXPECT_FALSE(UserTasksAssigned());
    AssignProject("ann", "P1");
    AssignTask("ann", "T1");
    AssignClient("ann", "C1");
    EXPECT_TRUE(UserClientsAssigned());
    EXPECT_TRUE(UserProjectsAssigned());
    EXPECT_TRUE(UserTasksAssigned());
    AddToWorkGroup("Sales", "ann");
    EXPECT_EQ(GetWorkGroup("ann"), "Sales");
    // A login with no work-group row gives an empty string.
    EXPECT_EQ(GetWorkGroup("bob"), "");
}
