#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <sys/mount.h>

#include "base/Prompt.h"
#include "data/DM.h"
#include "data/DbFile.h"
#include "settings/Config.h"
#include "RawFiles.h"
#include "TestEnv.h"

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
        EXPECT_FALSE(DM->ConnectToDB()) << c.name;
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
    EXPECT_TRUE(DM->ConnectToDB());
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
    EXPECT_FALSE(DM->ConnectToDB());
    ASSERT_EQ(env.messages.size(), 1u) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(env.messages.front().text.contains(QStringLiteral("is read-only")));
    EXPECT_TRUE(env.messages.front().text.contains(QDir::toNativeSeparators(QFileInfo(DatabaseFile(folder)).absolutePath())));
}
