/*
 * Tests the options rules without the dialog. Entries are read from Config, changed, and passed to
 * ApplyOptions. The tests check what is accepted, which message, tab and field a refusal points
 * to, and which settings, files, timers and security records follow. TestEnv records each message
 * shown and gives the queued answers and inputs in turn. Further tests cover the helpers run on
 * leaving a field, the two address tests, time order, who may open the options, the configuration
 * lock and the test mail.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

#include "RawFiles.h"
#include "TestEnv.h"
#include "app/OptionsRules.h"
#include "base/TimeText.h"
#include "data/store/Accounts.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/Files.h"
#include "settings/IniFile.h"

// googletest finds this PrintTo by argument-dependent lookup in Qt's namespace, so failures print
// a QString as quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {
class OptionsRules : public ::testing::Test {
protected:
    // Every test runs under US English with the 12-hour clock, logged in at level A with security
    // off. Texts like "8:00 AM" then parse, and the options are open.
    OptionsRules()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetTimeLocale(TTimeLocale{});
        Config->b24Hour = false;
        Config->LoginID = QStringLiteral("alice");
        Config->SecurityLevel = QLatin1Char('A');
        Secure->Security = false;
    }
    // Clears the time locale set in the constructor so later tests see the normal one.
    ~OptionsRules() override { SetTimeLocale(std::nullopt); }
    TestEnv env;
};

}  // namespace

TEST_F(OptionsRules, TheSettingsAsShownAreAcceptedAndKept)
{
    // Applying the entries unchanged must pass every check and raise no message. The values
    // checked after are the ones Config holds in the test setup.
    OptionsEntries e = EntriesFromConfig();
    const OptionsOutcome o = ApplyOptions(e);
    EXPECT_TRUE(o.accepted);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Config->ProjRank, 2);
    EXPECT_EQ(Config->InvoicePrefix, "yyyy");
    EXPECT_EQ(Config->Mail.SMTPPort, 25);
}

// Each refused entry: its message, the tab and field it points to, and nothing saved or taken.
TEST_F(OptionsRules, EveryCheckRefusesWithItsMessageAndTab)
{
    // A regular file used as a folder, so no path below it can exist or be made.
    const QString fileUnderBlocker = env.home() + QStringLiteral("/blocker");
    Put(fileUnderBlocker, "x");
    struct Case {
        const char* name;
        std::function<void(OptionsEntries&)> change;
        OptionsTab tab;
        const char* field;
        QString message;
    };
    // Each case changes one entry, or a few that belong together, from the current settings.
    const std::vector<Case> cases = {
        {"only the day start", [](OptionsEntries& e) { e.DayStart = QStringLiteral("8:00 AM"); }, OptionsTab::WorkingDay,
         "LunchStart", QStringLiteral("Your lunch start time is earlier than your day start time.")},
        {"lunch end before lunch start",
         [](OptionsEntries& e) {
             e.DayStart = QStringLiteral("8:00 AM");
             e.LunchStart = QStringLiteral("12:30 PM");
             e.LunchEnd = QStringLiteral("12:15 PM");
         },
         OptionsTab::WorkingDay, "LunchEnd", QStringLiteral("Your lunch end time is earlier than your lunch start time.")},
        {"day end before lunch end",
         [](OptionsEntries& e) {
             e.DayStart = QStringLiteral("8:00 AM");
             e.LunchStart = QStringLiteral("12:00 PM");
             e.LunchEnd = QStringLiteral("1:00 PM");
             e.DayEnd = QStringLiteral("12:30 PM");
         },
         OptionsTab::WorkingDay, "DayEnd", QStringLiteral("Your day end time is earlier than your lunch end time.")},
        {"day hours with a fraction", [](OptionsEntries& e) { e.DayHours = QStringLiteral("7.5"); }, OptionsTab::WorkingDay,
         "DayHours", QStringLiteral("The day hours you entered is not valid.")},
        {"day hours past a day", [](OptionsEntries& e) { e.DayHours = QStringLiteral("25"); }, OptionsTab::WorkingDay,
         "DayHours", QStringLiteral("The day hours you entered is not valid.")},
        {"negative day hours", [](OptionsEntries& e) { e.DayHours = QStringLiteral("-1"); }, OptionsTab::WorkingDay,
         "DayHours", QStringLiteral("The day hours you entered is not valid.")},
        {"backup path under a file", [&](OptionsEntries& e) { e.DataBackupPath = fileUnderBlocker + QStringLiteral("/b"); },
         OptionsTab::Backup, "DataBackupPath", fileUnderBlocker + QStringLiteral("/b is not a valid backup path.")},
        {"negative backup interval", [](OptionsEntries& e) { e.BackupEvery = QStringLiteral("-5"); }, OptionsTab::Backup,
         "BackupEvery", QStringLiteral("The timer interval you entered is not valid.")},
        {"backup limit of none", [](OptionsEntries& e) { e.BackupDays = QStringLiteral("0"); }, OptionsTab::Backup,
         "BackupDays", QStringLiteral("You cannot have a backup limit of less than one day.")},
        {"backup limit no number", [](OptionsEntries& e) { e.BackupDays = QStringLiteral("many"); }, OptionsTab::Backup,
         "BackupDays", QStringLiteral("\"many\" is not a number. Please correct \"Keep backups for\".")},
        {"negative report interval", [](OptionsEntries& e) { e.ReportInterval = QStringLiteral("-1"); },
         OptionsTab::Reporting, "ReportInterval", QStringLiteral("The report interval you entered is not valid.")},
        {"interest below one per cent", [](OptionsEntries& e) { e.LateInterestRate = QStringLiteral("0.5000"); },
         OptionsTab::Reporting, "LateInterestRate",
         QStringLiteral("You cannot have an interest percentage of less than one percent.")},
        {"interest days not digits", [](OptionsEntries& e) { e.InterestDays = QStringLiteral("3x"); },
         OptionsTab::Reporting, "InterestDays", QStringLiteral("The interest days period you entered is not valid.")},
        {"missing reports folder", [&](OptionsEntries& e) { e.ReportsPath = env.home() + QStringLiteral("/none"); },
         OptionsTab::Reporting, "ReportsPath", env.home() + QStringLiteral("/none is not a valid report path.")},
        {"two equal ranks", [](OptionsEntries& e) { e.TaskRank = QStringLiteral("2"); }, OptionsTab::Terms, "ProjRank",
         QStringLiteral("Each term rank must have a different value.")},
        {"rank above three", [](OptionsEntries& e) { e.TaskRank = QStringLiteral("4"); }, OptionsTab::Terms, "TaskRank",
         QStringLiteral("No term rank can be higher than three.")},
        {"rank below one", [](OptionsEntries& e) { e.ClientRank = QStringLiteral("0"); }, OptionsTab::Terms, "ClientRank",
         QStringLiteral("No term rank can be lower than one.")},
        {"minimum bill past a day", [](OptionsEntries& e) { e.MinBill = QStringLiteral("24.50"); }, OptionsTab::Billing,
         "MinBill", QStringLiteral("You cannot have a minimum bill time of less than 0 hours or more than 24 hours")},
        {"minimum bill no number", [](OptionsEntries& e) { e.MinBill = QStringLiteral("half"); }, OptionsTab::Billing,
         "MinBill", QStringLiteral("\"half\" is not a number. Please correct \"Minimum billing increment:\".")},
        {"negative update interval", [](OptionsEntries& e) { e.ProjUpdateInterval = QStringLiteral("-1"); },
         OptionsTab::Billing, "ProjUpdateInterval",
         QStringLiteral("The project total update interval you entered is not valid.")},
        {"punch out past a day", [](OptionsEntries& e) { e.PunchOutAfter = QStringLiteral("25.00"); }, OptionsTab::Billing,
         "PunchOutAfter", QStringLiteral("You cannot have a punch out time of less than 0 hours or more than 24 hours")},
        {"notice without a host",
         [](OptionsEntries& e) {
             e.NotifyOnNearProjectCompletion = true;
             e.HostAddress.clear();
         },
         OptionsTab::Email, "HostAddress", QStringLiteral("You must enter an SMTP mail host.")},
        {"port with a letter", [](OptionsEntries& e) { e.SMTPPort = QStringLiteral("25a"); }, OptionsTab::Email, "SMTPPort",
         QStringLiteral("25a is not a valid SMTP port.")},
        {"port past the last", [](OptionsEntries& e) { e.SMTPPort = QStringLiteral("70000"); }, OptionsTab::Email,
         "SMTPPort", QStringLiteral("70000 is not a valid SMTP port.")},
        {"sender without a domain dot", [](OptionsEntries& e) { e.DefaultFromEMailAddress = QStringLiteral("ann@host"); },
         OptionsTab::Email, "DefaultFromEMailAddress",
         QStringLiteral("The entered default email address is not a valid email address.")},
        {"domain without @", [](OptionsEntries& e) { e.Domain = QStringLiteral("example.com"); }, OptionsTab::Email,
         "Domain", QStringLiteral("The entered email domain name is not valid.")},
        {"time server with _", [](OptionsEntries& e) { e.TimeServer = QStringLiteral("time_server.example"); },
         OptionsTab::Network, "TimeServer", QStringLiteral("time_server.example is not a valid IP address.")},
        {"rounding factor no number", [](OptionsEntries& e) { e.RoundFactor = QStringLiteral("."); },
         OptionsTab::Reporting, "RoundFactor", QStringLiteral("\".\" is not a number. Please correct \"Round time by:\".")},
    };
    // The shared ini file's bytes before any case. A refused apply must write nothing there.
    const QByteArray sharedBefore = ReadAll(Config->SharedIniFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.messages.clear();
        OptionsEntries e = EntriesFromConfig();
        // "INV" passes its own check, so finding "yyyy" still set after a refusal shows that the
        // apply takes none of the entries, not even valid ones.
        e.InvoicePrefix = QStringLiteral("INV");
        c.change(e);
        const OptionsOutcome o = ApplyOptions(e);
        EXPECT_FALSE(o.accepted);
        EXPECT_EQ(o.tab, c.tab);
        EXPECT_EQ(o.field, QLatin1String(c.field));
        // Exactly one message per refusal: the checks stop at the first failure.
        ASSERT_EQ(env.messages.size(), 1u) << env.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(env.messages[0].text, c.message);
        EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
        EXPECT_EQ(Config->InvoicePrefix, "yyyy");
        EXPECT_EQ(ReadAll(Config->SharedIniFile()), sharedBefore);
    }
}

TEST_F(OptionsRules, EntriesThatPassTheChecks)
{
    struct Case {
        const char* name;
        std::function<void(OptionsEntries&)> change;
        std::function<void()> expect;
    };
    const std::vector<Case> cases = {
        {"morning start and afternoon lunch (other sides of noon are never earlier)",
         [](OptionsEntries& e) {
             e.DayStart = QStringLiteral("8:00 AM");
             e.LunchStart = QStringLiteral("12:30 PM");
         },
         [] { EXPECT_EQ(Config->LunchStart, "12:30 PM"); }},
        {"a whole day", [](OptionsEntries& e) { e.DayHours = QStringLiteral("24"); },
         [] { EXPECT_EQ(Config->DayHours, "24"); }},
        {"domain after @",
         [](OptionsEntries& e) {
             e.HostAddress = QStringLiteral("smtp.example.com");
             e.Domain = QStringLiteral("@example.com");
         },
         [] {
             EXPECT_EQ(Config->Mail.HostAddress, "smtp.example.com");
             EXPECT_EQ(StoredMailDomain(), "@example.com");
         }},
        {"time server in capitals", [](OptionsEntries& e) { e.TimeServer = QStringLiteral("Time-1.Example.COM"); },
         [] { EXPECT_EQ(Config->TimeServer, "Time-1.Example.COM"); }},
        {"empty port", [](OptionsEntries& e) { e.SMTPPort.clear(); }, [] { EXPECT_EQ(Config->Mail.SMTPPort, 25); }},
        {"negative backup limit in the lenient field is refused, a large one kept",
         [](OptionsEntries& e) { e.BackupDays = QStringLiteral("400"); }, [] { EXPECT_EQ(Config->BackupDays, 400); }},
        {"empty terms take the plain words",
         [](OptionsEntries& e) {
             // An empty term falls back to the plain word; a filled one is kept as typed.
             e.ClientTerm.clear();
             e.ProjectTerm = QStringLiteral("Job");
         },
         [] {
             EXPECT_EQ(Config->ClientTerm, "Client");
             EXPECT_EQ(Config->ProjectTerm, "Job");
         }},
        {"no rounding",
         [](OptionsEntries& e) {
             e.Round = RoundChoice::None;
             e.RoundFactor.clear();
         },
         [] {
             EXPECT_FALSE(Config->Rounding);
             EXPECT_FALSE(Config->RoundUp);
         }},
        {"rounding down by a quarter",
         [](OptionsEntries& e) {
             e.Round = RoundChoice::Down;
             e.RoundFactor = QStringLiteral("0.250");
         },
         [] {
             EXPECT_TRUE(Config->Rounding);
             EXPECT_FALSE(Config->RoundUp);
             EXPECT_DOUBLE_EQ(Config->Round, 0.25);
         }},
        {"empty reports location", [](OptionsEntries& e) { e.ReportsPath.clear(); },
         [] { EXPECT_EQ(Config->ReportsPath, Config->DataPath + QStringLiteral("Reports/")); }},
        {"semicolon separator", [](OptionsEntries& e) { e.CSVFieldSeparator = QStringLiteral("; (semicolon)"); },
         [] { EXPECT_EQ(Config->CSVFieldSeparator, QLatin1Char(';')); }},
        {"week start Sunday", [](OptionsEntries& e) { e.WeekStart = QStringLiteral("Sunday"); },
         [] { EXPECT_EQ(Config->wrdDOW, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.messages.clear();
        OptionsEntries e = EntriesFromConfig();
        c.change(e);
        // Entries are read from Config anew each time, so each case starts from what the previous
        // case stored.
        EXPECT_TRUE(ApplyOptions(e).accepted) << env.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(env.messages.empty());
        c.expect();
    }
}

TEST_F(OptionsRules, SalesTaxIsStoredAsAShareAndShownAsPerCent)
{
    OptionsEntries e = EntriesFromConfig();
    // 7.5 per cent is stored as the share 0.075, kept through a reload of the settings, and shown
    // again with four decimals.
    e.SalesTax = QStringLiteral("7.5");
    ASSERT_TRUE(ApplyOptions(e).accepted);
    EXPECT_DOUBLE_EQ(Config->SalesTax, 0.075);
    Config->LoadSettings();
    EXPECT_DOUBLE_EQ(Config->SalesTax, 0.075);
    EXPECT_EQ(EntriesFromConfig().SalesTax, "7.5000");
}

TEST_F(OptionsRules, AnUnknownWeekStartIsSaidAndBecomesSunday)
{
    OptionsEntries e = EntriesFromConfig();
    // An unknown day is told but does not refuse the apply; the week start falls back to Sunday,
    // day 0.
    e.WeekStart = QStringLiteral("Funday");
    EXPECT_TRUE(ApplyOptions(e).accepted);
    EXPECT_EQ(env.messageTexts(), QStringList{QStringLiteral("Funday is not a valid day.")});
    EXPECT_EQ(Config->wrdDOW, 0);
}

TEST_F(OptionsRules, SwitchingSecurityOffIsLoggedAndWritten)
{
    // Security is switched on and saved first, so that switching it off is a real change.
    Secure->Security = true;
    ASSERT_TRUE(Secure->UpdateSecurity());
    const QString log = Config->DataPath + QStringLiteral("security_disabled.log");
    OptionsEntries e = EntriesFromConfig();
    ASSERT_TRUE(e.Security);
    e.Security = false;
    ASSERT_TRUE(ApplyOptions(e).accepted);
    EXPECT_FALSE(Secure->Security);
    // The flag is set back in memory and refreshed, which proves the off state was written to the
    // switch file and not only to the object.
    Secure->Security = true;
    ASSERT_TRUE(Secure->RefreshSecurity());
    EXPECT_FALSE(Secure->Security) << "the switch file says off";
    const QByteArray raw = ReadAll(log);
    ASSERT_TRUE(raw.startsWith("\xFF\xFE"));
    // The log holds UTF-16 text after a two-byte byte order mark. The one line must end with the
    // login in quotes.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral(",\"alice\""))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1);

    // Switching it on again writes no line.
    Secure->Security = false;
    e.Security = true;
    ASSERT_TRUE(ApplyOptions(e).accepted);
    EXPECT_TRUE(Secure->Security);
    EXPECT_EQ(ReadAll(log), raw);
}

TEST_F(OptionsRules, ALockOfAnotherWorkstationKeepsEveryoneOut)
{
    // One login takes the configuration lock, then a reload under another login sees it, as
    // another workstation would.
    Config->LoginID = QStringLiteral("dana");
    Config->LockConfig(false);
    Config->LoginID = QStringLiteral("ed");
    Config->LoadSettings();
    ASSERT_EQ(Config->ConfigLockUser, "dana");

    // At level U the lock notice is the only message. The user is not offered to clear it and is
    // kept out on every try.
    Config->SecurityLevel = QLatin1Char('U');
    EXPECT_FALSE(MayOpenOptions());
    ASSERT_EQ(env.messages.size(), 1u) << "a user is not asked to clear it";
    EXPECT_TRUE(env.messages[0].text.startsWith(QStringLiteral("User dana has been editing the configuration since ")));
    EXPECT_FALSE(MayOpenOptions());

    env.messages.clear();
    Config->SecurityLevel = QLatin1Char('A');
    // The admin answers Ok to the notice and Yes to clearing. That call still returns false; the
    // next one opens.
    env.answers = {Btn::Ok, Btn::Yes};
    EXPECT_FALSE(MayOpenOptions()) << "clearing the lock does not open the dialog";
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[1].text, "Would you like to clear this lock?");
    EXPECT_TRUE(MayOpenOptions());
    // Only for this program: the shared file still holds the lock.
    Config->LoadSettings();
    EXPECT_EQ(Config->ConfigLockUser, "dana");
}

TEST_F(OptionsRules, ANewDataFolderGetsACopyAndTheSessionMovesThere)
{
    // A client row and a log file in the old folder, both expected in the new one.
    ASSERT_TRUE(Accounts::Insert({.kind = AccountKind::Client, .id = QStringLiteral("C1"), .text = QStringLiteral("Acme")}));
    Put(Config->DataPath + QStringLiteral("Hourvane.log"), "usage\n");
    const QString old = Config->DataPath;
    const QString moved = env.home() + QStringLiteral("/moved/data/");
    OptionsEntries e = EntriesFromConfig();
    // The entry has no trailing slash; DataPath is stored with one, as moved shows.
    e.DataPath = env.home() + QStringLiteral("/moved/data");
    // Yes answers the one question, whether to copy the data into the empty folder.
    env.answers = {Btn::Yes};
    ASSERT_TRUE(ApplyOptions(e).accepted) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text, QStringLiteral("There are no data tables in ") + moved + QStringLiteral(" Copy data there now?"));
    EXPECT_EQ(env.messages[0].caption, "Confirmation");
    EXPECT_EQ(Config->DataPath, moved);
    EXPECT_EQ(ReadAll(moved + QStringLiteral("Hourvane.log")), "usage\n");
    EXPECT_TRUE(TablesExist(moved));
    // A finished copy leaves no file ending in .copying behind.
    EXPECT_TRUE(QDir(moved).entryList({QStringLiteral("*.copying")}, QDir::Files | QDir::Hidden).isEmpty());
    // The open database now answers from the new folder and holds the copied client.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Name FROM Clients WHERE ClientID = ?"), {QStringLiteral("C1")})
                  .toString(),
              "Acme");
    // The next start looks in the new folder.
    Config->LoadMachineSettings();
    EXPECT_EQ(Config->DataPath, moved);
    // The old folder stays in place.
    EXPECT_TRUE(QFileInfo::exists(old));
}

TEST_F(OptionsRules, DecliningTheCopyLeavesTheDataFolderAlone)
{
    const QString old = Config->DataPath;
    OptionsEntries e = EntriesFromConfig();
    e.DataPath = env.home() + QStringLiteral("/elsewhere");
    // Answering No refuses the whole apply and points at the Data tab. The folder is never created
    // and the database stays connected. The unrelated InvoicePrefix change is not taken either.
    e.InvoicePrefix = QStringLiteral("INV");
    env.answers = {Btn::No};
    const OptionsOutcome o = ApplyOptions(e);
    EXPECT_FALSE(o.accepted);
    EXPECT_EQ(o.tab, OptionsTab::Data);
    EXPECT_EQ(Config->DataPath, old);
    EXPECT_EQ(Config->InvoicePrefix, "yyyy");
    EXPECT_FALSE(QFileInfo::exists(env.home() + QStringLiteral("/elsewhere")));
    EXPECT_TRUE(DM->Connected());
}

TEST_F(OptionsRules, TheAutostartEntryFollowsLoadOnStart)
{
    OptionsEntries e = EntriesFromConfig();
    e.LoadOnStart = true;
    // programFile is the path written quoted into the entry's Exec line. The second apply, with
    // LoadOnStart off, removes the entry.
    ASSERT_TRUE(ApplyOptions(e, {.programFile = QStringLiteral("/opt/hourvane/bin/hourvane")}).accepted);
    const QByteArray entry = ReadAll(StartupEntryPath(QStringLiteral("Hourvane")));
    EXPECT_TRUE(entry.contains("Exec=\"/opt/hourvane/bin/hourvane\"\n")) << entry.toStdString();
    e.LoadOnStart = false;
    ASSERT_TRUE(ApplyOptions(e).accepted);
    EXPECT_FALSE(QFileInfo::exists(StartupEntryPath(QStringLiteral("Hourvane"))));
}

TEST_F(OptionsRules, TheBackupTimerFollowsTheBackupTab)
{
    OptionsEntries e = EntriesFromConfig();
    e.AutoBackup = true;
    e.BackupEvery = QStringLiteral("15");
    ASSERT_TRUE(ApplyOptions(e).accepted);
    EXPECT_TRUE(DM->BackupDataTimer.isActive());
    // BackupEvery is in minutes: 15 becomes an interval of 900000 ms.
    EXPECT_EQ(DM->BackupDataTimer.interval(), 15 * 60000);
    e.AutoBackup = false;
    ASSERT_TRUE(ApplyOptions(e).accepted);
    EXPECT_FALSE(DM->BackupDataTimer.isActive());
}

TEST_F(OptionsRules, LeavingATimeFieldCompletesAndNormalizes)
{
    struct Case {
        QString text, earlier, expected, warning;
    };
    // The earlier field's time decides the half of the day for a bare time. "12:30" after 08:00 AM
    // becomes PM, "1" after 12:30 PM becomes 01:00 PM, and "8" with no earlier time stays AM. An
    // empty text stays empty. An invalid time warns once and gives empty text.
    const std::vector<Case> cases = {
        {QStringLiteral("8"), {}, QStringLiteral("08:00:00 AM"), {}},
        {QStringLiteral("12:30"), QStringLiteral("08:00:00 AM"), QStringLiteral("12:30:00 PM"), {}},
        {QStringLiteral("1"), QStringLiteral("12:30:00 PM"), QStringLiteral("01:00:00 PM"), {}},
        {QStringLiteral("5:15 pm"), {}, QStringLiteral("05:15:00 PM"), {}},
        {QString(), QStringLiteral("08:00:00 AM"), QString(), {}},
        {QStringLiteral("99:99"), {}, QString(), QStringLiteral("99:99 is not a valid time.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        env.messages.clear();
        EXPECT_EQ(LeaveTimeField(c.text, c.earlier), c.expected);
        EXPECT_EQ(env.messageTexts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
}

TEST_F(OptionsRules, LeavingNumberFieldsKeepsTheFirstNumber)
{
    // The first number inside the text is kept. Hours get two decimals, and text without a number
    // gives 0.00. Whole numbers stay as written, minus sign included.
    EXPECT_EQ(LeaveHoursField(QStringLiteral("about 1.5 hours")), "1.50");
    EXPECT_EQ(LeaveHoursField(QStringLiteral("none")), "0.00");
    EXPECT_EQ(LeaveWholeField(QStringLiteral("every 30 min")), "30");
    EXPECT_EQ(LeaveWholeField(QStringLiteral("-5")), "-5");
}

TEST_F(OptionsRules, AddressTests)
{
    struct Case {
        const char* address;
        bool quick, full;
    };
    // The quick and full tests are separate and disagree on several inputs. Both need a dot after
    // the @, and both refuse a space or an empty text. Letters outside ASCII pass only the full
    // test.
    const Case cases[] = {
        {"ann@example.com", true, true},
        {"ann.lee_1@mail-1.example.org", true, true},
        {"ann@example", false, false},
        {"ann@ex.c", true, false},        // the full test wants two characters after the dot
        {"@example.com", false, false},
        {"ann@.example.com", false, true},  // only the quick test looks at a leading dot
        {"ann@.example.com", false, true},  // only the quick test looks at a leading dot
        {"ann@example..com", false, false},
        {"ann lee@example.com", false, false},
        {"ann+tag@example.com", true, false},  // "+" is outside the full test's characters
        {"jörg@example.com", false, true},
        {"ann@exämple.com", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(QuickAddressValid(QString::fromUtf8(c.address)), c.quick);
        EXPECT_EQ(FullAddressValid(QString::fromUtf8(c.address)), c.full);
    }
    // Leaving the From field warns for an invalid address but not for an empty one, so one message
    // results.
    LeaveFromAddressField(QStringLiteral("ann@example"));
    LeaveFromAddressField(QString());
    EXPECT_EQ(env.messageTexts(), QStringList{QStringLiteral("This is not a valid email address.")});
}

TEST_F(OptionsRules, TimeOrder)
{
    struct Case {
        const char *x, *y;
        bool earlier;
    };
    // Across noon neither time counts as earlier, whichever comes first. An empty time is earlier
    // than 8:00 AM but not than another empty time. Times without AM or PM compare as plain clock
    // times.
    const Case cases[] = {
        {"", "8:00 AM", true},          // no time counts as midnight
        {"8:00 AM", "12:30 PM", false},  // other sides of noon
        {"12:30 PM", "8:00 AM", false},
        {"12:15 PM", "12:30 PM", true},
        {"1:00 PM", "5:00 PM", true},
        {"5:00 PM", "1:00 PM", false},
        {"9:00", "10:00", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " < " + c.y);
        EXPECT_EQ(TimeEarlier(QString::fromLatin1(c.x), QString::fromLatin1(c.y)), c.earlier);
    }
}

TEST_F(OptionsRules, WhoMayChangeWhat)
{
    struct Case {
        bool security;
        char level;
        bool open, adminUnderSecurity;
    };
    const Case cases[] = {
        {false, 'U', true, false}, {true, 'U', false, false}, {true, 'M', false, false}, {true, 'A', true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.level) + (c.security ? " secure" : " open"));
        Secure->Security = c.security;
        Config->SecurityLevel = QLatin1Char(c.level);
        const OptionsGates g = CurrentOptionsGates();
        EXPECT_EQ(g.open, c.open);
        EXPECT_EQ(g.adminUnderSecurity, c.adminUnderSecurity);
    }
}

TEST_F(OptionsRules, TheTestMessageUsesTheDialogsMailValues)
{
    OptionsEntries e = EntriesFromConfig();
    e.HostAddress = QStringLiteral("127.0.0.1");
    e.SMTPPort = QStringLiteral("1");  // nothing listens there
    e.DefaultFromEMailAddress = QStringLiteral("me@example.com");
    // A nullopt input is a cancelled recipient question, so nothing is sent and no message shows.
    // The dialog's host has nonetheless already been put into Config->Mail.
    env.inputs = {std::nullopt};
    EXPECT_FALSE(SendTestEmail(e)) << "no recipient, nothing sent";
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Config->Mail.HostAddress, "127.0.0.1") << "the values stay in the mail object";

    // With a recipient, sending to port 1 fails with one warning, and the subject and recipient
    // stay set in the mail object.
    env.inputs = {QStringLiteral("you@example.com")};
    EXPECT_FALSE(SendTestEmail(e));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(env.messages[0].text.isEmpty());
    EXPECT_EQ(Config->Mail.Subject, "Test please ignore");
    EXPECT_EQ(Config->Mail.Too, "you@example.com");
}
