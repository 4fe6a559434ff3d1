/*
 * Runs the backup, restore, export and import commands through the built program, and checks their
 * effects by reading the folder's SQLite database directly. Comments, Exec and Rows each open a
 * connection named "probe", use it, and remove it before returning, so the name is never held by
 * two of them at once. AtTerminal runs the program under script(1), so it sees a terminal and can
 * ask its question. The tests cover a restore refused while a window holds the folder, every
 * data-manager table going out and back in through CSV, messages for mistakes that leave the data
 * unchanged, and what a user-level login may export.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "EveryTable.h"
#include "Seed.h"
#include "TestEnv.h"
#include "Terminal.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "datamanager/TableTransfer.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// Returns the Comments column of TimeHist in ID order, one string per record.
QStringList Comments(const Terminal& t)
{
    QStringList out;
    QSqlDatabase db = OpenSqlite("probe", DatabaseFile(t.dataPath()), true);
    {
        QSqlQuery q = ExecSql(db, "SELECT Comments FROM TimeHist ORDER BY ID");
        while (q.next())
            out << q.value(0).toString();
    }
    db.close();
    // The handle is cleared so no QSqlDatabase copy is alive when removeDatabase runs; otherwise
    // Qt warns that the connection is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("probe");
    return out;
}

// Runs statements on the folder's database through a connection of its own.
void Exec(const Terminal& t, const QStringList& statements)
{
    {
        // The handle lives only inside this block, which ends before removeDatabase is called for
        // the same reason.
        QSqlDatabase db = OpenSqlite("probe", DatabaseFile(t.dataPath()), false);
        for (const QString& s : statements)
            ExecSql(db, s);
        db.close();
    }
    QSqlDatabase::removeDatabase("probe");
}

QString Rows(const Terminal& t, const QString& table)
{
    QStringList rows;
    {
        QSqlDatabase db = OpenSqlite("probe", DatabaseFile(t.dataPath()), true);
        // Rows are sorted by their first two columns, so the text does not depend on insertion
        // order. The table name is pasted into the statement as given.
        QSqlQuery q = ExecSql(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
        while (q.next()) {
            QStringList r;
            for (int c = 0; c < q.record().count(); ++c)
                r << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
            rows << r.join('|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("probe");
    return rows.join('\n');
}

// dataPath() already ends in a separator, as its other uses show, so the folder is appended
// directly.
QString BackupFolder(const Terminal& t) { return t.dataPath() + "Backup/"; }

// The program run by a person at a terminal (a pseudo-terminal of script(1)), who types `typed`.
Terminal::Result AtTerminal(const Terminal& t, const QStringList& args, const QByteArray& typed)
{
    // Each argument is single-quoted for the shell that script runs, with an embedded quote
    // written as '\''. For example, it's becomes 'it'\''s'.
    QStringList quoted{QStringLiteral(HOURVANE_BINARY)};
    for (const QString& a : args)
        quoted << "'" + QString(a).replace("'", "'\\''") + "'";
    QProcess p;
    p.setProcessEnvironment(t.env(false));
    // setsid leaves the child without a controlling terminal, so the pseudo-terminal that script
    // opens becomes the program's terminal.
    p.setChildProcessModifier([] { ::setsid(); });
    // -q keeps script quiet, -e returns the command's exit code, -c runs the quoted line, and the
    // typescript is written to /dev/null.
    p.start("script", {"-qec", quoted.join(' '), "/dev/null"});
    EXPECT_TRUE(p.waitForStarted(10000));
    // The typed bytes reach the program through script's pseudo-terminal as if typed by a person.
    p.write(typed);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
}  // namespace

// A backup from the terminal, and restoring it: asked and refused without --yes or a terminal,
// refused while a second clock has the folder open (that clock goes on with its data whole),
// done once the clock has closed, and the restored data is what the next clock finds.
TEST(DataCommands, BackupAndRestoreWithASecondClockOnTheFolder)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] {
        AddProject("P1", "Website");
        AddTime("ann", "P1", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QDateTime(QDate(2026, 3, 5), QTime(10, 0)),
                {.comments = "backed up"});
    });
    const QString folder = t.home() + "/saved";
    // The backup goes into the folder given, as exactly one zip.
    Terminal::Result r = t.run({"backup", "--to", folder});
    ASSERT_EQ(r.code, 0) << Shown(r);
    const QStringList zips = QDir(folder).entryList({"*.zip"}, QDir::Files);
    ASSERT_EQ(zips.size(), 1) << Shown(r);
    const QString zip = folder + "/" + zips.first();
    EXPECT_TRUE(r.out.startsWith("Data backed up to " + zip + ".")) << Shown(r);
    // --check reads the archive and reports, but leaves the data as it is.
    r = t.run({"restore", zip, "--check"});
    EXPECT_EQ(r.code, 0) << Shown(r);
    EXPECT_TRUE(r.out.contains("nothing was changed")) << Shown(r);
    // A record added after the backup makes a restore visible by its disappearance.
    t.seed([] {
        AddTime("ann", "P1", QDateTime(QDate(2026, 3, 5), QTime(11, 0)), QDateTime(QDate(2026, 3, 5), QTime(12, 0)),
                {.comments = "later"});
    });

    // Nobody to answer the question: nothing happens.
    r = t.run({"restore", zip});
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_TRUE(r.err.contains("Are you sure you want to overwrite your existing data in " + t.dataPath())) << Shown(r);
    EXPECT_TRUE(r.err.contains("--yes")) << Shown(r);
    EXPECT_EQ(Comments(t), (QStringList{"backed up", "later"}));

    // A person at the terminal is asked and answers.
    r = AtTerminal(t, {"restore", zip}, "n\n");
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_TRUE(r.out.contains("with this archived data? [y/N]")) << Shown(r);
    EXPECT_EQ(Comments(t), (QStringList{"backed up", "later"}));

    // A second clock has the folder open: the restore is refused and the clock goes on.
    auto window = t.startWindow(false);
    ASSERT_TRUE(WaitFor([&] {
        r = t.run({"status"});
        return r.code == 0 && QFile::exists(t.runtime() + "/HourvaneMutex.socket");
    })) << Shown(r);
    // While the window holds the folder, even --yes is refused, and the data is left as it was.
    r = t.run({"restore", zip, "--yes"});
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_TRUE(r.err.contains("Make sure no one else is using the software.")) << Shown(r);
    EXPECT_TRUE(r.err.contains("Your data has not been changed.")) << Shown(r);
    // The window keeps working, and a punch made now is added after the two older records.
    r = t.run({"punch", "in", "--project", "P1", "--comment", "while restoring"});
    EXPECT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(Comments(t), (QStringList{"backed up", "later", "while restoring"}));
    window->terminate();
    ASSERT_TRUE(window->waitForFinished(30000));

    // After the window has closed, answering y restores the backup, and only the record made
    // before it remains.
    r = AtTerminal(t, {"restore", zip}, "y\n");
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_TRUE(r.out.contains("Data restored.")) << Shown(r);
    EXPECT_EQ(Comments(t), QStringList{"backed up"});
    // What the restore replaced is kept in a backup of its own.
    EXPECT_GE(QDir(BackupFolder(t)).entryList({"*_before-restore.zip"}, QDir::Files).size(), 1);
    // The next clock opens the restored data and leaves it as it is.
    auto again = t.startWindow(true);
    ASSERT_TRUE(again->waitForFinished(60000));
    EXPECT_EQ(Comments(t), QStringList{"backed up"});
    // SQLite's integrity_check answers "ok" for an undamaged file.
    EXPECT_EQ(t.scalar("PRAGMA integrity_check").toString(), "ok");
}

// Every table out and back in through the program: the same rows, keys included.
TEST(DataCommands, ExportedTablesImportBackToTheSameRows)
{
    Terminal t;
    t.makeDatabase();
    // The option is set in the options file the program reads for each export run.
    t.options("UseFieldNamesInCSVExport=1\n");
    t.seed([] { SeedEveryListedTable(); });
    QMap<QString, QString> before;
    for (const QString& table : DataManagerTables()) {
        // Each table's rows are kept before export, to compare after the round trip.
        before[table] = Rows(t, table);
        const Terminal::Result r = t.run({"export", table.toLower(), "-o", t.home() + "/" + table + ".csv"});
        ASSERT_EQ(r.code, 0) << Shown(r);
        EXPECT_TRUE(r.out.contains("written to")) << Shown(r);
    }
    // Standard output gets the same bytes.
    const Terminal::Result piped = t.run({"export", "TimeHist", "-o", "-"});
    QFile written(t.home() + "/TimeHist.csv");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(piped.out.toLatin1(), written.readAll());
    // Every table is emptied through a separate connection, so each import below starts from
    // nothing.
    for (const QString& table : DataManagerTables())
        Exec(t, {"DELETE FROM " + table});
    for (const QString& table : DataManagerTables()) {
        const Terminal::Result r = t.run({"import", table, t.home() + "/" + table + ".csv"});
        ASSERT_EQ(r.code, 0) << table.toStdString() << Shown(r);
        EXPECT_TRUE(r.out.contains("rows added to " + table)) << Shown(r);
        // Each imported table must read back exactly as it did before, keys included.
        EXPECT_EQ(Rows(t, table), before[table]) << table.toStdString();
    }
    // The imports kept the data before them in backups.
    EXPECT_GE(QDir(BackupFolder(t)).entryList({"*.zip"}, QDir::Files).size(), 1);
}

// Mistakes say what is wrong on standard error and end with 2 (usage) or 1 (failed); nothing
// is changed by them.
TEST(DataCommands, BadInputSaysWhyAndChangesNothing)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] { AddClient("C1", "Acme"); });
    // The second row holds "lots" in its 14th field, which must be a number, so the whole import
    // is refused.
    const QString bad = t.write("bad.csv", "\"C2\",\"Bee\"\n\"C3\",\"Cee\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"lots\"\n");
    // The file starts with "PK" but is not a valid archive.
    const QString notZip = t.write("not.zip", "PK but not really");
    struct Case {
        QStringList words;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"export"}, 2, "export needs a TABLE"},
        {{"export", "Nope"}, 1, "no table \"Nope\""},
        {{"export", "Clients", "--format", "pdf"}, 2, "--format is csv, json, ics or xlsx"},
        {{"export", "Clients", "--format", "json"}, 2, "TimeHist or Archive"},
        {{"export", "Clients", "--from", "2026-01-01"}, 2, "TimeHist or Archive"},
        {{"export", "TimeHist", "--from", "2026-13-01"}, 2, "is not a date"},
        {{"export", "TimeHist", "--from", "2026-02-01", "--to", "2026-01-01"}, 2, "--from is after --to"},
        {{"export", "TimeHist", "--colour", "red"}, 2, "--colour is not an option of export"},
        {{"export", "TimeHist", "-o", t.home() + "/no/such/folder/x.csv"}, 1, "x.csv"},
        {{"import", "Clients"}, 2, "import needs a TABLE and a FILE"},
        {{"import", "Clients", t.home() + "/missing.csv"}, 1, "cannot read"},
        {{"import", "Clients", bad, "--separator", "ab"}, 2, "--separator takes one character"},
        {{"import", "Clients", bad, "--header", "--no-header"}, 2, "not both"},
        {{"import", "Clients", bad}, 1, "is not a number. Nothing was imported."},
        {{"restore"}, 2, "restore needs the ZIPFILE"},
        {{"restore", t.home() + "/missing.zip", "--yes"}, 1, "cannot read"},
        {{"restore", notZip, "--check"}, 1, "cannot be read"},
        {{"restore", notZip, "--yes"}, 1, "Your data has not been changed."},
        {{"backup", "now"}, 2, "now is not an option of backup"},
    };
    // Each mistake must start with the program's prefix and contain its reason, with 2 for usage
    // and 1 for a failure.
    for (const Case& c : cases) {
        const Terminal::Result r = t.run(c.words);
        EXPECT_EQ(r.code, c.code) << c.words.join(' ').toStdString() << Shown(r);
        EXPECT_TRUE(r.err.startsWith("hourvane: ")) << Shown(r);
        EXPECT_TRUE(r.err.contains(c.says)) << c.words.join(' ').toStdString() << Shown(r);
    }
    // No newline means Clients still holds only its one seeded row.
    EXPECT_EQ(Rows(t, "Clients").count('\n'), 0) << Rows(t, "Clients").toStdString();
}

// With logins on, a user-level login exports its own time and nothing the data manager keeps
// from it; importing and restoring are for administrators.
TEST(DataCommands, AUserLevelLoginExportsOnlyItsOwnTime)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] {
        AddProject("P1", "Website");
        AddLogin("cy", "Zz 9");
        // The second login, created with the "A" argument, is the one used later as an
        // administrator.
        AddLogin("boss", "Yy 8", "A");
        AddTime("cy", "P1", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QDateTime(QDate(2026, 3, 5), QTime(10, 30)),
                {.comments = "mine"});
        // This record belongs to another login, which must never appear in the first login's
        // output.
        AddTime("dee", "P1", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QDateTime(QDate(2026, 3, 5), QTime(11, 0)),
                {.comments = "hers"});
    });
    t.options("ForceLogin=1\n");
    {
        // Security is switched on in-process for the test's data folder only, as in the login
        // tests.
        TestEnv env(false);
        Config->DataPath = t.dataPath();
        Secure->CheckSecurityFile();
        Secure->Security = true;
        ASSERT_TRUE(Secure->UpdateSecurity());
    }
    const QStringList cy = {"--login", "cy", "--password-stdin"};
    // The JSON export gives only the logged-in user's record, and its hours come from 9:00 to
    // 10:30, which is 1.5.
    Terminal::Result r = t.run(cy + QStringList{"export", "TimeHist", "--format", "json", "-o", "-"}, "Zz 9\n");
    ASSERT_EQ(r.code, 0) << Shown(r);
    const QJsonArray records = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(records.size(), 1) << Shown(r);
    EXPECT_EQ(records.at(0).toObject().value("comments").toString(), "mine");
    EXPECT_DOUBLE_EQ(records.at(0).toObject().value("hours").toDouble(), 1.5);
    r = t.run(cy + QStringList{"export", "TimeHist", "-o", "-"}, "Zz 9\n");
    EXPECT_EQ(r.code, 0) << Shown(r);
    EXPECT_TRUE(r.out.contains("mine") && !r.out.contains("hers")) << Shown(r);

    // One CSV file serves as both an import file and a restore archive; the refusal comes before
    // either is read.
    const QString file = t.write("in.csv", "\"I9\",\"nine\",\"1\"\n");
    const struct {
        QStringList words;
        const char* says;
    } refused[] = {
        {{"export", "TimeHist", "--user", "dee", "-o", "-"}, "only administrators export another login's time"},
        {{"export", "Clients", "-o", "-"}, "Only administrators may view this table."},
        {{"export", "Security", "-o", "-"}, "Only administrators may view this table."},
        {{"import", "Items", file}, "only an administrator"},
        {{"restore", file, "--yes"}, "only an administrator"},
    };
    for (const auto& c : refused) {
        r = t.run(cy + c.words, "Zz 9\n");
        EXPECT_EQ(r.code, 1) << c.words.join(' ').toStdString() << Shown(r);
        EXPECT_TRUE(r.err.contains(c.says)) << Shown(r);
        // Refused runs must not print any of the other login's data.
        EXPECT_FALSE(r.out.contains("hers")) << Shown(r);
    }
    // The refused import inserted nothing.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM Items").toInt(), 0);
    // An administrator exports everyone's, or one login's.
    r = t.run({"--login", "boss", "--password-stdin", "export", "TimeHist", "--format", "json", "--user", "dee", "-o", "-"},
              "Yy 8\n");
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject().value("comments").toString(), "hers");
}
