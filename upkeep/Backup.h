#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// Zip backups of the data folder and restoring them. An archive holds a consistent copy of the
// database (the folder's SQLite file, or a dump of the server's database), the shared settings,
// the logs and the security file, each under its bare name.

// Called now and then with the share of the work done, 0 to 100.
using BackupProgress = std::function<void(int percent)>;
// Runs a long piece of work; a window runs it on a worker thread behind a progress dialog and
// returns when it is done. Without one the work runs on the calling thread.
using BackupRunner = std::function<void(const QString& caption, const std::function<void(const BackupProgress&)>& work)>;

// Name of the database entry in an archive, per engine.
extern const char kDatabaseEntry[];  // the SQLite file
extern const char kDumpEntry[];      // pg_dump's custom format

// "yyyy-MM-dd_hh-mm-ss.zip" on the 24-hour clock.
QString BackupFileName(const QDateTime& at, const QString& suffix = {});

// The files of a data folder an archive takes besides the database, as bare names.
QStringList BackupSideFiles(const QString& dataPath);

struct BackupOutcome {
    bool ok = false;
    QString zipFile;    // the archive written, when ok
    QString errorCode;  // the zip library's or the engine's code
    QString error;      // says what failed and names the file
};

// Writes one archive of the folder into backupFolder (which exists). Safe on a worker thread: it
// opens its own connection and shows nothing. Nothing is left behind on failure, and an archive
// of the same name is replaced only by a complete one.
BackupOutcome WriteBackup(const QString& dataPath, const QString& backupFolder, const QDateTime& at,
                          const BackupProgress& progress = {}, const QString& suffix = {});

// The client tool of the server's version ("pg_dump", "pg_restore"): empty when none is installed.
QString PostgresTool(const QString& name, int serverMajor);

// Makes the backup folder usable (trailing delimiter kept in the setting, folder created) and
// checks the tools. Empty when it is, else the message to show ("Missing", "Invalid data path:").
QString PrepareBackupFolder();

// What a backup into the backup folder did.
struct BackupRun {
    QString refused;      // the folder or the tools cannot be used: nothing was tried (said even when silent)
    BackupOutcome outcome;  // what the archive's writing did, when it was tried
};
// A backup of the data folder into the backup folder (or into `folder` for this one backup); the
// archive written is remembered as the last one. Shows nothing.
BackupRun MakeBackup(const BackupRunner& runner = {}, const QString& folder = {});
// The archive the last backup of this process wrote.
QString LastBackupFile();

// The backup timer's tick: a silent backup on a worker thread, skipped while one runs. Gives the
// message when the backup folder cannot be used (the caller says it), else empty.
QString StartTimedBackup();
// Waits for a timed backup still running (at shutdown).
void WaitForTimedBackup();
// Told on the window's thread when a timed backup has ended, with its outcome (the program shows
// a failure as a desktop notification: the backup itself is silent).
void SetTimedBackupEndedListener(std::function<void(const BackupOutcome&)> listener);

// Checks an archive and extracts it into an empty folder: every entry read in full with its
// checksum, bare names only, and the database in it passes the integrity check (a dump must
// list). Empty on success, else what is wrong.
QString ExtractAndCheckArchive(const QString& zipFile, const QString& into, const BackupProgress& progress = {});

// What a restore asks and says on its way, answered by its window or command line in the order
// the questions come.
class RestoreDialogue {
public:
    virtual ~RestoreDialogue() = default;
    // A Yes/No question; true on Yes.
    virtual bool Agrees(const QString& question) = 0;
    // A message: a warning, or the closing information that the data was restored.
    virtual void Tell(const QString& text, bool restored) = 0;
    // Opens the data folder's database again, saying and asking what the opening meets; true
    // when it is open.
    virtual bool Reopen() = 0;
};

// Restores an archive over the data folder: asks first, checks the archive, keeps a safety
// archive of the current data, swaps the files in, reopens the database (which upgrades older
// tables) and, when anything fails on the way, puts the current data back. True when restored.
bool RestoreArchive(const QString& zipFile, RestoreDialogue& dialogue, const BackupRunner& runner = {});
