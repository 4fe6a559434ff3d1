/*
 * Gives each test its own home: HOME and the XDG config and data folders point into a temporary
 * directory, message boxes and input prompts are recorded and answered from queues, and a Config
 * (plus, when asked, a blank database opened through DM) is built inside it. On PostgreSQL runs
 * each environment also gets its own server database, made and dropped through one shared admin
 * connection, and a global gtest environment skips the whole process when no server answers.
 * FailTimeInserts and setServerAway stage failures, and FakeClock swaps the now provider for its
 * own lifetime.
 */
#include "TestEnv.h"
#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "base/Clock.h"
#include "data/DM.h"
#include "data/Referential.h"
#include "data/Sql.h"
#include "security/Passwords.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"

TestEnv::TestEnv(bool withDatabase)
{
    // The previous values are kept so the destructor can put them back once the test ends.
    m_oldHome = qgetenv("HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    // The variables change before TConfig is created, so whatever paths it derives from them land
    // inside the temporary folder.
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/share")).toUtf8());
    // Each box is recorded first, then answered with the next queued answer; with the queue empty,
    // a box offering Yes gets Yes and any other gets Ok. With answers {No}, the first box gets No
    // and the second gets Yes or Ok.
    SetMessageHook([this](const MessageRequest& r) {
        messages.push_back(r);
        if (!answers.empty()) {
            auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return (r.buttons & Btn::Yes) ? Btn::Yes : Btn::Ok;
    });
    // Queued values are handed out in order; a queued nullopt answers the same way as an empty
    // queue.
    SetInputHook([this](const QString&, const QString&) -> std::optional<QString> {
        if (inputs.empty())
            return std::nullopt;
        auto v = inputs.front();
        inputs.pop_front();
        return v;
    });
    // The program's own listeners: the data layer reports, and these ask as the program asks.
    InstallDataQuestions();
    SetCheapPasswordHashCost();  // real hashes, at the lowest cost libsodium allows
    Config = new TConfig;
    if (withDatabase) {
        // The server database is made first, so the settings file naming it is already in the
        // folder when the blank database is created there.
        const QString folder = Config->AllUsersCommonDataPath + QStringLiteral("Data/");
        if (TestOnPostgres())
            m_serverDatabase = CreateServerDatabase(folder);
        QString error;
        // ADD_FAILURE marks the test failed but lets construction go on, so the destructor still
        // tidies up.
        if (!CreateBlankDatabase(folder, &error))
            ADD_FAILURE() << "CreateBlankDatabase: " << error.toStdString();
    }
    Config->Initialize();
    if (withDatabase) {
        DM = new TDM;
        OpenDataFolder();
    }
}

TestEnv::~TestEnv()
{
    // DM is deleted before its server database is dropped, so the data layer lets go of its own
    // connection first.
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    if (!m_serverDatabase.isEmpty())
        DropServerDatabase(m_serverDatabase);
    // Every hook goes back to empty; the message and input hooks capture this, so leaving them
    // installed would let a later call reach a destroyed TestEnv.
    SetDataListener({});
    SetParentRuleHost({});
    TheSessionHooks() = SessionHooks();
    SetMessageHook({});
    SetInputHook({});
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

// Empty whenever Config is null.
QString TestEnv::dataPath() const { return Config ? Config->DataPath : QString(); }

// The texts come out in the order the boxes were shown.
QStringList TestEnv::messageTexts() const
{
    QStringList l;
    for (const auto& m : messages)
        l << m.text;
    return l;
}

// Matches a whole text exactly, not a part of one.
bool TestEnv::sawMessage(const QString& text) const { return messageTexts().contains(text); }

FakeClock::FakeClock(const QDateTime& start) : m_now(start)
{
    // The provider captures this, so the destructor must clear it; a second FakeClock replaces the
    // first, and destroying either one clears the provider.
    SetNowProvider([this] { return m_now; });
}

FakeClock::~FakeClock() { SetNowProvider({}); }

// ---------------------------------------------------------------- the server half

namespace {
// One connection name for the whole process, so every TestEnv shares a single admin connection.
const char* const kAdminConnection = "TestServerAdmin";

// A connection to the server's maintenance database, made once per process.
QSqlDatabase AdminDb()
{
    // Later calls fetch the registered connection; QSqlDatabase::database also tries to open it
    // again if it is closed.
    if (QSqlDatabase::contains(QLatin1String(kAdminConnection)))
        return QSqlDatabase::database(QLatin1String(kAdminConnection));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kAdminConnection));
    // Only the maintenance database and a five-second connect timeout are set here, so a missing
    // server fails fast.
    db.setDatabaseName(QStringLiteral("postgres"));
    db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    // The result is not checked here; callers look at isOpen or at the errors of their queries.
    db.open();
    return db;
}

// Skips every test of the process when the server half was asked for and no server answers.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // On runs of the other engine nothing is checked and every test runs.
        if (!TestOnPostgres())
            return;
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            GTEST_SKIP() << "PostgreSQL half skipped: Qt's QPSQL driver is not installed (libqt6sql6-psql)";
        const QSqlDatabase db = AdminDb();
        if (!db.isOpen())
            GTEST_SKIP() << "PostgreSQL half skipped: no server answers (" << db.lastError().text().toStdString()
                         << "); scripts/test.sh starts one";
    }
};
// Registering at static initialization runs the check before any test, with no test having to ask;
// gtest owns the environment from then on.
[[maybe_unused]] ::testing::Environment* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);
}  // namespace

bool TestOnPostgres()
{
    // The comparison ignores case, so "postgresql" counts too; an unset or different value selects
    // the other engine.
    return qgetenv("HOURVANE_TEST_ENGINE").compare("PostgreSQL", Qt::CaseInsensitive) == 0;
}

QString CreateServerDatabase(const QString& dataFolder)
{
    // Id128 gives 32 hex digits with no braces or dashes, and 16 of them are kept, so the name is
    // "hvtest_" plus 16 hex digits, 23 characters in all. The name needs no quoting, and two tests
    // are unlikely to pick the same one.
    const QString name = QStringLiteral("hvtest_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    QSqlQuery q(AdminDb());
    // CREATE DATABASE takes no bound parameters, so the generated name is formatted into the
    // statement.
    if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
        ADD_FAILURE() << "CREATE DATABASE: " << q.lastError().text().toStdString();
    // The data folder may not exist yet, because CreateBlankDatabase runs after this.
    QDir().mkpath(dataFolder);
    if (const auto r = AtomicFile::Write(QDir(dataFolder).filePath(QStringLiteral("Hourvane.ini")),
                                         QStringLiteral("[Database]\nEngine=PostgreSQL\nDBName=%1\n").arg(name).toUtf8());
        !r)
        ADD_FAILURE() << "shared settings of the test database could not be written";
    // The name is returned even when CREATE failed, so the destructor still tries to drop it; IF
    // EXISTS tolerates its absence.
    return name;
}

void DropServerDatabase(const QString& name)
{
    QSqlQuery q(AdminDb());
    // FORCE ends any sessions still attached, which a plain DROP would refuse; the result is not
    // checked.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void FailTimeInserts(const QString& message)
{
    // PostgreSQL needs a trigger function plus a trigger that calls it, while SQLite raises
    // inline. Both triggers are named fail_insert, so AllowTimeInserts can drop either one by that
    // name.
    if (TestOnPostgres()) {
        ExecSql(DM->Db(), QStringLiteral("CREATE OR REPLACE FUNCTION fail_insert() RETURNS trigger LANGUAGE plpgsql "
                                         "AS $$BEGIN RAISE EXCEPTION '%1'; END$$").arg(message));
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON TimeHist "
                                         "FOR EACH ROW EXECUTE FUNCTION fail_insert()"));
    } else {
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON TimeHist "
                                         "BEGIN SELECT RAISE(ABORT, '%1'); END").arg(message));
    }
}

void AllowTimeInserts()
{
    // A PostgreSQL trigger belongs to its table and is dropped ON TimeHist, while SQLite drops it
    // by name alone. On PostgreSQL the function stays behind, and CREATE OR REPLACE reuses it on
    // the next call.
    ExecSql(DM->Db(), TestOnPostgres() ? QStringLiteral("DROP TRIGGER fail_insert ON TimeHist")
                                       : QStringLiteral("DROP TRIGGER fail_insert"));
}

void TestEnv::setServerAway(bool away)
{
    QSqlQuery q(AdminDb());
    // Refusing new connections leaves existing ones alive, so going away also terminates every
    // backend on this test's database. The admin connection is on the maintenance database and is
    // not cut. Coming back only allows connections again, and clients must reconnect on their own.
    q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(m_serverDatabase, away ? "false" : "true"));
    if (away) {
        q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?"));
        q.bindValue(0, m_serverDatabase);
        q.exec();
    }
}
