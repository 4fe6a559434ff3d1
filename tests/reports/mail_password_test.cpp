// glib's headers before Qt's: they name struct members "signals".
#include <libsecret/secret.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "base/AtomicFile.h"
#include "base/LazyLibrary.h"
#include "upkeep/Backup.h"
#include "mail/MailSender.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {

QString StoredPassword(const QString& file)
{
    IniFile ini(file);
    ini.Load();
    return ini.ReadString("MailOptions", "EMailPassword", "");
}
QString StoredPassword() { return StoredPassword(Config->SharedIniFile()); }
QString UsersOwnPassword() { return StoredPassword(Config->DefaultIniFile); }

QFileDevice::Permissions OwnerOnly() { return QFileDevice::ReadOwner | QFileDevice::WriteOwner; }
// The owner's, group's and others' bits, as a number to compare.
int ModeOf(const QString& file)
{
    return (QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)).toInt();
}

void WriteMailSettings(const QString& enciphered)
{
    QDir().mkpath(Config->DataPath);
    IniFile ini(Config->SharedIniFile());
    ini.Load();
    ini.WriteString("MailOptions", "HostAddress", "smtp.example.org");
    ini.WriteString("MailOptions", "EMailLoginID", "ann");
    ini.WriteString("MailOptions", "EMailPassword", enciphered);
    ini.Save();
}

// Keeps the test away from any session bus of the machine it runs on.
class NoSessionBus {
public:
    NoSessionBus()
        : m_bus(qgetenv("DBUS_SESSION_BUS_ADDRESS")), m_runtime(qgetenv("XDG_RUNTIME_DIR"))
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    }
    ~NoSessionBus()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus);
        qputenv("XDG_RUNTIME_DIR", m_runtime);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_bus, m_runtime;
};

bool HasDefaultCollection()
{
    // Loaded as the program loads them: nothing here links libsecret or GObject.
    static LazyLibrary secret("libsecret-1.so.0"), gobject("libgobject-2.0.so.0");
    const auto unref = LAZY_FUNCTION(gobject, g_object_unref);
    SecretService* service = LAZY_FUNCTION(secret, secret_service_get_sync)(SECRET_SERVICE_NONE, nullptr, nullptr);
    if (!service)
        return false;
    SecretCollection* c = LAZY_FUNCTION(secret, secret_collection_for_alias_sync)(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    unref(service);
    if (c)
        unref(c);
    return c != nullptr;
}

// A private session bus with its own unlocked keyring daemon in the test's home.
class PrivateSecretService {
public:
    PrivateSecretService()
    {
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        // A bus that starts no services of its own: only the daemon below may answer.
        const QString config = m_runtime.filePath(QStringLiteral("bus.conf"));
        AtomicFile::Write(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                       "<listen>unix:path=" + m_runtime.filePath(QStringLiteral("bus")).toUtf8() + "</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000)) {
            why = QStringLiteral("dbus-daemon did not start");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        // The keyring files go to a home of the test's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("share")));
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
        if (!m_keyring.waitForStarted(5000)) {
            why = QStringLiteral("gnome-keyring-daemon did not start");
            return;
        }
        m_keyring.write("test-keyring");
        m_keyring.waitForBytesWritten(3000);
        m_keyring.closeWriteChannel();
        // The daemon makes its unlocked login keyring the default collection a moment after it starts.
        bool ready = false;
        for (int i = 0; i < 100 && !ready; ++i) {
            ready = MailSecretStoreAvailable() && HasDefaultCollection();
            if (!ready)
                QThread::msleep(100);
        }
        if (!ready)
            why = QStringLiteral("no Secret Service answered on the private bus");
    }
    ~PrivateSecretService()
    {
        for (QProcess* p : {&m_keyring, &m_bus}) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }
    QString why;  // empty when the store runs

private:
    NoSessionBus m_isolation;
    QTemporaryDir m_runtime, m_home;
    QProcess m_bus, m_keyring;
};

}  // namespace

TEST(MailPassword, WithoutSecretStoreOnlyTheUsersOwnFileKeepsIt)
{
    NoSessionBus isolation;
    TestEnv env;
    ASSERT_FALSE(MailSecretStoreAvailable());
    EXPECT_FALSE(LookupMailPassword("smtp.example.org", "ann").has_value());

    // A shared file from an earlier version: its password moves to this user's file on the load.
    const QString oldForm = Config->EncipherMailPassword("old-Secret");
    WriteMailSettings(oldForm);
    Config->LoadSettings();
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_EQ(UsersOwnPassword(), oldForm);
    EXPECT_EQ(Config->Mail.EMailPassword, "old-Secret");
    EXPECT_EQ(ModeOf(Config->DefaultIniFile), OwnerOnly().toInt());

    // A user file that others could read is closed before the password goes in.
    ASSERT_TRUE(QFile::setPermissions(Config->DefaultIniFile,
                                      OwnerOnly() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Config->Mail.EMailPassword = "new-Secret";
    Config->SaveSettings();
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_FALSE(UsersOwnPassword().isEmpty());
    EXPECT_FALSE(UsersOwnPassword().contains("new-Secret"));
    EXPECT_EQ(Config->DecipherMailPassword(UsersOwnPassword()), "new-Secret");
    EXPECT_EQ(ModeOf(Config->DefaultIniFile), OwnerOnly().toInt());
    Config->Mail.EMailPassword.clear();
    Config->LoadSettings();
    EXPECT_EQ(Config->Mail.EMailPassword, "new-Secret");

    // Nothing of it in a backup of the data folder.
    const QString zip = BackupData(true);
    ASSERT_FALSE(zip.isEmpty());
    QTemporaryDir unpacked;
    ASSERT_EQ(ExtractAndCheckArchive(zip, unpacked.path()), "");
    const QStringList files = QDir(unpacked.path()).entryList(QDir::Files);
    EXPECT_TRUE(files.contains("Hourvane.ini")) << files.join(' ').toStdString();
    for (const QString& name : files) {
        QFile f(unpacked.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(UsersOwnPassword().toLatin1())) << name.toStdString();
        EXPECT_FALSE(bytes.contains("new-Secret")) << name.toStdString();
        EXPECT_FALSE(bytes.contains("EMailPassword")) << name.toStdString();
    }

    // Clearing the password removes it.
    Config->Mail.EMailPassword.clear();
    Config->SaveSettings();
    EXPECT_EQ(UsersOwnPassword(), "");
}

// Where the user already keeps a password of their own, the shared one only leaves the shared file.
TEST(MailPassword, TheUsersOwnPasswordWinsOverAnOldSharedOne)
{
    NoSessionBus isolation;
    TestEnv env(false);
    const QString own = Config->EncipherMailPassword("own-Secret");
    {
        IniFile ini(Config->DefaultIniFile);
        ini.Load();
        ini.WriteString("MailOptions", "EMailPassword", own);
        ini.Save();
    }
    WriteMailSettings(Config->EncipherMailPassword("shared-Secret"));
    Config->LoadSettings();
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_EQ(UsersOwnPassword(), own);
    EXPECT_EQ(Config->Mail.EMailPassword, "own-Secret");
}

TEST(MailPassword, SecretStoreHoldsItAndTheFileForgetsIt)
{
    // The store first: the settings reach for it as soon as they load.
    PrivateSecretService store;
    if (!store.why.isEmpty())
        GTEST_SKIP() << "secret-store half skipped: " << store.why.toStdString();
    TestEnv env(false);

    // An old shared file's password moves into the store when the settings load.
    WriteMailSettings(Config->EncipherMailPassword("old-Secret"));
    Config->LoadSettings();
    EXPECT_EQ(Config->Mail.EMailPassword, "old-Secret");
    Config->SaveSettings();
    EXPECT_EQ(StoredPassword(), "");
    EXPECT_EQ(LookupMailPassword("smtp.example.org", "ann"), std::optional<QString>("old-Secret"));

    Config->Mail.EMailPassword = "p\u00e4ss;w=rd";
    Config->SaveSettings();
    Config->Mail.EMailPassword.clear();
    Config->LoadSettings();
    EXPECT_EQ(Config->Mail.EMailPassword, "p\u00e4ss;w=rd");
    EXPECT_EQ(StoredPassword(), "");
    // One entry per server and login.
    EXPECT_FALSE(LookupMailPassword("other.example.org", "ann").has_value());

    // Clearing the password removes the entry.
    Config->Mail.EMailPassword.clear();
    Config->SaveSettings();
    EXPECT_FALSE(LookupMailPassword("smtp.example.org", "ann").has_value());
}

TEST(MailPassword, TheStoreIsAskedOnTheFirstReadNotAtLoad)
{
    PrivateSecretService store;
    if (!store.why.isEmpty())
        GTEST_SKIP() << "secret-store half skipped: " << store.why.toStdString();
    TestEnv env(false);
    WriteMailSettings(QString());
    ASSERT_TRUE(StoreMailPassword("smtp.example.org", "ann", "first"));
    Config->LoadSettings();
    EXPECT_FALSE(Config->Mail.EMailPassword.IsFetched());

    // What the store holds when the mail goes, under the server and login of the load.
    ASSERT_TRUE(StoreMailPassword("smtp.example.org", "ann", "second"));
    const TMailPassword kept = Config->Mail.EMailPassword;
    Config->Mail.HostAddress = "other.example.org";
    EXPECT_EQ(SmtpMessageOf(Config->Mail).password, "second");
    EXPECT_TRUE(kept.IsFetched());
    EXPECT_EQ(kept, "second");
}
