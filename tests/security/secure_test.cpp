/*
 * Tests the security switch, which is kept in a 54-byte record file in the data folder and in a
 * SecuritySwitch table in the database. Version 2.00 files are kept, 1.00 files are rewritten as
 * 2.00 with security off, and any other content is treated as damaged: it is left as it is,
 * reported once, and read as security on. Later tests expect the database record to outweigh a
 * file that would turn security off, and expect a missing file to block OpenDataFolder while the
 * database says on. The last test checks the five level gates.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/DM.h"
#include "data/store/Logins.h"
#include "data/Sql.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {
// Text shown when stored passwords are reset. The file cases only assert that it never appears.
const QString kResetMessage = QStringLiteral(
    "The storage of password information has changed in the new version of Hourvane.  Because of this your "
    "passwords have been reset to the default values.  We apologize for any inconvenience.");

// Builds a switch record in the layout the tests expect: byte 0 is the version length, bytes 1 to
// 4 are the version characters, byte 5 is the switch and the rest are zero. For example,
// Record("2.00", 1) is 04 '2' '.' '0' '0' 01 followed by 48 zero bytes.
QByteArray Record(const QByteArray& version, char on)
{
    QByteArray r(54, '\0');
    r[0] = static_cast<char>(version.size());
    for (int i = 0; i < version.size() && i < 4; ++i)
        r[1 + i] = version[i];
    r[5] = on;
    return r;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty expected content.
QByteArray ReadFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}  // namespace

TEST(SecurityFile, DataFolderWithoutFileGetsOneWithSecurityOff)
{
    TestEnv env;  // loading the settings on a fresh data folder
    const QString file = env.dataPath() + QStringLiteral("hourvane.sec");
    EXPECT_EQ(ReadFile(file), Record("2.00", 0));
    EXPECT_FALSE(Secure->Security);
    EXPECT_FALSE(SecurityOn());
    EXPECT_TRUE(env.messages.empty());
}

TEST(SecurityFile, ExistingFilesAreKeptUpgradedOrLeftWithSecurityOn)
{
    struct Case {
        const char* name;
        QByteArray content;
        bool damaged;  // left alone, one message naming it, security on
        QByteArray after;
        bool securityAfter;
    };
    const QByteArray random = QByteArray::fromHex("8f13a9c0de55e2017b44c3aa09f1be6d2c5d8e7f10a2b3c4d5e6f708192a3b4c"
                                                  "5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e");
    // Each damaged case must leave the file exactly as written and yield security on. The
    // switch-byte cases show that any non-zero byte 5, such as 7, counts as on.
    const Case cases[] = {
        {"current version kept", Record("2.00", 1), false, Record("2.00", 1), true},
        {"current version off", Record("2.00", 0), false, Record("2.00", 0), false},
        {"any non-zero switch byte is on", Record("2.00", 7), false, Record("2.00", 7), true},
        {"1.00 upgraded silently, off", Record("1.00", 1), false, Record("2.00", 0), false},
        {"other version", Record("3.00", 0), true, Record("3.00", 0), true},
        {"unknown text", Record("abcd", 0), true, Record("abcd", 0), true},
        {"truncated file", QByteArray("\x04" "2.0", 4), true, QByteArray("\x04" "2.0", 4), true},
        {"empty file", QByteArray(), true, QByteArray(), true},
        {"short current record", Record("2.00", 0).left(20), true, Record("2.00", 0).left(20), true},
        {"random bytes", random, true, random, true},
    };
    TestEnv env;
    const QString file = Secure->FileName();
    for (const Case& c : cases) {
        env.messages.clear();
        // Each case on a database that never had security on: a file that says on teaches it.
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM SecuritySwitch"));
        WriteFile(file, c.content);
        // CheckSecurityFile runs first so that a 1.00 file is upgraded before it is read.
        // RefreshSecurity runs twice to show that a damaged file still produces only one message
        // rather than one per read.
        Secure->CheckSecurityFile();
        Secure->RefreshSecurity();
        Secure->RefreshSecurity();
        EXPECT_FALSE(env.sawMessage(kResetMessage)) << c.name;
        if (c.damaged) {
            ASSERT_EQ(env.messages.size(), 1u) << c.name;
            EXPECT_TRUE(env.messages.front().text.contains(file)) << c.name;
            EXPECT_EQ(env.messages.front().icon, MsgIcon::Error) << c.name;
        } else {
            EXPECT_TRUE(env.messages.empty()) << c.name;
        }
        EXPECT_EQ(ReadFile(file), c.after) << c.name;
        EXPECT_EQ(Secure->Security, c.securityAfter) << c.name;
        EXPECT_EQ(SecurityOn(), c.securityAfter) << c.name;
    }
}

TEST(SecurityFile, AFolderInItsPlaceKeepsSecurityOnWithOneMessage)
{
    TestEnv env;
    const QString file = Secure->FileName();
    // A folder is created at the file's own path, so the name exists but cannot be opened as a
    // file.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    env.messages.clear();
    Config->LoadSettings();  // the switch is checked and read as the settings load
    Secure->RefreshSecurity();
    EXPECT_TRUE(Secure->Security);
    // Only one message in total, even though both LoadSettings and RefreshSecurity read the
    // switch. The joined texts are printed when the count is wrong.
    ASSERT_EQ(env.messages.size(), 1u) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(env.messages.front().text.contains(file));
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST(SecurityFile, UpdateWritesTheSwitchOtherWorkstationsRead)
{
    TestEnv env;
    Secure->Security = true;
    ASSERT_TRUE(Secure->UpdateSecurity());
    EXPECT_EQ(ReadFile(Secure->FileName()), Record("2.00", 1));

    // A separate TSecure instance sees the change only through the file that UpdateSecurity wrote.
    TSecure other;  // another workstation on the same data folder
    other.RefreshSecurity();
    EXPECT_TRUE(other.Security);

    Secure->Security = false;
    ASSERT_TRUE(Secure->UpdateSecurity());
    other.RefreshSecurity();
    EXPECT_FALSE(other.Security);
    EXPECT_TRUE(env.messages.empty());
}

namespace {
// Reads the database's switch record. The tests expect Never on a database where no switch has
// been stored yet.
SwitchRecord::State Recorded() { return SwitchRecord::Read(DM->Db()); }
}  // namespace

TEST(SecurityFile, AMissingFileDoesNotTurnSecurityOffWhereTheDatabaseSaysOn)
{
    TestEnv env;
    const QString file = Secure->FileName();
    EXPECT_EQ(Recorded(), SwitchRecord::State::Never);
    // Switched on as the options dialog does.
    Secure->Security = true;
    ASSERT_TRUE(Secure->UpdateSecurity());
    EXPECT_EQ(Recorded(), SwitchRecord::State::On);

    ASSERT_TRUE(QFile::remove(file));
    env.messages.clear();
    // Recreating the file with defaults here would turn security off, so the test also checks that
    // the file is still absent after the refused open.
    EXPECT_FALSE(OpenDataFolder()) << "the start fails closed";
    ASSERT_EQ(env.messages.size(), 1u) << env.messageTexts().join('|').toStdString();
    EXPECT_EQ(env.messages.front().icon, MsgIcon::Error);
    EXPECT_TRUE(env.messages.front().text.contains(file)) << env.messages.front().text.toStdString();
    EXPECT_TRUE(env.messages.front().text.contains("--restore-security-file"));
    EXPECT_FALSE(QFileInfo::exists(file)) << "no file with security off is made";
    EXPECT_TRUE(SecurityOn());

    // Opened for the restoring command, settings reloaded: security stays on, the file missing.
    Secure->RefuseMissingFile = false;
    ASSERT_TRUE(OpenDataFolder());
    Secure->RefuseMissingFile = true;
    Config->LoadSettings();
    EXPECT_TRUE(SecurityOn());
    EXPECT_FALSE(QFileInfo::exists(file));

    // Restored, the folder opens again with security on.
    ASSERT_TRUE(Secure->RestoreMissingFile());
    EXPECT_EQ(ReadFile(file), Record("2.00", 1));
    EXPECT_TRUE(OpenDataFolder());
    EXPECT_TRUE(SecurityOn());
}

TEST(SecurityFile, TheDatabaseOutweighsAFileThatWouldTurnSecurityOff)
{
    TestEnv env;
    const QString file = Secure->FileName();
    Secure->Security = true;
    ASSERT_TRUE(Secure->UpdateSecurity());
    // A switch file copied in from a folder where security is off, or one of the old version.
    for (const QByteArray& content : {Record("2.00", 0), Record("1.00", 0)}) {
        WriteFile(file, content);
        ASSERT_TRUE(OpenDataFolder());
        EXPECT_TRUE(SecurityOn()) << content.toHex().toStdString();
    }
    EXPECT_EQ(ReadFile(file), Record("2.00", 1)) << "the old version's file is made anew as the database says";

    // Switched off by an administrator: a missing file is then made anew with security off.
    Secure->Security = false;
    ASSERT_TRUE(Secure->UpdateSecurity());
    EXPECT_EQ(Recorded(), SwitchRecord::State::Off);
    // Once the database says Off, a missing file is recreated with security off and no message,
    // the opposite of the On case above.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(OpenDataFolder());
    EXPECT_FALSE(SecurityOn());
    EXPECT_EQ(ReadFile(file), Record("2.00", 0));
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
}

TEST(SecurityFile, AFileOfAnEarlierVersionThatSaysOnTeachesTheDatabase)
{
    TestEnv env;
    const QString file = Secure->FileName();
    // Switched on before the database kept the switch: only the file knows.
    WriteFile(file, Record("2.00", 1));
    ASSERT_TRUE(OpenDataFolder());
    EXPECT_TRUE(SecurityOn());
    EXPECT_EQ(Recorded(), SwitchRecord::State::On);
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(OpenDataFolder());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(SecurityFile, ADatabaseOfAnEarlierVersionGetsTheSwitchTableWithItsVersion)
{
    TestEnv env;
    // Dropping both the table and its version row makes the database look older. OpenDataFolder
    // must recreate the table and record version 1.0 for it.
    ExecSql(DM->Db(), QStringLiteral("DROP TABLE SecuritySwitch"));
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM TableVersions WHERE Name = 'SecuritySwitch'"));
    ASSERT_TRUE(OpenDataFolder());
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Version FROM TableVersions WHERE Name = ?"),
                               {QStringLiteral("SecuritySwitch")})
                         .toDouble(),
                     1.0);
    EXPECT_EQ(Recorded(), SwitchRecord::State::Never);
    Secure->Security = true;
    ASSERT_TRUE(Secure->UpdateSecurity());
    EXPECT_EQ(Recorded(), SwitchRecord::State::On);
    // Rows added by hand cannot switch it off.
    ExecSql(DM->Db(), QStringLiteral("INSERT INTO SecuritySwitch (SecurityOn) VALUES (?)"), {false});
    EXPECT_EQ(Recorded(), SwitchRecord::State::On);
}

TEST(LevelGates, NeverRestrictWithSecurityOff)
{
    struct Case {
        bool security;
        char level;
        bool admin, adminOrManager, user, manager, notAdmin;
    };
    // The columns are admin, adminOrManager, user, manager and notAdmin. With security off, every
    // level passes both gates and no Restricted check fires, and 'A' with security on behaves the
    // same way. With security on, 'M' fails GateAdmin and is restricted as manager and as not
    // admin, while 'U' fails both gates and is restricted as user and as not admin.
    const Case cases[] = {
        {false, 'U', true, true, false, false, false}, {false, 'M', true, true, false, false, false},
        {false, 'A', true, true, false, false, false}, {true, 'A', true, true, false, false, false},
        {true, 'M', false, true, false, true, true},   {true, 'U', false, false, true, false, true},
    };
    TestEnv env(false);
    // Each case sets both inputs before calling the gates, so no case depends on the one before
    // it.
    for (const Case& c : cases) {
        Secure->Security = c.security;
        Config->SecurityLevel = QLatin1Char(c.level);
        const std::string at = std::string(c.security ? "on " : "off ") + c.level;
        EXPECT_EQ(GateAdmin(), c.admin) << at;
        EXPECT_EQ(GateAdminOrManager(), c.adminOrManager) << at;
        EXPECT_EQ(RestrictedAsUser(), c.user) << at;
        EXPECT_EQ(RestrictedAsManager(), c.manager) << at;
        EXPECT_EQ(RestrictedNotAdmin(), c.notAdmin) << at;
    }
}
