/*
 * Tests the schema upgrade. Tables are rebuilt as older versions and stamped with those versions
 * in TableVersions, then upgraded by OpenDataFolder or UpgradeSchema. They must reach the current
 * columns and keep their rows. Each step must fire only at its exact version, and a second run
 * must change nothing. A failing step must show one warning and leave unreached tables for the
 * next opening. MakeOldDatabase sets up five tables and gives a row to four of them. Archive is
 * left empty.
 */
#include <QRegularExpression>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "data/DM.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/Upgrade.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {

// Tables as databases of older versions hold them; each built on the engine under test.
const char* const kOldTasks =
    "CREATE TABLE Tasks (TaskID VARCHAR(15), Description VARCHAR(40), Rate FLOAT, ProjectID VARCHAR(15), "
    "Active BOOLEAN DEFAULT TRUE)";
// The quoted "E-mail" column is the old name; the upgrade is expected to carry its value into
// Email.
const char* const kOldClients =
    "CREATE TABLE Clients (ClientID VARCHAR(15), Name VARCHAR(50), \"E-mail\" VARCHAR(50), Active BOOLEAN DEFAULT TRUE)";
const char* const kOldUsers = "CREATE TABLE Users (LoginID VARCHAR(30), LastIn TIMESTAMP, LastOut TIMESTAMP, Rate FLOAT)";

// Sets the stored version the upgrade reads to decide which step to run on the table.
void Stamp(const QString& table, double version)
{
    ExecSql(DM->Db(), "UPDATE TableVersions SET Version = ? WHERE Name = ?", {version, table});
}

// The version is stamped only after the old table exists, so the upgrade sees both.
void Replace(const QString& table, const QString& createSql, double version)
{
    ExecSql(DM->Db(), "DROP TABLE " + table);
    ExecSql(DM->Db(), createSql);
    Stamp(table, version);
}

// The time table as it was before its comments became long text, and before widths were checked.
QString OldTimeTable(const QString& table)
{
    // Starts from the current CREATE statement and changes only two things: Comments goes back to
    // VARCHAR(255), and named checks of the form fn(col) <= n are removed.
    QString sql = CreateTableStatement(DM->Db(), table);
    sql.replace(QRegularExpression("(Comments\"? )(CLOB|text)"), "\\1VARCHAR(255)");
    sql.remove(QRegularExpression(" CONSTRAINT \"[^\"]*\" CHECK\\(\\w+\\([^)]*\\) <= \\d+\\)"));
    return sql;
}

QStringList Columns(const QString& table)
{
    QStringList out;
    // Engine::TableName gives the name as the engine stores it; names are lowered so both engines
    // compare alike.
    const QSqlRecord r = DM->Db().record(Engine::TableName(DM->Db(), table));
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

// A database with every upgradable table at the version its step fires at, holding a row each.
void MakeOldDatabase()
{
    Replace("Tasks", kOldTasks, 1.5);
    ExecSql(DM->Db(), "INSERT INTO Tasks (TaskID, Description, Rate, ProjectID) VALUES ('T1', 'Survey', 12.5, 'P1')");
    Replace("Clients", kOldClients, 1.5);
    ExecSql(DM->Db(), "INSERT INTO Clients (ClientID, Name, \"E-mail\") VALUES ('C1', 'Acme', 'ann@acme.example')");
    Replace("Users", kOldUsers, 1.1);
    ExecSql(DM->Db(), "INSERT INTO Users (LoginID, Rate) VALUES ('ann', 40)");
    Replace("TimeHist", OldTimeTable("TimeHist"), 2.1);
    // The explicit ID 7 lets the later insert show that new IDs continue past it.
    ExecSql(DM->Db(), "INSERT INTO TimeHist (ID, LoginID, ProjectID, Comments) VALUES (7, 'ann', 'P1', 'kept')");
    Replace("Archive", OldTimeTable("Archive"), 2.2);
}


}  // namespace

TEST(SchemaUpgrade, OldTablesReachTheCurrentColumnsKeepingTheirRows)
{
    TestEnv env;
    MakeOldDatabase();
    // Precondition: the Priority index is created by the upgrade, not left over.
    ASSERT_FALSE(Engine::HasIndex(DM->Db(), "Priority"));

    ASSERT_TRUE(OpenDataFolder());  // the way the program opens it
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();

    EXPECT_EQ(Columns("Tasks"), QStringList({"taskid", "description", "rate", "projectid", "priority", "issuedate",
                                             "completedate", "active"}));
    EXPECT_TRUE(Engine::HasIndex(DM->Db(), "Priority"));
    // The old row must now have Priority 0 and keep its rate and Active flag.
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Description FROM Tasks WHERE TaskID = 'T1' AND Priority = 0 AND "
                                  "Rate = 12.5 AND Active = TRUE").toString(),
              "Survey");
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Email FROM Clients WHERE ClientID = 'C1'").toString(), "ann@acme.example");
    // The sum is 40 only if the three added columns hold 0; a NULL in any of them would make the
    // whole sum NULL.
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), "SELECT VacationTime + SickTime + BankedTime + Rate FROM Users").toDouble(), 40);
    const QString longType = TestOnPostgres() ? "text" : "clob";
    EXPECT_EQ(Engine::ColumnType(DM->Db(), "TimeHist", "Comments"), longType);
    EXPECT_EQ(Engine::ColumnType(DM->Db(), "Archive", "Comments"), longType);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Comments FROM TimeHist WHERE ID = 7").toString(), "kept");
    // The rebuilt time table keeps its checks, its indexes and its counting key.
    EXPECT_TRUE(Engine::HasIndex(DM->Db(), "TimeHist_LoginStart"));
    // A 31-character login is refused again, showing the width checks removed by OldTimeTable are
    // back.
    EXPECT_THROW(ExecSql(DM->Db(), "INSERT INTO TimeHist (LoginID) VALUES (?)", {QString(31, 'x')}), DbError);
    // 5000 characters fit the long Comments, and the new ID is above the kept 7.
    EXPECT_GT(ScalarSql(DM->Db(), "INSERT INTO TimeHist (LoginID, Comments) VALUES ('bo', ?) RETURNING ID",
                        {QString(5000, 'c')}).toInt(),
              7);
    for (const QString& t : {"Tasks", "Clients", "Users", "TimeHist", "Archive"})
        EXPECT_DOUBLE_EQ(StoredTableVersion(DM->Db(), t), CurrentTableVersion(t)) << t.toStdString();
}

TEST(SchemaUpgrade, EachStepFiresOnlyAtItsOwnVersion)
{
    struct Case {
        double tasks;
        bool gainsColumns;
    } cases[] = {{1.5, true}, {1.51, false}, {1.4, false}, {1.49999, false}};
    for (const Case& c : cases) {
        // A fresh environment per case, so each starts from a new database.
        TestEnv env;
        Replace("Tasks", kOldTasks, c.tasks);
        // Archive fires at 2.2 and TimeHist at 2.1: a time table at 2.2 is left alone.
        Replace("TimeHist", OldTimeTable("TimeHist"), 2.2);
        UpgradeSchema(DM->Db());
        EXPECT_EQ(Columns("Tasks").contains("priority"), c.gainsColumns) << c.tasks;
        EXPECT_DOUBLE_EQ(StoredTableVersion(DM->Db(), "Tasks"), c.gainsColumns ? 1.51 : c.tasks);
        // The 2.2 time table keeps its VARCHAR(255) Comments because its step fires only at 2.1.
        EXPECT_EQ(Engine::ColumnType(DM->Db(), "TimeHist", "Comments"), TestOnPostgres() ? "character varying(255)" : "varchar(255)");
        EXPECT_DOUBLE_EQ(StoredTableVersion(DM->Db(), "TimeHist"), 2.2);
        EXPECT_TRUE(env.messages.empty());
    }
}

TEST(SchemaUpgrade, RunningTwiceChangesNothing)
{
    TestEnv env;
    MakeOldDatabase();
    UpgradeSchema(DM->Db());
    const QString before = Engine::ColumnType(DM->Db(), "Tasks", "Priority");
    // The value 3 must survive the second run, which would reset it if the column were added
    // again.
    ExecSql(DM->Db(), "UPDATE Tasks SET Priority = 3");
    UpgradeSchema(DM->Db());
    EXPECT_EQ(Engine::ColumnType(DM->Db(), "Tasks", "Priority"), before);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Priority FROM Tasks").toInt(), 3);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Tasks").toInt(), 1);
    EXPECT_TRUE(env.messages.empty());
}

TEST(SchemaUpgrade, AFailingStepIsShownAndLeavesLaterTablesForTheNextOpening)
{
    TestEnv env;
    MakeOldDatabase();
    // An old time table took a login longer than the current table allows: its rebuild fails.
    ExecSql(DM->Db(), "INSERT INTO TimeHist (ID, LoginID) VALUES (8, ?)", {QString(40, 'x')});

    // The opening still succeeds; the failure shows as one warning box.
    ASSERT_TRUE(OpenDataFolder());
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, "Error");
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages[0].text.contains("TimeHist.LoginID is longer than 30 characters"))
        << env.messages[0].text.toStdString();
    // Archive, upgraded before TimeHist, stays at its new 2.21.
    EXPECT_DOUBLE_EQ(StoredTableVersion(DM->Db(), "Archive"), 2.21);
    // TimeHist stays at 2.1 with both rows, so its step runs again next time.
    EXPECT_DOUBLE_EQ(StoredTableVersion(DM->Db(), "TimeHist"), 2.1);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM TimeHist").toInt(), 2);
    // Users, Tasks and Clients come after the failing step and stay below their current versions.
    for (const QString& t : {"Users", "Tasks", "Clients"})
        EXPECT_LT(StoredTableVersion(DM->Db(), t), CurrentTableVersion(t)) << t.toStdString();
    EXPECT_FALSE(Columns("Tasks").contains("priority"));

    // Once the row is put right, the next opening finishes the work.
    ExecSql(DM->Db(), "UPDATE TimeHist SET LoginID = 'xx' WHERE ID = 8");
    env.messages.clear();
    // With the login shortened to 2 characters, the second opening upgrades the rest without any
    // message.
    ASSERT_TRUE(OpenDataFolder());
    EXPECT_TRUE(env.messages.empty());
    for (const QString& t : {"Users", "Tasks", "Clients", "TimeHist"})
        EXPECT_DOUBLE_EQ(StoredTableVersion(DM->Db(), t), CurrentTableVersion(t)) << t.toStdString();
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM TimeHist").toInt(), 2);
}
