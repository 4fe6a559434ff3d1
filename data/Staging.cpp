/*
 * Makes uniquely named working folders and marks each one as owned by holding an exclusive flock
 * on its owner file. StagingFolder takes the lock when it is built. The lock is released, and the
 * folder removed unless keep() was called, when the object goes. StagingInUse checks a folder for
 * that lock without blocking, and RemoveStaleStaging uses it to delete only the leftovers that no
 * process holds.
 */
#include "data/Staging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char kBackupStagingPrefix[] = ".hourvane-backup-";
const char kRestoreStagingPrefix[] = ".hourvane-restore-";

namespace {
const char kOwnerFile[] = ".owner";
// Six hundred seconds, or ten minutes, counted from the folder's last change.
constexpr qint64 kUnmarkedGraceSecs = 600;

QString Folder(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }
}  // namespace

StagingFolder::StagingFolder(const QString& parent, const QString& prefix)
{
    // mkdtemp replaces the six X characters in place, which is why the template is a writable byte
    // array.
    QByteArray tmpl = QFile::encodeName(Folder(parent) + prefix) + "XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QString path = QFile::decodeName(tmpl);
    const QByteArray owner = QFile::encodeName(path + QLatin1Char('/') + QLatin1String(kOwnerFile));
    m_owner = ::open(owner.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // On any failure m_path stays empty, so isValid() is false and the destructor removes nothing.
    if (m_owner < 0 || ::flock(m_owner, LOCK_EX | LOCK_NB) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        if (m_owner >= 0)
            ::close(m_owner);
        m_owner = -1;
        QDir(path).removeRecursively();
        return;
    }
    m_path = path;
}

StagingFolder::~StagingFolder()
{
    if (!m_path.isEmpty() && !m_keep)
        QDir(m_path).removeRecursively();
    if (m_owner >= 0)
        ::close(m_owner);  // the lock goes with the last descriptor
}

bool StagingInUse(const QString& path)
{
    const QByteArray owner = QFile::encodeName(Folder(path) + QLatin1String(kOwnerFile));
    const int fd = ::open(owner.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const QFileInfo fi(path);
        // For a folder without an owner file: one last changed 300 seconds ago gives 300 < 600 and
        // counts as in use, while one changed 900 seconds ago does not.
        return fi.exists() && fi.lastModified().secsTo(QDateTime::currentDateTime()) < kUnmarkedGraceSecs;
    }
    // A shared lock is granted only when no process holds the exclusive one. Closing fd releases
    // the probe's own lock.
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return !free;
}

int RemoveStaleStaging(const QString& folder, const QString& prefix, const QStringList& keep)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& fi :
         dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Entries in keep are compared after cleanPath, so callers give absolute cleaned paths.
        if (fi.isSymLink() || keep.contains(QDir::cleanPath(fi.absoluteFilePath())) || StagingInUse(fi.absoluteFilePath()))
            continue;
        // Only folders that were removed completely are counted.
        if (QDir(fi.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
