/*
 * Tests backing up, archiving and restoring the data folder. BackupData zips the database (a
 * SQLite file, or a dump when running on PostgreSQL), the settings, the log files and the security
 * file into an archive named after FakeClock's time. RestoreData checks the archive with
 * ExtractAndCheckArchive, asks, keeps a before-restore safety archive of the current data, swaps
 * the files and reopens the database. MoveTimeRecords moves rows between TimeHist and Archive. The
 * crash tests fork children that kill themselves at hooked progress points of WriteBackup or of
 * the restore's file swap. They then check that the next command or OpenDataFolder finishes or
 * undoes that work and removes the hidden working folders.
 */
#include <algorithm>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QProcess>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LimitedChild.h"
#include "StoredRows.h"
#include "RawFiles.h"
#include "Seed.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "upkeep/Archive.h"
#include "upkeep/Backup.h"
#include "data/DM.h"
#include "data/DbFile.h"
#include "data/FileSwap.h"
#include "upkeep/FolderCopy.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "data/ZipLib.h"
#include "security/Secure.h"
#include "settings/Files.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"

namespace {

// Hour, minute and second all differ in this moment, so the archive name shows each field in its
// place: 2026-03-05_14-07-09.zip.
const QDateTime kAfternoon(QDate(2026, 3, 5), QTime(14, 7, 9));

// Entry name -> contents.
std::map<QString, QByteArray> ZipEntries(const QString& file)
{
    std::map<QString, QByteArray> out;
    int err = 0;
    // ZIP_RDONLY opens the archive without changing it. If it cannot be opened, the test is marked
    // failed and an empty map is returned.
    zip_t* za = Zip().open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    if (!za) {
        ADD_FAILURE() << "cannot open " << file.toStdString();
        return out;
    }
    for (zip_int64_t i = 0; i < Zip().get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        Zip().stat_index(za, zip_uint64_t(i), 0, &st);
        // The buffer is sized from the entry's stat, and fread must fill exactly that many bytes.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* zf = Zip().fopen_index(za, zip_uint64_t(i), 0);
        EXPECT_EQ(Zip().fread(zf, data.data(), st.size), zip_int64_t(st.size));
        Zip().fclose(zf);
        out[QString::fromUtf8(st.name)] = data;
    }
    // discard closes the archive without writing anything back.
    Zip().discard(za);
    return out;
}

void MakeZip(const QString& file, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    int err = 0;
    zip_t* za = Zip().open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(za);
    // held keeps each entry's bytes alive until close, because the buffer sources are read only
    // when close writes the archive. reserve stops push_back from reallocating the vector while
    // earlier sources still point into its elements.
    std::vector<QByteArray> held;
    held.reserve(entries.size());
    for (const auto& [name, data] : entries) {
        held.push_back(data);
        zip_source_t* s = Zip().source_buffer(za, held.back().constData(), zip_uint64_t(held.back().size()), 0);
        ASSERT_GE(Zip().file_add(za, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    // close is where the entries are compressed and written, and 0 means it succeeded.
    ASSERT_EQ(Zip().close(za), 0);
}

// The database entry's name depends on the backend under test: the SQLite file or the dump.
QString DatabaseEntry() { return QLatin1String(TestOnPostgres() ? kDumpEntry : kDatabaseEntry); }

qint64 AddRecord(const QString& login, const QString& start, const QString& comment = QStringLiteral("work"))
{
    return AddTime(login, "P1", start, start, {.comments = comment});
}

// where is pasted into the SQL as it stands, and only conditions built by the tests are passed.
int Count(const QString& table, const QString& where = QStringLiteral("1=1"))
{
    return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
}

QStringList Comments()
{
    QStringList out;
    QSqlQuery q = ExecSql(DM->Db(), "SELECT Comments FROM TimeHist ORDER BY ID");
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Every column of a table's rows but ID, as the texts SQLite keeps.
std::vector<QStringList> RowsWithoutID(const QString& table)
{
    // ID is left out because a moved row gets a new one. Ordering by StartTime lists the rows of
    // both tables alike.
    std::vector<QStringList> rows;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT * FROM %1 ORDER BY StartTime").arg(table));
    while (q.next()) {
        QStringList r;
        for (int c = 0; c < q.record().count(); ++c)
            if (q.record().fieldName(c).compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                r << q.record().fieldName(c).toLower() + QLatin1Char('=') + Engine::StoredText(q.value(c));
        rows.push_back(r);
    }
    return rows;
}

// Lists files, hidden entries and folders alike, so a leftover working folder shows up as well.
QStringList ZipFiles(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot); }

}  // namespace

TEST(BackupName, TwentyFourHourClockWithHyphensAndAnUnderscore)
{
    const struct {
        QDateTime at;
        const char* name;
    } cases[] = {
        {kAfternoon, "2026-03-05_14-07-09.zip"},
        {QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)), "2026-12-31_00-00-00.zip"},
        {QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59)), "2026-01-02_23-59-59.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupFileName(c.at), QLatin1String(c.name));
        EXPECT_TRUE(IsBackupArchiveName(BackupFileName(c.at))) << c.name;  // the purge knows them
    }
    // The suffix goes between the time and .zip.
    EXPECT_EQ(BackupFileName(kAfternoon, "_before-restore"), "2026-03-05_14-07-09_before-restore.zip");
    EXPECT_TRUE(IsBackupArchiveName(BackupFileName(kAfternoon, "_before-restore")));
}

TEST(BackupData, TakesTheDatabaseSettingsLogsAndSecurityFileUnderBareNames)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "kept in the archive");
    const QString data = env.dataPath();
    Put(data + "TimeHist.log", "audit\r\n");
    Put(data + "Hourvane.log", "usage\r\n");
    // An upper-case .LOG is taken too, while notes.txt is not.
    Put(data + "Other.LOG", "upper case\r\n");
    Put(data + "hourvane.sec", "secret");
    Put(data + "notes.txt", "not taken");
    // Creates the settings file only when the environment did not already make one.
    ASSERT_TRUE(QFile::exists(data + "Hourvane.ini") || (Put(data + "Hourvane.ini", "[Options]\n"), true));

    const QString zip = BackupData(false);
    EXPECT_EQ(zip, Config->DataBackupPath + "2026-03-05_14-07-09.zip");
    EXPECT_EQ(env.messageTexts(), QStringList{"Data backed up to " + QDir::toNativeSeparators(zip) + "."});
    EXPECT_EQ(LastBackupFile(), zip);

    const auto entries = ZipEntries(zip);
    QStringList names;
    for (const auto& [n, d] : entries)
        names << n;
    // Both lists are sorted before comparing, so the order of entries in the archive does not
    // matter.
    QStringList expected{DatabaseEntry(), "Hourvane.ini", "Hourvane.log", "Other.LOG", "TimeHist.log", "hourvane.sec"};
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(entries.at("TimeHist.log"), "audit\r\n");
    EXPECT_EQ(entries.at("hourvane.sec"), "secret");

    // The archive restores to what was there, checked and extracted by the restore's own reader.
    QTemporaryDir out;
    // An empty verdict means the archive passed the checks and was extracted.
    EXPECT_EQ(ExtractAndCheckArchive(zip, out.path()), QString());
    if (!TestOnPostgres()) {
        QSqlDatabase copy = OpenSqlite("copy", out.filePath(kDatabaseEntry), true);
        EXPECT_EQ(ScalarSql(copy, "SELECT Comments FROM TimeHist").toString(), "kept in the archive");
        copy.close();
    }
    // copy has already left its scope, so no handle still uses the connection when it is removed.
    QSqlDatabase::removeDatabase("copy");
    // Nothing but the archive is left in the backup folder, and it is not for everybody to read.
    EXPECT_EQ(ZipFiles(Config->DataBackupPath), QStringList{"2026-03-05_14-07-09.zip"});
    // Neither the read bit nor the write bit for others may be set.
    EXPECT_EQ(QFile::permissions(zip) & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

TEST(BackupData, FolderGetsItsDelimiterAndIsCreated)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    Config->DataBackupPath = env.home() + "/saved/nested";
    const QString zip = BackupData(true);
    // The trailing slash is added to the setting itself.
    EXPECT_EQ(Config->DataBackupPath, env.home() + "/saved/nested/");
    EXPECT_EQ(zip, env.home() + "/saved/nested/2026-03-05_14-07-09.zip");
    EXPECT_TRUE(QFile::exists(zip));
    // Without the slash, the archive name would be glued onto the folder name. This checks that no
    // such file exists.
    EXPECT_FALSE(QFile::exists(env.home() + "/saved/nested2026-03-05_14-07-09.zip"));
    EXPECT_TRUE(env.messages.empty()) << "a silent backup says nothing when it works";
}

TEST(BackupData, UnusableFolderIsReportedEvenWhenSilent)
{
    TestEnv env;
    // A regular file used as a path component makes the backup folder impossible to create.
    Put(env.home() + "/plainfile", "x");
    for (const bool silent : {true, false}) {
        env.messages.clear();
        Config->DataBackupPath = env.home() + "/plainfile/Backup/";
        EXPECT_EQ(BackupData(silent), QString());
        EXPECT_EQ(env.messageTexts(),
                  QStringList{"Invalid data path: " + QDir::toNativeSeparators(env.home() + "/plainfile/Backup/") + "."})
            << silent;
    }
}

TEST(BackupTimer, RunsOnlyWithAutoBackupAndAnInterval)
{
    TestEnv env;
    const struct {
        bool autoBackup;
        int minutes;
        bool running;
    } cases[] = {{true, 60, true}, {true, 1, true}, {true, 0, false}, {false, 60, false}};
    for (const auto& c : cases) {
        Config->AutoBackup = c.autoBackup;
        Config->BackupTimerInterval = quint16(c.minutes);
        DM->RefreshControls();
        EXPECT_EQ(DM->BackupDataTimer.isActive(), c.running) << c.autoBackup << " " << c.minutes;
        if (c.running)
            EXPECT_EQ(DM->BackupDataTimer.interval(), c.minutes * 60000);
    }
    // Interval 0 with AutoBackup on: the event loop runs and no archive appears.
    Config->AutoBackup = true;
    Config->BackupTimerInterval = 0;
    DM->RefreshControls();
    // About 300 ms of event processing. A zero-interval timer that did run would fire many times
    // in that span.
    QDeadlineTimer wait(300);
    while (!wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(ZipFiles(Config->DataBackupPath).isEmpty());
}

TEST(BackupTimer, TickWritesASilentArchiveOffTheWindowThread)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000");
    // Ticks every 5 ms for about 100 ms, and is stopped before the direct start below.
    DM->BackupDataTimer.setInterval(5);
    DM->BackupDataTimer.start();
    QDeadlineTimer wait(100);
    while (!wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    DM->BackupDataTimer.stop();
    StartTimedBackup();  // a tick while one runs is skipped
    // Waits for the background run to end before the files are looked at.
    WaitForTimedBackup();
    EXPECT_EQ(ZipFiles(Config->DataBackupPath), QStringList{"2026-03-05_14-07-09.zip"});
    EXPECT_EQ(LastBackupFile(), Config->DataBackupPath + "2026-03-05_14-07-09.zip");
    EXPECT_TRUE(env.messages.empty());
}

// The program hears how each timed backup ended, a failure with the reason naming the file.
TEST(BackupTimer, TheEndOfATimedBackupIsToldWithItsOutcome)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000");
    std::vector<BackupOutcome> heard;
    SetTimedBackupEndedListener([&](const BackupOutcome& o) { heard.push_back(o); });
    // An empty return means the start was accepted.
    ASSERT_TRUE(StartTimedBackup().isEmpty());
    WaitForTimedBackup();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].ok) << heard[0].error.toStdString();

    // The next archive's name is taken by a folder: the backup fails and says so.
    clock.set(clock.now().addSecs(60));
    const QString taken = Config->DataBackupPath + "2026-03-05_14-08-09.zip";
    // A folder with contents under the archive's name means the archive cannot be written there.
    ASSERT_TRUE(QDir().mkpath(taken + "/inside"));
    ASSERT_TRUE(StartTimedBackup().isEmpty());
    WaitForTimedBackup();
    // The listener is cleared before heard goes out of scope.
    SetTimedBackupEndedListener({});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].ok);
    EXPECT_TRUE(heard[1].error.contains("2026-03-05_14-08-09.zip")) << heard[1].error.toStdString();
    EXPECT_TRUE(env.messages.empty());
}

TEST(Archive, FromEqualToMovesThatDayMidnightToMidnight)
{
    TestEnv env;
    const QDate day(2025, 6, 10);
    // The boundary rows sit one millisecond before midnight, at midnight, at the last millisecond
    // and at the next midnight, so exactly the middle two belong to the 10th.
    AddRecord("ann", "2025-06-09 23:59:59.999", "day before");
    AddRecord("ann", "2025-06-10 00:00:00.000", "first moment");
    AddRecord("ann", "2025-06-10 23:59:59.999", "last moment");
    AddRecord("ann", "2025-06-11 00:00:00.000", "day after");
    EXPECT_EQ(MoveTimeRecordsByDate(ArchiveDirection::Archive, day, day), 2);
    EXPECT_EQ(Comments(), (QStringList{"day before", "day after"}));
    EXPECT_EQ(Count("Archive"), 2);
    EXPECT_EQ(Count("Archive", "Comments IN ('first moment', 'last moment')"), 2);
}

TEST(Archive, ArchiveAndUnarchiveKeepEveryColumnButID)
{
    TestEnv env;
    // Every column gets a value other than its default, so a column the move dropped or reset
    // would show in the comparison.
    AddTime("ann", "P1", "2025-01-02 08:00:00.000", "2025-01-02 09:30:00.000",
            {.client = "C1", .task = "T1", .comments = "line one\nline two", .item = "ITEM", .numItems = 3,
             .billingType = 2, .printed = true, .billable = false, .synch = true, .invoice = "INV-7"});
    AddRecord("bob", "2025-01-02 10:00:00.000");
    const auto before = RowsWithoutID("TimeHist");
    const qint64 oldId = ScalarSql(DM->Db(), "SELECT MIN(ID) FROM TimeHist").toLongLong();

    // The range 1 to 2 January, inclusive, takes both rows of the 2nd.
    EXPECT_EQ(MoveTimeRecordsByDate(ArchiveDirection::Archive, QDate(2025, 1, 1), QDate(2025, 1, 2)), 2);
    EXPECT_EQ(Count("TimeHist"), 0);
    EXPECT_EQ(RowsWithoutID("Archive"), before);
    EXPECT_EQ(MoveTimeRecordsByDate(ArchiveDirection::Unarchive, QDate(2025, 1, 2), QDate(2025, 1, 2)), 2);
    EXPECT_EQ(Count("Archive"), 0);
    EXPECT_EQ(RowsWithoutID("TimeHist"), before);
    EXPECT_EQ(Count("TimeHist", QStringLiteral("ID = %1").arg(oldId)), 0) << "the row comes back under a new ID";
}

TEST(Archive, LoginFilterLimitsBothDirectionsAndTickedRows)
{
    TestEnv env;
    const qint64 ann = AddRecord("ann", "2025-01-02 08:00:00.000");
    // This login differs from ann only in case.
    AddRecord("ANN", "2025-01-02 09:00:00.000");
    const qint64 bob = AddRecord("bob", "2025-01-02 10:00:00.000");
    // With security on and level 'U', moves are limited to the logged-in user's rows.
    Secure->Security = true;
    Config->LoginID = "ann";
    Config->SecurityLevel = 'U';
    // The time table compares logins case-blind, as its per-login filter does.
    EXPECT_EQ(MoveTimeRecordsByDate(ArchiveDirection::Archive, QDate(2025, 1, 1), QDate(2025, 1, 3)), 2);
    EXPECT_EQ(Count("TimeHist"), 1);
    EXPECT_EQ(MoveTimeRecordsByDate(ArchiveDirection::Unarchive, QDate(2025, 1, 1), QDate(2025, 1, 3)), 1)
        << "the archive's filter is exact";
    // The archived rows came back under new IDs, so ann's old ID matches nothing.
    EXPECT_EQ(MoveTimeRecords(ArchiveDirection::Archive, {ann, bob}), 0) << "ann's row has a new ID now; bob's is not hers";
    Config->SecurityLevel = 'A';
    // Level 'A' lifts the limit. Archive now holds ANN and bob, and TimeHist holds ann.
    EXPECT_EQ(MoveTimeRecords(ArchiveDirection::Archive, {bob}), 1);
    EXPECT_EQ(Count("Archive"), 2);
    EXPECT_EQ(Count("TimeHist"), 1);
}

TEST(Archive, AFailedMoveLeavesBothTablesAsTheyWere)
{
    TestEnv env;
    AddRecord("ann", "2025-01-02 08:00:00.000");
    ASSERT_EQ(MoveTimeRecordsByDate(ArchiveDirection::Archive, QDate(2025, 1, 2), QDate(2025, 1, 2)), 1);
    AddRecord("ann", "2025-01-03 08:00:00.000", "stays");
    // Makes inserts into the time table fail, so the unarchive fails partway and must roll back.
    FailTimeInserts("no room");
    EXPECT_THROW(MoveTimeRecordsByDate(ArchiveDirection::Unarchive, QDate(2025, 1, 1), QDate(2025, 1, 5)), DbError);
    // Inserts are allowed again before the checks and before TestEnv ends.
    AllowTimeInserts();
    EXPECT_EQ(Count("Archive"), 1);
    EXPECT_EQ(Comments(), QStringList{"stays"});
}

TEST(Restore, AsksAndNoChangesNothing)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "before");
    const QString zip = BackupData(true);
    AddRecord("ann", "2026-03-05 10:00:00.000", "after");
    env.answers = {Btn::No};
    EXPECT_FALSE(RestoreData(zip));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text, "Are you sure you want to overwrite your existing data in " +
                                        QDir::toNativeSeparators(env.dataPath()) + " with this archived data?");
    EXPECT_EQ(Comments(), (QStringList{"before", "after"}));
    // Declining writes no safety archive: only the backup itself is in the folder.
    EXPECT_EQ(ZipFiles(Config->DataBackupPath), QStringList{QFileInfo(zip).fileName()});
}

TEST(Restore, ReplacesTheDataReopensAndKeepsASafetyArchive)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "before");
    Put(env.dataPath() + "TimeHist.log", "old audit\r\n");
    const QString zip = BackupData(true);
    AddRecord("ann", "2026-03-05 10:00:00.000", "after");
    Put(env.dataPath() + "TimeHist.log", "new audit\r\n");
    // Moving on a minute gives the safety archive a time (14-08-09) different from the backup's
    // (14-07-09).
    clock.advanceSecs(60);

    EXPECT_TRUE(RestoreData(zip));
    EXPECT_EQ(env.messageTexts().last(), "Data restored.");
    ASSERT_TRUE(DM->Connected());
    EXPECT_EQ(Comments(), QStringList{"before"});
    EXPECT_EQ(ReadAll(env.dataPath() + "TimeHist.log"), "old audit\r\n");
    // The data replaced is kept in an archive of its own; no working folder is left behind.
    const QString safety = Config->DataBackupPath + "2026-03-05_14-08-09_before-restore.zip";
    ASSERT_TRUE(QFile::exists(safety));
    EXPECT_EQ(ZipEntries(safety).at("TimeHist.log"), "new audit\r\n");
    // No hidden working entries of the restore remain in the data folder.
    EXPECT_TRUE(QDir(env.dataPath()).entryList({".hourvane-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    // The session works after the reopening.
    AddRecord("ann", "2026-03-05 11:00:00.000", "later");
    EXPECT_EQ(Comments(), (QStringList{"before", "later"}));
}

TEST(Restore, UpgradesTablesOfAnOlderArchive)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    // An older release had no currency or per-login task tables.
    ExecSql(DM->Db(), "DROP TABLE Currencies");
    ExecSql(DM->Db(), "DROP TABLE UserTasks");
    // ... and a presence table without the leave columns.
    ExecSql(DM->Db(), "DROP TABLE Users");
    ExecSql(DM->Db(), "CREATE TABLE Users (LoginID VARCHAR(30), LastIn TIMESTAMP, LastOut TIMESTAMP, Rate FLOAT)");
    // The lowered version marks Users as needing the upgrade when the restored database opens.
    ExecSql(DM->Db(), "UPDATE TableVersions SET Version = 1.1 WHERE Name = 'Users'");
    AddUser("ann", {.rate = 40});
    AddRecord("ann", "2026-03-05 09:00:00.000", "old release");
    const QString zip = BackupData(true);
    ASSERT_FALSE(zip.isEmpty());
    EXPECT_TRUE(RestoreData(zip));
    EXPECT_TRUE(Engine::HasTables(DM->Db(), {"Currencies", "UserTasks"}));
    // A NULL in any added column would make the sum NULL. The result 40 shows the leave columns
    // exist and hold 0 next to the kept rate.
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), "SELECT VacationTime + SickTime + BankedTime + Rate FROM Users WHERE LoginID = 'ann'")
                         .toDouble(),
                     40);
    EXPECT_EQ(Comments(), QStringList{"old release"});
}

TEST(Restore, BadArchivesChangeNothing)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "current");
    const QString good = BackupData(true);
    const auto entries = ZipEntries(good);
    // The good database bytes are reused to build the bad archives.
    const QByteArray db = entries.at(DatabaseEntry());

    // A database file with a wiped page in the middle.
    QByteArray damaged = db;
    if (!TestOnPostgres())
        damaged.replace(4096 * 2, 64, QByteArray(64, char(0xFF)));
    else
        damaged.replace(damaged.size() / 2, 64, QByteArray(64, char(0xFF)));

    const QString dir = env.home() + "/bad/";
    QDir().mkpath(dir);
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* says;
    } cases[] = {
        {"not a zip", [](const QString& f) { Put(f, "PK but not really"); }, "cannot be read"},
        {"path outside", [&](const QString& f) { MakeZip(f, {{DatabaseEntry(), db}, {"../escaped.txt", "x"}}); },
         "no plain file name"},
        {"no database", [](const QString& f) { MakeZip(f, {{"TimeHist.log", "x"}}); }, "holds no Hourvane database"},
        // Where the wiped bytes land in a dump decides whether its listing already fails or only
        // the load does (the server loads it in one transaction); either refusal is right.
        {"damaged database", [&](const QString& f) { MakeZip(f, {{DatabaseEntry(), damaged}}); },
         TestOnPostgres() ? "is damaged|Not all tables could be restored" : "is damaged"},
        {"damaged entry", [&](const QString& f) {
             Put(f, ReadAll(good));
             // Flip bytes inside the first entry's compressed data: its checksum no longer fits.
             QFile z(f);
             ASSERT_TRUE(z.open(QIODevice::ReadWrite));
             z.seek(200);
             z.write(QByteArray(32, char(0x5A)));
         }, "cannot be read"},
    };
    for (const auto& c : cases) {
        env.messages.clear();
        const QString file = dir + c.name + ".zip";
        c.make(file);
        EXPECT_FALSE(RestoreData(file)) << c.name;
        const QString said = env.messageTexts().join('|');
        // A case's expected text can list alternatives separated by '|', and any one of them found
        // in the messages passes.
        const QStringList either = QString::fromLatin1(c.says).split('|');
        EXPECT_TRUE(std::any_of(either.begin(), either.end(), [&](const QString& w) { return said.contains(w); }) &&
                    said.contains("Your data has not been changed."))
            << c.name << ": " << said.toStdString();
        ASSERT_TRUE(DM->Connected()) << c.name;
        EXPECT_EQ(Comments(), QStringList{"current"}) << c.name;
        // Checks that the escaping entry was written neither beside the home nor above the data
        // folder.
        EXPECT_FALSE(QFile::exists(env.home() + "/escaped.txt"));
        EXPECT_FALSE(QFile::exists(env.dataPath() + "../escaped.txt"));
        EXPECT_TRUE(QDir(env.dataPath()).entryList({".hourvane-*"}, QDir::AllEntries | QDir::Hidden).isEmpty()) << c.name;
    }
}

TEST(Restore, RefusedWhileAnotherProgramHasTheDatabaseOpen)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the server guards its own tables with locks";
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "before");
    const QString zip = BackupData(true);
    AddRecord("ann", "2026-03-05 10:00:00.000", "after");
    {
        // A second connection reads the SQLite file, so another user holds it open during the
        // restore.
        QSqlDatabase other = OpenSqlite("other", DatabaseFile(env.dataPath()));
        ScalarSql(other, "SELECT COUNT(*) FROM TimeHist");
        EXPECT_FALSE(RestoreData(zip));
        EXPECT_TRUE(env.messageTexts().join('|').contains("Make sure no one else is using the software."));
        other.close();
    }
    // other has left its scope before its connection is removed.
    QSqlDatabase::removeDatabase("other");
    ASSERT_TRUE(DM->Connected());
    EXPECT_EQ(Comments(), (QStringList{"before", "after"}));
}

// A database bigger than the room left: the backup fails with a message naming the file, and
// the database and the archives made before are untouched.
TEST(BackupReliability, OutOfSpaceKeepsDatabaseAndEarlierArchives)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    // The fixed seed gives the same data on every run. Random letters compress poorly, so the
    // archive stays large.
    QRandomGenerator rng(7);
    {
        // One transaction wraps the 1500 inserts.
        TransactionGuard tx(DM->Db());
        for (int i = 0; i < 1500; ++i) {
            QByteArray noise(400, Qt::Uninitialized);
            for (char& ch : noise)
                ch = char('a' + rng.bounded(26));
            // 1500 rows of 400 letters make about 600 KB of comments, well past the 64 KiB file
            // limit and the 256k tmpfs.
            AddRecord("ann", "2026-03-04 09:00:00.000", QString::fromLatin1(noise));
        }
        tx.Commit();
    }
    const QString earlier = BackupData(true);
    ASSERT_FALSE(earlier.isEmpty());
    const QByteArray earlierBytes = ReadAll(earlier);
    // Five seconds later, a failed archive would carry a name different from the earlier one.
    clock.advanceSecs(5);
    const QStringList rowsBefore = Comments();

    // The failure text must start with "Error: " and name the folder. The rows, the database's
    // integrity and the earlier archive's bytes must all be unchanged.
    auto check = [&](const QString& folder, const QString& failure, const char* how) {
        EXPECT_TRUE(failure.startsWith("Error: ") && failure.contains(folder)) << how << ": " << failure.toStdString();
        EXPECT_EQ(Comments(), rowsBefore) << how;
        if (!TestOnPostgres())
            EXPECT_EQ(ScalarSql(DM->Db(), "PRAGMA integrity_check").toString(), "ok") << how;
        EXPECT_EQ(ReadAll(earlier), earlierBytes) << how;
    };

    // A file-size limit on the process, as a full disk shows itself to the writer.
    const QString failure = InLimitedChild(rlim_t(64 * 1024), [&] {
        env.messages.clear();
        BackupData(false);
        return env.messageTexts().join('|');
    });
    check(Config->DataBackupPath, failure, "size limit");
    // No partial archive is left beside the earlier one.
    EXPECT_EQ(ZipFiles(Config->DataBackupPath), QStringList{QFileInfo(earlier).fileName()});

    // A small tmpfs as the backup folder, where this machine allows mounting one.
    QTemporaryDir mnt;
    // Mounting needs privileges. Where it fails, this part is skipped without failing the test.
    if (::mount("tmpfs", QFile::encodeName(mnt.path()).constData(), "tmpfs", 0, "size=256k") == 0) {
        const QString folder = mnt.path() + "/";
        // A file under the earlier archive's name with known contents, checked afterwards to be
        // untouched.
        Put(folder + QFileInfo(earlier).fileName(), "an earlier archive");
        env.messages.clear();
        Config->DataBackupPath = folder;
        EXPECT_EQ(BackupData(false), QString());
        check(folder, env.messageTexts().join('|'), "tmpfs");
        EXPECT_EQ(ZipFiles(folder), QStringList{QFileInfo(earlier).fileName()});
        EXPECT_EQ(ReadAll(folder + QFileInfo(earlier).fileName()), "an earlier archive");
        ::umount(QFile::encodeName(mnt.path()).constData());
    }
}

namespace {
// Runs fn in a forked child, which ends there (a hook in fn may kill it). True when it was killed.
bool KilledInChild(const std::function<void()>& fn)
{
    // The child runs fn and leaves with _exit, which skips exit handlers and destructors, so it
    // never returns into the test.
    const pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // True only when the child died of SIGKILL. A normal exit or any other signal gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The program's next command in this test's home, as a user would run it.
QString NextCommandSays()
{
    QProcess p;
    // Runs the built program's status command as a separate process. Its input is closed so it
    // cannot wait for typing, and its standard error, where it reports what it did, is returned.
    p.start(QStringLiteral(HOURVANE_BINARY), {"status"});
    EXPECT_TRUE(p.waitForStarted(10000));
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardError());
}

QStringList Staging(const QString& folder, const char* prefix)
{
    // Lists hidden folders whose names start with prefix.
    return QDir(folder).entryList({QLatin1String(prefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

int Mode(const QString& file)
{
    struct stat st {};
    // Keeps the permission bits, including setuid, setgid and sticky, and returns -1 when stat
    // fails.
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
}  // namespace

// A restore killed at any step of its file swap: the next command finds the journal and, before
// it opens anything, finishes the swap (every file was in) or undoes it. The data is whole either
// way, the security file included, and nothing of the restore is left.
TEST(RestoreCrash, EveryStepOfTheSwapIsUndoneOrFinishedByTheNextCommand)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the server loads the dump in one transaction before the files are swapped";
    FakeClock clock(kAfternoon);
    const QString data = env.dataPath();
    AddRecord("ann", "2026-03-05 09:00:00.000", "archived");
    Put(data + "TimeHist.log", "archived audit\r\n");
    ASSERT_TRUE(QFile::exists(data + "hourvane.sec"));
    const QString zip = BackupData(true);
    ASSERT_FALSE(zip.isEmpty());
    AddRecord("ann", "2026-03-05 10:00:00.000", "current");
    Put(data + "TimeHist.log", "current audit\r\n");
    const QByteArray sec = ReadAll(data + "hourvane.sec");
    const QString journal = data + ".hourvane-restore.journal";

    // steps ends up holding the total number of swap steps reported by the hook.
    int steps = -1;
    // kill is the step at which the child dies. It grows until it equals the total, where every
    // file is in. The limit of 40 stops an endless loop.
    for (int kill = 0;; ++kill) {
        ASSERT_LT(kill, 40);
        // The parent closes its connection before each run, and OpenDataFolder reopens it
        // afterwards.
        DM->Disconnect();
        // The pipe carries the total step count out of the child before it dies.
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const bool killed = KilledInChild([&] {
            ::close(pipeFds[0]);
            SetSwapStepHook([&](int step, int total) {
                if (step == kill) {
                    // The total is written before raising the signal, so the parent learns it even
                    // though the child never returns.
                    [[maybe_unused]] auto n = ::write(pipeFds[1], &total, sizeof total);
                    ::raise(SIGKILL);
                }
            });
            RestoreData(zip);
        });
        ::close(pipeFds[1]);
        int total = -1;
        // The read returns once the child has written or died. If nothing came through, total
        // stays -1.
        [[maybe_unused]] auto n = ::read(pipeFds[0], &total, sizeof total);
        ::close(pipeFds[0]);
        ASSERT_TRUE(killed) << "step " << kill;
        ASSERT_TRUE(QFile::exists(journal)) << "step " << kill;
        steps = total;
        // Dying at step == total means every file was already swapped, so the swap is finished
        // rather than undone. With 6 steps, kills at 0 to 5 are undone and the kill at 6 is
        // finished.
        const bool finished = kill == total;

        const QString said = NextCommandSays();
        EXPECT_FALSE(QFile::exists(journal)) << "step " << kill;
        EXPECT_TRUE(said.contains(finished ? "it has been completed" : "it has been undone"))
            << "step " << kill << ": " << said.toStdString();
        EXPECT_TRUE(Staging(data, ".hourvane-").isEmpty()) << "step " << kill;
        // The security file is the same in the archive and in the current data, so it must match
        // either way.
        EXPECT_EQ(ReadAll(data + "hourvane.sec"), sec) << "step " << kill;
        EXPECT_EQ(ReadAll(data + "TimeHist.log"), finished ? "archived audit\r\n" : "current audit\r\n")
            << "step " << kill;
        env.messages.clear();
        ASSERT_TRUE(OpenDataFolder()) << "step " << kill << ": " << env.messageTexts().join('|').toStdString();
        EXPECT_EQ(Comments(), finished ? QStringList{"archived"} : (QStringList{"archived", "current"}))
            << "step " << kill;
        EXPECT_EQ(ScalarSql(DM->Db(), "PRAGMA integrity_check").toString(), "ok") << "step " << kill;
        if (finished)
            break;
    }
    // The database, the log and the security file each went out and in.
    EXPECT_EQ(steps, 6);
}

// Working folders of killed backups and restores go at the next backup or start; one that a live
// backup is using stays.
TEST(StagingCleanup, KilledRunsLeaveNothingAndLiveOnesAreLeftAlone)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "current");
    const QString data = env.dataPath(), backups = Config->DataBackupPath;
    QDir().mkpath(backups);
    DM->Disconnect();
    // killAt(at) makes a progress callback that raises SIGKILL once progress reaches at.
    const auto killAt = [](int at) { return [at](int p) { if (p >= at) ::raise(SIGKILL); }; };

    // A backup of a live program, stopped in the middle of its work.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t live = fork();
    if (live == 0) {
        bool told = false;
        // Dated an hour earlier, this backup's archive name differs from the others'.
        WriteBackup(data, backups, Now().addSecs(-3600), [&](int p) {
            if (p >= 40 && !told) {
                told = true;
                char c = 'r';
                [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
                // Blocks until the parent writes to go or closes it.
                [[maybe_unused]] auto m = ::read(go[0], &c, 1);
            }
        });
        _exit(0);
    }
    // Release closes go and reaps the live child even when an ASSERT returns early, so the child
    // is never left blocked.
    struct Release {
        int go;
        pid_t live;
        ~Release()
        {
            ::close(go);  // the live backup goes on and ends
            int status = 0;
            if (live > 0)
                waitpid(live, &status, 0);
        }
    } release{go[1], live};
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const QStringList inUse = Staging(backups, ".hourvane-backup-");
    ASSERT_EQ(inUse.size(), 1);

    // A second backup, killed at 40, leaves its working folder behind.
    ASSERT_TRUE(KilledInChild([&] { WriteBackup(data, backups, Now(), killAt(40)); }));
    QStringList killed = Staging(backups, ".hourvane-backup-");
    killed.removeAll(inUse[0]);
    ASSERT_EQ(killed.size(), 1);
    EXPECT_TRUE(QFile::exists(backups + killed[0] + "/" + DatabaseEntry())) << "the fixture: a full copy left";

    // The next backup.
    ASSERT_TRUE(OpenDataFolder());
    EXPECT_FALSE(BackupData(true).isEmpty());
    // After the next backup, only the live run's folder remains.
    EXPECT_EQ(Staging(backups, ".hourvane-backup-"), inUse);
    // Lets the live child finish, and sets release.live to -1 so the destructor does not wait for
    // it again.
    [[maybe_unused]] auto n = ::write(go[1], &c, 1);
    int status = 0;
    waitpid(live, &status, 0);
    release.live = -1;
    EXPECT_TRUE(WIFEXITED(status));
    // The finished live backup removed its own working folder.
    EXPECT_TRUE(Staging(backups, ".hourvane-backup-").isEmpty());

    // A restore killed while unpacking, and another backup, then the next start.
    const QString zip = BackupData(true);
    DM->Disconnect();
    ASSERT_TRUE(KilledInChild([&] {
        // The second argument runs the unpacking work. Passing killAt(1) as its progress callback
        // kills the child at the first progress report.
        RestoreData(zip, [&](const QString&, const std::function<void(const BackupProgress&)>& work) { work(killAt(1)); });
    }));
    ASSERT_TRUE(KilledInChild([&] { WriteBackup(data, backups, Now(), killAt(40)); }));
    ASSERT_EQ(Staging(data, ".hourvane-restore-").size(), 1u);
    ASSERT_EQ(Staging(backups, ".hourvane-backup-").size(), 1u);
    // OpenDataFolder at start removes both leftovers: the restore's in the data folder and the
    // backup's in the backups folder.
    EXPECT_TRUE(OpenDataFolder());
    EXPECT_TRUE(Staging(data, ".hourvane-").isEmpty());
    EXPECT_TRUE(Staging(backups, ".hourvane-").isEmpty());
    EXPECT_EQ(Comments(), QStringList{"current"});
}

// The sizes an archive declares are weighed before anything is written: past the limit of what a
// backup of its size can hold, or past the free space, it is refused and the folder stays empty.
TEST(Restore, AnArchiveTooLargeUnpackedIsRefusedBeforeAnythingIsWritten)
{
    TestEnv env;
    FakeClock clock(kAfternoon);
    AddRecord("ann", "2026-03-05 09:00:00.000", "current");
    const QString dir = env.home() + "/big/";
    QDir().mkpath(dir);
    // Zeros pack a thousandfold: a small archive that declares a huge database.
    const QString bomb = dir + "bomb.zip";
    // 128 MiB of zeros packs to under 1 MiB, as the next line asserts.
    MakeZip(bomb, {{DatabaseEntry(), QByteArray(128 << 20, '\0')}});
    ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);
    const QString into = env.home() + "/unpacked/";
    QDir().mkpath(into);
    const QString verdict = ExtractAndCheckArchive(bomb, into);
    // The refusal names the declared unpacked size in MB.
    EXPECT_TRUE(verdict.contains("unpacks to 128 MB")) << verdict.toStdString();
    EXPECT_TRUE(QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    env.messages.clear();
    EXPECT_FALSE(RestoreData(bomb));
    const QString said = env.messageTexts().join('|');
    EXPECT_TRUE(said.contains("unpacks to 128 MB") && said.contains("Your data has not been changed."))
        << said.toStdString();
    ASSERT_TRUE(DM->Connected());
    EXPECT_EQ(Comments(), QStringList{"current"});

    // Within the limit, but more than the disk holds.
    QTemporaryDir mnt;
    const QByteArray at = QFile::encodeName(mnt.path());
    // If mounting fails, the rest is skipped, and the checks above have already run.
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString large = dir + "large.zip";
    // 8 MiB is more than the 4 MiB tmpfs holds, but stays under the size limit.
    MakeZip(large, {{DatabaseEntry(), QByteArray(8 << 20, '\0')}});
    const QString full = ExtractAndCheckArchive(large, mnt.path());
    EXPECT_TRUE(full.contains("unpacks to 8 MB, but only") && full.contains("MB are free")) << full.toStdString();
    EXPECT_TRUE(QDir(mnt.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ::umount(at.constData());
}

// The database, its log files and the security file hold billing data and password hashes: the
// owner's alone under the usual umask, the group's too in a folder shared with a group, and so
// they stay through a restore, a repair and a copy.
TEST(FileModes, DatabaseAndSecurityFileAreNotOthersToRead)
{
    // Sets the usual 022 umask. KeepMask puts the old mask back on any exit from the test.
    const mode_t oldMask = ::umask(022);
    struct KeepMask {
        mode_t mask;
        ~KeepMask() { ::umask(mask); }
    } keepMask{oldMask};
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    FakeClock clock(kAfternoon);
    const QString data = env.dataPath();
    AddRecord("ann", "2026-03-05 09:00:00.000", "current");
    // The list covers the database, its write-ahead log and shared-memory files, and the security
    // file.
    const QStringList files{"HV.db", "HV.db-wal", "HV.db-shm", "hourvane.sec"};
    for (const QString& n : files)
        EXPECT_EQ(Mode(data + n), 0600) << n.toStdString() << " when made";

    const QString zip = BackupData(true);
    ASSERT_TRUE(RestoreData(zip));
    // A write after the restore makes the log files anew, so their modes are checked again.
    AddRecord("ann", "2026-03-05 10:00:00.000", "after the restore");
    for (const QString& n : files)
        EXPECT_EQ(Mode(data + n), 0600) << n.toStdString() << " after a restore";
    RepairDatabaseTables(DM->Db());
    for (const QString& n : files)
        EXPECT_EQ(Mode(data + n), 0600) << n.toStdString() << " after a repair";

    const QString copy = env.home() + "/copy/";
    ASSERT_EQ(CopyDataFolder(data, copy), QString());
    for (const char* n : {"HV.db", "hourvane.sec"})
        EXPECT_EQ(Mode(copy + n), 0600) << n << " copied";

    // A folder the firm shares with a group, as the user guide tells: group-writable and setgid.
    const QString shared = env.home() + "/shared/";
    QDir().mkpath(shared);
    // 02770 means setgid plus read, write and execute for owner and group.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    ASSERT_EQ(CopyDataFolder(data, shared), QString());
    for (const char* n : {"HV.db", "hourvane.sec"})
        EXPECT_EQ(Mode(shared + n), 0660) << n << " copied into a shared folder";
    // The copies are removed so CreateBlankDatabase makes fresh files there.
    QFile::remove(shared + "HV.db");
    QFile::remove(shared + "hourvane.sec");
    ASSERT_TRUE(CreateBlankDatabase(shared, nullptr));
    Config->DataPath = shared;
    ASSERT_TRUE(OpenDataFolder()) << env.messageTexts().join('|').toStdString();
    AddRecord("ann", "2026-03-05 11:00:00.000", "shared");
    for (const QString& n : files)
        EXPECT_EQ(Mode(shared + n), 0660) << n.toStdString() << " made in a shared folder";
}
