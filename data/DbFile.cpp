#include "data/DbFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sqlite3.h>
#include <unistd.h>

#include "data/DM.h"
#include "data/Repair.h"
#include "data/Schema.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
QString Errno(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

quint32 BigEndian(const unsigned char* p, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// SQLite's own judgement of the whole file, read-only.
bool EngineFindsItSound(const QString& file)
{
    sqlite3* db = nullptr;
    bool sound = false;
    // Asked only when no log holds anything, so the file alone is read: an ordinary connection
    // would leave a log file behind.
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded() + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            sound = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return sound;
}

// The engine's reason, in plain words when the disk is full: SQLite reports a failed write to its
// shared-memory or log file as a bare "disk I/O error".
QString EngineReason(sqlite3* db, int rc, const QString& folder)
{
    struct statvfs fs {};
    const bool full = (rc & 0xFF) == SQLITE_FULL || (db && sqlite3_system_errno(db) == ENOSPC) ||
                      ((rc & 0xFF) == SQLITE_IOERR &&
                       ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0);
    if (full)
        return Translate(QStringLiteral("the disk is full"));
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

DbFileCheck Result(DbFileCheck c, DbFileCheck::State s, QString reason, bool repairable = false)
{
    c.state = s;
    c.reason = std::move(reason);
    c.repairable = repairable;
    return c;
}
}  // namespace

DbFileCheck CheckDatabaseFileHeader(const QString& folder)
{
    DbFileCheck c;
    c.folder = folder;
    c.file = DatabaseFile(folder);
    const QFileInfo fi(c.file);
    if (folder.isEmpty() || (!fi.exists() && !fi.isSymLink()))
        return Result(c, DbFileCheck::Missing, {});
    if (fi.isDir())
        return Result(c, DbFileCheck::Unreadable, QStringLiteral("it is a folder, not a file"));

    const QByteArray path = QFile::encodeName(c.file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result(c, DbFileCheck::Unreadable, Errno(errno));
    unsigned char head[100] = {};
    ssize_t got = 0;
    while (got < 100) {
        const ssize_t n = ::pread(fd, head + got, size_t(100 - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return Result(c, DbFileCheck::Unreadable, Errno(err));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (fi.size() == 0)
        return Result(c, DbFileCheck::Damaged, QStringLiteral("the file is empty"));
    if (got < 100 || std::memcmp(head, "SQLite format 3", 16) != 0)
        return Result(c, DbFileCheck::Damaged, QStringLiteral("the file is not a database"));
    // The header says how many pages the file has; fewer on disk means it was cut off.
    quint32 pageSize = BigEndian(head + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = BigEndian(head + 28, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return Result(c, DbFileCheck::Damaged, QStringLiteral("the file's header is damaged"));
    // Pages written since the last checkpoint sit in the write-ahead log, and a checkpoint cut
    // short (a full disk) leaves a header ahead of the file: the size says something only
    // without a log, and the engine has the last word before the file is called damaged.
    if (pages != 0 && qint64(pages) * pageSize > fi.size() && QFileInfo(c.file + QStringLiteral("-wal")).size() == 0 &&
        !EngineFindsItSound(c.file))
        return Result(c, DbFileCheck::Damaged, QStringLiteral("the file is cut off"), true);

    if (::access(QFile::encodeName(fi.absolutePath()).constData(), W_OK) != 0 && errno == EROFS)
        return Result(c, DbFileCheck::ReadOnlyFolder, Errno(EROFS));
    if (::access(QFile::encodeName(fi.absolutePath()).constData(), W_OK) != 0 ||
        ::access(path.constData(), W_OK) != 0)
        return Result(c, DbFileCheck::ReadOnlyFolder, Errno(EACCES));

    c.state = DbFileCheck::Ok;
    return c;
}

DbFileCheck CheckDatabaseTables(sqlite3* db, DbFileCheck c)
{
    int rc = SQLITE_OK;
    const bool complete = CountSqliteTables(db, RequiredTables(), &rc) == RequiredTables().size();
    const int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return Result(c, DbFileCheck::Damaged, QString::fromUtf8(sqlite3_errmsg(db)));
    if (rc != SQLITE_OK)
        return Result(c, DbFileCheck::Unreadable, EngineReason(db, rc, c.folder));
    if (!complete)
        return Result(c, DbFileCheck::Missing, {});
    // The schema reads; a damaged table page is found by the repair's own check.
    c.state = DbFileCheck::Ok;
    return c;
}

DbFileCheck CheckDatabaseFile(const QString& folder)
{
    DbFileCheck c = CheckDatabaseFileHeader(folder);
    if (c.state != DbFileCheck::Ok)
        return c;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(c.file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        c = CheckDatabaseTables(db, c);
    else
        c = Result(c, (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB ? DbFileCheck::Damaged
                                                                                    : DbFileCheck::Unreadable,
                   EngineReason(db, rc, c.folder));
    sqlite3_close(db);
    return c;
}

int CountSqliteTables(sqlite3* db, const QStringList& tables, int* rc)
{
    // The catalogue's table names are read in one plain statement and looked up here: it runs at
    // every start, and a statement with every name bound costs more than the catalogue is long.
    sqlite3_stmt* st = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    QSet<QString> names;
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(st);
        if (code == SQLITE_ROW)
            names.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                           sqlite3_column_bytes(st, 0)));
    }
    if (code == SQLITE_DONE)
        code = SQLITE_OK;
    sqlite3_finalize(st);
    if (rc)
        *rc = code;
    if (code != SQLITE_OK)
        return -1;
    int n = 0;
    for (const QString& t : tables)
        n += names.contains(t) ? 1 : 0;
    return n;
}

QString DatabaseFileMessage(const DbFileCheck& check)
{
    const QString file = QDir::toNativeSeparators(check.file);
    const QString folder = QDir::toNativeSeparators(QFileInfo(check.file).absolutePath());
    switch (check.state) {
    case DbFileCheck::Ok:
        return {};
    case DbFileCheck::Missing:
        return Translate(QStringLiteral("The data folder %1 holds no Hourvane database. Hourvane will close."))
            .arg(QDir::toNativeSeparators(check.folder));
    case DbFileCheck::Unreadable:
        return Translate(QStringLiteral("The database %1 cannot be opened: %2. Hourvane will close."))
            .arg(file, check.reason);
    case DbFileCheck::ReadOnlyFolder:
        return Translate(QStringLiteral("The data folder %1 is read-only (%2). Hourvane must be able to write there "
                                        "and will close."))
            .arg(folder, check.reason);
    case DbFileCheck::Damaged:
        if (check.repairable)
            return Translate(QStringLiteral("The database %1 is damaged: %2. Repair it now? Rows on damaged pages "
                                            "are lost. If you answer No, the file is left as it is and Hourvane "
                                            "will close."))
                .arg(file, check.reason);
        return Translate(QStringLiteral("The database %1 is damaged: %2. It has been left as it is; replace it with "
                                        "a backup copy. Hourvane will close."))
            .arg(file, check.reason);
    }
    return {};
}

void RepairDatabaseTables(const QSqlDatabase& db)
{
    for (const QString& t : db.tables())
        if (TableIntegrity(db, t) != QLatin1String("ok"))
            RepairTable(db, t);
}
