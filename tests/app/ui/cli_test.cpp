/*
 * Drives the built program from outside, one Terminal run at a time, and checks its command-line
 * rules. Each run gives back an exit code and the text of standard output and standard error. The
 * exit codes are 0 for success, 1 for an action that failed, and 2 for a usage mistake, which
 * prints one line on standard error and nothing on standard output. Most tests make a database,
 * seed rows, run commands, then read the outcome back with scalar SQL queries or by parsing the
 * JSON a command prints. The language-template tests compare the written template with window
 * names found in the source tree and with the shipped German file. The last tests start a window
 * process to check the single-instance hand-off, shutdown on SIGTERM, and which shared libraries
 * each kind of run maps.
 */
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Seed.h"
#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/LangFile.h"
#include "Terminal.h"

namespace {
TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    Terminal t;
    const Terminal::Result help = t.run({"--help"});
    EXPECT_EQ(help.code, 0) << Shown(help);
    // The help must name each command, the raw SQL switches and the exit-code section, so a mode
    // dropped from the help text fails here by name.
    for (const char* mode : {"punch in", "punch out", "status", "hours add", "backup", "restore", "import", "export",
                             "/EXECSQL", "/EXECSQLSCRIPT",
                             "--write-language-template", "--version", "Exit codes"})
        EXPECT_TRUE(help.out.contains(mode)) << mode;
    const Terminal::Result version = t.run({"--version"});
    EXPECT_EQ(version.code, 0);
    // Only the prefix up to the major number is checked, so the rest of the version line may
    // change freely.
    EXPECT_TRUE(version.out.startsWith("Hourvane 10.")) << Shown(version);

    // Usage mistakes: exit 2 with a line on standard error, nothing on standard output.
    for (const QStringList& words : {QStringList{"punch", "sideways"}, QStringList{"status", "--verbose"},
                                     QStringList{"/EXECSQL"}, QStringList{"--login"}}) {
        // The cases cover an unknown subcommand, an option the command lacks, a SQL switch with no
        // file, and --login with no name or command.
        const Terminal::Result r = t.run(words);
        EXPECT_EQ(r.code, 2) << words.join(' ').toStdString() << Shown(r);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("hourvane: ")) << Shown(r);
    }
    // The window itself needs a display and says so instead of aborting.
    const Terminal::Result window = t.run({});
    // A run with no words asks for the window; with no display this is a failed action (1), not a
    // usage mistake (2).
    EXPECT_EQ(window.code, 1);
    EXPECT_TRUE(window.err.contains("no display")) << Shown(window);
}

TEST(CommandLine, UnknownOrMisplacedOptionsAreUsageMistakesInOneLine)
{
    Terminal t;
    // A database in dataPath() gives the --copy-database cases a FROM that exists, so they can
    // only fail on their wording.
    t.makeDatabase();
    struct Case {
        QStringList words;
        const char* said;  // part of the one line on standard error
    };
    const QString file = t.home() + "/English.lng";
    // The cases cover unknown options in any position, passwords given anywhere but on standard
    // input, options of one command used with another, and the two stand-alone switches mixed with
    // other words.
    const Case cases[] = {
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--login", "alice", "--bogus", "status"}, "unknown option: --bogus"},
        {{"--login", "alice", "--password", "x", "status"}, "--password-stdin"},
        {{"--password=x", "status"}, "--password-stdin"},
        {{"status", "--password", "x"}, "--password-stdin"},
        {{"status", "--verbose"}, "--verbose is not an option"},
        {{"punch", "out", "--project", "P1"}, "--project is not an option"},
        {{"--write-language-template", file, "--json"}, "--json is not an option of --write-language-template"},
        {{"--login", "alice", "--write-language-template", file}, "--login is not an option of --write-language-template"},
        {{"status", "--write-language-template", file}, "--write-language-template is not an option of status"},
        {{"--copy-database", t.dataPath(), t.home() + "/copy", "--yes"}, "--yes is not an option of --copy-database"},
        {{"status", "--copy-database", t.dataPath(), t.home() + "/copy"}, "--copy-database is not an option of status"},
        {{"--copy-database", t.dataPath()}, "--copy-database needs FROM and TO"},
    };
    for (const Case& c : cases) {
        const Terminal::Result r = t.run(c.words);
        EXPECT_EQ(r.code, 2) << c.words.join(' ').toStdString() << Shown(r);
        EXPECT_TRUE(r.out.isEmpty()) << Shown(r);
        EXPECT_TRUE(r.err.startsWith("hourvane: ")) << Shown(r);
        // Exactly one newline: the mistake is reported on a single line, with no usage text after
        // it.
        EXPECT_EQ(r.err.count('\n'), 1) << Shown(r);
        EXPECT_TRUE(r.err.contains(c.said)) << c.said << Shown(r);
    }
    // Mistakes are caught before any work starts, so neither the template file nor the copy target
    // may appear.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QDir(t.home() + "/copy").exists());
}

TEST(CommandLine, TheLanguageTemplateIsWrittenWithoutADisplay)
{
    Terminal t;
    const Terminal::Result r = t.run({"--write-language-template", t.home() + "/English.lng"});
    EXPECT_EQ(r.code, 0) << Shown(r);
    QFile f(t.home() + "/English.lng");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "frmMain" is looked for as a section name, which shows the window texts were written and not
    // just a header.
    EXPECT_TRUE(f.readAll().contains("frmMain")) << "the windows' texts are in it";
}

// The template the program writes for translators, section by section: key, English text.
QMap<QString, QList<QPair<QString, QString>>> WrittenTemplate(const Terminal& t)
{
    // Maps each section name to its key/value pairs in file order, so duplicate keys are all kept.
    QMap<QString, QList<QPair<QString, QString>>> out;
    const QString path = t.home() + "/English.lng";
    // The program is run on every call, so the map always reflects the binary under test. EXPECT
    // is used instead of ASSERT because gtest's ASSERT macros can only return from void functions;
    // if the run fails, a partial or empty map comes back and the caller's own checks fail.
    const Terminal::Result r = t.run({"--write-language-template", path});
    EXPECT_EQ(r.code, 0) << Shown(r);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString section;
    // The bytes pass through DecodeLanguageFileBytes before UTF-8 decoding. A line opening with
    // '[' starts a section, so "[Messages]" gives mid(1, 9 - 1) = "Messages". Other lines are
    // split at their first '=', so "frmMain.Caption=Clock" adds ("frmMain.Caption", "Clock").
    // Blank lines, lines with no '=' and lines opening with '=' are skipped.
    for (const QString& line : QString::fromUtf8(DecodeLanguageFileBytes(f.readAll())).split('\n')) {
        if (line.startsWith('['))
            section = line.mid(1, line.indexOf(']') - 1);
        else if (const qsizetype eq = line.indexOf('='); eq > 0)
            out[section].append({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

// Every window the program's sources name ("frm..." windows, "dlg..." dialogs made on the spot).
QSet<QString> WindowsInSources()
{
    // Matches only a quoted literal made of frm or dlg and then a capital letter, capturing the
    // name without its quotes. A quoted "frmMain" is found, but an unquoted identifier or a quoted
    // "frmain" is not.
    static const QRegularExpression name(R"re("((?:frm|dlg)[A-Z]\w*)")re");
    QSet<QString> out;
    // Only these folders under the source directory are scanned, recursively; a window named only
    // in some other folder is not seen.
    for (const char* folder : {"app", "base", "billing", "clock", "data", "datamanager", "entry", "mail", "records",
                               "reports", "security", "settings", "sync", "ui", "upkeep"}) {
        QDirIterator it(QStringLiteral(HOURVANE_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
            // Every match in every file is added, and the set drops repeats, so a window named in
            // many files counts once.
            for (const auto& m : name.globalMatch(QString::fromUtf8(f.readAll())))
                out << m.captured(1);
        }
    }
    return out;
}

TEST(LanguageTemplate, HoldsASectionForEveryWindowTheProgramOpens)
{
    Terminal t;
    QSet<QString> sections;
    for (const auto& [key, english] : WrittenTemplate(t).value("Translations")) {
        // The window is the key's text before its first '.'. For example, "frmMain.cmdOK.Caption"
        // gives "frmMain".
        sections << key.section('.', 0, 0);
        // A box filled from the data (accounts, logins) holds no texts: a line would empty it.
        if (key.endsWith(".Items"))
            EXPECT_FALSE(QString(english).remove('"').remove(';').isEmpty()) << key.toStdString();
    }
    // Each name found in the sources must have a section, and each section must belong to a found
    // name; the two loops below check both directions.
    QSet<QString> windows = WindowsInSources();
    // Qt's own dialogs hold Qt's texts: the font and colour dialogs, and the report preview titled by its report.
    for (const char* qtDialog : {"dlgFont", "dlgFontColour", "frmPreview"})
        EXPECT_TRUE(windows.remove(qtDialog)) << qtDialog;
    // These names must be found, so a scan that matches nothing (for example a wrong source
    // directory) cannot pass the two-way check trivially.
    for (const char* window : {"frmMain", "frmReports", "frmReportDesigner", "frmImportCSV", "frmArchive",
                               "dlgBackupProgress", "frmManageClient", "frmManageItems"})
        EXPECT_TRUE(windows.contains(window)) << window;
    for (const QString& w : windows)
        EXPECT_TRUE(sections.contains(w)) << "no section in the template for the window " << w.toStdString();
    for (const QString& s : sections)
        EXPECT_TRUE(windows.contains(s)) << "a section for no window: " << s.toStdString();
}

// What the program fills in or lays out must come through a translation unchanged.
QStringList Kept(const QString& text)
{
    // Collects numbered placeholders like %1, the %s/%d/%n forms, and any <...> tag, sorted so a
    // translation may reorder them. For example, "Saved %1 of %2 in <b>%3</b>" gives %1, %2, %3,
    // </b>, <b>, because '%' sorts before '<' and '/' before 'b'.
    static const QRegularExpression kept(R"re(%[0-9]+|%[sdn]|<[^>]*>)re");
    QStringList out;
    for (const auto& m : kept.globalMatch(text))
        out << m.captured(0);
    out.sort();
    return out;
}

// "&&" is a literal ampersand and is removed first. Then an '&' followed by anything but a space,
// ';' or '#' counts as a key mark. "&Save" gives true, while "A && B" and "A & B" both give false.
bool HasAccelerator(const QString& text) { return QString(text).remove("&&").contains(QRegularExpression("&[^ ;#]")); }

TEST(LanguageTemplate, TheShippedGermanFileTranslatesEveryText)
{
    Terminal t;
    const auto sections = WrittenTemplate(t);
    // More than 100 messages proves the template was parsed, so an empty map cannot pass the loop
    // below with nothing missing.
    ASSERT_GT(sections.value("Messages").size(), 100);
    const QString german = QStringLiteral(HOURVANE_SOURCE_DIR "/share/German.lng");
    ASSERT_TRUE(LangFiles::Open(german));
    QStringList missing;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        for (const auto& [key, english] : it.value()) {
            const std::optional<QString> de = LangFiles::Value(german, it.key(), key);
            // Untranslated or empty entries are collected instead of failing one by one; they are
            // reported together at the end, with at most 30 listed.
            if (!de || de->isEmpty()) {
                missing << it.key() + "/" + key;
                continue;
            }
            const std::string where = (it.key() + "/" + key + "=" + *de).toStdString();
            // The German text must keep the same placeholders and tags as the English, in any
            // order.
            EXPECT_EQ(Kept(*de), Kept(english)) << where;
            // Texts holding '<' are left out of the key-mark comparison, since an '&' there may
            // belong to markup.
            if (!english.contains('<'))
                EXPECT_EQ(HasAccelerator(*de), HasAccelerator(english)) << where;
            // A box gets as many items as the line holds; its code looks them up by position.
            if (key.endsWith(".Items")) {
                // A list-box line has no quotes and its items are separated by spaces; any other
                // line is split as quoted, delimited items. Both languages are split the same way,
                // chosen from the English text.
                const bool listBox = !english.contains('"') && english.contains(' ');
                const auto split = listBox ? SplitListBoxItems : SplitDelimitedItems;
                EXPECT_EQ(split(*de).size(), split(english).size()) << where;
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts have no German line, among them:\n"
                                   << missing.mid(0, 30).join('\n').toStdString();
}

TEST(CommandLine, ExecSqlTellsSuccessFailureAndAMissingFileApart)
{
    Terminal t;
    t.makeDatabase();
    // write() puts the file in the test's home and returns its path.
    const QString good = t.write("good.sql", "INSERT INTO Items (ItemID, Description) VALUES ('I1', 'one')");
    Terminal::Result r = t.run({"/EXECSQL", good});
    EXPECT_EQ(r.code, 0) << Shown(r);
    EXPECT_TRUE(r.err.isEmpty()) << Shown(r);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM Items").toInt(), 1);

    // A failing script changes nothing; the line names the statement and the engine's words.
    const QString bad = t.write("bad.sql",
                                "INSERT INTO Items (ItemID, Description) VALUES ('I2', 'two');\n"
                                "INSERT INTO NoSuchTable\n  VALUES (1);\n");
    // The lowercase spelling must also be accepted, so the SQL switches are matched without regard
    // to case.
    r = t.run({"/execsqlscript", bad});
    EXPECT_EQ(r.code, 1) << Shown(r);
    // Still one row: the first INSERT of the failing script was undone along with the failing one,
    // so the script applies all or nothing.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM Items").toInt(), 1);
    EXPECT_EQ(r.err.count('\n'), 1) << Shown(r);
    EXPECT_TRUE(r.err.contains("INSERT INTO NoSuchTable")) << Shown(r);
    EXPECT_FALSE(r.err.contains("VALUES (1)")) << "only the statement's first line";
    EXPECT_TRUE(r.err.contains("no such table", Qt::CaseInsensitive)) << Shown(r);

    // A file that cannot be read is a failed action (1), not a usage mistake, and the message
    // names the file.
    r = t.run({"/EXECSQL", t.home() + "/missing.sql"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("missing.sql")) << Shown(r);
}

TEST(CommandLine, PunchRoundTripWithoutAWindow)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] {
        AddProject("P1", "Website");
        AddProject("P2", "Support");
        AddProject("P3", "Support");
    });

    // "Support" is the name of two projects, so the match is ambiguous. The run fails, lists both
    // candidates as "ID (Name)", and opens no record.
    Terminal::Result r = t.run({"punch", "in", "--project", "Support"});
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_TRUE(r.err.contains("P2 (Support)") && r.err.contains("P3 (Support)")) << Shown(r);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM TimeHist").toInt(), 0);

    // A unique name resolves to its ID, and the comment is stored on the record that punching out
    // closes.
    r = t.run({"punch", "in", "--project", "Website", "--comment", "from a terminal"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_TRUE(r.out.contains("P1 (Website)")) << Shown(r);
    // An open record is one whose EndTime is NULL.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM TimeHist WHERE EndTime IS NULL AND ProjectID = 'P1'").toInt(), 1);

    r = t.run({"status", "--json"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    const QJsonObject s = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(s.value("punchedIn").toBool()) << Shown(r);
    EXPECT_EQ(s.value("project").toString(), "P1");

    r = t.run({"punch", "out"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM TimeHist WHERE EndTime IS NOT NULL AND ProjectID = 'P1' "
                       "AND Comments = 'from a terminal'").toInt(), 1);
    // A second punch-out with nothing open fails instead of closing some other record.
    r = t.run({"punch", "out"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("You have not punched in.")) << Shown(r);

    // The punches leave the day's totals alone; the status reads them: an hour on P1 and half an
    // hour on P2 today, beside the few seconds the round trip above booked on P1.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The added times use the login the round trip recorded, so they count in that login's totals.
    const QString login = t.scalar("SELECT LoginID FROM TimeHist").toString();
    t.seed([&] {
        AddTime(login, "P1", today + " 00:10:00.000", today + " 01:10:00.000");
        AddTime(login, "P2", today + " 01:10:00.000", today + " 01:40:00.000");
    });
    r = t.run({"status", "--json"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    const QJsonObject totals = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // Today's total is 1:00 + 0:30 plus the round trip's few seconds, so only the prefix up to the
    // tens of seconds is compared. The project total is P1's hour plus those same seconds.
    EXPECT_TRUE(totals.value("dayTotal").toString().startsWith("01:30:0")) << Shown(r);
    EXPECT_TRUE(totals.value("projectTotal").toString().startsWith("01:00:0")) << Shown(r);
}

// A report run from a script: the totals on the PDF's pages are the database's sums for the
// filters given, and the other formats and mistakes answer as the other commands do.
TEST(CommandLine, AReportRunsWithoutADisplayWithTheReportWindowsFilters)
{
    Terminal t;
    t.makeDatabase();
    // Inside the range: 2:30 and 1:15 on C1, 0:45 on C2; outside it: 5 hours on C1.
    t.seed([] {
        AddClient("C1", "Acme");
        AddClient("C2", "Birch");
        AddProject("P1", "Website", "C1");
        AddProject("P2", "Support", "C2");
        // Turns an ISO date-time literal into a QDateTime for the seed rows.
        const auto at = [](const char* text) { return QDateTime::fromString(text, Qt::ISODate); };
        AddTime("ann", "P1", at("2026-03-02T08:00:00"), at("2026-03-02T10:30:00"), {.client = "C1"});
        AddTime("ann", "P1", at("2026-03-03T09:00:00"), at("2026-03-03T10:15:00"), {.client = "C1"});
        AddTime("bob", "P2", at("2026-03-04T13:00:00"), at("2026-03-04T13:45:00"), {.client = "C2"});
        AddTime("ann", "P1", at("2026-04-01T08:00:00"), at("2026-04-01T13:00:00"), {.client = "C1"});
    });
    // Runs the external pdftotext with -layout, which keeps a table row on one text line; the tool
    // must be installed for this test.
    const auto pdfText = [&](const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // Returns the first line whose trimmed text starts with "Total", with runs of whitespace
    // collapsed to single spaces, or an empty string if there is none.
    const auto totalLine = [](const QString& text) {
        for (const QString& line : text.split('\n'))
            if (line.trimmed().startsWith("Total"))
                return line.simplified();
        return QString();
    };

    const QString pdf = t.home() + "/march.pdf";
    Terminal::Result r = t.run({"report", "Summary by Client", "--from", "2026-03-01", "--to", "2026-03-31",
                                "--format", "pdf", "-o", pdf});
    ASSERT_EQ(r.code, 0) << Shown(r);
    // Sums hours straight from the table over the half-open month range: 2.5 + 1.25 + 0.75 = 4.5.
    // The five-hour record falls after the range and is left out.
    const double march = t.scalar("SELECT SUM((julianday(EndTime) - julianday(StartTime)) * 24) FROM TimeHist "
                                  "WHERE StartTime >= '2026-03-01' AND StartTime < '2026-04-01'").toDouble();
    EXPECT_DOUBLE_EQ(march, 4.5);
    // "Total  <records>  <h:mm>  <decimal>"
    EXPECT_EQ(totalLine(pdfText(pdf)), "Total 3 4:30 4.50") << pdfText(pdf).toStdString();

    r = t.run({"report", "Summary by Client", "--from", "2026-03-01", "--to", "2026-03-31", "--client", "C1",
               "--format", "pdf", "-o", pdf});
    ASSERT_EQ(r.code, 0) << Shown(r);
    // Only C1's two records remain: 2.5 + 1.25 = 3.75 hours, which is 3:45.
    EXPECT_EQ(totalLine(pdfText(pdf)), "Total 2 3:45 3.75");

    r = t.run({"report", "Summary by Client", "--from", "2026-03-01", "--to", "2026-03-31", "--format", "csv", "-o", "-"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    // The CSV gives seconds per client: C1 has 3.75 h × 3600 = 13500 and C2 has 0.75 h × 3600 =
    // 2700. Lines end in CRLF, and "-o -" sends the file to standard output.
    EXPECT_EQ(r.out, "ClientID,ClientName,Records,Seconds\r\nC1,Acme,2,13500\r\nC2,Birch,1,2700\r\n");

    // Mistakes: usage (2) before anything runs, a missing template or account (1) after.
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // Bad words are usage mistakes found before anything runs; an unknown template or client is
    // found only after loading, so it is a failure (1).
    for (const Case& c : {Case{{"report"}, 2, "needs the name of a template"},
                          Case{{"report", "Summary by Client", "--format", "doc"}, 2, "pdf, html or csv"},
                          Case{{"report", "Summary by Client", "--from", "March"}, 2, "is not a date"},
                          Case{{"report", "Summary by Client", "--from", "2026-04-01", "--to", "2026-03-01"}, 2, "after"},
                          Case{{"report", "No Such Report"}, 1, "no template"},
                          Case{{"report", "Summary by Client", "--client", "C9", "-o", "-"}, 1, "C9"}}) {
        r = t.run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << " " << Shown(r);
        EXPECT_TRUE(r.err.contains(c.says)) << Shown(r);
    }

    r = t.run({"list", "projects"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(r.out, "P2\tSupport\nP1\tWebsite\n");  // in the order the clock lists them
    r = t.run({"list", "projects", "--client", "C2"});
    EXPECT_EQ(r.out, "P2\tSupport\n") << Shown(r);
    // An unknown kind of list is a usage mistake.
    EXPECT_EQ(t.run({"list", "planets"}).code, 2);
}

// A punch on another project takes the task given, or none: never the task the last project
// had, even where the new project has no tasks and every task is listed for it.
TEST(CommandLine, APunchOnAnotherProjectNeverTakesTheLastProjectsTask)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] {
        AddProject("P1", "Website");
        AddProject("P2", "Support");
        AddProject("P3", "Ledger");
        AddTask("T1", "Design", "P1");
        AddTask("T3", "Audit", "P3");
    });
    struct Case {
        QStringList punch;
        const char* task;  // stored on the open record
    } cases[] = {
        {{"--project", "P2"}, ""},
        {{"--project", "P3"}, ""},
        {{"--project", "P3", "--task", "T3"}, "T3"},
        {{"--project", "P1"}, "T1"},  // the same project keeps its task
    };
    // Each case first punches in on P1 with T1 and out again, so the last task used is always T1
    // before the punch under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.punch.join(' ').toStdString());
        Terminal::Result r = t.run({"punch", "in", "--project", "P1", "--task", "T1"});
        ASSERT_EQ(r.code, 0) << Shown(r);
        ASSERT_EQ(t.run({"punch", "out"}).code, 0);
        r = t.run(QStringList{"punch", "in"} + c.punch);
        ASSERT_EQ(r.code, 0) << Shown(r);
        // COALESCE turns a NULL task into '', so "no task" compares equal to the empty string in
        // the case.
        EXPECT_EQ(t.scalar("SELECT COALESCE(TaskID, '') FROM TimeHist WHERE EndTime IS NULL").toString(),
                  QString::fromLatin1(c.task));
        r = t.run({"status", "--json"});
        // The status report must show the same task that the stored record holds.
        EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value("task").toString(), QString::fromLatin1(c.task))
            << Shown(r);
        ASSERT_EQ(t.run({"punch", "out"}).code, 0);
    }
}

TEST(CommandLine, LoginsAreCheckedWithThePasswordFromStandardInput)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] {
        AddProject("P1", "Website");
        AddLogin("cy", "Zz 9");
    });
    // ForceLogin is set in the options file the program reads.
    t.options("ForceLogin=1\n");
    {
        // Logins on: the switch file of the data folder says so.
        TestEnv env(false);
        // The in-process Config and Secure objects are pointed at the test's data folder inside
        // this block only, to switch security on there.
        Config->DataPath = t.dataPath();
        Secure->CheckSecurityFile();
        Secure->Security = true;
        ASSERT_TRUE(Secure->UpdateSecurity());
    }
    // Switching security on writes the switch file into the data folder.
    ASSERT_TRUE(QFile::exists(t.dataPath() + "hourvane.sec"));
    const QString sql = t.write("items.sql", "INSERT INTO Items (ItemID, Description) VALUES ('I1', 'one')");
    struct Case {
        QStringList words;
        QByteArray input;
        int code;
        const char* said;
    };
    // The password is read as a line from standard input. The cases cover no login, a wrong
    // password, an unknown login, a login refused the SQL switch as it is not an administrator,
    // and a run with no input and no --password-stdin.
    const Case cases[] = {
        {{"status"}, {}, 2, "--login"},
        {{"--login", "cy", "status", "--password-stdin"}, "wrong\n", 1, "Invalid Password."},
        {{"--login", "nobody", "--password-stdin", "status"}, "Zz 9\n", 1, "Invalid Login."},
        {{"--login", "cy", "--password-stdin", "/EXECSQL", sql}, "Zz 9\n", 1, "administrator"},
        // Not a terminal and no --password-stdin: nowhere to read the password from.
        {{"--login", "cy", "status"}, {}, 2, "--password-stdin"},
    };
    for (const Case& c : cases) {
        const Terminal::Result r = t.run(c.words, c.input);
        EXPECT_EQ(r.code, c.code) << c.words.join(' ').toStdString() << Shown(r);
        EXPECT_TRUE(r.err.contains(c.said)) << Shown(r);
    }
    // The refused /EXECSQL run inserted nothing.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM Items").toInt(), 0);

    // With the right password the punch succeeds and the open record carries that login.
    Terminal::Result r = t.run({"--login", "cy", "--password-stdin", "punch", "in", "--project", "P1"}, "Zz 9\n");
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(t.scalar("SELECT LoginID FROM TimeHist WHERE EndTime IS NULL").toString(), "cy");
}

TEST(CommandLine, AMissingSecurityFileStopsTheStartUntilAnAdministratorRestoresIt)
{
    Terminal t;
    t.makeDatabase();
    const QString file = t.dataPath() + "hourvane.sec";
    {
        // Security switched on by a program that kept the switch in the file alone.
        TestEnv env(false);
        Config->DataPath = t.dataPath();
        Secure->CheckSecurityFile();
        Secure->Security = true;
        ASSERT_TRUE(Secure->UpdateSecurity());
    }
    // The first start copies the switch from the file into the SecuritySwitch table.
    Terminal::Result r = t.run({"status"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM SecuritySwitch WHERE SecurityOn").toInt(), 1) << "the database learnt it";

    // With the file gone but the database saying security is on, the start is refused. The message
    // names the file's path and the option that restores it.
    ASSERT_TRUE(QFile::remove(file));
    r = t.run({"status"});
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_TRUE(r.err.contains(file)) << Shown(r);
    EXPECT_TRUE(r.err.contains("--restore-security-file")) << Shown(r);
    // The refused start must not write a new file with security off.
    EXPECT_FALSE(QFile::exists(file)) << "no file with security off was made";

    // Only an administrator makes it anew.
    r = t.run({"--restore-security-file"});
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_TRUE(r.err.contains("administrator")) << Shown(r);
    // A wrong administrator password is refused and still writes no file.
    r = t.run({"--login", "Administrator", "--password-stdin", "--restore-security-file"}, "wrong\n");
    EXPECT_EQ(r.code, 1) << Shown(r);
    EXPECT_FALSE(QFile::exists(file));
    r = t.run({"--login", "Administrator", "--password-stdin", "--restore-security-file"}, "tulip\n");
    ASSERT_EQ(r.code, 0) << Shown(r);
    QFile sec(file);
    ASSERT_TRUE(sec.open(QIODevice::ReadOnly));
    const QByteArray bytes = sec.readAll();
    // The restored file must have exactly this length.
    ASSERT_EQ(bytes.size(), 54);
    EXPECT_EQ(bytes.at(5), 1) << "security on";
    r = t.run({"status"});
    EXPECT_EQ(r.code, 0) << Shown(r);
}

TEST(CommandLine, APunchIsHandedToTheRunningWindow)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] { AddProject("P1", "Website"); });
    // The machine settings make the window punch out when it is closed.
    t.machine("PunchOutOnWindowsClose=1\n");
    auto window = t.startWindow(false);
    // The window answers once it is set up; until then the socket says it is starting.
    Terminal::Result r;
    // WaitFor retries until a status run succeeds and the single-instance socket exists in the
    // runtime folder.
    ASSERT_TRUE(WaitFor([&] {
        r = t.run({"status"});
        return r.code == 0 && QFile::exists(t.runtime() + "/HourvaneMutex.socket");
    })) << Shown(r);
    // With a window running, the punch is passed to it and the open record is written.
    r = t.run({"punch", "in", "--project", "P1"});
    ASSERT_EQ(r.code, 0) << Shown(r);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM TimeHist WHERE EndTime IS NULL").toInt(), 1);
    // The window's own In field shows it: the status it answers comes from that field.
    r = t.run({"status", "--json"});
    EXPECT_TRUE(QJsonDocument::fromJson(r.out.toUtf8()).object().value("punchedIn").toBool()) << Shown(r);

    // The session ends: the window punches out quietly, which it does only for a charge its
    // own In field shows.
    window->terminate();
    ASSERT_TRUE(window->waitForFinished(30000));
    // NormalExit means the program handled the signal and left on its own, instead of being killed
    // by it.
    EXPECT_EQ(window->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM TimeHist WHERE EndTime IS NULL").toInt(), 0);
    EXPECT_EQ(t.usageLog().split('\n', Qt::SkipEmptyParts).size(), 2);
}

TEST(CommandLine, SigtermCancelsAnOpenDialogAndStillEndsInOrder)
{
    Terminal t;
    t.makeDatabase();
    t.seed([] { AddProject("P1", "Website"); });
    // A charge left running, and a start that punches in again: the window opens with the
    // warning "Cannot punch in more than once." waiting for a person.
    ASSERT_EQ(t.run({"punch", "in", "--project", "P1"}).code, 0);
    t.options("AllowMultPunchIn=0\n");
    t.machine("PunchInOnStart=1\nPunchOutOnWindowsClose=1\n");

    auto window = t.startWindow(false);
    // The single-instance channel opens before the clock is restored and the warning shows
    // (the presence row waits until the window is shown, which the warning holds up).
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(t.runtime() + "/HourvaneMutex.socket"); }));
    // The two-second pause lets the window reach the warning. The process must then still be
    // running, held by the dialog and not ended.
    QThread::msleep(2000);
    EXPECT_EQ(window->state(), QProcess::Running);
    window->terminate();
    // SIGTERM must close the modal warning and carry on to the orderly shutdown, which includes
    // the quiet punch-out checked next.
    ASSERT_TRUE(window->waitForFinished(30000)) << "the open warning kept the program alive";
    EXPECT_EQ(window->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM TimeHist WHERE EndTime IS NULL").toInt(), 0) << "quiet punch-out";
    EXPECT_EQ(t.usageLog().split('\n', Qt::SkipEmptyParts).size(), 2) << t.usageLog().toStdString();
}
}  // namespace

// The libraries each kind of run maps (the loader's own account): a command from a script maps
// no window, report, mail, archive or password library; the clock window no report or mail ones.
TEST(CommandLine, CommandsAndTheClockMapOnlyWhatTheyUse)
{
    TestEnv env;
    Terminal t;
    t.makeDatabase();
    // Runs the binary with LD_DEBUG=files, which makes the glibc dynamic loader print a line on
    // standard error for each object it loads. For lines that contain "generating link map", the
    // path after "file=" up to the next space is kept.
    const auto mapped = [&](const QStringList& args, bool window) {
        QProcess p;
        QProcessEnvironment e = t.env(window);
        e.insert("LD_DEBUG", "files");
        // The 60-second wait and the exit-code check need the window run to end by itself, hence
        // this extra variable.
        if (window)
            e.insert("HOURVANE_QUIT_WHEN_SHOWN", "1");
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(HOURVANE_BINARY), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        QStringList files;
        for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
            if (const qsizetype at = line.indexOf(QLatin1String("file=")); at >= 0 && line.contains("generating link map"))
                files << line.mid(at + 5).section(QLatin1Char(' '), 0, 0);
        return files;
    };
    // Matching is by substring on the joined paths, so a name like libQt6Qml also catches every
    // library whose name begins with it.
    const QStringList later = {"libQt6Qml", "libQt6Charts", "libQt6PrintSupport", "libcurl", "libzip", "libsodium",
                               "libsecret", "libxlsxwriter", "libical", "libhourvane-reports", "libQt6Network",
                               "libhourvane-update"};
    const QStringList status = mapped({"status"}, false);
    ASSERT_FALSE(status.isEmpty());
    // A status run must map none of the later libraries, and no widget, GUI or window library
    // either.
    for (const QString& lib : later + QStringList{"libQt6Widgets", "libQt6Gui", "libhourvane-windows"})
        EXPECT_FALSE(status.join(' ').contains(lib)) << lib.toStdString() << " in " << status.join(' ').toStdString();
    const QStringList clock = mapped({}, true);
    // The window run must map the window library, yet none of the later ones.
    EXPECT_TRUE(clock.join(' ').contains("libhourvane-windows")) << clock.join(' ').toStdString();
    for (const QString& lib : later)
        EXPECT_FALSE(clock.join(' ').contains(lib)) << lib.toStdString() << " in " << clock.join(' ').toStdString();
}
