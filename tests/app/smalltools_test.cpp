/*
 * Runs unit tests for the app's small tools: the hours/elapsed-time converter and its
 * left-to-right pocket calculator, the version-file check and download verification, the
 * missing-data-folder text, the threaded folder search and first-start data folder preparation.
 * Converters and texts are checked through tables of typed input and expected output. The
 * folder-search tests drive a TFolderSearch through signals and an event loop, or by polling with
 * direct connections. Tests that touch settings create a TestEnv first, so Config and the ini
 * files refer to that environment.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

#include "TestEnv.h"
#include "app/DataFolderStart.h"
#include "app/HoursConverter.h"
#include "app/VersionCheck.h"
#include "base/AtomicFile.h"
#include "data/DM.h"
#include "settings/Config.h"
#include "settings/IniFile.h"

namespace {
// The C locale fixes '.' as the decimal point, so the expected strings below do not depend on the
// machine's locale.
const QLocale kC = QLocale::c();
// German uses ',' as the decimal point; each test runs one case with it to show that both parsing
// and output follow the locale.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Worked example: "1:30:45" is 1 + 30/60 + 45/3600 = 1.5125 hours, shown as "1.51". Per the table,
// fields past the third, a minus sign, spaces and letters do not change the result, and blank or
// unreadable input gives "0.00".
TEST(HoursConverter, ElapsedTimeReadsAsHoursWithTwoDecimals)
{
    const struct {
        const char* typed;
        const char* hours;
    } cases[] = {
        {"2", "2.00"},          {":45", "0.75"},     {"1h:30m", "1.50"},  {"1:30:45", "1.51"},
        {"", "0.00"},           {"::", "0.00"},      {"0:0:36", "0.01"},  {"1:30:45:99", "1.51"},
        {" 8 : 15 ", "8.25"},   {"abc", "0.00"},     {"-1:30", "1.50"},  {"99999999999999:0", "9999999999.00"},
    };
    // Each failing case prints its typed input, so a mismatch names the row that failed.
    for (const auto& c : cases)
        EXPECT_EQ(HoursText(HmsToHours(QString::fromUtf8(c.typed)), kC), QString::fromUtf8(c.hours)) << c.typed;
    EXPECT_EQ(HoursText(HmsToHours(QStringLiteral("1:30:45")), kGerman), QStringLiteral("1,51"));
}

// Hours are turned into whole seconds: 0.999 h is 3596.4 s, shown as "0:59:56". 0.99999 h is
// 3599.964 s, which rounds up to 3600 and carries into "1:0:0". 0.0001 h is 0.36 s, giving 0, and
// 0.0002 h is 0.72 s, giving 1. Leading text is skipped and a sign is kept.
TEST(HoursConverter, HoursReadAsElapsedTimeWithTheSecondsRoundedHalfToEven)
{
    const struct {
        const char* typed;
        const char* hms;
    } cases[] = {
        {"0.999", "0:59:56"},  {"0.49999", "0:30:0"}, {"1.51", "1:30:36"}, {"2", "2:0:0"},
        {"", "0:0:0"},         {"abc 1.5 h", "1:30:0"}, {"0.99999", "1:0:0"}, {"-1.5", "-1:30:0"},
        {"0.0001", "0:0:0"},   {"0.0002", "0:0:1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoursToHms(QString::fromUtf8(c.typed), kC), QString::fromUtf8(c.hms)) << c.typed;
    EXPECT_EQ(HoursToHms(QStringLiteral("0,999"), kGerman), QStringLiteral("0:59:56"));
}

// Operators apply in the order pressed: "2+3*4=" is (2+3)*4 = 20. "200+10%=" adds 10% of 200,
// giving 220. "\b" erases the last digit. A second '.' is ignored. "5*-" replaces the operator and
// leaves 5 shown. Division by zero shows "E" until C clears it.
TEST(HoursConverter, ThePocketCalculatorWorksLeftToRightAndKeepsNothing)
{
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"12+3=", "15"},   {"2+3*4=", "20"},     {"7/2=", "3.5"},       {"1/0=", "E"},    {"1/0=C5", "5"},
        {"12\b", "1"},     {"0.1+0.2=", "0.3"},  {"200+10%=", "220"},   {"5*-", "5"},     {"..5", "0.5"},
        {"9=", "9"},       {"3+=", "3"},
    };
    for (const auto& c : cases) {
        // A new calculator for each row, so no state carries from one key sequence to the next.
        TPocketCalculator calc(kC);
        calc.PressAll(QString::fromUtf8(c.keys));
        EXPECT_EQ(calc.Display(), QString::fromUtf8(c.shown)) << c.keys;
    }
    TPocketCalculator german(kGerman);
    german.PressAll(QStringLiteral("1,5*2="));
    EXPECT_EQ(german.Display(), QStringLiteral("3"));
    // After '=', typing digits starts a new number instead of appending to the shown "3".
    german.PressAll(QStringLiteral("1,25"));
    EXPECT_EQ(german.Display(), QStringLiteral("1,25"));
}

TEST(VersionCheck, TheVersionFileDecidesBetweenUpToDateAnUpdateAndANewMajorVersion)
{
    // The running version is compared as a decimal number, so 10.2 counts as newer than 10.13.
    const double running = 10.13;
    const struct {
        const char* file;
        VersionNews news;
    } cases[] = {
        {"[Hourvane]\nSize=12\n", VersionNews::UpToDate},  // no key: the running version
        {"", VersionNews::UpToDate},
        {"[Hourvane]\nVersion=10.13\n", VersionNews::UpToDate},
        {"[Hourvane]\nVersion=10.2\n", VersionNews::Update},  // as a decimal, above 10.13
        {"[Hourvane]\nVersion=11.0\n", VersionNews::NewMajor},
        {"[hourvane]\nversion= 10.5 \n", VersionNews::Update},
        {"[Hourvane]\nVersion=9.9\n", VersionNews::UpToDate},
        {"[Other]\nVersion=12\n", VersionNews::UpToDate},
    };
    // A missing file, section or Version key yields the running version, so the check reports
    // UpToDate. Per the table, section and key names match case-insensitively and the value is
    // trimmed.
    for (const auto& c : cases) {
        const VersionFile v = ReadVersionFile(QByteArray(c.file), running);
        EXPECT_EQ(JudgeVersion(v.newest, running), c.news) << c.file;
    }
    // A comma decimal or a non-number is an error in the file and throws; it is not read as "up to
    // date".
    EXPECT_THROW(ReadVersionFile("[Hourvane]\nVersion=10,2\n", running), std::runtime_error);
    EXPECT_THROW(ReadVersionFile("[Hourvane]\nVersion=new\n", running), std::runtime_error);

    const VersionFile full = ReadVersionFile(
        "[Hourvane]\nVersion=10.2\nFile=/download/hourvane_10.2.deb\nSize=5\nSHA256=" +
            QCryptographicHash::hash("hello", QCryptographicHash::Sha256).toHex() + "\n",
        running);
    EXPECT_EQ(full.file, "/download/hourvane_10.2.deb");
    EXPECT_EQ(full.size, 5);
    // The checks shown: the data must match the file's Size and its SHA256 hex digest. An empty
    // string means the download passed.
    EXPECT_EQ(DownloadMismatch("hello", 5, full), QString());
    EXPECT_FALSE(DownloadMismatch("hell", 5, full).isEmpty());   // cut off on its way
    // With -1 as the second argument, the 6-byte body still fails against Size=5.
    EXPECT_FALSE(DownloadMismatch("hello!", -1, full).isEmpty()); // not the size named
    EXPECT_FALSE(DownloadMismatch("jello", 5, full).isEmpty());  // not the checksum named
    VersionFile sizeOnly = full;
    sizeOnly.sha256.clear();
    // With the SHA256 cleared, only the size is checked, so a wrong body of the right length
    // passes.
    EXPECT_EQ(DownloadMismatch("jello", 5, sizeOnly), QString());

    // A quiet check tells only of a version the person has not chosen before.
    EXPECT_TRUE(WorthTelling(false, 10.2, 10.2));
    EXPECT_FALSE(WorthTelling(true, 10.2, 10.2));
    EXPECT_TRUE(WorthTelling(true, 10.2, 1));
    // The host's trailing slash and the "/download/..." path are joined with a single slash
    // between them.
    EXPECT_EQ(VersionFileUrl("https://updates.example/").toString(), "https://updates.example/download/versions.ini");
    EXPECT_EQ(UpdateFileUrl("http://127.0.0.1:8080", "/download/h.deb").toString(), "http://127.0.0.1:8080/download/h.deb");
}

TEST(VersionCheck, TheHostIsASettingOfThisComputerAndHTTPSByDefault)
{
    // Without a host setting the version URL uses https.
    TestEnv env(false);
    EXPECT_EQ(VersionFileUrl(UpdateHost()).scheme(), "https");
    IniFile machine(Config->CommonDefaultIniFile);
    machine.Load();
    // The machine-wide default ini overrides the host; surrounding spaces and the trailing slash
    // are dropped in the final URL.
    machine.WriteString("Defaults", "UpdateHost", " http://127.0.0.1:8080/ ");
    machine.Save();
    EXPECT_EQ(VersionFileUrl(UpdateHost()).toString(), "http://127.0.0.1:8080/download/versions.ini");
}

TEST(DataMissing, TheTextSaysWhatIsMissingAndOffersDefaultOnlyWhenABlankDatabaseCanBeMade)
{
    TestEnv env(false);
    const QString folder = QStringLiteral("/srv/time/");
    const QString tail = QStringLiteral(". Press cancel and attempt re-installation or enter new data folder location or "
                                        "enter a volume name and perform a search.");
    // An empty list gives "At least some"; "all" gives "All". The Default offer is appended only
    // when the third argument is true.
    EXPECT_EQ(DataMissingText(folder, {}, false), "At least some data files are missing from /srv/time/" + tail);
    EXPECT_EQ(DataMissingText(folder, "all", true),
              "All data files are missing from /srv/time/" + tail + " Press Default to setup a new blank database.");
    EXPECT_EQ(DataMissingText(folder, "Projects, Tasks", false),
              "The following data files: Projects, Tasks\nare missing from /srv/time/" + tail);
    // A typed folder is trimmed and given a trailing slash. Input that is only blanks stays empty,
    // so it is never turned into "/".
    EXPECT_EQ(TypedFolder("  /srv/time "), "/srv/time/");
    EXPECT_EQ(TypedFolder("   "), "");
}

// A tree of folders; those named in `data` hold the tables (a marker file the test's folder test reads).
class FolderSearch : public ::testing::Test {
protected:
    QString make(const QString& relative, bool data = false)
    {
        // Paths end in '/', matching the form that search results are compared against.
        const QString path = dir.path() + "/" + relative + "/";
        QDir().mkpath(path);
        if (data)
            EXPECT_TRUE(AtomicFile::Write(path + "tables", "x"));
        return path;
    }
    static bool HoldsTables(const QString& folder) { return QFile::exists(folder + "tables"); }
    // Runs a search to its end, in this thread's event loop as a window would.
    std::pair<QString, QStringList> search(const QString& roots)
    {
        TFolderSearch s(&HoldsTables);
        QStringList seen;
        QString found = QStringLiteral("<none>");
        QEventLoop loop;
        QObject::connect(&s, &TFolderSearch::visiting, &loop, [&seen](const QString& f) { seen << f; });
        QObject::connect(&s, &TFolderSearch::finished, &loop, [&](const QString& f, bool) {
            found = f;
            loop.quit();
        });
        s.Start(roots);
        // A safety limit, so that a search that never finishes cannot hang the test.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return {found, seen};
    }
    QTemporaryDir dir;
};

TEST_F(FolderSearch, FindsTheFirstFolderBelowTheRootsThatHoldsTheTables)
{
    make("a/b/c");
    // The matching folder lies under a hidden folder and two levels down, and is still found; the
    // sibling "c" holds no tables.
    const QString data = make("a/b/.hidden/Data", true);
    EXPECT_EQ(search(dir.path() + "/a").first, data);
}

TEST_F(FolderSearch, TheRootItselfIsNotTested)
{
    const QString root = make("root", true);
    make("root/sub/deeper");
    // The root holds the marker, but only folders below it are tested, so the result is empty.
    EXPECT_EQ(search(root).first, QString());
}

TEST_F(FolderSearch, ASecondRootIsSearchedOnlyWhenTheFirstYieldsNothing)
{
    make("first/empty");
    const QString second = make("second/Data", true);
    // Roots are separated by tabs and tried in order; a hit in the first root wins over the
    // second.
    EXPECT_EQ(search(dir.path() + "/first\t" + dir.path() + "/second").first, second);
    const QString inFirst = make("first/Data", true);
    EXPECT_EQ(search(dir.path() + "/first\t" + dir.path() + "/second").first, inFirst);
    // An empty root ends the list.
    EXPECT_EQ(search(dir.path() + "/first/empty\t\t" + dir.path() + "/second").first, QString());
}

TEST_F(FolderSearch, PausesResumesAndStopsWithoutReportingAfterTheStop)
{
    make("tree/a");
    make("tree/b");
    std::atomic_int tested{0};
    std::atomic_bool hold{true};
    // The test function blocks on `hold`, so Pause is called while the first folder is still being
    // tested.
    TFolderSearch s([&](const QString&) {
        ++tested;
        while (hold)
            QThread::msleep(2);
        return false;
    });
    std::atomic_int finished{0};
    // A direct connection counts the finished signal without going through the main thread's event
    // queue.
    QObject::connect(&s, &TFolderSearch::finished, &s, [&finished] { ++finished; }, Qt::DirectConnection);
    s.Start(dir.path() + "/tree");
    while (tested == 0)
        QThread::msleep(2);
    s.Pause();
    hold = false;
    QThread::msleep(100);
    // The blocked test was let go after Pause, yet no second folder was tested; the search still
    // counts as running.
    EXPECT_EQ(tested, 1);  // paused before the next folder
    EXPECT_TRUE(s.Running());
    s.Resume();
    QElapsedTimer t;
    t.start();
    while (finished == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // After Resume both folders, "a" and "b", have been tested and finished was reported exactly
    // once.
    EXPECT_EQ(tested, 2);
    ASSERT_EQ(finished, 1);

    hold = true;
    tested = 0;
    finished = 0;
    s.Start(dir.path() + "/tree");
    while (tested == 0)
        QThread::msleep(2);
    s.Pause();
    hold = false;
    // Stopping while paused ends the search, and the processEvents call that follows checks that
    // no finished signal arrives.
    s.Stop();  // a paused search stops too
    EXPECT_FALSE(s.Running());
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
}

TEST(DataFolderStart, AFirstStartMakesTheDefaultFolderAndNoOtherFolderIsWritten)
{
    TestEnv env(false);
    const QString defaultFolder = DefaultDataFolder(*Config);
    Config->DataPath = defaultFolder;
    EXPECT_TRUE(DataFolderMissing(defaultFolder));
    // False means the settings already exist, so the missing default folder is reported as not
    // ready and is not created.
    FolderStart s = PrepareDataFolder(false);  // settings exist: not a first start
    EXPECT_FALSE(s.ready);
    EXPECT_FALSE(QDir(defaultFolder).exists());
    // On a first start, a blank database is made in the default folder.
    s = PrepareDataFolder(true);
    EXPECT_TRUE(s.ready);
    EXPECT_TRUE(s.madeBlank);
    EXPECT_TRUE(TablesExist(defaultFolder));

    const QString other = env.home() + "/elsewhere/";
    QDir().mkpath(other);
    Config->DataPath = other;
    // A data path other than the default is never written to, even on a first start; the folder
    // stays empty and the refusal text names it.
    s = PrepareDataFolder(true);
    EXPECT_FALSE(s.ready);
    EXPECT_TRUE(QDir(other).isEmpty());
    EXPECT_TRUE(MissingFolderRefusal(other).contains(other));
}
}  // namespace
