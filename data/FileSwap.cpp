/*
 * Swaps a folder's files by plain renames, made recoverable by a journal written atomically before
 * the first rename. SwapFiles writes the journal (a magic line, the staging folder, then one
 * tab-separated "move" line per rename, each name percent-encoded), makes the renames in order and
 * syncs the folder; EndSwap keeps the result and UndoSwap reverses it, and each then removes the
 * journal. At the next start RecoverInterruptedSwap reads a leftover journal, judges from the last
 * move whether every rename was made, rolls back when not, and removes the journal and the staging
 * folder. An optional hook sees each step for crash tests.
 */
#include "data/FileSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AtomicFile.h"
#include "data/Staging.h"
#include "settings/Localizer.h"

namespace {
const char kJournal[] = ".hourvane-restore.journal";
// The first line every journal must carry; ReadJournal rejects a file whose first line differs.
const QByteArray kMagic = "hourvane-swap 1";

std::function<void(int, int)> g_stepHook;

// Adds a slash only when missing, so relative names can be appended directly: "/data" gives
// "/data/", "/data/" stays.
QString Folder(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }
QString JournalPath(const QString& folder) { return Folder(folder) + QLatin1String(kJournal); }

bool Present(const QString& path)
{
    struct stat st {};
    // lstat, not stat: a dangling symbolic link still counts as present, since rename moves the
    // link itself.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool Rename(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void SyncFolder(const QString& folder)
{
    // An fsync on the directory makes renames and removals in it durable; a folder that cannot be
    // opened simply goes unsynced.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void Step(int step, int steps)
{
    if (g_stepHook)
        g_stepHook(step, steps);
}

struct Journal {
    QString staging;
    std::vector<FileMove> moves;
};

// False both when there is no journal and when it is unusable; *exists tells the two apart for the
// caller.
bool ReadJournal(const QString& folder, Journal* j, bool* exists)
{
    QByteArray raw;
    if (!AtomicFile::Read(JournalPath(folder), &raw, nullptr, exists) || !*exists)
        return false;
    const QList<QByteArray> lines = raw.split('\n');
    if (lines.isEmpty() || lines.first() != kMagic)
        return false;
    // Lines of any other shape are skipped, including the empty piece after the final newline; a
    // journal with no staging name or no moves counts as unreadable.
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 2 && f[0] == "staging")
            j->staging = QUrl::fromPercentEncoding(f[1]);
        else if (f.size() == 3 && f[0] == "move")
            j->moves.push_back({QUrl::fromPercentEncoding(f[1]), QUrl::fromPercentEncoding(f[2])});
    }
    return !j->staging.isEmpty() && !j->moves.empty();
}

// Back in reverse order: a move is undone when its target is there and its source is not.
bool RollBack(const QString& folder, const std::vector<FileMove>& moves, QString* error)
{
    const QString dir = Folder(folder);
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        // A move not made (target absent) or already undone (source back) is left alone, so this
        // can follow a partial swap or run again after another crash. It stops at the first rename
        // that fails, leaving the rest for a later try.
        if (Present(dir + it->to) && !Present(dir + it->from) && !Rename(dir + it->to, dir + it->from)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(dir + it->to, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    SyncFolder(folder);
    return true;
}

void RemoveJournal(const QString& folder)
{
    QFile::remove(JournalPath(folder));
    SyncFolder(folder);
}
}  // namespace

void SetSwapStepHook(std::function<void(int, int)> hook) { g_stepHook = std::move(hook); }

bool SwapFiles(const QString& folder, const QString& staging, const std::vector<FileMove>& moves, QString* error)
{
    // Percent-encoding keeps tabs and newlines inside names from breaking the line format.
    QByteArray text = kMagic + "\nstaging\t" + QUrl::toPercentEncoding(staging) + '\n';
    for (const FileMove& m : moves)
        text += "move\t" + QUrl::toPercentEncoding(m.from) + '\t' + QUrl::toPercentEncoding(m.to) + '\n';
    // The journal exists before any rename, so a crash leaves either untouched files with no
    // journal or a complete journal.
    if (const AtomicFile::Result r = AtomicFile::Write(JournalPath(folder), text); !r) {
        *error = r.error;
        return false;
    }
    const int steps = int(moves.size());
    Step(0, steps);
    const QString dir = Folder(folder);
    for (int i = 0; i < steps; ++i) {
        // errno is read before UndoSwap, whose own system calls may change it.
        if (!Rename(dir + moves[size_t(i)].from, dir + moves[size_t(i)].to)) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            UndoSwap(folder, moves);
            return false;
        }
        Step(i + 1, steps);
    }
    SyncFolder(folder);
    return true;
}

void EndSwap(const QString& folder) { RemoveJournal(folder); }

void UndoSwap(const QString& folder, const std::vector<FileMove>& moves)
{
    // The journal stays when rollback fails, so the next start can retry.
    if (RollBack(folder, moves, nullptr))
        RemoveJournal(folder);
}

QString SwapJournalStaging(const QString& folder)
{
    Journal j;
    bool exists = false;
    if (!ReadJournal(folder, &j, &exists))
        return {};
    return QDir::cleanPath(QFileInfo(Folder(folder) + j.staging).absoluteFilePath());
}

QString RecoverInterruptedSwap(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    Journal j;
    bool exists = false;
    // A journal that exists but cannot be read is left in place; the user is asked to check the
    // files.
    if (!ReadJournal(folder, &j, &exists)) {
        if (!exists)
            return {};
        return Translate(QStringLiteral("The restore journal %1 cannot be read. Check the data folder's files "
                                        "against a backup, then delete the journal."))
            .arg(QDir::toNativeSeparators(JournalPath(folder)));
    }
    const QString staging = Folder(folder) + j.staging;
    if (StagingInUse(staging))
        return {};  // a restore of a live program
    // The moves were made in order, so the last one made means all were.
    const FileMove& last = j.moves.back();
    // Renames happen in order, so the last one's target being there and its source gone means all
    // were made; otherwise the completed prefix is rolled back.
    const bool complete = Present(Folder(folder) + last.to) && !Present(Folder(folder) + last.from);
    QString error;
    // When rollback fails, the journal and staging folder stay for the next start.
    if (!complete && !RollBack(folder, j.moves, &error))
        return Translate(QStringLiteral("A restore of the data folder %1 was interrupted and could not be undone: "
                                        "%2"))
            .arg(QDir::toNativeSeparators(folder), error);
    RemoveJournal(folder);
    QDir(staging).removeRecursively();
    // The message depends on whether the swap was kept or undone.
    return complete ? Translate(QStringLiteral("A restore of the data folder %1 was interrupted after its files were "
                                               "in place; it has been completed."))
                          .arg(QDir::toNativeSeparators(folder))
                    : Translate(QStringLiteral("A restore of the data folder %1 was interrupted; it has been undone "
                                               "and the data is as it was before the restore."))
                          .arg(QDir::toNativeSeparators(folder));
}
