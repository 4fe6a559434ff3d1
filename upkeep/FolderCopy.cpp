/*
 * Copies a data folder file by file. Ordinary files go through AtomicFile::Copy. The SQLite
 * database is copied with SQLite's online backup from inside one read transaction on the source,
 * into a hidden temporary file that is synced and then renamed over the destination. The
 * database's -wal, -shm and -journal files are skipped. Files are taken in name order, the first
 * error ends the copy and is returned as text, and an empty string means every file was copied.
 */
#include "upkeep/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include "base/AtomicFile.h"
#include "data/DM.h"
#include "settings/Config.h"

namespace {
// Lets each handle close on every early return.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;

QString Errno() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool SyncFile(const QString& path)
{
    // Reopens the finished file only to flush it to disk; a failed open or fsync reports false.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString SqliteError(sqlite3* db, int rc, const QString& file)
{
    return QStringLiteral("Could not copy the database to %1: %2")
        .arg(file, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

QString SnapshotDatabase(const QString& source, const QString& dest)
{
    sqlite3* raw = nullptr;
    // The source is opened without create, so a missing source fails instead of producing an empty
    // database.
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqlitePtr src(raw);
    if (rc != SQLITE_OK)
        return QStringLiteral("Could not open %1: %2").arg(source, QString::fromUtf8(sqlite3_errstr(rc)));
    // Waits up to 30 seconds for writers holding locks before a call reports busy.
    sqlite3_busy_timeout(src.get(), 30000);
    raw = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(dest).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SqlitePtr dst(raw);
    if (rc != SQLITE_OK)
        return SqliteError(dst.get(), rc, dest);
    // The copy uses a rollback journal, so no -wal file is left beside it.
    sqlite3_exec(dst.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // The SELECT makes the transaction take its read lock now, so the backup copies the state of
    // that moment.
    rc = sqlite3_exec(src.get(), "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return QStringLiteral("Could not read %1: %2").arg(source, QString::fromUtf8(sqlite3_errmsg(src.get())));
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b)
        return SqliteError(dst.get(), sqlite3_errcode(dst.get()), dest);
    // Copies 4096 pages per step, pausing 50 ms and retrying while either side is busy or locked;
    // any other code ends the loop.
    do {
        rc = sqlite3_backup_step(b, 4096);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // Ends the read transaction whether or not the backup finished.
    sqlite3_exec(src.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE)
        return SqliteError(dst.get(), rc, dest);
    // The target is closed here rather than by the destructor so that its writes are finished
    // before the sync; release keeps it from being closed twice.
    if (sqlite3_close_v2(dst.release()) != SQLITE_OK || !SyncFile(dest))
        return QStringLiteral("Could not write %1: %2").arg(dest, Errno());
    return {};
}

}  // namespace

QString CopyDataFolder(const QString& from, const QString& to)
{
    const QString source = IncludeTrailingDelimiter(from);
    const QString target = IncludeTrailingDelimiter(to);
    if (!QDir().mkpath(target))
        return QStringLiteral("Could not create the folder %1").arg(target);
    // Only the database's file name is needed, to spot it and its journal files among the folder's
    // entries.
    const QString database = QFileInfo(DatabaseFile(source)).fileName();
    for (const QFileInfo& fi : QDir(source).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = fi.fileName();
        // The journal belongs to the live file; the snapshot already holds what it adds.
        if (name == database + QStringLiteral("-wal") || name == database + QStringLiteral("-shm") ||
            name == database + QStringLiteral("-journal"))
            continue;
        const QString dest = target + name;
        if (name != database) {
            if (const AtomicFile::Result r = AtomicFile::Copy(fi.absoluteFilePath(), dest); !r)
                return r.error;
            continue;
        }
        // The database is written by SQLite itself: a snapshot under a temporary name, then renamed.
        const QString temp = target + QStringLiteral(".") + name + QStringLiteral(".copying");
        QFile::remove(temp);
        // Made before SQLite writes it, so that the copy is no more readable than the folder allows.
        AtomicFile::CreateEmpty(temp);
        const QString error = SnapshotDatabase(fi.absoluteFilePath(), temp);
        if (!error.isEmpty()) {
            QFile::remove(temp);
            return error;
        }
        // rename replaces an existing destination in one step; errno is read before QFile::remove
        // can change it.
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dest).constData()) != 0) {
            const QString why = Errno();
            QFile::remove(temp);
            return QStringLiteral("Could not write %1: %2").arg(dest, why);
        }
    }
    return {};
}
