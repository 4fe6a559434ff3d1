#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include "base/Prompt.h"
#include "data/DM.h"
#include "data/DbFile.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "LimitedChild.h"
#include "settings/Config.h"
#include "RawFiles.h"
#include "Seed.h"
#include "TestEnv.h"
#include "datamanager/DataQuestions.h"

namespace {
// A missing file reads as no bytes at all.
QByteArray BytesOrNothing(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray EmptySqlite(const QString& scratch)
{
    {
        QSqlDatabase db = OpenSqlite(QStringLiteral("empty-sqlite"), scratch);
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Other (x)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empty-sqlite"));
    return BytesOrNothing(scratch);
}
}  // namespace

// Each way a database file can be wrong is told apart, the start ends with a message that names
// the file, and the file is left exactly as it was.
TEST(DatabaseFile, MissingUnreadableAndDamagedAreToldApartAndLeftAlone)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    const QString file = DatabaseFile(Config->DataPath);
    DM->Disconnect();
    const QByteArray good = BytesOrNothing(file);
    ASSERT_GT(good.size(), 8192);
    QByteArray random(6000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 2654435761u) >> 13);

    struct Case {
        const char* name;
        QByteArray bytes;  // empty with folder false: no file
        bool folder;
        DbFileCheck::State state;
        const char* says;
        bool repairable;
    };
    const Case cases[] = {
        {"missing", {}, false, DbFileCheck::Missing, "holds no Hourvane database", false},
        {"folder", {}, true, DbFileCheck::Unreadable, "cannot be opened", false},
        {"empty", QByteArray("", 0), false, DbFileCheck::Damaged, "is damaged", false},
        {"text", QByteArray("This is a note, not a database.\n").repeated(40), false, DbFileCheck::Damaged,
         "is damaged", false},
        {"random", random, false, DbFileCheck::Damaged, "is damaged", false},
        {"cut off", good.left(4096), false, DbFileCheck::Damaged, "Repair it now?", true},
        // A sound header over an unreadable catalogue: only reading the tables tells.
        {"damaged catalogue", good.left(100) + random.left(4096 - 100) + good.mid(4096), false, DbFileCheck::Damaged,
         "is damaged", false},
        {"other database", EmptySqlite(env.home() + QStringLiteral("/other.db")), false, DbFileCheck::Missing,
         "holds no Hourvane database", false},
    };
    for (const Case& c : cases) {
        QFile::remove(file);
        QDir(file).removeRecursively();
        if (c.folder)
            QDir().mkpath(file);
        else if (c.state != DbFileCheck::Missing || c.bytes.size())
            Put(file, c.bytes);
        const DbFileCheck check = CheckDatabaseFile(Config->DataPath);
        EXPECT_EQ(check.state, c.state) << c.name;
        EXPECT_EQ(check.repairable, c.repairable) << c.name;

        env.messages.clear();
        env.answers = {Btn::No};  // a repair offered is refused
        EXPECT_FALSE(OpenDataFolder()) << c.name;
        ASSERT_EQ(env.messages.size(), 1u) << c.name;
        const QString text = env.messages.front().text;
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.says))) << c.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.state == DbFileCheck::Missing ? Config->DataPath : file))
            << c.name << ": " << text.toStdString();
        if (c.folder)
            EXPECT_TRUE(QFileInfo(file).isDir()) << c.name;
        else
            EXPECT_EQ(BytesOrNothing(file), c.bytes) << c.name << ": the file was touched";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal"))) << c.name;
    }

    QDir(file).removeRecursively();
    Put(file, good);
    EXPECT_EQ(CheckDatabaseFile(Config->DataPath).state, DbFileCheck::Ok);
    EXPECT_TRUE(OpenDataFolder());
}

TEST(DatabaseFile, ReadOnlyDataFolderIsSaidOnceAndNamed)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    const QString folder = Config->DataPath;
    DM->Disconnect();
    const QByteArray mnt = QFile::encodeName(folder);
    // A read-only mount of the folder itself: even the superuser cannot write there.
    if (::mount(mnt.constData(), mnt.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{mnt};
    ASSERT_EQ(::mount(nullptr, mnt.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);

    EXPECT_EQ(CheckDatabaseFile(folder).state, DbFileCheck::ReadOnlyFolder);
    env.messages.clear();
    EXPECT_FALSE(OpenDataFolder());
    ASSERT_EQ(env.messages.size(), 1u) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(env.messages.front().text.contains(QStringLiteral("is read-only")));
    EXPECT_TRUE(env.messages.front().text.contains(QDir::toNativeSeparators(QFileInfo(DatabaseFile(folder)).absolutePath())));
}

namespace {
quint32 HeaderPages(const QByteArray& head)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    return (quint32(p[28]) << 24) | (quint32(p[29]) << 16) | (quint32(p[30]) << 8) | p[31];
}

int ExecRaw(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
}  // namespace

// A full disk cuts a checkpoint short: the file's header already counts the new pages, the file
// does not hold them yet, and the write-ahead log still does. The engine finds the database
// sound, so the start opens it as it is and asks nothing.
TEST(DatabaseFile, CheckpointCutShortByAFullDiskIsNotCalledDamaged)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    const QString file = DatabaseFile(Config->DataPath);
    DM->Disconnect();
    const qint64 sizeBefore = QFileInfo(file).size();
    {
        // Rows that reach the log only: no checkpoint runs, and closing leaves the log.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ExecRaw(db, "PRAGMA wal_autocheckpoint=0");
        ExecRaw(db, "BEGIN");
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(ExecRaw(db, "INSERT INTO TimeHist (LoginID, ProjectID, StartTime, EndTime, Comments) VALUES "
                                  "('ann', 'P1', '2026-03-05 09:00:00.000', '2026-03-05 10:00:00.000', "
                                  "hex(randomblob(200)))"),
                      SQLITE_OK);
        ExecRaw(db, "COMMIT");
        sqlite3_close(db);
    }
    // The checkpoint, with no room for the file to grow.
    InLimitedChild(rlim_t(sizeBefore + 8 * 4096), [&] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const int rc = ExecRaw(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
        return QString::number(rc);
    });
    const QByteArray head = ReadAll(file).left(100);
    const qint64 pageSize = (qint64(uchar(head[16])) << 8) | uchar(head[17]);
    ASSERT_GT(qint64(HeaderPages(head)) * pageSize, QFileInfo(file).size()) << "the fixture: a header ahead of the file";
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);

    env.messages.clear();
    EXPECT_TRUE(OpenDataFolder());
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM TimeHist").toInt(), 2000);
    EXPECT_EQ(ScalarSql(DM->Db(), "PRAGMA integrity_check").toString(), "ok");
}

// A header that counts more pages than the file holds, with no log: SQLite itself goes by the
// file's size when the header's count is stale, and finds the database sound; only then is it
// opened rather than called damaged.
TEST(DatabaseFile, TheEngineIsAskedBeforeAFileIsCalledDamaged)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    const QString file = DatabaseFile(Config->DataPath);
    AddTime("ann", "P1", {}, {}, {.comments = "kept"});
    DM->Disconnect();
    QByteArray bytes = ReadAll(file);
    ASSERT_FALSE(QFileInfo::exists(file + "-wal"));
    // A stale count: bigger than the file, and its "valid for" stamp no longer the change counter's.
    const quint32 pages = HeaderPages(bytes) + 50;
    for (int i = 0; i < 4; ++i)
        bytes[28 + i] = char((pages >> (24 - 8 * i)) & 0xFF);
    bytes[95] = char(bytes[95] ^ 0x01);
    Put(file, bytes);

    EXPECT_EQ(CheckDatabaseFile(Config->DataPath).state, DbFileCheck::Ok);
    env.messages.clear();
    EXPECT_TRUE(OpenDataFolder());
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Comments FROM TimeHist").toString(), "kept");
}

// With no room left on the disk the start says so, in those words.
TEST(DatabaseFile, AFullDiskIsSaidToBeFull)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    DM->Disconnect();
    QTemporaryDir mnt;
    const QByteArray at = QFile::encodeName(mnt.path());
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{at};
    const QString folder = mnt.path() + "/";
    Put(DatabaseFile(folder), ReadAll(DatabaseFile(Config->DataPath)));
    {
        // Every block taken.
        const int fd = ::open(QFile::encodeName(folder + "filler").constData(), O_WRONLY | O_CREAT, 0600);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }
    Config->DataPath = folder;
    env.messages.clear();
    EXPECT_FALSE(OpenDataFolder());
    const QString said = env.messageTexts().join('|');
    EXPECT_TRUE(said.contains("the disk is full")) << said.toStdString();
    EXPECT_FALSE(said.contains("disk I/O error")) << said.toStdString();
    EXPECT_TRUE(said.contains(DatabaseFile(folder))) << said.toStdString();
    DM->Disconnect();
}

// A first start on an empty server database makes the tables there, as a first start on a folder
// makes its file; what cannot be used is named by its server, not by the data folder.
TEST(ServerDatabase, AnEmptyOneGetsItsTablesAndMessagesNameTheServer)
{
    if (!TestOnPostgres())
        GTEST_SKIP() << "a server's database";
    TestEnv env(false);
    const QString folder = Config->AllUsersCommonDataPath + "Data/";
    std::vector<QString> made;
    struct Drop {
        std::vector<QString>& names;
        ~Drop()
        {
            delete DM;
            DM = nullptr;
            for (const QString& n : names)
                DropServerDatabase(n);
        }
    } drop{made};
    made.push_back(CreateServerDatabase(folder));
    Config->Initialize();
    DM = new TDM;
    EXPECT_TRUE(OpenDataFolder()) << env.messageTexts().join('|').toStdString();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_TRUE(Engine::HasTables(DM->Db(), RequiredTables()));
    EXPECT_TRUE(SchemaComplete(DM->Db()));
    // The session works.
    AddTime("ann", "P1", {}, {}, {.comments = "first"});
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Comments FROM TimeHist").toString(), "first");
    DM->Disconnect();

    // Another program's tables: nothing is made there, and the server's database is named.
    made.push_back(CreateServerDatabase(folder));
    {
        QSqlDatabase other = Engine::Open("other-program", Engine::TargetOfFolder(folder));
        ExecSql(other, "CREATE TABLE invoices_of_another_program (id integer)");
        other.close();
    }
    QSqlDatabase::removeDatabase("other-program");
    // A server that does not answer.
    const QString unreachable = "[Database]\nEngine=PostgreSQL\nHost=127.0.0.1\nPort=1\nDBName=hourvane\n";
    const struct {
        const char* name;
        QString ini;
        const char* says;
        const char* names;
    } cases[] = {
        {"other tables", {}, "holds other tables and no Hourvane database", "dbname="},
        {"no server", unreachable, "cannot be reached", "port=1"},
    };
    for (const auto& c : cases) {
        if (!c.ini.isEmpty())
            Put(folder + "Hourvane.ini", c.ini.toUtf8());
        env.messages.clear();
        EXPECT_FALSE(OpenDataFolder()) << c.name;
        const QString said = env.messageTexts().join('|');
        EXPECT_TRUE(said.contains(c.says)) << c.name << ": " << said.toStdString();
        EXPECT_TRUE(said.contains("PostgreSQL") && said.contains(c.names)) << c.name << ": " << said.toStdString();
        EXPECT_FALSE(said.contains(QDir::toNativeSeparators(folder))) << c.name << ": " << said.toStdString();
    }
    {
        QSqlDatabase other = Engine::Open("other-program", Engine::ParseTarget("postgresql:dbname=" + made.back()));
        EXPECT_FALSE(Engine::HasTables(other, {"TimeHist"}));
        other.close();
    }
    QSqlDatabase::removeDatabase("other-program");
}
