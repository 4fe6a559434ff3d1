/*
 * Tests what happens to rows in linked tables when a parent key is deleted or renamed through the
 * table object. It also covers the printed-record lock, the time-history audit log and the grid
 * display of comments. The delete and rename tests are driven by each ParentRule:
 * SeedParentAndLinks puts a parent row and one linked row into every table the rule names,
 * TestEnv's scripted answers reply to the confirmation, and Count reads the database directly to
 * see which rows survived. FailDeletesOn and FailUpdatesOn add triggers that raise an error, which
 * shows that a failing statement leaves every table as it was. LogLines reads the audit log back
 * so its lines can be compared.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringEncoder>
#include <sys/stat.h>

#include "base/AtomicFile.h"
#include "base/TextFileCodec.h"
#include "data/AuditLog.h"
#include "upkeep/Backup.h"
#include "data/DM.h"
#include "data/Referential.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "data/store/TimeRecords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {

int Count(const QString& table, const QString& column, const QVariant& value)
{
    // The table and column are written into the text because identifiers cannot be bound; only the
    // value is bound. next() moves onto the single COUNT row before it is read.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {value});
    q.next();
    return q.value(0).toInt();
}

QVariant KeyValue(const ParentRule& rule, const QString& key)
{
    // A rule with a numeric key needs an integer value, so "7" becomes 7; text that is not a
    // number gives 0 through toLongLong.
    return rule.numericKey ? QVariant(key.toLongLong()) : QVariant(key);
}

void InsertRow(const QString& table, const QString& column, const QVariant& value, const QString& login = "ann")
{
    // Tables with a login column get one, so the per-login filter has something to read.
    static const QStringList withLogin = {"TimeHist", "Estimate", "Expenses", "ProgramTime", "UserProjects", "UserTasks"};
    // Every other column of the new row is left for AddRow to fill.
    if (withLogin.contains(table))
        AddRow(table, {{"LoginID", login}, {column, value}});
    else
        AddRow(table, {{column, value}});
}

// The parent row with key `key` and one row naming it in every table either rule touches.
void SeedParentAndLinks(const ParentRule& rule, const QString& key)
{
    InsertRow(rule.table, rule.key, KeyValue(rule, key));
    // One table can appear in the probe, delete and rename lists at once. The seen set keeps one
    // row per table.column, so each Count afterwards can expect exactly 1 or 0.
    QSet<QString> seen;
    auto seed = [&](const LinkedColumn& link) {
        if (!seen.contains(link.table + '.' + link.column)) {
            seen.insert(link.table + '.' + link.column);
            InsertRow(link.table, link.column, KeyValue(rule, key));
        }
    };
    seed(rule.probe);
    for (const LinkedColumn& l : rule.deletes)
        seed(l);
    for (const LinkedColumn& l : rule.renames)
        seed(l);
}

int RowOf(TTable* t, const QString& column, const QString& value)
{
    // Compares as strings, so a numeric key matches its text form. Returns -1 when no loaded row
    // matches.
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->Value(r, column).toString() == value)
            return r;
    return -1;
}

bool Contains(const std::vector<LinkedColumn>& links, const LinkedColumn& l)
{
    // Two links are treated as the same when they name the same table and column.
    for (const LinkedColumn& x : links)
        if (x.table == l.table && x.column == l.column)
            return true;
    return false;
}

// Makes every delete from a table fail, as a lock or a broken disk would.
void FailDeletesOn(const QString& table)
{
    // PostgreSQL needs a trigger function and a FOR EACH ROW trigger that calls it, while SQLite
    // puts RAISE(ABORT) in the trigger body. Either way the first row deleted raises an error that
    // ends the statement.
    if (TestOnPostgres()) {
        ExecSql(DM->Db(), QStringLiteral("CREATE OR REPLACE FUNCTION fail_delete() RETURNS trigger LANGUAGE plpgsql "
                                         "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$"));
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON %1 "
                                         "FOR EACH ROW EXECUTE FUNCTION fail_delete()").arg(table));
    } else {
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
    }
}

// Makes every update of a table fail.
void FailUpdatesOn(const QString& table)
{
    // Works like FailDeletesOn but for UPDATE. The function and trigger have their own names, so
    // both helpers can be used in one database.
    if (TestOnPostgres()) {
        ExecSql(DM->Db(), QStringLiteral("CREATE OR REPLACE FUNCTION fail_update() RETURNS trigger LANGUAGE plpgsql "
                                         "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$"));
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_update BEFORE UPDATE ON %1 "
                                         "FOR EACH ROW EXECUTE FUNCTION fail_update()").arg(table));
    } else {
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_update BEFORE UPDATE ON %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
    }
}

QStringList LogLines()
{
    // A log file that is missing or cannot be opened reads as no lines.
    QFile f(AuditLogFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.readAll();
    // The encoding is detected from the file's bytes. The text is split on CRLF, and empty pieces
    // are dropped, such as the one after the final line ending.
    return DecodeText(raw, DetectTextEncoding(raw)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

}  // namespace

// Every parent: a referenced key deleted with Yes takes exactly its delete tables' rows along,
// after a silent backup; rows of the rename-only links stay.
TEST(DeleteRule, YesDeletesTheLinkedRowsOfEachParentAfterABackup)
{
    for (const ParentRule& rule : ParentRules()) {
        SCOPED_TRACE(rule.table.toStdString());
        TestEnv env;
        // A backup path inside the test home lets the silent backup made before the delete be
        // written there and then found.
        Config->DataBackupPath = env.home() + "/backups/";
        const QString key = rule.numericKey ? "7" : "K1";
        SeedParentAndLinks(rule, key);
        // A second parent key with no links must survive, which shows that the delete keeps to the
        // chosen key.
        InsertRow(rule.table, rule.key, KeyValue(rule, rule.numericKey ? "8" : "K2"));  // a neighbour kept whole
        env.answers = {Btn::Yes};

        TTable* t = DM->Table(rule.table);
        OpenTable(t);
        ASSERT_TRUE(t->DeleteRow(RowOf(t, rule.key, key)));

        // Exactly one message appears: the rule's delete question with Yes and No buttons. The
        // backup itself shows nothing.
        ASSERT_EQ(env.messages.size(), 1u);
        EXPECT_EQ(env.messages[0].caption, "Confirmation");
        EXPECT_EQ(env.messages[0].text, rule.deleteQuestion);
        EXPECT_EQ(env.messages[0].buttons, Btn::Yes | Btn::No);
        EXPECT_TRUE(QFile::exists(LastBackupFile())) << LastBackupFile().toStdString();
        EXPECT_EQ(Count(rule.table, rule.key, KeyValue(rule, key)), 0);
        EXPECT_EQ(Count(rule.table, rule.key, KeyValue(rule, rule.numericKey ? "8" : "K2")), 1);
        for (const LinkedColumn& l : rule.deletes)
            EXPECT_EQ(Count(l.table, l.column, KeyValue(rule, key)), 0) << l.table.toStdString();
        // Rows of rename-only links stay. A link that is in both lists was already checked as
        // deleted.
        for (const LinkedColumn& l : rule.renames)
            if (!Contains(rule.deletes, l))
                EXPECT_EQ(Count(l.table, l.column, KeyValue(rule, key)), 1) << l.table.toStdString();
    }
}

TEST(DeleteRule, UnreferencedProjectAsksNothingAndDeletesOnlyTheProject)
{
    TestEnv env;
    const ParentRule& rule = *FindParentRule("Projects");
    SeedParentAndLinks(rule, "P1");
    // With TimeHist emptied, the rule's probe finds no reference, so the project is deleted
    // without a question and the rows in the other linked tables stay.
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));

    TTable* t = DM->tblProjects();
    OpenTable(t);
    ASSERT_TRUE(t->DeleteRow(RowOf(t, "ProjectID", "P1")));

    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Count("Projects", "ProjectID", "P1"), 0);
    for (const QString& table : {"UserProjects", "Estimate", "Expenses", "Tasks"})
        EXPECT_EQ(Count(table, "ProjectID", "P1"), 1) << table.toStdString();
}

TEST(DeleteRule, NoDeletesOnlyTheParent)
{
    TestEnv env;
    const ParentRule& rule = *FindParentRule("Projects");
    SeedParentAndLinks(rule, "P1");
    // No still deletes the parent row but keeps every linked row.
    env.answers = {Btn::No};

    TTable* t = DM->tblProjects();
    OpenTable(t);
    ASSERT_TRUE(t->DeleteRow(RowOf(t, "ProjectID", "P1")));

    EXPECT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(Count("Projects", "ProjectID", "P1"), 0);
    for (const QString& table : {"TimeHist", "UserProjects", "Estimate", "Expenses", "Tasks"})
        EXPECT_EQ(Count(table, "ProjectID", "P1"), 1) << table.toStdString();
}

TEST(DeleteRule, FailingStatementLeavesEveryTableAndTheParentAsTheyWere)
{
    TestEnv env;
    Config->DataBackupPath = env.home() + "/backups/";
    const ParentRule& rule = *FindParentRule("Projects");
    SeedParentAndLinks(rule, "P1");
    FailDeletesOn("Tasks");  // the last statement of the cascade
    env.answers = {Btn::Yes};

    TTable* t = DM->tblProjects();
    OpenTable(t);
    // The failing statement comes after the earlier cascade deletes, so the counts below show that
    // those were undone as well. The parent stays both in the database and in the loaded table.
    EXPECT_THROW(t->DeleteRow(RowOf(t, "ProjectID", "P1")), DbError);

    EXPECT_EQ(Count("Projects", "ProjectID", "P1"), 1);
    EXPECT_GE(RowOf(t, "ProjectID", "P1"), 0);
    for (const QString& table : {"TimeHist", "UserProjects", "Estimate", "Expenses", "Tasks"})
        EXPECT_EQ(Count(table, "ProjectID", "P1"), 1) << table.toStdString();
}

// The probe sees only the rows the login filter lets through; the delete then takes every
// login's rows.
TEST(DeleteRule, ProbeKeepsToTheLoginsOwnRows)
{
    struct Case {
        const char* timeOwner;
        bool asked;
    };
    for (const Case& c : {Case{"ann", false}, Case{"bob", true}}) {
        SCOPED_TRACE(c.timeOwner);
        TestEnv env;
        InsertRow("Projects", "ProjectID", "P1");
        InsertRow("TimeHist", "ProjectID", "P1", c.timeOwner);
        InsertRow("TimeHist", "ProjectID", "P1", "carl");
        // The TimeHist filter lets through only bob's rows. When ann owns the time row, the probe
        // sees no row, so nothing is asked and both rows stay. When bob owns it, the question is
        // asked and Yes deletes both rows, carl's as well.
        DM->tblHist()->SetFilterText("LoginID = 'bob'");
        DM->tblHist()->SetFiltered(true);
        env.answers = {Btn::Yes};

        TTable* t = DM->tblProjects();
        OpenTable(t);
        ASSERT_TRUE(t->DeleteRow(RowOf(t, "ProjectID", "P1")));

        EXPECT_EQ(env.messages.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Count("TimeHist", "ProjectID", "P1"), c.asked ? 0 : 2);
    }
}

// Every parent: changing a stored key and answering Yes makes the safety backup and moves
// exactly its rename tables' rows, together with the parent row when it is posted; other links
// keep the old key.
TEST(RenameRule, YesMovesTheLinkedRowsOfEachParentWithThePost)
{
    for (const ParentRule& rule : ParentRules()) {
        SCOPED_TRACE(rule.table.toStdString());
        TestEnv env;
        Config->DataBackupPath = env.home() + "/backups/";
        // A numeric rule goes from 7 to 9; a text rule goes from OLD to NEW.
        const QString oldKey = rule.numericKey ? "7" : "OLD";
        const QString newKey = rule.numericKey ? "9" : "NEW";
        SeedParentAndLinks(rule, oldKey);
        env.answers = {Btn::Yes};

        TTable* t = DM->Table(rule.table);
        OpenTable(t);
        const int row = RowOf(t, rule.key, oldKey);
        // Setting the key asks at once and makes the backup, but the linked rows keep the old key
        // until Post.
        ASSERT_TRUE(t->SetValue(row, rule.key, KeyValue(rule, newKey)));

        ASSERT_EQ(env.messages.size(), 1u);
        EXPECT_EQ(env.messages[0].text, rule.renameQuestion);
        // The backup path lies inside the test home, so startsWith shows that the backup went to
        // the configured folder.
        EXPECT_TRUE(LastBackupFile().startsWith(env.home()) && QFile::exists(LastBackupFile())) << "backup first";
        for (const LinkedColumn& l : rule.renames)
            EXPECT_EQ(Count(l.table, l.column, KeyValue(rule, oldKey)), 1) << "not before the post " << l.table.toStdString();
        // Post writes the parent row and moves each rename link together.
        ASSERT_TRUE(t->Post());
        EXPECT_EQ(Count(rule.table, rule.key, KeyValue(rule, newKey)), 1);
        for (const LinkedColumn& l : rule.renames) {
            EXPECT_EQ(Count(l.table, l.column, KeyValue(rule, newKey)), 1) << l.table.toStdString();
            EXPECT_EQ(Count(l.table, l.column, KeyValue(rule, oldKey)), 0) << l.table.toStdString();
        }
        // Delete-only links still hold the old key after the rename.
        for (const LinkedColumn& l : rule.deletes)
            if (!Contains(rule.renames, l))
                EXPECT_EQ(Count(l.table, l.column, KeyValue(rule, oldKey)), 1) << l.table.toStdString();
        // Posting does not ask a second time.
        EXPECT_EQ(env.messages.size(), 1u) << "asked once";
    }
}

// No, or a cancelled edit after Yes, leave every table as it was.
TEST(RenameRule, NoOrACancelledEditLeaveEveryTableAsItWas)
{
    // Each answer is followed by Cancel. Even after Yes no linked row moves, because nothing is
    // written before Post.
    for (const int answer : {Btn::No, Btn::Yes}) {
        TestEnv env;
        Config->DataBackupPath = env.home() + "/backups/";
        SeedParentAndLinks(*FindParentRule("Clients"), "C1");
        env.answers = {answer};
        TTable* t = DM->tblClients();
        OpenTable(t);
        ASSERT_TRUE(t->SetValue(RowOf(t, "ClientID", "C1"), "ClientID", "C2"));
        t->Cancel();
        EXPECT_EQ(Count("Clients", "ClientID", "C1"), 1);
        EXPECT_EQ(Count("TimeHist", "ClientID", "C1"), 1);
        EXPECT_EQ(Count("Invoices", "Client", "C1"), 1);
    }
    // No: the parent row alone takes the new key.
    TestEnv env;
    SeedParentAndLinks(*FindParentRule("Clients"), "C1");
    env.answers = {Btn::No};
    TTable* t = DM->tblClients();
    OpenTable(t);
    ASSERT_TRUE(t->SetValue(RowOf(t, "ClientID", "C1"), "ClientID", "C2"));
    // After No, Post writes only the Clients row, so TimeHist and Projects still name C1.
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(Count("Clients", "ClientID", "C2"), 1);
    EXPECT_EQ(Count("TimeHist", "ClientID", "C1"), 1);
    EXPECT_EQ(Count("Projects", "ClientID", "C1"), 1);
}

// The rename is one transaction: a failing write of the parent row or of any linked table
// leaves every table as it was, the row still in edit.
TEST(RenameRule, AFailingWriteAnywhereLeavesEveryTableAsItWas)
{
    // Fails in turn the write of the parent row and the writes of two linked tables.
    for (const char* failing : {"Clients", "Projects", "TimeHist"}) {
        SCOPED_TRACE(failing);
        TestEnv env;
        Config->DataBackupPath = env.home() + "/backups/";
        const ParentRule& rule = *FindParentRule("Clients");
        SeedParentAndLinks(rule, "C1");
        FailUpdatesOn(failing);
        env.answers = {Btn::Yes};
        TTable* t = DM->tblClients();
        OpenTable(t);
        ASSERT_TRUE(t->SetValue(RowOf(t, "ClientID", "C1"), "ClientID", "C2"));
        EXPECT_THROW(t->Post(), DbError);
        // The row is still in edit after the throw, and C2 appears in no table.
        EXPECT_TRUE(t->Editing());
        EXPECT_EQ(Count("Clients", "ClientID", "C1"), 1);
        EXPECT_EQ(Count("Clients", "ClientID", "C2"), 0);
        for (const LinkedColumn& l : rule.renames) {
            EXPECT_EQ(Count(l.table, l.column, "C1"), 1) << l.table.toStdString();
            EXPECT_EQ(Count(l.table, l.column, "C2"), 0) << l.table.toStdString();
        }
    }
}

TEST(RenameRule, KeyTypedIntoANewRowAsksNothing)
{
    TestEnv env;
    // One linked row has an empty key and one has P9. Neither may change when the key of a newly
    // appended row is typed, even when it is changed twice before the first post.
    InsertRow("TimeHist", "ProjectID", "");
    InsertRow("TimeHist", "ProjectID", "P9");
    TTable* t = DM->tblProjects();
    OpenTable(t);
    const int row = t->Append();
    ASSERT_TRUE(t->SetValue(row, "ProjectID", "P9"));
    ASSERT_TRUE(t->SetValue(row, "ProjectID", "P10"));
    ASSERT_TRUE(t->Post());
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Count("Projects", "ProjectID", "P10"), 1);
    // The TimeHist row naming P9 is untouched, because a new row has no stored key to rename.
    EXPECT_EQ(Count("TimeHist", "ProjectID", "P9"), 1);
}

TEST(PrintedLock, PrintedRecordEditsDependOnSecurityAndTheSetting)
{
    struct Case {
        bool security, allowPrinted, printed, editable;
    };
    // Only one case is locked: security on, printed edits not allowed and the record printed. Each
    // of the other cases stays editable.
    const Case cases[] = {
        {true, false, true, false}, {true, true, true, true}, {false, false, true, true}, {true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.security << c.allowPrinted << c.printed);
        TestEnv env;
        Secure->Security = c.security;
        Config->AllowPrintedEdits = c.allowPrinted;
        AddTime("ann", {}, {}, {}, {.comments = "before", .printed = c.printed});
        TTable* t = DM->tblHist();
        OpenTable(t);
        EXPECT_EQ(t->Edit(0), c.editable);
        EXPECT_EQ(t->SetValue(0, "Comments", "after"), c.editable);
        // Post runs in every case; for a locked row it must leave the comment as it was.
        t->Post();
        EXPECT_EQ(Count("TimeHist", "Comments", c.editable ? "after" : "before"), 1);
        EXPECT_TRUE(env.messages.empty()) << "refused silently";
    }
}

TEST(AuditLog, InsertEditAndDeleteThroughTheTableAreLogged)
{
    TestEnv env;
    Config->LogTimeHistoryChanges = true;
    TTable* t = DM->tblHist();
    OpenTable(t);

    const int row = t->Append();
    // Append sets wChangeHistoryRecord to 1, Post clears it to 0 and Edit sets it to 2; PostKind
    // reads these same codes.
    EXPECT_EQ(DM->wChangeHistoryRecord, 1);
    t->SetValue(row, "LoginID", "ann");
    t->SetValue(row, "Comments", "first");
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(DM->wChangeHistoryRecord, 0);
    ASSERT_TRUE(t->Edit(0));
    EXPECT_EQ(DM->wChangeHistoryRecord, 2);
    t->SetValue(0, "Comments", "second");
    ASSERT_TRUE(t->Post());
    ASSERT_TRUE(t->DeleteRow(0));

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    // An edit logs two lines, the values before and after, so three changes give four lines. Each
    // line holds the kind, the session user and the quoted field values.
    const QStringList kinds = {",added,", ",edited from,", ",edited to,", ",deleted,"};
    const QStringList comments = {"first", "first", "second", "second"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i].contains(kinds[i] + SessionUserName() + ",\"")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains("\"ann\"")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains('"' + comments[i] + '"')) << lines[i].toStdString();
    }
}

TEST(AuditLog, ValuesCannotForgeALineAndLinesAreAddedInPlace)
{
    TestEnv env;
    Config->LogTimeHistoryChanges = true;
    // Lines already in the log stay byte for byte, in the same file.
    const QByteArray earlier =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(QStringLiteral("01/01/2024 08:00:00,added,ann,\"1\"\r\n")));
    ASSERT_TRUE(AtomicFile::Write(AuditLogFile(), earlier));
    // The inode number tells whether the log was appended to or replaced by a new file.
    const auto inode = [] {
        struct stat st {};
        ::stat(QFile::encodeName(AuditLogFile()).constData(), &st);
        return st.st_ino;
    };
    const ino_t before = inode();

    // The comment holds a quote, CR LF and text shaped like a whole log line. The login holds a
    // quote and U+2028, which some readers treat as a line break.
    const QString forged = QStringLiteral("x\"\r\n01/01/2024 09:00:00,deleted,mallory,\"7\"\\");
    const QString login = QStringLiteral("o\"neil\u2028");
    TTable* t = DM->tblHist();
    OpenTable(t);
    const int row = t->Append();
    t->SetValue(row, "LoginID", login);
    t->SetValue(row, "Comments", forged);
    ASSERT_TRUE(t->Post());
    ASSERT_TRUE(t->DeleteRow(0));

    QFile f(AuditLogFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_TRUE(raw.startsWith(earlier));
    EXPECT_EQ(inode(), before) << "the lines are added to the file, not a new file put in its place";
    const QString text = DecodeText(raw, DetectTextEncoding(raw));
    // However a reader breaks lines, there is one per event.
    const QStringList lines =
        text.split(QRegularExpression(QStringLiteral("[\\r\\n\\x{85}\\x{2028}\\x{2029}]+")), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[1].contains(",added,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(",deleted,")) << lines[2].toStdString();
    const QString comment = QStringLiteral("\"x\"\"\\r\\n01/01/2024 09:00:00,deleted,mallory,\"\"7\"\"\\\\\"");
    const QString loginField = QStringLiteral("\"o\"\"neil\\u2028\"");
    for (const QString& line : lines.mid(1)) {
        EXPECT_TRUE(line.contains(',' + comment + ',')) << line.toStdString();
        EXPECT_TRUE(line.contains(',' + loginField + ',')) << line.toStdString();
    }
}

TEST(AuditLog, OffWritesNothingAndStillResetsTheState)
{
    TestEnv env;
    Config->LogTimeHistoryChanges = false;
    AddTime("ann");
    TTable* t = DM->tblHist();
    OpenTable(t);
    ASSERT_TRUE(t->Edit(0));
    t->SetValue(0, "Comments", "x");
    ASSERT_TRUE(t->Post());
    // Post resets wChangeHistoryRecord even with logging off, and no log file is created.
    EXPECT_EQ(DM->wChangeHistoryRecord, 0);
    EXPECT_FALSE(QFile::exists(AuditLogFile()));
}

TEST(AuditLog, LineLayoutAndPostKinds)
{
    // The test does not fix the date and time layout; it checks only that the digits appear, with
    // a two- or four-digit year.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    const QString line = AuditLogLine(at, AuditKind::Added, "ann", "\"1\",\"x\"");
    EXPECT_TRUE(line.endsWith(",added,ann,\"1\",\"x\"")) << line.toStdString();
    EXPECT_TRUE(line.contains("14") && line.contains("07") && line.contains("09")) << line.toStdString();
    EXPECT_TRUE(line.contains("2026") || line.contains("26")) << line.toStdString();

    // PostKind maps 1 to added and 2 to edited to; any other state, such as 0 or 7 here, gives
    // unknown.
    const std::pair<quint16, QString> kinds[] = {{1, ",added,"}, {2, ",edited to,"}, {0, ",unknown,"}, {7, ",unknown,"}};
    for (const auto& [state, kind] : kinds)
        EXPECT_EQ(PostKind(state), kind) << state;
}

TEST(CommentDisplay, GridsShowTheFirstFiftyCharacters)
{
    TestEnv env;
    // 80 characters: the display role must show the first 50, and the edit role must return all
    // 80.
    const QString comment = QString(50, 'a') + QString(30, 'b');
    AddTime("ann", {}, {}, {}, {.comments = comment});
    TTable* t = DM->tblHist();
    OpenTable(t);
    const QModelIndex cell = t->index(0, t->fieldIndex("Comments"));
    EXPECT_EQ(t->data(cell, Qt::DisplayRole).toString(), QString(50, 'a'));
    EXPECT_EQ(t->data(cell, Qt::EditRole).toString(), comment);
    EXPECT_EQ(CommentDisplayText("short"), "short");
}

// The record writes the clock and Add Hours use log the same lines as the table object.
TEST(AuditLog, RecordWritesLogTheirLines)
{
    TestEnv env;
    Config->LogTimeHistoryChanges = true;
    const QDateTime start(QDate(2026, 3, 5), QTime(22, 0));
    const qint64 id = TimeRecords::Insert({.login = "ann", .comments = "open", .start = start});
    ASSERT_TRUE(TimeRecords::Update(id, {.comments = "renamed"}));
    ASSERT_TRUE(TimeRecords::Close(id, {.end = start.addSecs(7200)}, {{.login = "ann", .comments = "next day"}}));
    ASSERT_TRUE(TimeRecords::Delete(id));
    // Updating a deleted record returns false and logs nothing.
    EXPECT_FALSE(TimeRecords::Update(id, {.comments = "gone"}));

    const QStringList lines = LogLines();
    // Insert logs added. Update logs an edited from and edited to pair. Close logs a second pair
    // with the unchanged comment, then an added line for the next-day record passed to it. Delete
    // logs the last values.
    const std::pair<QString, QString> expected[] = {
        {",added,", "open"},       {",edited from,", "open"},   {",edited to,", "renamed"}, {",edited from,", "renamed"},
        {",edited to,", "renamed"}, {",added,", "next day"}, {",deleted,", "renamed"},
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << lines.join('\n').toStdString();
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_TRUE(lines[i].contains(expected[i].first + SessionUserName() + ",")) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains('"' + expected[i].second + '"')) << lines[i].toStdString();
    }
}

TEST(TableEdit, EditingAnotherRowPostsThePendingOne)
{
    TestEnv env;
    Config->LogTimeHistoryChanges = true;
    for (const char* c : {"one", "two"})
        AddTime("ann", {}, {}, {}, {.comments = c});
    TTable* t = DM->tblHist();
    // Sorting by ID keeps "one" in row 0 and "two" in row 1.
    t->setSort(t->fieldIndex("ID"), Qt::AscendingOrder);
    OpenTable(t);
    ASSERT_TRUE(t->SetValue(0, "Comments", "one changed"));
    // Editing row 1 while row 0 has a pending change posts row 0 first: its comment is written and
    // the state becomes 2 for the new edit. The log then holds row 0's edited from and edited to
    // lines, followed by row 1's edited from.
    ASSERT_TRUE(t->Edit(1));
    EXPECT_EQ(Count("TimeHist", "Comments", "one changed"), 1);
    EXPECT_EQ(DM->wChangeHistoryRecord, 2);
    EXPECT_EQ(LogLines().size(), 3) << "edited from, edited to, edited from";
}
