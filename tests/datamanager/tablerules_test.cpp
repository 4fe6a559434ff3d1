/*
 * Tests the data manager's TableRules against a fresh TestEnv database seeded through the Seed
 * helpers. The tests cover which entries and rows a login may see, which tables it may change, and
 * grid layouts kept in the INI file. They also cover delete cascades behind a backup, CSV-style
 * pasting, SQL statement refusals, bound ReplaceAll, password hashing on write, reindexing and
 * export. LogInAs switches the session between a user and an administrator in the middle of a
 * test; each later call then sees the new login's filter and rights.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "Seed.h"
#include "TestEnv.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/PagedList.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "datamanager/DataQuestions.h"
#include "datamanager/TableRules.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "settings/Config.h"

using namespace TableRules;

namespace {
// Collects column 0 of every result row as text. NULL becomes "<null>", so tests can tell it from
// an empty string.
QStringList Column(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = ExecSqlList(DM->Db(), sql, values);
    QStringList out;
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

// The table name is concatenated into the statement, so callers pass only literal names.
int Count(const QString& table) { return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

// Security, login and level are all set before ApplyLoginFilter, so the filter it builds reflects
// the new login.
void LogInAs(const QString& login, QChar level)
{
    Secure->Security = true;
    Config->LoginID = login;
    Config->SecurityLevel = level;
    DM->ApplyLoginFilter();
}

QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

// Time rows for "ann", "ANN" and "bob" go in. Logged in as ann, the list shows 2 rows, so the
// login match ignores case and excludes only bob.
TEST(DataManagerRules, AUserLoginSeesItsOwnHistoryAndIsRefusedTheAdministratorsTables)
{
    TestEnv env;
    AddTime("ann", "P1");
    AddTime("ANN", "P1");
    AddTime("bob", "P1");
    LogInAs("ann", u'U');

    TPagedList list(QStringLiteral("TimeHist"), TableKey(QStringLiteral("TimeHist")));
    const TableRows rows = VisibleRows(QStringLiteral("TimeHist"));
    list.Show(rows.condition, rows.values);
    EXPECT_EQ(list.rowCount(), 2);

    // Walks every data-manager entry and expects a refusal exactly for the administrator-only
    // captions listed.
    for (int entry = 0; entry < int(Entries().size()); ++entry) {
        const bool refused = !Refusal(entry).isEmpty();
        const QString caption = QString::fromUtf8(Entries()[size_t(entry)].caption);
        const bool adminOnly = QStringList{"Clients", "Estimates", "Projects", "Tasks", "Programs", "User Clients",
                                           "User Projects", "Users", "User Tasks", "Security", "SQL File"}
                                   .contains(caption);
        EXPECT_EQ(refused, adminOnly) << caption.toStdString();
    }
    // The SQL file entry has its own refusal text; entry 0 gets the general one.
    EXPECT_EQ(Refusal(kSqlFile), "Only administrators may view SQL queries.");
    EXPECT_EQ(Refusal(0), "Only administrators may view this table.");

    // The user may not empty or repair a table, nor change the tables it only reads.
    EXPECT_THROW(DeleteAll(QStringLiteral("TimeHist")), std::runtime_error);
    EXPECT_THROW(Reindex(QStringLiteral("TimeHist")), std::runtime_error);
    // ApplyReadOnly marks the tables the user may only read. ClearReadOnly lifts the marks even
    // though the user is still logged in.
    ApplyReadOnly();
    EXPECT_TRUE(IsReadOnly(QStringLiteral("Clients")));
    EXPECT_FALSE(IsReadOnly(QStringLiteral("TimeHist")));
    // A paste into a read-only table throws and leaves the table empty.
    EXPECT_THROW(PasteRows(QStringLiteral("Clients"), QStringLiteral("C1,Acme")), std::runtime_error);
    EXPECT_EQ(Count("Clients"), 0);
    ClearReadOnly();
    EXPECT_FALSE(IsReadOnly(QStringLiteral("Clients")));

    // An administrator is refused nothing and sees every row.
    LogInAs("boss", u'A');
    for (int entry = 0; entry < int(Entries().size()); ++entry)
        EXPECT_TRUE(Refusal(entry).isEmpty()) << entry;
    EXPECT_TRUE(VisibleRows(QStringLiteral("TimeHist")).condition.isEmpty());
}

TEST(DataManagerRules, TheWindowNeverOpensOnTheSecurityTableOrTheSqlFile)
{
    // Pairs of last-used entry and opening entry: 0, 8 and 16 reopen as they were, while 17 and
    // above, or a negative value, fall back to entry 0.
    const std::pair<int, int> cases[] = {{0, 0}, {8, 8}, {16, 16}, {17, 0}, {18, 0}, {40, 0}, {-1, 0}};
    for (const auto& [last, start] : cases)
        EXPECT_EQ(StartEntry(last), start) << last;
}

TEST(DataManagerRules, ASavedGridLayoutWithAnotherColumnCountIsIgnored)
{
    TestEnv env;
    // The first title holds a comma, and the file must still keep it whole. The read-only flag is
    // written as a trailing "R", or left empty.
    const std::vector<GridColumn> saved = {{"ItemID", 80, "Item, the ID", true}, {"Description", 200, "Text", false},
                                           {"Cost", 60, "Cost", false}};
    SaveGridLayout(Config->DefaultIniFile, QStringLiteral("Items"), saved);
    QFile f(Config->DefaultIniFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("[Grid-Items]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Count=3")) << text.toStdString();
    EXPECT_TRUE(text.contains("0=ItemID,80,Item, the ID,R")) << text.toStdString();
    // Either line ending is accepted, since the INI writer may use CRLF.
    EXPECT_TRUE(text.contains("1=Description,200,Text,\n") || text.contains("1=Description,200,Text,\r\n"))
        << text.toStdString();

    const std::vector<GridColumn> back = ReadGridLayout(Config->DefaultIniFile, QStringLiteral("Items"), 3);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].title, "Item, the ID");
    EXPECT_TRUE(back[0].readOnly);
    EXPECT_EQ(back[1].width, 200);
    EXPECT_FALSE(back[2].readOnly);
    // Asking for 4 columns when 3 were saved, or for a table with no saved section, yields an
    // empty layout.
    EXPECT_TRUE(ReadGridLayout(Config->DefaultIniFile, QStringLiteral("Items"), 4).empty());
    EXPECT_TRUE(ReadGridLayout(Config->DefaultIniFile, QStringLiteral("Clients"), 3).empty());
}

// Deleting every project leaves its tasks and time records in place. The backup taken first raises
// no message and leaves exactly one zip.
TEST(DataManagerRules, DeleteAllOnProjectsLeavesTheTimeRecordsAfterABackup)
{
    TestEnv env;
    Config->DataBackupPath = env.home() + "/backups/";
    AddProject("P1", "One");
    AddProject("P2", "Two");
    AddTask("T1", "Task", "P1");
    AddTime("ann", "P1");
    InstallDataQuestions();
    EXPECT_EQ(DeleteAll(QStringLiteral("Projects")), 2);
    EXPECT_EQ(Count("Projects"), 0);
    EXPECT_EQ(Count("TimeHist"), 1);
    EXPECT_EQ(Count("Tasks"), 1);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();
    EXPECT_EQ(QDir(Config->DataBackupPath).entryList({"*.zip"}).size(), 1) << "a silent backup comes first";
}

TEST(DataManagerRules, CutOfTickedProjectsAsksTheCascadeQuestionForEachReferencedProject)
{
    // The test runs once answering Yes and once answering No. P2 has no time record ("P2x" is
    // another ID), so only P1 and P3 raise the question, giving two messages. Yes removes their
    // time rows and leaves only P2x; No keeps all three.
    for (const int answer : {Btn::Yes, Btn::No}) {
        TestEnv env;
        Config->DataBackupPath = env.home() + "/backups/";
        AddProject("P1", "One");
        AddProject("P2", "Two");
        AddProject("P3", "Three");
        AddTime("ann", "P1");
        AddTime("ann", "P3");
        AddTime("ann", "P2x");
        InstallDataQuestions();
        env.answers = {answer, answer};
        // Each row is given by its key values, one inner list per ticked row.
        EXPECT_EQ(DeleteRows(QStringLiteral("Projects"), {{{"P1"}}, {{"P2"}}, {{"P3"}}}), 3);
        const QString question =
            "Do you wish to delete all records containing this project in all linked tables as well?";
        EXPECT_EQ(env.messageTexts(), (QStringList{question, question}));
        EXPECT_EQ(Count("Projects"), 0);
        EXPECT_EQ(Column("SELECT ProjectID FROM TimeHist ORDER BY ProjectID"),
                  answer == Btn::Yes ? QStringList{"P2x"} : QStringList({"P1", "P2x", "P3"}));
    }
}

TEST(DataManagerRules, PastedLinesAreReadCsvStyleAndShortLinesLeaveColumnsEmpty)
{
    // Quotes are stripped and doubled quotes become one. Spaces outside quotes are trimmed, and
    // spaces inside quotes are kept.
    const std::pair<QString, QStringList> lines[] = {
        {R"("C1","Acme, Inc.","")", {"C1", "Acme, Inc.", ""}},
        {R"( C2 ,  "Say ""hi"""  , x )", {"C2", "Say \"hi\"", "x"}},
        {R"(a,,b)", {"a", "", "b"}},
        {R"("  keeps blanks  ")", {"  keeps blanks  "}},
    };
    for (const auto& [line, values] : lines)
        EXPECT_EQ(ParsePastedLine(line), values) << line.toStdString();
    // CopyLine's output must parse back to the same values, including a quote, a comma and an
    // empty field.
    EXPECT_EQ(ParsePastedLine(CopyLine({"x\"y", "a,b", ""})), (QStringList{"x\"y", "a,b", ""}));

    TestEnv env;
    // The blank and whitespace-only lines are skipped, so 2 rows go in. C2's short line leaves
    // Contact and City NULL.
    EXPECT_EQ(PasteRows(QStringLiteral("Clients"), "\"C1\",\"Acme, Inc.\",\"Jo\"\r\n\r\n  \nC2, Bolt\n"), 2);
    EXPECT_EQ(Column("SELECT ClientID || '|' || Name FROM Clients ORDER BY ClientID"),
              (QStringList{"C1|Acme, Inc.", "C2|Bolt"}));
    EXPECT_EQ(Column("SELECT Contact FROM Clients ORDER BY ClientID"), (QStringList{"Jo", "<null>"}));
    EXPECT_EQ(Column("SELECT City FROM Clients ORDER BY ClientID"), (QStringList{"<null>", "<null>"}));
    // The column's default still applies to what the line left out.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Clients WHERE Active = ?", {Engine::Bindable(DM->Db(), true)}), QStringList{"2"});

    // The counting key is the database's: the copied ID is passed over, the row still goes in.
    const qint64 id = AddTime("ann", "P1");
    // The copied ID is dropped and the database assigns a fresh one, so pasting an existing key
    // still adds a row.
    EXPECT_EQ(PasteRows(QStringLiteral("TimeHist"), QString::number(id) + ",\"bob\",\"C1\",\"P9\""), 1);
    EXPECT_EQ(Column("SELECT LoginID FROM TimeHist WHERE ProjectID = 'P9'"), QStringList{"bob"});
    // A row the table refuses is skipped quietly; the others go in.
    EXPECT_EQ(PasteRows(QStringLiteral("Clients"), "C3,Three\n\"C1\",\"Again\""), 1);
    EXPECT_EQ(Count("Clients"), 3);
}

TEST(DataManagerRules, ExecuteRefusesASelectAndOpenRefusesAWrite)
{
    TestEnv env;
    AddItem("I1", "One");
    // Leading spaces and lowercase still mark the statement as a SELECT.
    EXPECT_EQ(SqlRefusal(SqlUse::Execute, "  select * from Items"), "SELECT Queries cannot be executed only opened.");
    EXPECT_EQ(SqlRefusal(SqlUse::Open, "INSERT INTO Items (ItemID) VALUES ('I2')"),
              "Execute queries can only be executed not opened.");
    EXPECT_EQ(SqlRefusal(SqlUse::Open, "delete from Items"), "Execute queries can only be executed not opened.");
    EXPECT_TRUE(SqlRefusal(SqlUse::Script, "SELECT 1").isEmpty()) << "a script is not tested for SELECT";

    EXPECT_THROW(ExecuteSql(SqlUse::Execute, "SELECT * FROM Items"), std::runtime_error);
    EXPECT_THROW(OpenSql("INSERT INTO Items (ItemID) VALUES ('I2')"), std::runtime_error);
    EXPECT_EQ(Count("Items"), 1);

    const QueryResult r = OpenSql("SELECT ItemID, Description FROM Items");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.columns.size(), 2);
    EXPECT_EQ(r.rows[0].value(1).toString(), "One");

    ExecuteSql(SqlUse::Execute, "UPDATE Items SET Description = 'Uno'");
    EXPECT_EQ(Column("SELECT Description FROM Items"), QStringList{"Uno"});
    // A script runs several statements separated by semicolons; I2 and I3 both go in.
    ExecuteSql(SqlUse::Script, "INSERT INTO Items (ItemID) VALUES ('I2');\nINSERT INTO Items (ItemID) VALUES ('I3');");
    EXPECT_EQ(Count("Items"), 3);
    // A failing script leaves nothing of itself behind.
    EXPECT_THROW(ExecuteSql(SqlUse::Script, "INSERT INTO Items (ItemID) VALUES ('I4'); INSERT INTO Nowhere VALUES (1)"),
                 DbError);
    EXPECT_EQ(Count("Items"), 3);

    // A user may not write the account tables, whatever the file says.
    LogInAs("ann", u'U');
    EXPECT_EQ(SqlRefusal(SqlUse::Script, "delete from projects"), "Read only tables cannot be changed by non-admins.");
    EXPECT_EQ(SqlRefusal(SqlUse::Open, "SELECT 1"), "Only administrators may view SQL queries.");
}

TEST(DataManagerRules, ReplaceAllBindsQuotesAndPercentSignsAndChangesOnlyMatchingRows)
{
    TestEnv env;
    AddClient("C1", "50% o'clock \"x\"");
    AddClient("C2", "500 clocks");
    AddClient("C3", "o'CLOCK \"x\" twice: o'clock \"x\"");
    AddClient("C4");
    // The search is case-sensitive: C1 and C3 match, but C3's "o'CLOCK" part is left alone. The
    // replacement text is stored literally.
    EXPECT_EQ(ReplaceAll(QStringLiteral("Clients"), QStringLiteral("Name"), "o'clock \"x\"", "n'); DROP TABLE Clients; --"),
              2);
    // '%' is matched as a character, not a wildcard: only C1 changes, and "500 clocks" does not.
    EXPECT_EQ(ReplaceAll(QStringLiteral("Clients"), QStringLiteral("Name"), "%", "pct"), 1);
    EXPECT_EQ(Column("SELECT Name FROM Clients ORDER BY ClientID"),
              (QStringList{"50pct n'); DROP TABLE Clients; --", "500 clocks",
                           "o'CLOCK \"x\" twice: n'); DROP TABLE Clients; --", "<null>"}));
    EXPECT_EQ(ReplaceAll(QStringLiteral("Clients"), QStringLiteral("Name"), "nothing like it", "x"), 0);

    // Only a column of the table is taken, never a text that would become part of the statement.
    EXPECT_THROW(ReplaceAll(QStringLiteral("Clients"), QStringLiteral("Name = 'z', City"), "5", "6"), DbError);
    EXPECT_THROW(ReplaceAll(QStringLiteral("Clients; DELETE FROM Items"), QStringLiteral("Name"), "5", "6"), DbError);
    EXPECT_THROW(ReplaceAll(QStringLiteral("Clients"), QStringLiteral("Rate"), "5", "6"), DbError);
    EXPECT_EQ(Count("Clients"), 4);

    // A user's replace reaches only the user's own time records.
    AddTime("ann", "P1", {}, {}, {.comments = "fix bug"});
    AddTime("bob", "P1", {}, {}, {.comments = "fix bug"});
    LogInAs("ann", u'U');
    // Logged in as ann, the replace reaches only ann's row, so bob's comment keeps "bug".
    EXPECT_EQ(ReplaceAll(QStringLiteral("TimeHist"), QStringLiteral("Comments"), "bug", "leak"), 1);
    EXPECT_EQ(Column("SELECT Comments FROM TimeHist ORDER BY LoginID"), (QStringList{"fix leak", "fix bug"}));
}

TEST(DataManagerRules, APasswordWrittenHereIsStoredHashed)
{
    TestEnv env;
    // A low hashing cost keeps the hashing in this test quick.
    SetCheapPasswordHashCost();
    // Bob's password is hashed on the way in; carl's empty field stays NULL.
    EXPECT_EQ(PasteRows(QStringLiteral("Security"), "bob,\"s3cret pw\",U\ncarl,,U"), 2);
    const QString stored = Column("SELECT Password FROM Security WHERE LoginID = 'bob'").value(0);
    EXPECT_NE(stored, "s3cret pw");
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(VerifyPassword(stored, "s3cret pw").match);
    EXPECT_EQ(Column("SELECT Password FROM Security WHERE LoginID = 'carl'"), QStringList{"<null>"});

    // A copied row pasted back keeps its hash as it is.
    EXPECT_EQ(PasteRows(QStringLiteral("Security"), CopyLine({"bob2", stored, "U"})), 1);
    EXPECT_EQ(Column("SELECT Password FROM Security WHERE LoginID = 'bob2'"), QStringList{stored});

    // Writing one cell hashes the password the same way as pasting does.
    ASSERT_TRUE(UpdateCell(QStringLiteral("Security"), {{"carl"}}, QStringLiteral("Password"), QStringLiteral("new one")));
    const QString carl = Column("SELECT Password FROM Security WHERE LoginID = 'carl'").value(0);
    EXPECT_TRUE(VerifyPassword(carl, "new one").match) << carl.toStdString();
    // ReplaceAll refuses the Password column altogether.
    EXPECT_THROW(ReplaceAll(QStringLiteral("Security"), QStringLiteral("Password"), "a", "b"), std::runtime_error);
}

TEST(DataManagerRules, ReindexChecksAndRebuildsTheTableOnEitherEngine)
{
    TestEnv env;
    AddItem("I1", "One");
    EXPECT_EQ(Reindex(QStringLiteral("Items")), "Re-Indexing successful for table: Items");
    EXPECT_EQ(Count("Items"), 1);
    // An empty table name is refused with an exception.
    EXPECT_THROW(Reindex(QString()), std::runtime_error);
}

TEST(DataManagerRules, ExportWritesTheVisibleRowsWithTheSettingsSeparatorAndNames)
{
    TestEnv env;
    AddItem("I1", "One; two");
    AddItem("I2", "Three");
    // The separator and the header line come from the settings.
    Config->CSVFieldSeparator = u';';
    Config->UseFieldNamesInCSVExport = true;
    const QString file = env.home() + "/items.csv";
    ASSERT_TRUE(ExportTable(QStringLiteral("Items"), file).ok);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read as Latin-1 and split on CRLF, with empty lines dropped: one header and two
    // rows.
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    // Compared in lowercase so the case of the column names cannot fail it. The text columns are
    // quoted, so "One; two" survives the ';' separator.
    EXPECT_EQ(lines[0].toLower(), "\"itemid\";\"description\";cost");
    EXPECT_TRUE(lines[1].startsWith("\"I1\";\"One; two\";")) << lines[1].toStdString();
}
