/*
 * Writes and restores backup archives of the data folder. WriteBackup copies the database into a
 * staging folder, as a page snapshot for SQLite or through pg_dump for PostgreSQL, and adds the
 * settings, security and log files. It then zips the result under a temporary name that is synced
 * and renamed into place. MakeBackup runs it on the caller's side and StartTimedBackup on a worker
 * thread; both record the last archive written. RestoreArchive extracts and checks an archive
 * beside the data and takes a safety backup. It then loads a dump into the server or swaps files
 * in by journaled renames, undoing the swap when the restored data will not open.
 */
#include "upkeep/Backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/LazyLibrary.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/FileSwap.h"
#include "data/Staging.h"
#include "data/ZipLib.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

// Entry names inside the archive for the database copy and the dump; WriteZip,
// ExtractAndCheckArchive and RestoreArchive all look entries up by these.
const char kDatabaseEntry[] = "HV.db";
const char kDumpEntry[] = "HV.dump";

namespace {

QString Folder(const QString& path) { return IncludeTrailingDelimiter(path); }

// Reads errno, so it has to be called right after the failing system call, before anything else
// can change it.
QString LastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Files we hand over keep the folder's sharing: group access in a group-writable folder,
// the owner's alone otherwise, never the world's (archives hold the security file).
mode_t PrivateMode(const QString& folder) { return mode_t(AtomicFile::NewFileMode(folder)); }

// Opens the path only to fsync it; read-only opening also works on a folder, which WriteZip relies
// on after its rename. A failed open or fsync gives false.
bool SyncPath(const QString& path, int flags = O_RDONLY)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Clamps to 0..100 and does nothing without a callback, so every caller can pass an empty
// progress.
void Report(const BackupProgress& progress, int percent)
{
    if (progress)
        progress(qBound(0, percent, 100));
}

struct SqliteCloser {
    // sqlite3_close_v2 accepts a null handle, so an empty pointer is harmless here.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;

// sqlite3_open_v2 can hand back a handle even when it fails, so the handle is wrapped before the
// check and gets closed either way. The message comes from that handle when there is one, else
// from the return code.
SqlitePtr OpenRaw(const QString& file, int flags, QString* error)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    SqlitePtr p(db);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), file);
        return {};
    }
    // A 30-second busy timeout lets later statements wait out other connections' locks instead of
    // failing at once.
    sqlite3_busy_timeout(db, 30000);
    return p;
}

// A page copy of the database under one read transaction: other programs go on writing into
// the write-ahead log, and the copy is the database as it stood when the transaction began.
bool SnapshotSqlite(const QString& source, const QString& dest, const BackupProgress& progress, BackupOutcome* out)
{
    QString error;
    SqlitePtr src = OpenRaw(source, SQLITE_OPEN_READWRITE, &error);
    // The destination is opened only when the source opened, so error holds the first failure;
    // both cases below report SQLITE_CANTOPEN.
    SqlitePtr dst = src ? OpenRaw(dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error) : SqlitePtr();
    auto fail = [&](int rc, const QString& what) {
        out->errorCode = QString::number(rc);
        out->error = what;
        return false;
    };
    if (!src || !dst)
        return fail(SQLITE_CANTOPEN, error);
    // BEGIN alone is deferred; the SELECT makes it take the read lock, which fixes the snapshot
    // before the first page is copied.
    int rc = sqlite3_exec(src.get(), "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(src.get())), source));
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b)
        return fail(sqlite3_errcode(dst.get()), QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(dst.get())), dest));
    do {
        // Copies 2048 pages per step. Progress is the share of pages done: 10000 pages with 7952
        // remaining report 100*2048/10000, that is 20.
        rc = sqlite3_backup_step(b, 2048);
        const int total = sqlite3_backup_pagecount(b);
        if (total > 0)
            Report(progress, int(100LL * (total - sqlite3_backup_remaining(b)) / total));
        // Busy or locked steps sleep 50 ms and retry; any other code leaves the loop, and only
        // SQLITE_DONE means the whole copy was written.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // The read transaction ends whether the copy succeeded or not.
    sqlite3_exec(src.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE) {
        // The error of a failed step sits on the destination.
        const int code = sqlite3_extended_errcode(dst.get());
        // A system errno, when SQLite recorded one, gives the message; otherwise the extended code
        // does, or rc when that code is zero.
        const int sys = sqlite3_system_errno(dst.get());
        return fail(rc, QStringLiteral("Could not copy the database to %1: %2")
                            .arg(dest, sys ? QString::fromLocal8Bit(std::strerror(sys))
                                           : QString::fromUtf8(sqlite3_errstr(code ? code : rc))));
    }
    // The destination is closed by hand, with release keeping the deleter from closing it again,
    // so the close result can be checked; it is then fsynced so the copy is on disk before it is
    // zipped.
    if (sqlite3_close_v2(dst.release()) != SQLITE_OK || !SyncPath(dest))
        return fail(SQLITE_IOERR, QStringLiteral("Could not write %1: %2").arg(dest, LastError()));
    return true;
}

int ServerMajor(const Engine::Target& target)
{
    // A unique connection name keeps this short-lived connection from replacing another of the
    // same name. removeDatabase comes after the inner scope so no QSqlDatabase copy still refers
    // to it.
    const QString conn = QStringLiteral("Version-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int major = 0;
    {
        QSqlDatabase db = Engine::Open(conn, target, true);
        if (db.isOpen()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SHOW server_version_num")) && q.next())
                major = q.value(0).toInt() / 10000;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return major;
}

QString ConnInfoValue(const QString& v)
{
    QString r = v;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again; it's becomes 'it\'s'.
    r.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    r.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// The server as libpq's tools take it; values left empty come from their environment.
QString ConnInfo(const Engine::Target& t)
{
    QStringList parts;
    const std::pair<const char*, const QString*> keys[] = {
        {"host", &t.host}, {"port", &t.port}, {"dbname", &t.dbname}, {"user", &t.user}, {"service", &t.service}};
    // Only non-empty fields are written, so a target with just host h and user u gives host='h'
    // user='u' connect_timeout=10.
    for (const auto& [key, value] : keys)
        if (!value->isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + ConnInfoValue(*value);
    // The fixed 10-second connect timeout keeps an unreachable server from holding the tool
    // indefinitely.
    parts << QStringLiteral("connect_timeout=10");
    return parts.join(QLatin1Char(' '));
}

struct ToolRun {
    // True only for a normal exit with code 0.
    bool ok = false;
    QString output;  // what the tool said on failure
};

// Runs a client tool without a shell; it never asks for a password (libpq's files give it).
ToolRun RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A restore meeting another session's lock fails instead of waiting for ever.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=30000"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    // A program that has not started within 30 seconds gives ok false, with Qt's error text as
    // output.
    if (!p.waitForStarted(30000)) {
        r.output = p.errorString();
        return r;
    }
    // Standard input is closed, so a tool that tries to read from it sees end of file instead of
    // waiting.
    p.closeWriteChannel();
    // No time limit: a long dump or restore is waited for to the end, and the calling thread is
    // blocked meanwhile.
    p.waitForFinished(-1);
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Only standard error is kept; when it is empty on a failure, the exit code becomes the
    // message.
    r.output = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (r.output.isEmpty() && !r.ok)
        r.output = QStringLiteral("exit code %1").arg(p.exitCode());
    return r;
}

bool DumpPostgres(const Engine::Target& target, const QString& dest, BackupOutcome* out)
{
    // The tool is matched to the server's major version; an empty path means no pg_dump was found,
    // and nothing runs.
    const QString tool = PostgresTool(QStringLiteral("pg_dump"), ServerMajor(target));
    if (tool.isEmpty()) {
        out->errorCode = QStringLiteral("pg_dump");
        out->error = Translate(QStringLiteral("Missing")) + QLatin1Char(' ') + QStringLiteral("pg_dump");
        return false;
    }
    // The custom format is what pg_restore --list and the restore read; --no-password makes the
    // tool fail rather than prompt.
    const ToolRun r = RunTool(tool, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                     QStringLiteral("--file=") + dest, QStringLiteral("--dbname=") + ConnInfo(target)});
    // When the tool printed nothing, errno's text is used, which after a failed sync names that
    // failure.
    if (!r.ok || !SyncPath(dest)) {
        out->errorCode = QStringLiteral("pg_dump");
        out->error = QStringLiteral("Could not write %1: %2").arg(dest, r.output.isEmpty() ? LastError() : r.output);
        return false;
    }
    return true;
}

// Maps the zip library's 0..1 fraction onto the rest of the overall percentage: from 40 with span
// 60 turns 0.5 into 70.
struct ZipProgress {
    const BackupProgress* progress;
    int from, span;
};

void ZipProgressCallback(zip_t*, double done, void* ud)
{
    const auto* p = static_cast<const ZipProgress*>(ud);
    Report(*p->progress, p->from + int(done * p->span));
}

QString ZipMessage(zip_error_t* e) { return QString::fromUtf8(Zip().error_strerror(e)); }

// Writes the archive under a temporary name in the working folder (in the same file system),
// syncs it and only then gives it its name.
bool WriteZip(const QString& zipFile, const QString& part, const std::vector<std::pair<QString, QString>>& files,
              const BackupProgress& progress, int from, BackupOutcome* out)
{
    // The zip library is loaded on demand; when it cannot be, out->error already holds the reason.
    const ZipLib* loaded = LoadedOrError(&Zip, &out->error);
    if (!loaded) {
        out->errorCode = QStringLiteral("libzip");
        return false;
    }
    const ZipLib& zip = *loaded;
    const QByteArray partName = QFile::encodeName(part);
    // A leftover part file is removed first, and ZIP_TRUNCATE makes the archive start empty in any
    // case.
    QFile::remove(part);
    int err = 0;
    zip_t* za = zip.open(partName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // Every later failure goes through here: it records the zip error, discards the open archive
    // without writing it and deletes the part file.
    auto fail = [&](zip_error_t* e) {
        out->errorCode = QString::number(zip.error_code_zip(e));
        out->error = QStringLiteral("%1 (%2)").arg(ZipMessage(e), zipFile);
        if (za)
            zip.discard(za);
        QFile::remove(part);
        return false;
    };
    if (!za) {
        zip_error_t e;
        zip.error_init_with_code(&e, err);
        const bool r = fail(&e);
        zip.error_fini(&e);
        return r;
    }
    // Small files are read now, so a log another program appends to meanwhile is taken whole.
    std::vector<QByteArray> held;
    // Room for every file is reserved up front, so held does not reallocate while the archive
    // refers into its buffers.
    held.reserve(files.size());
    for (const auto& [name, path] : files) {
        zip_source_t* src = nullptr;
        zip_error_t e;
        zip.error_init(&e);
        // The database copy and the dump are added by file and read only while the archive closes;
        // every other file is read into held now, and libzip uses that buffer in place, so held
        // must outlive the close.
        if (name == QLatin1String(kDatabaseEntry) || name == QLatin1String(kDumpEntry)) {
            src = zip.source_file_create(QFile::encodeName(path).constData(), 0, -1, &e);
        } else {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                out->errorCode = QString::number(ZIP_ER_OPEN);
                out->error = QStringLiteral("%1 (%2)").arg(f.errorString(), path);
                zip.discard(za);
                QFile::remove(part);
                return false;
            }
            held.push_back(f.readAll());
            src = zip.source_buffer_create(held.back().constData(), zip_uint64_t(held.back().size()), 0, &e);
        }
        const zip_int64_t index =
            src ? zip.file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src)
                zip.source_free(src);
            // With a source in hand, the failure is the archive's; without one, it is the source's
            // own error in e.
            const bool r = fail(src ? zip.get_error(za) : &e);
            zip.error_fini(&e);
            return r;
        }
        // The zip command's own level: the library's default is the slowest one.
        zip.set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
        zip.error_fini(&e);
    }
    // The database step already reported up to from, so compression fills from..100.
    ZipProgress zp{&progress, from, 100 - from};
    // zp lives on this stack frame, which suffices because the callback runs only inside the close
    // below, reporting at every hundredth of progress.
    zip.register_progress_callback_with_state(za, 0.01, ZipProgressCallback, nullptr, &zp);
    if (zip.close(za) != 0)
        return fail(zip.get_error(za));
    // A successful close frees the archive handle.
    za = nullptr;
    ::chmod(partName.constData(), PrivateMode(QFileInfo(zipFile).absolutePath()));
    // The part is synced before the rename, so the final name only ever points at complete data; a
    // rename within one file system replaces the target in one step.
    if (!SyncPath(part, O_RDONLY) || ::rename(partName.constData(), QFile::encodeName(zipFile).constData()) != 0) {
        out->errorCode = QString::number(ZIP_ER_WRITE);
        out->error = QStringLiteral("%1 (%2)").arg(LastError(), zipFile);
        QFile::remove(part);
        return false;
    }
    // Syncing the folder makes the rename itself durable; its result is not checked.
    SyncPath(QFileInfo(zipFile).absolutePath());
    return true;
}

// g_lastBackup is set by MakeBackup and at the end of a timed backup. g_timed is non-null while a
// timed backup thread exists, and that thread fills g_timedOutcome before it finishes.
QString g_lastBackup;
QThread* g_timed = nullptr;
BackupOutcome g_timedOutcome;

}  // namespace

QString BackupFileName(const QDateTime& at, const QString& suffix)
{
    // The C locale and fixed-width fields keep the name the same in every locale and make names
    // sort in time order, followed by the suffix and .zip.
    return QLocale::c().toString(at, QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + suffix + QStringLiteral(".zip");
}

QStringList BackupSideFiles(const QString& dataPath)
{
    QStringList names;
    // Only plain files directly in the data folder, by name, are looked at, and the names are
    // compared without regard to case.
    for (const QFileInfo& fi : QDir(dataPath).entryInfoList(QDir::Files, QDir::Name)) {
        const QString n = fi.fileName();
        if (n.compare(QLatin1String("Hourvane.ini"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("hourvane.sec"), Qt::CaseInsensitive) == 0 ||
            n.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            names << n;
    }
    return names;
}

QString PostgresTool(const QString& name, int serverMajor)
{
    // Debian keeps each version's tools apart; the one of the server's version reads and
    // writes its dumps without surprises.
    if (serverMajor > 0) {
        const QString own = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(serverMajor).arg(name);
        if (QFileInfo(own).isExecutable())
            return own;
    }
    // With no version known, or no versioned tool present, the first one on PATH is used; the
    // result is empty when there is none.
    return QStandardPaths::findExecutable(name);
}

BackupOutcome WriteBackup(const QString& dataPath, const QString& backupFolder, const QDateTime& at,
                          const BackupProgress& progress, const QString& suffix)
{
    BackupOutcome out;
    const QString folder = Folder(backupFolder);
    out.zipFile = folder + BackupFileName(at, suffix);
    // Working folders that killed backups left here go first.
    RemoveStaleStaging(folder, QLatin1String(kBackupStagingPrefix));
    // The staging folder sits in the backup folder, so the part file's final rename stays in one
    // file system.
    StagingFolder staging(folder, QLatin1String(kBackupStagingPrefix));
    if (!staging.isValid()) {
        out.errorCode = QString::number(ZIP_ER_TMPOPEN);
        out.error = QStringLiteral("%1 (%2)").arg(staging.errorString(), folder);
        return out;
    }
    const Engine::Target target = Engine::TargetOfFolder(dataPath);
    std::vector<std::pair<QString, QString>> files;
    // Progress runs 0..40 for the database copy and 40..100 for compression.
    Report(progress, 0);
    if (target.kind == Engine::Kind::SQLite) {
        const QString copy = staging.filePath(QLatin1String(kDatabaseEntry));
        // The snapshot's own 0..100 is scaled to 0..40, so its 50 reports 20.
        if (!SnapshotSqlite(target.file, copy, [&](int p) { Report(progress, p * 4 / 10); }, &out)) {
            // The archive name goes in front of the engine's message, which is kept as its detail.
            out.error = QStringLiteral("Could not write %1. %2").arg(out.zipFile, out.error);
            return out;
        }
        files.emplace_back(QLatin1String(kDatabaseEntry), copy);
    } else {
        const QString dump = staging.filePath(QLatin1String(kDumpEntry));
        if (!DumpPostgres(target, dump, &out)) {
            out.error = QStringLiteral("Could not write %1. %2").arg(out.zipFile, out.error);
            return out;
        }
        files.emplace_back(QLatin1String(kDumpEntry), dump);
    }
    Report(progress, 40);
    for (const QString& n : BackupSideFiles(dataPath))
        files.emplace_back(n, Folder(dataPath) + n);
    // The part file is named after the archive plus .part, inside the staging folder.
    if (!WriteZip(out.zipFile, staging.filePath(QFileInfo(out.zipFile).fileName() + QStringLiteral(".part")), files,
                  progress, 40, &out))
        return out;
    Report(progress, 100);
    out.ok = true;
    return out;
}

QString PrepareBackupFolder()
{
    // The configured backup path is normalised with a trailing delimiter and kept that way in the
    // settings.
    Config->DataBackupPath = IncludeTrailingDelimiter(Config->DataBackupPath);
    // For a server database, a missing pg_dump refuses before any folder is created.
    if (Engine::TargetOfFolder(Config->DataPath).kind == Engine::Kind::PostgreSQL &&
        PostgresTool(QStringLiteral("pg_dump"), 0).isEmpty())
        return Translate(QStringLiteral("Missing")) + QLatin1Char(' ') + QStringLiteral("pg_dump");
    // mkpath's result is not checked; the isDir test below decides.
    if (!Config->DataBackupPath.isEmpty())
        QDir().mkpath(Config->DataBackupPath);
    if (Config->DataBackupPath.isEmpty() || !QFileInfo(Config->DataBackupPath).isDir())
        return Translate(QStringLiteral("Invalid data path:")) + QLatin1Char(' ') +
               QDir::toNativeSeparators(Config->DataBackupPath) + QLatin1Char('.');
    return {};
}

BackupRun MakeBackup(const BackupRunner& runner, const QString& folder)
{
    BackupRun run;
    run.refused = PrepareBackupFolder();
    if (!run.refused.isEmpty())
        return run;
    QString into = Config->DataBackupPath;
    // A given folder overrides the configured one for this run only and is created; the settings
    // keep their path.
    if (!folder.isEmpty()) {
        into = IncludeTrailingDelimiter(folder);
        QDir().mkpath(into);
    }
    const QString data = Config->DataPath;
    const QDateTime at = Now();
    // work captures run by reference and its outcome is read right after runner returns, so the
    // runner has to have run work by then; without a runner it runs here with no progress.
    auto work = [&](const BackupProgress& progress) { run.outcome = WriteBackup(data, into, at, progress); };
    if (runner)
        runner(Translate(QStringLiteral("Backing up data")), work);
    else
        work({});
    // Only a successful run updates the last-backup name.
    if (run.outcome.ok)
        g_lastBackup = run.outcome.zipFile;
    return run;
}

QString LastBackupFile() { return g_lastBackup; }

namespace {
std::function<void(const BackupOutcome&)> g_timedEnded;

// The timed backup's thread has finished: its archive is the last one, and the listener hears.
void TimedBackupEnded()
{
    if (g_timedOutcome.ok)
        g_lastBackup = g_timedOutcome.zipFile;
    if (g_timedEnded)
        g_timedEnded(g_timedOutcome);
}
}  // namespace

void SetTimedBackupEndedListener(std::function<void(const BackupOutcome&)> listener)
{
    g_timedEnded = std::move(listener);
}

QString StartTimedBackup()
{
    // Only one timed backup runs at a time; while one runs, or without settings, nothing starts
    // and no refusal is returned.
    if (g_timed || !Config)
        return {};
    if (QString refused = PrepareBackupFolder(); !refused.isEmpty())
        return refused;
    // Paths and time are copied into the thread's lambda, so the worker does not read Config.
    const QString data = Config->DataPath, into = Config->DataBackupPath;
    const QDateTime at = Now();
    // The worker writes g_timedOutcome; the other side reads it only after finished is handled or
    // wait returns.
    g_timed = QThread::create([data, into, at] { g_timedOutcome = WriteBackup(data, into, at); });
    // The handler's context is the thread object, so it runs in the thread that created it, after
    // the worker ended; it reports, schedules deletion and clears g_timed so a new backup can
    // start.
    QObject::connect(g_timed, &QThread::finished, g_timed, [] {
        TimedBackupEnded();
        g_timed->deleteLater();
        g_timed = nullptr;
    });
    g_timed->start();
    return {};
}

void WaitForTimedBackup()
{
    if (!g_timed)
        return;
    // Blocks until the worker ends and finishes the run here; deleting the thread object also
    // disconnects its finished handler, so the end work is not done twice.
    g_timed->wait();
    TimedBackupEnded();
    delete g_timed;
    g_timed = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Restore

namespace {

// The engine an extracted archive is for: its own settings say, else the database it holds.
Engine::Kind ArchiveKind(const QString& folder)
{
    // Settings in the extracted folder decide the engine; without them, a dump with no database
    // file means PostgreSQL, and anything else SQLite.
    if (QFileInfo::exists(Folder(folder) + QStringLiteral("Hourvane.ini")))
        return Engine::TargetOfFolder(folder).kind;
    return QFileInfo::exists(Folder(folder) + QLatin1String(kDumpEntry)) &&
                   !QFileInfo::exists(Folder(folder) + QLatin1String(kDatabaseEntry))
               ? Engine::Kind::PostgreSQL
               : Engine::Kind::SQLite;
}

bool BareName(const QString& n)
{
    // Rejects empty names, . and .., any slash or backslash and NUL, so every entry is one name
    // inside the target folder.
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
           !n.contains(QLatin1Char('\\')) && !n.contains(QChar(0));
}

QString CheckSqliteCopy(const QString& zipFile, const QString& folder)
{
    const QString file = Folder(folder) + QLatin1String(kDatabaseEntry);
    QString error;
    QString verdict;
    {
        // The raw handle lives only in this scope, so it is closed before TablesExist looks at the
        // folder.
        SqlitePtr db = OpenRaw(file, SQLITE_OPEN_READWRITE, &error);
        if (!db)
            return Translate(QStringLiteral("The database in the archive %1 cannot be opened: %2")).arg(zipFile, error);
        sqlite3_stmt* st = nullptr;
        // A sound file's first integrity_check row is ok; when the check cannot run, SQLite's
        // error becomes the verdict and fails the test below.
        if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            verdict = QString::fromUtf8(sqlite3_errmsg(db.get()));
        sqlite3_finalize(st);
    }
    if (verdict != QLatin1String("ok"))
        return Translate(QStringLiteral("The database in the archive %1 is damaged: %2")).arg(zipFile, verdict);
    if (!TablesExist(folder))
        return Translate(QStringLiteral("The archive %1 holds no Hourvane database.")).arg(zipFile);
    return {};
}

QString CheckDump(const QString& zipFile, const QString& folder)
{
    const QString tool = PostgresTool(QStringLiteral("pg_restore"), 0);
    if (tool.isEmpty())
        return Translate(QStringLiteral("Missing")) + QLatin1Char(' ') + QStringLiteral("pg_restore");
    // --list only reads the dump's table of contents, so a truncated or foreign file fails here
    // before the server is touched.
    const ToolRun r = RunTool(tool, {QStringLiteral("--list"), Folder(folder) + QLatin1String(kDumpEntry)});
    if (!r.ok)
        return Translate(QStringLiteral("The database in the archive %1 is damaged: %2")).arg(zipFile, r.output);
    return {};
}

}  // namespace

namespace {
// A backup's database compresses to a tenth or so; only a nearly empty one does far better.
constexpr qint64 kUnpackRatio = 100;
// An archive may unpack to at most 64 MB plus 100 times its own size: a 2 MB archive may declare
// up to 264 MB.
constexpr qint64 kUnpackSlack = qint64(64) * 1024 * 1024;
// Left free after unpacking, for the database's log and the safety archive's start.
constexpr qint64 kUnpackReserve = qint64(16) * 1024 * 1024;
}  // namespace

QString ExtractAndCheckArchive(const QString& zipFile, const QString& into, const BackupProgress& progress)
{
    QString loadError;
    const ZipLib* loaded = LoadedOrError(&Zip, &loadError);
    if (!loaded)
        return Translate(QStringLiteral("The archive %1 cannot be read: %2")).arg(zipFile, loadError);
    const ZipLib& zip = *loaded;
    int err = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency on open; ZIP_RDONLY keeps it from
    // writing.
    zip_t* za = zip.open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip.error_init_with_code(&e, err);
        const QString msg = ZipMessage(&e);
        zip.error_fini(&e);
        return Translate(QStringLiteral("The archive %1 cannot be read: %2")).arg(zipFile, msg);
    }
    // The archive is discarded on every return below.
    struct Closer {
        const ZipLib& zip;
        zip_t* za;
        ~Closer() { zip.discard(za); }
    } closer{zip, za};
    const zip_int64_t n = zip.get_num_entries(za, 0);
    std::vector<QString> names;
    std::vector<qint64> sizes;
    qint64 total = 0, done = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip.stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            return Translate(QStringLiteral("The archive %1 cannot be read: %2")).arg(zipFile, ZipMessage(zip.get_error(za)));
        const QString name = QString::fromUtf8(st.name);
        // Entries land straight in the data folder: a path could reach outside it.
        if (!BareName(name) || std::find(names.begin(), names.end(), name) != names.end())
            return Translate(QStringLiteral("The archive %1 holds an entry that is no plain file name: %2"))
                .arg(zipFile, name);
        names.push_back(name);
        sizes.push_back(qint64(st.size));
        total += qint64(st.size);
    }
    // The sizes the archive declares are weighed before anything is written: it must fit the disk
    // with room to spare, and unpack to no more than a backup of its size can hold.
    const qint64 mb = 1024 * 1024;
    // The total of the declared sizes is weighed against the limit before any file is created.
    const qint64 limit = kUnpackSlack + kUnpackRatio * QFileInfo(zipFile).size();
    if (total > limit)
        return Translate(QStringLiteral("The archive %1 unpacks to %2 MB, more than a backup of its size can hold; "
                                        "it is not restored."))
            .arg(zipFile)
            .arg((total + mb - 1) / mb);
    // Free space is the blocks open to ordinary users times the fragment size, and the 16 MB
    // reserve must fit too. A failing statvfs skips this check. Sizes round up for the archive and
    // down for free space.
    if (struct statvfs fs {}; ::statvfs(QFile::encodeName(into).constData(), &fs) == 0 &&
                              total + kUnpackReserve > qint64(fs.f_bavail) * qint64(fs.f_frsize))
        return Translate(QStringLiteral("The archive %1 unpacks to %2 MB, but only %3 MB are free on the disk of %4."))
            .arg(zipFile)
            .arg((total + mb - 1) / mb)
            .arg(qint64(fs.f_bavail) * qint64(fs.f_frsize) / mb)
            .arg(QFileInfo(into).absolutePath());
    // New files get the target folder's sharing mode at creation.
    const mode_t mode = PrivateMode(into);
    std::vector<char> buf(1 << 20);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString path = Folder(into) + names[size_t(i)];
        auto broken = [&](const QString& why) {
            return Translate(QStringLiteral("The entry %1 of the archive %2 cannot be read: %3"))
                .arg(names[size_t(i)], zipFile, why);
        };
        zip_file_t* zf = zip.fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            return broken(ZipMessage(zip.get_error(za)));
        // O_EXCL refuses any file or link already at that name, so nothing existing is overwritten
        // or followed.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            zip.fclose(zf);
            return Translate(QStringLiteral("Could not write %1: %2")).arg(path, LastError());
        }
        QString problem;
        qint64 written = 0;
        for (;;) {
            const zip_int64_t got = zip.fread(zf, buf.data(), buf.size());
            if (got < 0) {
                // A damaged entry (its checksum among others) shows here.
                problem = broken(QString::fromUtf8(zip.error_strerror(zip.file_get_error(zf))));
                break;
            }
            if (got == 0)
                break;
            written += got;
            // Bytes beyond the declared size stop the entry, so the size checks above bound what
            // is written.
            if (written > sizes[size_t(i)]) {
                problem = broken(Translate(QStringLiteral("it holds more than it declares")));
                break;
            }
            // A partial write continues from its offset; EINTR retries the same write.
            for (zip_int64_t off = 0; off < got;) {
                const ssize_t w = ::write(fd, buf.data() + off, size_t(got - off));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    problem = Translate(QStringLiteral("Could not write %1: %2")).arg(path, LastError());
                    break;
                }
                off += w;
            }
            if (!problem.isEmpty())
                break;
            done += got;
            // Extraction reports 0..90 and the check after it brings the total to 100: 30 of 60 MB
            // done reports 45.
            if (total > 0)
                Report(progress, int(90 * done / total));
        }
        // Closing the entry can report an error that reading did not; it counts only when nothing
        // failed before.
        const int closeErr = zip.fclose(zf);
        if (problem.isEmpty() && closeErr != 0) {
            zip_error_t e;
            zip.error_init_with_code(&e, closeErr);
            problem = broken(ZipMessage(&e));
            zip.error_fini(&e);
        }
        // Each file is fsynced before the next entry is opened.
        if (problem.isEmpty() && ::fsync(fd) != 0)
            problem = Translate(QStringLiteral("Could not write %1: %2")).arg(path, LastError());
        ::close(fd);
        if (!problem.isEmpty())
            return problem;
    }
    // The expected entry depends on the engine decided from the extracted files; an entry of the
    // other kind does not count.
    const bool server = ArchiveKind(into) == Engine::Kind::PostgreSQL;
    const QString entry = QLatin1String(server ? kDumpEntry : kDatabaseEntry);
    if (std::find(names.begin(), names.end(), entry) == names.end())
        return Translate(QStringLiteral("The archive %1 holds no Hourvane database.")).arg(zipFile);
    QString verdict = server ? CheckDump(zipFile, into) : CheckSqliteCopy(zipFile, into);
    // Opening the copy may leave the engine's side files; only the archive's entries go on.
    for (const QFileInfo& fi : QDir(into).entryInfoList(QDir::Files | QDir::Hidden))
        if (std::find(names.begin(), names.end(), fi.fileName()) == names.end())
            QFile::remove(fi.absoluteFilePath());
    // The check's verdict, empty when all is well, is returned only after the engine's leftover
    // files are cleared.
    Report(progress, 100);
    return verdict;
}

namespace {

// A restored file keeps the permissions of the one it replaces, a new one gets the folder's;
// never the world's.
void GiveModeOf(const QString& file, const QString& replaced, const QString& folder)
{
    struct stat st {};
    // The replaced file's owner and group read/write bits are kept and owner read/write is added,
    // so 0644 becomes 0640 and 0600 stays 0600.
    const mode_t mode = ::stat(QFile::encodeName(replaced).constData(), &st) == 0 ? ((st.st_mode & 0660) | 0600)
                                                                                 : PrivateMode(folder);
    ::chmod(QFile::encodeName(file).constData(), mode);
}

// After our own session closed, a write-ahead log still there means another program has the
// database open (the last one to close removes it).
bool OthersHoldDatabase(const QString& dbFile)
{
    if (!QFileInfo::exists(dbFile))
        return false;
    QString error;
    {
        // The checkpoint moves the log's pages into the database, and closing the handle at scope
        // end lets SQLite remove the log when no other connection is open.
        SqlitePtr db = OpenRaw(dbFile, SQLITE_OPEN_READWRITE, &error);
        if (db)
            sqlite3_exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    return QFileInfo::exists(dbFile + QStringLiteral("-wal"));
}

const QString& NotRestoredNote()
{
    // Kept in English; callers pass it through Translate.
    static const QString s = QStringLiteral("Your data has not been changed.");
    return s;
}

}  // namespace

bool RestoreArchive(const QString& zipFile, RestoreDialogue& dialogue, const BackupRunner& runner)
{
    const QString data = IncludeTrailingDelimiter(Config->DataPath);
    const bool server = Engine::TargetOfFolder(data).kind == Engine::Kind::PostgreSQL;
    // A server database without pg_restore is refused before any question is asked.
    if (server && PostgresTool(QStringLiteral("pg_restore"), 0).isEmpty()) {
        dialogue.Tell(Translate(QStringLiteral("Missing")) + QLatin1Char(' ') + QStringLiteral("pg_restore"), false);
        return false;
    }
    // A path that is no file returns false without a message.
    if (!QFileInfo(zipFile).isFile())
        return false;
    if (!dialogue.Agrees(Translate(QStringLiteral("Are you sure you want to overwrite your existing data in ")) +
                         QDir::toNativeSeparators(data) + QLatin1Char(' ') +
                         Translate(QStringLiteral("with this archived data?"))))
        return false;

    // Everything is made ready beside the data, in the same file system, so the files go in by
    // renaming; the current ones move aside first and come back when anything fails.
    StagingFolder staging(data, QLatin1String(kRestoreStagingPrefix));
    const QString incoming = staging.filePath(QStringLiteral("new")), previous = staging.filePath(QStringLiteral("old"));
    // incoming receives the extracted archive, and previous the current files moved aside.
    if (!staging.isValid() || !QDir().mkpath(incoming) || !QDir().mkpath(previous)) {
        dialogue.Tell(Translate(QStringLiteral("Could not write %1: %2"))
                          .arg(staging.isValid() ? staging.path() : data, staging.errorString()),
                      false);
        return false;
    }
    QString problem;
    BackupOutcome safety;
    // A backup folder problem is told but does not stop the restore; the user is asked again below
    // whether to go on without a safety backup.
    const QString refused = PrepareBackupFolder();
    const bool canBackUp = refused.isEmpty();
    if (!canBackUp)
        dialogue.Tell(refused, false);
    const QString backupFolder = Config->DataBackupPath;
    if (!canBackUp)
        safety.error = Translate(QStringLiteral("Invalid data path:")) + QLatin1Char(' ') + backupFolder;
    const QDateTime at = Now();
    auto work = [&](const BackupProgress& progress) {
        // Extraction fills 0..50 and the safety backup 50..100. The safety backup runs only when
        // the archive checked out, and its name carries _before-restore.
        problem = ExtractAndCheckArchive(zipFile, incoming, [&](int p) { Report(progress, p / 2); });
        if (problem.isEmpty() && canBackUp)
            safety = WriteBackup(data, backupFolder, at, [&](int p) { Report(progress, 50 + p / 2); },
                                 QStringLiteral("_before-restore"));
    };
    if (runner)
        runner(Translate(QStringLiteral("Restoring data")), work);
    else
        work({});
    if (!problem.isEmpty()) {
        dialogue.Tell(problem + QLatin1Char('\n') + Translate(NotRestoredNote()), false);
        return false;
    }
    // Without settings of its own the archive goes to the engine the folder uses now.
    const Engine::Target into = QFileInfo::exists(Folder(incoming) + QStringLiteral("Hourvane.ini"))
                                    ? Engine::TargetOfFolder(incoming)
                                    : Engine::TargetOfFolder(data);
    // The engine the archive's content shows must be the one it would be restored into; otherwise
    // nothing changes.
    if (into.kind != ArchiveKind(incoming)) {
        dialogue.Tell(Translate(QStringLiteral("The archive %1 holds no Hourvane database.")).arg(zipFile) +
                          QLatin1Char('\n') + Translate(NotRestoredNote()),
                      false);
        return false;
    }
    // A failed or skipped safety backup needs a second yes before anything is touched.
    if (!safety.ok &&
        !dialogue.Agrees(Translate(QStringLiteral("The current data could not be backed up first:")) + QLatin1Char(' ') +
                         safety.error + QLatin1Char('\n') + Translate(QStringLiteral("Restore anyway?"))))
        return false;

    // The program's own connection closes before the database is checked or any file moves.
    DM->Disconnect();
    const Engine::Target target = Engine::TargetOfFolder(data);
    // For SQLite, a log left after our close means another program holds the database; nothing is
    // changed, and Reopen reconnects to the current data.
    if (target.kind == Engine::Kind::SQLite && OthersHoldDatabase(target.file)) {
        dialogue.Tell(Translate(QStringLiteral("Error:")) + QLatin1Char(' ') + Translate(QStringLiteral(
                          "Not all tables could be restored. Make sure no one else is using the software.")) +
                          QLatin1Char('\n') + Translate(NotRestoredNote()),
                      false);
        dialogue.Reopen();
        return false;
    }
    if (into.kind == Engine::Kind::PostgreSQL) {
        // The server loads the dump in one transaction: a failure leaves its database as it was.
        const ToolRun r = RunTool(PostgresTool(QStringLiteral("pg_restore"), ServerMajor(into)),
                                  {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                   QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                                   QStringLiteral("--no-privileges"), QStringLiteral("--no-password"),
                                   QStringLiteral("--dbname=") + ConnInfo(into),
                                   Folder(incoming) + QLatin1String(kDumpEntry)});
        if (!r.ok) {
            dialogue.Tell(Translate(QStringLiteral("Error:")) + QLatin1Char(' ') + r.output + QLatin1Char(' ') +
                              Translate(QStringLiteral(
                                  "Not all tables could be restored. Make sure no one else is using the software.")) +
                              QLatin1Char('\n') + Translate(NotRestoredNote()),
                          false);
            dialogue.Reopen();
            return false;
        }
        // The dump is removed so it is not among the files swapped into the data folder.
        QFile::remove(Folder(incoming) + QLatin1String(kDumpEntry));
    }
    // Past this point a server's database is already the archive's.
    const QString unchanged = into.kind == Engine::Kind::PostgreSQL
                                  ? Translate(QStringLiteral("The database was restored, its other files were not."))
                                  : Translate(NotRestoredNote());

    // The current files move aside, then the archive's come in, each by one rename; the journal
    // written first lets the next start finish or undo a swap that a crash cut short.
    const QString workDir = QFileInfo(staging.path()).fileName() + QLatin1Char('/');
    const QStringList names = QDir(incoming).entryList(QDir::Files | QDir::Hidden);
    std::vector<FileMove> moves;
    for (const QString& n : names) {
        // Each incoming file takes the mode of the file it replaces before any move.
        GiveModeOf(Folder(incoming) + n, data + n, data);
        // Only names that exist now are moved aside; files new to the folder simply come in.
        if (QFileInfo::exists(data + n))
            moves.push_back({n, workDir + QStringLiteral("old/") + n});
    }
    // A log of the old database must never be read into the restored one.
    if (names.contains(QLatin1String(kDatabaseEntry)))
        for (const char* side : {"-wal", "-shm", "-journal"}) {
            const QString n = QLatin1String(kDatabaseEntry) + QLatin1String(side);
            if (QFileInfo::exists(data + n))
                moves.push_back({n, workDir + QStringLiteral("old/") + n});
        }
    // Incoming moves follow every move aside in the list, so each target name is free when its
    // file arrives.
    for (const QString& n : names)
        moves.push_back({workDir + QStringLiteral("new/") + n, n});
    QString why;
    if (!SwapFiles(data, workDir, moves, &why)) {
        dialogue.Tell(Translate(QStringLiteral("Could not close database, data files may be open.")) +
                          QLatin1Char(' ') + why + QLatin1Char('\n') + unchanged,
                      false);
        dialogue.Reopen();
        return false;
    }
    if (!dialogue.Reopen()) {
        // The restored files would not open: the current ones go back.
        UndoSwap(data, moves);
        dialogue.Tell(Translate(QStringLiteral("The restored data could not be opened; the previous data was put back.")),
                      false);
        // This Reopen connects to the previous data that was just put back; its result is not
        // checked.
        dialogue.Reopen();
        return false;
    }
    // EndSwap runs only after the restored data has opened.
    EndSwap(data);
    dialogue.Tell(Translate(QStringLiteral("Data restored.")), true);
    return true;
}
