/*
 * Checks the database layer against test databases. It covers the tables a data folder must hold,
 * schema version stamps and column defaults, width limits and their messages, and transaction
 * rollback. It also covers SQLite session settings, opening and reconnecting, user start and end
 * records, the per-login row filter, and locale-independent date text. Most tests begin with a
 * TestEnv, which provides DM and Config for that test; TestEnv(false) is used where the test makes
 * or names its own folder. Checks that apply only to SQLite are skipped when TestOnPostgres is
 * true.
 */
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "data/DM.h"
#include "data/Referential.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "data/store/TimeRecords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "StatementTexts.h"
#include "StoredRows.h"
#include "Seed.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {
// Removes one table from a fresh database in its own folder and tests the folder.
bool FolderPassesWithout(const QString& root, const QString& table)
{
    // Each table gets its own subfolder under root, so every test database has its own file.
    const QString folder = root + "/" + table + "/";
    EXPECT_TRUE(CreateBlankDatabase(folder));
    {
        // The connection is closed inside this block so the QSqlDatabase handle is gone before
        // removeDatabase is called; Qt warns when a connection that is still in use is removed.
        QSqlDatabase db = OpenSqlite("drop-" + table, DatabaseFile(folder));
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("DROP TABLE \"" + table + "\""));
        db.close();
    }
    QSqlDatabase::removeDatabase("drop-" + table);
    // TablesExist runs after the connection is removed and sees the file with exactly one table
    // missing.
    return TablesExist(folder);
}
}  // namespace

TEST(TablesExist, EveryTestedTableIsRequiredAndOnlyThose)
{
    TestEnv env(false);
    for (const QString& t : AllTables()) {
        const bool required = RequiredTables().contains(t);
        // A folder that lacks a required table must fail and a folder that lacks any other table
        // must pass, so RequiredTables is tested as an exact list.
        EXPECT_EQ(FolderPassesWithout(env.home(), t), !required) << t.toStdString();
    }
}

TEST(TablesExist, FolderWithoutDelimiterAndMissingFolders)
{
    TestEnv env(false);
    const QString folder = env.home() + "/db";
    ASSERT_TRUE(CreateBlankDatabase(folder));
    EXPECT_TRUE(TablesExist(folder));
    // The trailing separator on the folder path is optional.
    EXPECT_TRUE(TablesExist(folder + "/"));
    EXPECT_FALSE(TablesExist(env.home() + "/nothing/"));
    // An empty path fails; it does not stand for the current folder.
    EXPECT_FALSE(TablesExist(QString()));
    // Checking a missing folder must not create a database file in it.
    EXPECT_FALSE(QFile::exists(env.home() + "/nothing/HV.db"));
}

TEST(TablesExist, NotADatabaseFileIsRefused)
{
    TestEnv env(false);
    QDir().mkpath(env.home() + "/junk");
    QFile f(env.home() + "/junk/HV.db");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database at all, just text that happens to sit here");
    f.close();
    // A text file that has the database's name is refused.
    EXPECT_FALSE(TablesExist(env.home() + "/junk"));
}

TEST(Schema, EveryTableHasItsVersionStamp)
{
    TestEnv env;
    for (const QString& t : AllTables()) {
        const QVariant v = ScalarSql(DM->Db(), "SELECT Version FROM TableVersions WHERE Name = ?", {t});
        ASSERT_TRUE(v.isValid()) << t.toStdString();
        // Each table's stored Version must equal the version the code expects. Two of those values
        // are pinned so that a change to them makes this test fail.
        EXPECT_DOUBLE_EQ(v.toDouble(), CurrentTableVersion(t));
    }
    EXPECT_DOUBLE_EQ(CurrentTableVersion("Tasks"), 1.51);
    EXPECT_DOUBLE_EQ(CurrentTableVersion("Archive"), 2.21);
}

TEST(Schema, DefaultsOfNewRows)
{
    TestEnv env;
    // Only the key columns are given, so the rest must take their defaults: Projects.Active true,
    // Tasks.Priority 0, and the three Users time balances summing to 0.
    ExecSql(DM->Db(), "INSERT INTO Projects (ProjectID) VALUES (?)", {"P1"});
    ExecSql(DM->Db(), "INSERT INTO Tasks (TaskID) VALUES (?)", {"T1"});
    ExecSql(DM->Db(), "INSERT INTO Users (LoginID) VALUES (?)", {"u"});
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Active FROM Projects WHERE Active = TRUE").toInt(), 1);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Priority FROM Tasks").toInt(), 0);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT VacationTime + SickTime + BankedTime FROM Users").toDouble(), 0.0);
    // TimeHist IDs are generated by the database, and the second insert must get the larger one.
    const auto id1 = ScalarSql(DM->Db(), "INSERT INTO TimeHist (LoginID) VALUES ('a') RETURNING ID").toInt();
    const auto id2 = ScalarSql(DM->Db(), "INSERT INTO TimeHist (LoginID) VALUES ('b') RETURNING ID").toInt();
    EXPECT_GT(id2, id1);
}

TEST(Schema, TooLongValuesAreRefusedNotCut)
{
    TestEnv env;
    struct Case {
        const char* table;
        const char* column;
        int width;
    } cases[] = {{"Projects", "ProjectID", 15}, {"Clients", "Name", 50}, {"TimeHist", "LoginID", 30},
                 {"Currencies", "Symbol", 1}, {"Programs", "Program", 25}};
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(c.table, c.column);
        EXPECT_NO_THROW(ExecSql(DM->Db(), sql, {QString(c.width, QChar(u'\u00e9'))})) << c.table;
        try {
            ExecSql(DM->Db(), sql, {QString(c.width + 1, 'x')});
            ADD_FAILURE() << c.table << "." << c.column << " took a value that is too long";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("%1.%2 is longer than %3 characters")
                                                 .arg(c.table, c.column)
                                                 .arg(c.width)))
                << e.message().toStdString();
        }
        // ColumnWidth reports the same limit that the insert enforces.
        EXPECT_EQ(ColumnWidth(c.table, c.column), c.width);
    }
}

TEST(Schema, TooLongIdIsNamedInTheWindowsWords)
{
    TestEnv env;
    // With the project term set to Matter, the ProjectID message must say "Matter ID", so the
    // user-facing term replaces the column name.
    Config->ProjectTerm = QStringLiteral("Matter");
    struct Case {
        const char* table;
        const char* column;
        const char* said;
    } cases[] = {{"Projects", "ProjectID", "Matter ID is longer than 15 characters."},
                 {"TimeHist", "LoginID", "Login ID is longer than 30 characters."}};
    for (const auto& c : cases) {
        try {
            ExecSql(DM->Db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(c.table, c.column),
                    {QString(40, 'x')});
            ADD_FAILURE() << c.table << " took a value that is too long";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.said))) << e.message().toStdString();
            // The engine's raw constraint text must not appear in the message.
            EXPECT_FALSE(e.message().contains(QStringLiteral("CHECK constraint failed"))) << e.message().toStdString();
        }
    }
}

TEST(Schema, QuotesInTextValuesAreStoredAsTyped)
{
    TestEnv env;
    const QString name = "O'Brien \"&\" Sons'; DROP TABLE Clients; --";
    // The name is cut to 50 characters, the Clients.Name width, and passed as a bound value. It
    // must read back unchanged, and every table must still exist afterwards.
    ExecSql(DM->Db(), "INSERT INTO Clients (ClientID, Name) VALUES (?, ?)", {"C1", name.left(50)});
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Name FROM Clients WHERE ClientID = ?", {"C1"}).toString(), name.left(50));
    EXPECT_TRUE(TablesExist(Config->DataPath));
    // QuotedStr doubles an apostrophe inside the text and wraps the whole value in single quotes.
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
}

TEST(Transaction, RollsBackWhenNotCommitted)
{
    TestEnv env;
    {
        // A guard that leaves its scope without Commit rolls back, so I1 is gone afterwards.
        TransactionGuard tx(DM->Db());
        AddItem("I1");
    }
    EXPECT_FALSE(ScalarSql(DM->Db(), "SELECT ItemID FROM Items").isValid());
    try {
        TransactionGuard tx(DM->Db());
        AddItem("I2");
        // The duplicate key throws DbError, so Commit is never reached and the guard's destruction
        // during unwinding also rolls back the first I2.
        AddItem("I2");  // unique key
        tx.Commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Items").toInt(), 0);
}

TEST(Session, WalFullSyncAndBusyWait)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "SQLite's own session settings";
    EXPECT_EQ(ScalarSql(DM->Db(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(ScalarSql(DM->Db(), "PRAGMA synchronous").toInt(), 2);
    EXPECT_GE(ScalarSql(DM->Db(), "PRAGMA busy_timeout").toInt(), 1000);
}

TEST(Session, MissingDataFolderIsReportedAndNothingIsCreated)
{
    TestEnv env(false);
    Config->DataPath = env.home() + "/gone/";
    // A separate TDM is created so that its closeRequested signal can be observed.
    TDM dm;
    bool closeAsked = false;
    QObject::connect(&dm, &TDM::closeRequested, [&] { closeAsked = true; });
    EXPECT_FALSE(OpenDataFolder(&dm));
    EXPECT_TRUE(closeAsked);
    // Exactly one message is shown, and it names the missing path.
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_TRUE(env.messages[0].text.contains(env.home() + "/gone/"));
    // Opening must not create the missing folder.
    EXPECT_FALSE(QDir(env.home() + "/gone").exists());
}

TEST(Session, ReconnectAfterLostConnection)
{
    TestEnv env;
    // Closing the connection directly stands for a lost connection. Queries must throw with
    // isConnectionLost set until Reconnect is called.
    DM->Db().close();
    EXPECT_FALSE(DM->Connected());
    try {
        ScalarSql(DM->Db(), "SELECT 1");
        ADD_FAILURE();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost());
    }
    DM->Reconnect();
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT 1").toInt(), 1);
}

TEST(Users, StartAndEndAreRecordedWithNamesCutTo30)
{
    TestEnv env;
    // FakeClock fixes the times recorded as lastIn and lastOut.
    FakeClock clock(QDateTime(QDate(2025, 1, 2), QTime(8, 0)));
    const QString longName(40, 'n');
    DM->RecordStart(longName);
    auto users = ReadUserRows();
    // The 40-character login is stored as its first 30 characters.
    EXPECT_EQ(users.at(0).login, QString(30, 'n'));
    EXPECT_EQ(users.at(0).lastIn.toString(), "2025-01-02 08:00:00.000");
    EXPECT_TRUE(users.at(0).lastOut.isNull());
    clock.set(QDateTime(QDate(2025, 1, 2), QTime(17, 30)));
    DM->RecordEnd(longName);
    EXPECT_EQ(ReadUserRows().at(0).lastOut.toString(), "2025-01-02 17:30:00.000");
    // A second start for the same login reuses its row and clears lastOut, so the table still has
    // one row.
    DM->RecordStart(longName);
    users = ReadUserRows();
    EXPECT_EQ(users.size(), 1u);
    EXPECT_TRUE(users.at(0).lastOut.isNull());
    // An end without a start row inserts one.
    DM->RecordEnd("other");
    EXPECT_EQ(ReadUserRows().size(), 2u);
}

TEST(LoginFilter, OnlyWithSecurityForNonAdministrators)
{
    TestEnv env;
    // ann and ANN differ only in case, and o'neil holds a quote.
    for (const char* login : {"ann", "ANN", "bob", "o'neil"})
        AddTime(login);
    // The table is reopened and reselected so that each count reflects the filter in effect at
    // that moment.
    auto rows = [] {
        OpenTable(DM->tblHist());
        DM->tblHist()->select();
        return DM->tblHist()->rowCount();
    };
    DM->ApplyLoginFilter();
    // With security off, no filter applies and all four rows show.
    EXPECT_EQ(rows(), 4);
    Secure->Security = true;
    Config->LoginID = "ann";
    // Security level U is filtered, while level A, set further on, sees every row.
    Config->SecurityLevel = 'U';
    DM->ApplyLoginFilter();
    EXPECT_EQ(rows(), 2);  // case-insensitive, whole value
    // The login filter also applies to the expenses table, while the archive stays unfiltered
    // under level A.
    EXPECT_TRUE(DM->tblExpenses()->Filtered());
    Config->LoginID = "o'neil";
    DM->ApplyLoginFilter();
    EXPECT_EQ(rows(), 1);
    Config->SecurityLevel = 'A';
    DM->ApplyLoginFilter();
    EXPECT_EQ(rows(), 4);
    EXPECT_FALSE(DM->tblArchive()->Filtered());
    EXPECT_TRUE(DM->tblArchive()->FilterText().isEmpty());
}

TEST(LoginFilter, LoginsWithQuotesAndBackslashesAreBoundNeverWrittenIntoTheStatement)
{
    TestEnv env;
    // These logins mix quotes, backslashes and a value shaped like an injection. Each row's
    // comment and description hold the login so the later statements can find those rows.
    const QStringList logins = {"o'neil", "back\\slash", "q\\'x", "trail\\", "\"dq\"", "x' OR '1'='1"};
    for (const QString& login : logins + QStringList{"ann"}) {
        AddTime(login, {}, {}, {}, {.comments = login});
        AddExpense(login, {.description = login});
    }
    Secure->Security = true;
    Config->SecurityLevel = 'U';
    for (const QString& login : logins) {
        Config->LoginID = login;
        // statements.Holding(login) must come back empty, which means no statement text run while
        // it is in scope contained the login itself.
        StatementTexts statements(DM->Db());
        DM->ApplyLoginFilter();
        for (TTable* t : {DM->tblHist(), DM->tblExpenses()}) {
            OpenTable(t);
            t->select();
            // Exactly one row may match each login, compared as the whole value.
            ASSERT_EQ(t->rowCount(), 1) << login.toStdString() << " in " << t->Name().toStdString();
            EXPECT_EQ(t->Value(0, "LoginID").toString(), login);
        }
        // The rename and delete rules ask about the same rows only.
        AddItem(login);
        ExecSql(DM->Db(), "UPDATE TimeHist SET Item = ? WHERE Comments = ?", {login, login});
        // The Items rule must see the TimeHist row that now uses this item.
        EXPECT_TRUE(KeyIsReferenced(*FindParentRule("Items"), login)) << login.toStdString();
        EXPECT_TRUE(statements.Holding(login).isEmpty()) << statements.Holding(login).join('\n').toStdString();
    }
    // Another login's item is not this login's business.
    Config->LoginID = "ann";
    DM->ApplyLoginFilter();
    // Under ann's filter, the first login's row that uses the item is not counted.
    EXPECT_FALSE(KeyIsReferenced(*FindParentRule("Items"), logins.first()));
}

TEST(Literals, LocaleIndependentTexts)
{
    QLocale saved;
    // A German default locale formats dates like 05.03.2024, and the SQL text helpers must ignore
    // it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 25));
    EXPECT_EQ(SQLDateTimeLiteral(dt), "2024-03-05 14:07:09.025");
    EXPECT_EQ(SQLDateLiteral(dt.date()), "2024-03-05");
    EXPECT_EQ(SQLTextToDate("2024-03-05"), QDate(2024, 3, 5));
    EXPECT_EQ(SQLTextToDateTime("2024-03-05 14:07"), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    EXPECT_FALSE(SQLTextToDate("05.03.2024").isValid());
    // The saved default locale is restored so the tests that follow keep their locale.
    QLocale::setDefault(saved);
}
