/*
 * Tests SyncWithHandheld against a device played by a plain folder. MakeDevice lays out the
 * folders and files a mounted device shows, PlayedDevice stands in for the handheld program by
 * writing a scripted time file whenever it is run and counting searches for that file, and Waits
 * records each requested pause instead of sleeping. Each test checks the outcome's kind and text,
 * the list files in the data folder and on the device, and the rows that reach TimeHist. The last
 * test runs a real script through FolderDevice's own command.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <numeric>

#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "sync/HandheldSync.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {

// Error outcomes end with this device line, after any reason.
const QString kAttached = QStringLiteral("You must have a PocketPC device attached to this machine to use this function.");

QByteArray Read(const QString& path)
{
    QFile f(path);
    // A missing file reads as empty, so a comparison fails instead of the test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Count(const QString& sql) { return ScalarSql(DM->Db(), sql).toInt(); }

// A device folder with the handheld program and its run time, as a mounted device shows them.
QString MakeDevice(const QString& root, bool program = true, bool runtime = true)
{
    QDir().mkpath(root + "/My Documents");
    QDir().mkpath(root + "/Program Files/Hourvane");
    QDir().mkpath(root + "/Program Files/nsbasic");
    // Only whether the two files exist is varied; their contents are placeholders.
    if (program)
        EXPECT_TRUE(AtomicFile::Write(root + "/Program Files/Hourvane/Hourvane.nsb", "' handheld program"));
    if (runtime)
        EXPECT_TRUE(AtomicFile::Write(root + "/Program Files/nsbasic/basic.exe", "MZ"));
    return root;
}

// The folder device with its program played by the test: a start writes the given answer (a null
// answer writes nothing), and the looks for the device's file are counted.
class PlayedDevice : public FolderDevice {
public:
    // FolderDevice gets no command, because Run is overridden and nothing real starts.
    PlayedDevice(const QString& root, QByteArray answer) : FolderDevice(root, {}), m_root(root), m_answer(std::move(answer)) {}
    bool Run(const QString& commandLine) override
    {
        commands << commandLine;
        // A null answer means "write nothing", which is different from writing an empty file.
        if (!m_answer.isNull())
            EXPECT_TRUE(AtomicFile::Write(m_root + "/My Documents/timehistce.csv", m_answer));
        return true;
    }
    QStringList FindFiles(const QString& folder, const QString& name) override
    {
        if (name == QLatin1String("timehistce.csv"))
            ++timeLooks;
        // The real search still runs; the override only counts it.
        return FolderDevice::FindFiles(folder, name);
    }
    QStringList commands;
    int timeLooks = 0;

private:
    QString m_root;
    QByteArray m_answer;
};

struct Waits {
    std::vector<int> seconds;
    // The returned SyncWait captures this, so Waits must outlive the sync call.
    SyncWait fn() { return [this](int s) { seconds.push_back(s); }; }
    int total() const { return std::accumulate(seconds.begin(), seconds.end(), 0); }
};

}  // namespace

TEST(HandheldSync, NoDeviceWarnsAndNothingElseHappens)
{
    TestEnv env;
    // The folder is never created, which is what no device looks like.
    FolderDevice device(env.home() + "/no-device", "true");
    Waits waits;
    const SyncOutcome done = SyncWithHandheld(device, "ann", waits.fn());
    EXPECT_EQ(done.kind, SyncOutcome::Warning);
    EXPECT_EQ(done.text, "No CE device found. Make sure your Windows Mobile device is connected.");
    EXPECT_FALSE(QFile::exists(Config->DataPath + "projectsce.csv"));
    // A missing device is reported before any wait.
    EXPECT_TRUE(waits.seconds.empty());
}

TEST(HandheldSync, AMissingHandheldProgramNamesTheFolderSearched)
{
    const struct {
        const char* what;
        bool program, runtime;
        const char* expected;
    } cases[] = {
        {"no program", false, true, "Error: could not find Hourvane.nsb in \\Program Files\\Hourvane\\"},
        {"no run time", true, false, "Error: could not find NSBasic run-time (basic.exe) in \\Program Files\\nsbasic\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh environment, so files from one case cannot reach the next.
        TestEnv env;
        PlayedDevice device(MakeDevice(env.home() + "/device", c.program, c.runtime), "x");
        Waits waits;
        const SyncOutcome done = SyncWithHandheld(device, "ann", waits.fn());
        EXPECT_EQ(done.kind, SyncOutcome::Warning);
        EXPECT_EQ(done.text, c.expected);
        // Missing files stop the sync before the program is started.
        EXPECT_TRUE(device.commands.isEmpty());
        EXPECT_FALSE(QFile::exists(Config->DataPath + "projectsce.csv"));
    }
}

TEST(HandheldSync, ListsFollowTheUsersAssignmentsAndTheDeviceFileComesIn)
{
    TestEnv env;
    AddClient("C1", "Client One");
    AddClient("C2", "Client Two");
    AddProject("P1", "Alpha", "C1");
    AddProject("P2", "Beta", "C2");
    AddTask("T1", "Design", "P1");
    AssignProject("ann", "P1", 40);
    AssignProject("bob", "P2", 40);
    // Blank lines are skipped but counted; quotes group a comma; seconds and milliseconds may follow.
    const QByteArray answer = "1,ann,C1,P1,T1,2026-03-02 09:00,2026-03-02 10:30:15,\"Met, talked\"\r\n"
                              "\r\n"
                              "2, ann ,C1,P1,T1,2026-3-2 11:00:00.250,2026-03-02 12:00,Other\r\n";
    PlayedDevice device(MakeDevice(env.home() + "/device"), answer);
    Waits waits;
    const SyncOutcome done = SyncWithHandheld(device, "ann", waits.fn());
    EXPECT_EQ(done.kind, SyncOutcome::Done);
    // Three lines are counted (two records plus the blank one), though only two rows are stored.
    EXPECT_EQ(done.text, "3 time records imported.");
    // The device sees its program in backslash form, followed by the /S switch and the login.
    EXPECT_EQ(device.commands, QStringList{"\"\\Program Files\\Hourvane\\Hourvane.nsb\" \"/S\" \"ann\""});
    // Found at the first look.
    EXPECT_TRUE(waits.seconds.empty());

    // Only the login's projects, two columns; the clients and tasks whole, having no assignments.
    EXPECT_EQ(Read(Config->DataPath + "projectsce.csv"), "\"P1\",\"Alpha\"\r\n");
    // Splitting on '\n' leaves each "\r" in place, so only the first columns are compared.
    const QList<QByteArray> clients = Read(Config->DataPath + "clientsce.csv").split('\n');
    ASSERT_GE(clients.size(), 2);
    EXPECT_TRUE(clients[0].startsWith("\"C1\",\"Client One\","));
    EXPECT_TRUE(clients[1].startsWith("\"C2\",\"Client Two\","));
    EXPECT_TRUE(Read(Config->DataPath + "tasksce.csv").startsWith("\"T1\",\"Design\","));
    // The lists went to the device; the files stay in the data folder.
    EXPECT_EQ(Read(env.home() + "/device/My Documents/projectsce.csv"), "\"P1\",\"Alpha\"\r\n");
    // The device's time file is copied into the data folder byte for byte.
    EXPECT_EQ(Read(Config->DataPath + "timehistce.csv"), answer);

    // TimestampText renders both columns the same way on either engine, so one expected text
    // serves both. Missing seconds become ":00.000", the ".250" milliseconds survive, "2026-3-2"
    // is normalised and " ann " is trimmed.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID, ClientID, ProjectID, TaskID, %1, %2, Comments FROM TimeHist "
                                                   "ORDER BY ID")
                                        .arg(Engine::TimestampText(DM->Db(), "StartTime"),
                                             Engine::TimestampText(DM->Db(), "EndTime")));
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 7; ++i)
            row << q.value(i).toString();
        rows << row.join('|');
    }
    EXPECT_EQ(rows, (QStringList{"ann|C1|P1|T1|2026-03-02 09:00:00.000|2026-03-02 10:30:15.000|Met, talked",
                                 "ann|C1|P1|T1|2026-03-02 11:00:00.250|2026-03-02 12:00:00.000|Other"}));
}

// The program never writes the file, so every look fails: 13 looks, each after a requested
// 5-second wait, 65 seconds in all, none of them actually slept.
TEST(HandheldSync, ThirteenLooksFiveSecondsApartBeforeGivingUp)
{
    TestEnv env;
    PlayedDevice device(MakeDevice(env.home() + "/device"), QByteArray());
    // A file of an earlier sync is removed before the program starts.
    ASSERT_TRUE(AtomicFile::Write(env.home() + "/device/My Documents/timehistce.csv", "old"));
    // The data folder's copy is stale as well, and it is gone afterwards.
    ASSERT_TRUE(AtomicFile::Write(Config->DataPath + "timehistce.csv", "old"));
    Waits waits;
    const SyncOutcome done = SyncWithHandheld(device, "ann", waits.fn());
    EXPECT_EQ(done.kind, SyncOutcome::Warning);
    EXPECT_EQ(done.text, "Error: could not create Pocket PC time history.");
    EXPECT_EQ(device.timeLooks, 13);
    EXPECT_EQ(waits.seconds, std::vector<int>(13, 5));
    EXPECT_FALSE(QFile::exists(Config->DataPath + "timehistce.csv"));
    // Nothing is imported from the stale files.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist"), 0);
}

TEST(HandheldSync, AFaultyRecordRollsTheWholeFileBack)
{
    const struct {
        const char* what;
        QByteArray answer;
        QString expected;
    } cases[] = {
        // The second line repeats the first, which a key of the table refuses.
        {"a key violation", "1,ann,C1,P1,T1,2026-03-02 09:00,2026-03-02 10:00,a\r\n1,ann,C1,P1,T1,2026-03-02 09:00,2026-03-02 10:00,a\r\n",
         kAttached},
        {"a time that is none", "1,ann,C1,P1,T1,2026-03-02 09:00,2026-03-02 10:00,a\r\n1,ann,C1,P1,T1,tomorrow,2026-03-02 10:00,b\r\n",
         "'tomorrow' is not a valid date and time.\n" + kAttached},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv env;
        // The unique index is added by the test so that a repeated line breaks a key.
        ExecSql(DM->Db(), "CREATE UNIQUE INDEX Test_Once ON TimeHist (LoginID, StartTime)");
        PlayedDevice device(MakeDevice(env.home() + "/device"), c.answer);
        Waits waits;
        const SyncOutcome done = SyncWithHandheld(device, "ann", waits.fn());
        // A bad record is an Error, not a Warning, and the row inserted before it is rolled back
        // too.
        EXPECT_EQ(done.kind, SyncOutcome::Error);
        EXPECT_EQ(done.text, c.expected);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist"), 0);
    }
}

TEST(HandheldSync, TheConfiguredCommandRunsTheProgramInTheDeviceFolder)
{
    TestEnv env;
    AddProject("P7", "Seventh");
    const QString root = MakeDevice(env.home() + "/device");
    // The command runs a script from the test data that plays the handheld program.
    FolderDevice device(root, "bash \"" + QStringLiteral(HOURVANE_TEST_DATA) + "/handheld/handheld_program.sh\"");
    // Real waits, shortened: the program runs on its own.
    const SyncOutcome done = SyncWithHandheld(device, "ann", [](int) { QThread::msleep(200); });
    EXPECT_EQ(done.kind, SyncOutcome::Done) << done.text.toStdString();
    EXPECT_EQ(done.text, "1 time records imported.");
    // Through FolderDevice the program arrives as a path under the device folder, not in the
    // backslash form.
    EXPECT_EQ(Read(root + "/My Documents/args.txt"),
              (root + "/Program Files/Hourvane/Hourvane.nsb\n/S\nann\n").toUtf8());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist WHERE ProjectID='P7' AND LoginID='ann'"), 1);

    // Without a command the program cannot start.
    FolderDevice none(root, {});
    const SyncOutcome failed = SyncWithHandheld(none, "ann", [](int) {});
    EXPECT_EQ(failed.kind, SyncOutcome::Error);
    EXPECT_EQ(failed.text, "The handheld program could not be started.\n" + kAttached);
}
