/*
 * Tests how the global Config object loads, saves and repairs its settings across three INI files:
 * the machine file (the common one, falling back to the per-user DefaultIniFile), the per-user
 * file and the shared file from SharedIniFile(). Each case builds a TestEnv, writes raw INI text
 * with WriteFile, calls a Load or Save method, then checks Config fields or re-reads the file
 * through IniFile. Messages shown to the user land in env.messages, which the tests count and
 * inspect. Further tests cover the config lock parser, month-name stripping in date formats, the
 * password ciphers and a save-and-load of every option in OptionTable.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

#include "data/DM.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/OptionTable.h"
#include "TestEnv.h"

namespace {
// Creates any missing parent folders first, so tests can write into folders the environment has
// not made. A failing ASSERT_TRUE inside this void helper returns only from the helper, not from
// the calling test.
void WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unopenable file reads as an empty array, so a comparison against expected
    // contents fails instead of the helper erroring.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Restores the default locale whatever a test sets.
struct LocaleGuard {
    // Default-constructed, so it captures the default locale in effect when the guard is made; the
    // guard must be declared before the locale is changed.
    QLocale saved;
    ~LocaleGuard() { QLocale::setDefault(saved); }
};
}  // namespace

// With no settings files at all, each checked field must hold its table default. DataPath and the
// backup and reports folders derive from the common data path, each ending in '/'.
TEST(ConfigDefaults, NoFilesGiveTableDefaults)
{
    TestEnv env(false);
    EXPECT_EQ(Config->DataPath, Config->AllUsersCommonDataPath + "Data/");
    EXPECT_TRUE(Config->ForceProject);
    EXPECT_FALSE(Config->ForceTask);
    EXPECT_TRUE(Config->AllowMultPunchIn);
    EXPECT_EQ(Config->Mail.HostAddress, "mail");
    EXPECT_EQ(Config->Mail.SMTPPort, 25);
    EXPECT_EQ(Config->ProjUpdateInterval, 60);
    EXPECT_EQ(Config->DayHours, "8");
    EXPECT_DOUBLE_EQ(Config->Round, 0.001);
    EXPECT_EQ(Config->CSVFieldSeparator, QChar(','));
    EXPECT_EQ(Config->Language, "English");
    EXPECT_EQ(Config->LastLogin, "Administrator");
    EXPECT_EQ(Config->InvoicePrefix, "yyyy");
    EXPECT_DOUBLE_EQ(Config->LateInterestRate, 10);
    EXPECT_EQ(Config->ClientRank, 1);
    EXPECT_EQ(Config->ProjRank, 2);
    EXPECT_EQ(Config->TaskRank, 3);
    EXPECT_EQ(Config->DataBackupPath, Config->DataPath + "Backup/");
    EXPECT_EQ(Config->ReportsPath, Config->DataPath + "Reports/");
    EXPECT_EQ(Config->StartOfWeek, TDayOfWeekName::Mon);
    EXPECT_EQ(Config->LastTimeRecordID, -1);
    EXPECT_EQ(Config->SecurityLevel, QChar('U'));
    EXPECT_EQ(Config->SQLTrue, "True");
    // Only non-emptiness is checked, since no file supplies a value here.
    EXPECT_FALSE(Config->LoginID.isEmpty());
}

TEST(ConfigDefaults, DataFolderFoundInCommonHourvaneFolder)
{
    // A blank database in a subfolder of the common data path is enough for LoadMachineSettings to
    // pick that folder as DataPath.
    TestEnv env(false);
    const QString folder = Config->AllUsersCommonDataPath + "Hourvane/";
    ASSERT_TRUE(CreateBlankDatabase(folder));
    Config->LoadMachineSettings();
    EXPECT_EQ(Config->DataPath, folder);
}

TEST(ConfigMachine, ReadFromUserFileWhenNoCommonFileAndSavedToCommon)
{
    // When the common machine file is absent, machine settings are read from the per-user file;
    // saving then creates the common file.
    TestEnv env(false);
    WriteFile(Config->DefaultIniFile, "[Defaults]\nTray=1\n[Options]\nLanguage=German\n");
    Config->LoadMachineSettings();
    EXPECT_TRUE(Config->MinimizeToTray);
    EXPECT_EQ(Config->Language, "German");
    ASSERT_FALSE(QFile::exists(Config->CommonDefaultIniFile));
    Config->SaveMachineSettings();
    EXPECT_TRUE(QFile::exists(Config->CommonDefaultIniFile));
    IniFile ini(Config->CommonDefaultIniFile);
    ini.Load();
    EXPECT_EQ(ini.ReadString("Defaults", "Tray", ""), "1");
}

// stored is the raw DayOfWeek text, day the StartOfWeek expected after loading, kept the number
// wrdDOW holds and that SaveMachineSettings writes back.
struct DayCase {
    const char* stored;
    TDayOfWeekName day;
    int kept;
};

TEST(ConfigMachine, DayOfWeekRules)
{
    // 0 to 6 map to Sun to Sat and are kept; 7 is kept as 7 but the week starts on Mon; 9 and
    // non-numeric text reset both to Mon and 1.
    const DayCase cases[] = {{"0", TDayOfWeekName::Sun, 0}, {"2", TDayOfWeekName::Tue, 2},
                             {"6", TDayOfWeekName::Sat, 6}, {"7", TDayOfWeekName::Mon, 7},
                             {"9", TDayOfWeekName::Mon, 1}, {"x", TDayOfWeekName::Mon, 1}};
    for (const auto& c : cases) {
        // A new TestEnv per case, so one case's file and values do not carry into the next.
        TestEnv env(false);
        WriteFile(Config->CommonDefaultIniFile, QByteArray("[Defaults]\nDayOfWeek=") + c.stored + "\n");
        Config->LoadMachineSettings();
        EXPECT_EQ(Config->StartOfWeek, c.day) << c.stored;
        EXPECT_EQ(Config->wrdDOW, c.kept) << c.stored;
        Config->SaveMachineSettings();
        IniFile ini(Config->CommonDefaultIniFile);
        ini.Load();
        // The fallback -5 matches no case, so a missing key fails the check instead of passing by
        // chance.
        EXPECT_EQ(ini.ReadInteger("Defaults", "DayOfWeek", -5), c.kept) << c.stored;
    }
}

TEST(ConfigMachine, SeparatorTakesFirstCharacterOrComma)
{
    // ";|" keeps only its first character; an empty value and a lone tab both give the comma
    // default.
    const std::pair<QByteArray, QChar> cases[] = {{";|", QChar(';')}, {"", QChar(',')}, {"\t", QChar(',')}};
    for (const auto& [stored, want] : cases) {
        TestEnv env(false);
        WriteFile(Config->CommonDefaultIniFile, "[Options]\nCSVFieldSeparator=" + stored + "\n");
        Config->LoadMachineSettings();
        // The INI reader trims blanks around values, a lone tab included.
        EXPECT_EQ(Config->CSVFieldSeparator, want) << stored.constData();
    }
}

TEST(ConfigMachine, OddValuesReadAsDefaults)
{
    TestEnv env(false);
    WriteFile(Config->CommonDefaultIniFile,
              "[Options]\nProjUpdateInterval=12.5\nPunchOutAfterXHours=abc\nAutoFill=yes\nIDInPullDowns=7\n"
              "[Defaults]\nRound=\n");
    Config->LoadMachineSettings();
    // 12.5 is not an integer, so the interval keeps 60; "abc" reads as 0 hours, "yes" leaves
    // AutoFill true, and an empty Round keeps 0.001.
    EXPECT_EQ(Config->ProjUpdateInterval, 60);
    EXPECT_DOUBLE_EQ(Config->PunchOutAfterXHours, 0);
    EXPECT_TRUE(Config->AutoFill);
    EXPECT_TRUE(Config->IDsInFirstColumn);  // any integer but 0 is true
    EXPECT_DOUBLE_EQ(Config->Round, 0.001);
}

TEST(ConfigMachine, GarbageFileLoadsDefaultsAndSurvives)
{
    TestEnv env(false);
    QByteArray garbage;
    // Fills 4096 bytes with a spread of byte values, NULs and control characters included, before
    // appending broken section headers and a keyless line.
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 7919) % 256));
    garbage.append("\n[Options\n=novalue\nAutoFill=0\n\xff\xfe[Defaults]]]\n");
    WriteFile(Config->CommonDefaultIniFile, garbage);
    Config->LoadMachineSettings();
    EXPECT_EQ(Config->Language, "English");
    // Loading must not rewrite or repair the file: its bytes stay identical, and no message is
    // shown for the unparseable content.
    EXPECT_EQ(ReadFile(Config->CommonDefaultIniFile), garbage);
    EXPECT_TRUE(env.messages.empty());
}

TEST(ConfigMachine, UnreadableFileShowsWriteErrorAndKeepsValues)
{
    TestEnv env(false);
    // Opening fails because the path is a folder; the load shows one "Write error" message and
    // leaves fields untouched, and the save adds a second message with its own caption.
    QDir().mkpath(Config->CommonDefaultIniFile);  // a folder where the file should be
    Config->Language = "Kept";
    Config->LoadMachineSettings();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, "Write error");
    EXPECT_EQ(Config->Language, "Kept");
    Config->SaveMachineSettings();
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[1].caption, "Machine settings write error");
}

TEST(ConfigShared, RanksOutOfRangeOrEqualAreReset)
{
    // An out-of-range rank is first mapped (0 becomes 3, 4 becomes 1); only if two ranks then
    // match are all three reset to 1, 2, 3. The last case is a valid permutation and is kept.
    struct Case {
        const char* text;
        int c, p, t;
    } cases[] = {{"ClientRank=2\nProjRank=2\nTaskRank=3\n", 1, 2, 3},
                 {"ClientRank=3\nProjRank=1\nTaskRank=0\n", 1, 2, 3},  // 0 -> 3 collides -> reset
                 {"ClientRank=4\nProjRank=1\nTaskRank=3\n", 1, 2, 3},  // 4 -> 1 collides -> reset
                 {"ClientRank=3\nProjRank=1\nTaskRank=2\n", 3, 1, 2}};
    for (const auto& c : cases) {
        TestEnv env(false);
        WriteFile(Config->SharedIniFile(), QByteArray("[Options]\n") + c.text);
        Config->LoadSettings();
        EXPECT_EQ(Config->ClientRank, c.c) << c.text;
        EXPECT_EQ(Config->ProjRank, c.p) << c.text;
        EXPECT_EQ(Config->TaskRank, c.t) << c.text;
    }
}

TEST(ConfigShared, TaskRankZeroBecomesThree)
{
    // Here TaskRank 0 maps to 3 without colliding with 2 and 1, so all three are kept.
    TestEnv env(false);
    WriteFile(Config->SharedIniFile(), "[Options]\nClientRank=2\nProjRank=1\nTaskRank=0\n");
    Config->LoadSettings();
    EXPECT_EQ(Config->ClientRank, 2);
    EXPECT_EQ(Config->ProjRank, 1);
    EXPECT_EQ(Config->TaskRank, 3);
}

TEST(ConfigShared, NonNumericPortReadsAs25AndDomainWins)
{
    // A non-numeric SMTPPort falls back to 25, and when both HostAddress and Domain are present
    // the Domain value becomes HostAddress.
    TestEnv env(false);
    WriteFile(Config->SharedIniFile(), "[MailOptions]\nSMTPPort=smtp\nHostAddress=a.example\nDomain=b.example\n");
    Config->LoadSettings();
    EXPECT_EQ(Config->Mail.SMTPPort, 25);
    EXPECT_EQ(Config->Mail.HostAddress, "b.example");
}

TEST(ConfigShared, AutoNotifyAttendeesIsTheFallback)
{
    TestEnv env(false);
    // With no NotifyOnNearProjectCompletion key present, AutoNotifyAttendees supplies its value.
    WriteFile(Config->SharedIniFile(), "[MailOptions]\nAutoNotifyAttendees=1\n");
    Config->LoadSettings();
    EXPECT_TRUE(Config->NotifyOnNearProjectCompletion);
}

TEST(ConfigShared, SaveKeepsForeignKeysAndWritesBuild)
{
    TestEnv env(false);
    // SaveSettings rewrites only its own keys: unknown sections and keys survive, Settings/Build
    // is written as a locale-formatted number, and the AutoNotifyAttendees fallback key is not
    // written.
    WriteFile(Config->SharedIniFile(), "[Grid]\nColumn1=120\n[Options]\nSomethingElse=keep me\n");
    Config->LoadSettings();
    Config->ForceTask = true;
    Config->SaveSettings();
    IniFile ini(Config->SharedIniFile());
    ini.Load();
    EXPECT_EQ(ini.ReadString("Grid", "Column1", ""), "120");
    EXPECT_EQ(ini.ReadString("Options", "SomethingElse", ""), "keep me");
    EXPECT_EQ(ini.ReadString("Options", "ForceTask", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings", "Build", ""), FloatToLocaleText(10.13));
    EXPECT_FALSE(ini.HasKey("MailOptions", "AutoNotifyAttendees"));
}

TEST(ConfigShared, DefaultReportsFolderStoredEmptyAndFollowsDataFolder)
{
    TestEnv env(false);
    // A ReportsPath equal to the default DataPath plus "Reports/" is saved as an empty value, so
    // it keeps following DataPath.
    QDir().mkpath(Config->DataPath + "Reports");
    Config->LoadSettings();
    EXPECT_EQ(Config->ReportsPath, Config->DataPath + "Reports/");
    Config->SaveSettings();
    IniFile ini(Config->SharedIniFile());
    ini.Load();
    EXPECT_TRUE(ini.HasKey("Options", "ReportsPath"));
    // The "x" fallback tells an empty stored value apart from a missing key.
    EXPECT_EQ(ini.ReadString("Options", "ReportsPath", "x"), "");

    // Another folder is stored without its trailing delimiter.
    const QString other = env.home() + "/elsewhere/";
    QDir().mkpath(other);
    Config->ReportsPath = other;
    Config->SaveSettings();
    ini.Load();
    EXPECT_EQ(ini.ReadString("Options", "ReportsPath", ""), env.home() + "/elsewhere");
}

TEST(ConfigShared, RealsUseTheLocaleNumberFormat)
{
    // Declared before env, so it is destroyed after env and restores the locale last.
    LocaleGuard guard;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    Config->SalesTax = 0.075;
    Config->SaveSettings();
    IniFile ini(Config->SharedIniFile());
    ini.Load();
    // Reals are written with the default locale's decimal separator, German giving "0,075", and
    // read back through the same locale.
    EXPECT_EQ(ini.ReadString("Options", "SalesTax", ""), "0,075");
    Config->SalesTax = 0;
    Config->LoadSettings();
    EXPECT_DOUBLE_EQ(Config->SalesTax, 0.075);
}

TEST(ConfigShared, LockIsWrittenAndCleared)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    // The fake clock fixes the lock time to the millisecond, which the lock must keep exactly.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)));
    Config->LoginID = "dana";
    // LockConfig(false) writes the current LoginID and time as the lock; LockConfig(true) clears
    // it, as seen after reloading the shared settings.
    Config->LockConfig(false);
    Config->LoadSettings();
    EXPECT_EQ(Config->ConfigLockUser, "dana");
    EXPECT_EQ(Config->ConfigLockTime, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250)));
    Config->LockConfig(true);
    Config->LoadSettings();
    EXPECT_TRUE(Config->ConfigLockUser.isEmpty());
}

TEST(ConfigLockParse, Cases)
{
    // The lock value is "user;time". The user may be double-quoted so it can hold ';', doubled
    // quotes stand for one, spaces around ';' are ignored, and an empty or missing time gives a
    // null QDateTime.
    struct Case {
        QString value, user;
        QDateTime time;
    } cases[] = {
        {"dana;2024-03-05 14:07:09.250", "dana", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250))},
        {"\"dana\";2024-03-05 14:07:09.250", "dana", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250))},
        {"\"a;b\" ; 2024-03-05 14:07:09.250", "a;b", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250))},
        {"\"say \"\"hi\"\"\";2024-01-01 00:00:00.000", "say \"hi\"", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
        {"", "", QDateTime()},
        {"dana", "dana", QDateTime()},
    };
    for (const auto& c : cases) {
        const ConfigLock l = ParseConfigLock(c.value);
        EXPECT_EQ(l.user, c.user) << c.value.toStdString();
        EXPECT_EQ(l.time, c.time) << c.value.toStdString();
    }
}

TEST(ConfigFormats, MonthNamesBecomeNumbersWithASeparatorBetweenThem)
{
    // MMM and MMMM become MM. Where only spaces or a comma separated the parts, day-first and
    // month-first formats get '/', and year-first formats get '-'. A format already using '.'
    // keeps it, numeric formats stay as they are, and quoted literal text is untouched.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd MMMM yyyy", "dd/MM/yyyy"},  // spaces alone would read "14 12 2026"
        {"d MMM yyyy", "d/MM/yyyy"},
        {"MMM d, yyyy", "MM/d/yyyy"},
        {"yyyy MMM d", "yyyy-MM-d"},
        {"MMM-dd", "MM-dd"},
        {"d. MMMM yyyy", "d. MM.yyyy"},  // the separator the format already uses
        {"dd.MM.yyyy", "dd.MM.yyyy"},
        {"yy. M. d.", "yy. M. d."},  // numeric already: left as the locale has it
        {"d MMM yyyy 'г'.", "d/MM/yyyy 'г'."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripMonthNames(QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;
}

TEST(ConfigFormats, ShortDatesOfFiveLocalesKeepSeparators)
{
    TestEnv env(false);
    // Captured before the loop and restored after it; the checks are EXPECTs, so a failure does
    // not skip the restore.
    const QLocale saved;
    const QDate day(2026, 12, 14);
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {
        {"C", "14/12/2026"},
        {"en_US", "12/14/26"},
        {"de_DE", "14.12.26"},
        {"ja_JP", "2026/12/14"},
        {"lt_LT", "2026-12-14"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Initialize derives ShortDateFormat from each locale's short date format, and the shown
        // date must keep that locale's own separators and field order.
        Config->Initialize();
        EXPECT_EQ(day.toString(Config->ShortDateFormat), QString::fromUtf8(c.shown)) << c.locale;
    }
    QLocale::setDefault(saved);
}

TEST(ConfigPasswords, StoredFormsRoundTripAcrossRunsAndHideThePassword)
{
    const QString secrets[] = {"", "tulip", "p\u00e4ss;w=rd", "\u6771\u4eac", "a\"b'c"};
    for (const QString& s : secrets) {
        QString storedDb, storedMail;
        {
            // The inner block ends each TestEnv before the next secret, so every secret starts
            // from fresh files.
            TestEnv env(false);
            Config->DBPassword = s;
            QDir().mkpath(Config->DataPath);
            Config->Mail.EMailPassword = s;
            Config->SaveMachineSettings();
            Config->SaveSettings();
            IniFile m(Config->CommonDefaultIniFile);
            m.Load();
            storedDb = m.ReadString("Options", "DBPassword", "?");
            IniFile sh(Config->SharedIniFile());
            sh.Load();
            storedMail = sh.ReadString("MailOptions", "EMailPassword", "?");
            // The empty secret is only checked to round-trip, since any stored text contains it.
            if (!s.isEmpty()) {
                EXPECT_FALSE(storedDb.contains(s));
                EXPECT_FALSE(storedMail.contains(s));
            }
            Config->DBPassword.clear();
            Config->Mail.EMailPassword.clear();
            // Fields are cleared first, so equal values after loading must have come from the
            // files.
            Config->LoadMachineSettings();
            Config->LoadSettings();
            EXPECT_EQ(Config->DBPassword, s);
            EXPECT_EQ(Config->Mail.EMailPassword, s);
        }
    }
}

TEST(ConfigPasswords, CipherKeysComeFromSettings)
{
    TestEnv env(false);
    // The mail cipher depends on MailCipherStart: changing it changes the ciphertext, and the new
    // text still deciphers.
    const QString a = Config->EncipherMailPassword("secret");
    Config->MailCipherStart = 0x1234;
    const QString b = Config->EncipherMailPassword("secret");
    EXPECT_NE(a, b);
    EXPECT_EQ(Config->DecipherMailPassword(b), "secret");
    Config->DBPasswordShift = 1;
    EXPECT_EQ(Config->ScrambleDBPassword("AB"), "4243");
}

TEST(ConfigUser, UserFileRoundTrip)
{
    TestEnv env(false);
    // The quote and semicolon characters check that the per-user file stores such values intact.
    Config->CurrentProject = "P'1";
    Config->CurrentTask = "T;1";
    Config->LastReport = 7;
    Config->strExportDir = "/tmp/x";
    Config->SaveUserSettings();
    Config->CurrentProject.clear();
    Config->LastReport = 0;
    Config->LoadUserSettings();
    EXPECT_EQ(Config->CurrentProject, "P'1");
    EXPECT_EQ(Config->CurrentTask, "T;1");
    EXPECT_EQ(Config->LastReport, 7);
    IniFile ini(Config->DefaultIniFile);
    ini.Load();
    EXPECT_EQ(ini.ReadString("Defaults", "ExportDir", ""), "/tmp/x");
}

TEST(ConfigShared, UnreadableSharedFileIsNamedOnceAndDefaultsServe)
{
    TestEnv env(false);
    // A folder at the shared file's path makes every load fail. Only the first of two loads shows
    // a message, naming the path; defaults such as port 25 still apply, and the folder is left in
    // place.
    const QString shared = Config->SharedIniFile();
    QFile::remove(shared);
    ASSERT_TRUE(QDir().mkpath(shared));  // a folder named like the file
    env.messages.clear();
    EXPECT_NO_THROW(Config->LoadSettings());
    EXPECT_NO_THROW(Config->LoadSettings());
    ASSERT_EQ(env.messages.size(), 1u) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(env.messages[0].text.contains(shared));
    EXPECT_EQ(Config->Mail.SMTPPort, 25);
    EXPECT_TRUE(QFileInfo(shared).isDir());
}

// A value of the option's kind other than its default that the loading rules keep: ranks and
// the week day stay in range and apart, folders keep their closing "/".
template <class V>
V OtherThanDefault(const OptionRow& o)
{
    // bool flips its default; quint16 values cycle 1 to 2, 2 to 3, 3 to 1, which keeps distinct
    // ranks distinct; other integers add one and reals add 0.25. Strings become the key plus "/",
    // except Language, which becomes German.
    if constexpr (std::is_same_v<V, bool>)
        return o.number == 0;
    else if constexpr (std::is_same_v<V, quint16>)
        return static_cast<quint16>(int(o.number) % 3 + 1);
    else if constexpr (std::is_same_v<V, quint8> || std::is_same_v<V, int>)
        return static_cast<V>(int(o.number) + 1);
    else if constexpr (std::is_same_v<V, double>)
        return o.number + 0.25;
    else if constexpr (std::is_same_v<V, QChar>)
        return QChar(';');
    else
        return qstrcmp(o.key, "Language") == 0 ? QStringLiteral("German") : QString::fromLatin1(o.key) + "/";
}

// Every option of the table goes into its settings file and comes back from it.
TEST(ConfigTable, EveryStoredOptionComesBackFromItsFile)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    QList<QPair<const OptionRow*, QVariant>> stored;
    // Calls f with a reference to the Config member that the row's setting variant names, skipping
    // rows whose variant holds no member.
    const auto each = [](const OptionRow& o, const auto& f) {
        std::visit(
            [&](auto m) {
                if constexpr (!std::is_same_v<decltype(m), std::monostate>)
                    f(SettingOf(*Config, m));
            },
            o.setting);
    };
    for (const OptionRow& o : OptionTable()) {
        // Rows with no file are never saved, so they are left out.
        if (o.file == OptionFile::None)
            continue;
        each(o, [&](auto& v) {
            v = OtherThanDefault<std::decay_t<decltype(v)>>(o);
            stored.append({&o, QVariant::fromValue(v)});
        });
    }
    // A floor on the count makes the test fail if the table or the visitor ends up matching almost
    // nothing.
    ASSERT_GT(stored.size(), 80);
    Config->SaveMachineSettings();
    Config->SaveUserSettings();
    Config->SaveSettings();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    for (const auto& [o, value] : stored)
        each(*o, [&](auto& v) { v = {}; });
    Config->LoadMachineSettings();
    Config->LoadUserSettings();
    Config->LoadSettings();
    for (const auto& [o, value] : stored)
        each(*o, [&](auto& v) { EXPECT_EQ(QVariant::fromValue(v), value) << o->section << '/' << o->key; });
}
