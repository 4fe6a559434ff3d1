/*
 * Writes files by building the new contents in a temporary file beside the target, syncing it,
 * renaming it over the target and syncing the folder. Replace carries out those steps, and Write,
 * WriteStreamed, Append and Copy differ only in the fill callback that produces the bytes. A new
 * file's permissions come from the Access choice and the folder's group-write bit; an existing
 * file keeps its old mode with the world bits cleared. AppendToLog instead appends in place under
 * an flock and cuts the file back to its old size when its write or sync fails. Read and
 * CreateEmpty cover reading and create-only.
 */
#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

// The message promises the old file is untouched; every failing path in Replace removes only its
// temporary file and leaves the target alone.
QString Failure(const QString& path, const char* what, int err)
{
    return QStringLiteral("Cannot write file \"%1\" (%2: %3). The file was left as it was.")
        .arg(path, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err)));
}

// A write may take fewer bytes than asked or be interrupted, so EINTR is retried and the pointer
// advances by what was written. A return of 0 is reported as ENOSPC so that errno still carries a
// reason.
bool WriteAll(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

// Syncing the folder makes its entry durable, which is what records the rename or a new file; an
// error here is not reported.
void SyncFolder(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The whole file as a replacement; `fill` writes the new contents to the temporary file and leaves
// errno set when it fails.
Result Replace(const QString& path, Access access, const std::function<bool(int fd)>& fill)
{
    Result r;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());

    struct stat old {};
    // stat follows symbolic links; a folder or any other non-regular target is refused before
    // anything is created, with EISDIR standing for every such kind.
    const bool hadFile = ::stat(name.constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) {
        r.ok = false;
        r.error = Failure(path, "not a file", EISDIR);
        return r;
    }

    // The temporary file sits in the same folder so that rename stays on one filesystem. mkostemp
    // replaces the six X's and creates the file exclusively.
    QByteArray tmpl = name + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        r.ok = false;
        r.error = Failure(path, "create", errno);
        return r;
    }
    auto fail = [&](const char* what) {
        // errno is saved first because close and unlink may overwrite it.
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        r.ok = false;
        r.error = Failure(path, what, err);
        return r;
    };

    if (hadFile) {
        // Keep the owner's choice of permissions and group, but never world access.
        ::fchmod(fd, old.st_mode & 0770);
        if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not a member of that group: keep the mode, the group becomes the user's own.
        }
    } else if (struct stat d {}; ::stat(dir.constData(), &d) == 0 &&
               (access == Access::Shared || (access == Access::FromFolder && (d.st_mode & S_IWGRP)))) {
        if (::fchown(fd, static_cast<uid_t>(-1), d.st_gid) != 0) {
            // Not a member of the folder's group: the file stays in the user's own group.
        }
        ::fchmod(fd, 0660);
    } else {
        ::fchmod(fd, 0600);
    }

    if (!fill(fd))
        return fail("write");
    if (::fsync(fd) != 0)
        return fail("sync");
    // close can still report a delayed write error. The descriptor is gone either way, so this
    // path only unlinks and does not call fail, which would close it a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        r.ok = false;
        r.error = Failure(path, "close", err);
        return r;
    }
    // rename swaps the file in one step, so a reader sees either the complete old contents or the
    // complete new ones.
    if (::rename(tmpl.constData(), name.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        r.ok = false;
        r.error = Failure(path, "rename", err);
        return r;
    }
    SyncFolder(dir);
    return r;
}

}  // namespace

// Private always gives 0600 and Shared always 0660. For FromFolder, a folder with mode 0775 gives
// 0660, while a folder with 0755, or one that cannot be stat'ed, gives 0600.
unsigned NewFileMode(const QString& folder, Access access)
{
    if (access == Access::Shared)
        return 0660;
    struct stat d {};
    return access == Access::FromFolder && ::stat(QFile::encodeName(folder).constData(), &d) == 0 &&
                   (d.st_mode & S_IWGRP)
               ? 0660
               : 0600;
}

bool CreateEmpty(const QString& path, Access access)
{
    const QByteArray name = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();
    // O_EXCL means an existing file is never touched. The file is created as 0600 and widened
    // afterwards with fchmod.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    const unsigned mode = NewFileMode(folder, access);
    if (mode & S_IWGRP) {
        struct stat d {};
        if (::stat(QFile::encodeName(folder).constData(), &d) == 0 && ::fchown(fd, static_cast<uid_t>(-1), d.st_gid) != 0) {
            // Not a member of the folder's group: the file stays in the user's own group.
        }
    }
    ::fchmod(fd, mode);  // the umask would take the group's write away
    ::close(fd);
    return true;
}

bool Read(const QString& path, QByteArray* data, QString* error, bool* exists)
{
    // data is cleared first, so a missing file yields empty data together with true.
    data->clear();
    QFileInfo fi(path);
    if (exists)
        *exists = fi.exists();
    if (!fi.exists())
        return true;
    QFile f(path);
    if (fi.isDir() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read file \"%1\" (%2).")
                         .arg(path, fi.isDir() ? QStringLiteral("it is a folder") : f.errorString());
        return false;
    }
    *data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read file \"%1\" (%2).").arg(path, f.errorString());
        return false;
    }
    return true;
}

Result Write(const QString& path, const QByteArray& data, Access access)
{
    QFile cur(path);
    // Identical contents are not rewritten, which leaves the file and its times alone. The size
    // test comes first, so a file of a different size is never read.
    if (cur.size() == data.size() && cur.open(QIODevice::ReadOnly) && cur.readAll() == data)
        return {};
    return Replace(path, access, [&](int fd) { return WriteAll(fd, data.constData(), data.size()); });
}

Result WriteStreamed(const QString& path, const std::function<bool(QIODevice& out)>& fill, Access access)
{
    return Replace(path, access, [&](int fd) {
        QFile out;
        // DontCloseHandle leaves the descriptor to Replace, which syncs and closes it itself.
        // flush pushes QFile's buffer into the descriptor before that sync.
        if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return false;
        const bool filled = fill(out);
        if (!out.flush() || out.error() != QFileDevice::NoError) {
            // Keeps the errno of a failing write, else uses EIO, so Failure always has a reason to
            // show.
            errno = errno ? errno : EIO;
            return false;
        }
        if (!filled)
            errno = EIO;
        return filled;
    });
}

Result Append(const QString& path, const QByteArray& data, Access access)
{
    QByteArray old;
    QString err;
    // The whole old file is read and rewritten with the new bytes after it. An existing file that
    // cannot be read stops the call before anything is written, and empty data returns success
    // without touching the file.
    if (!Read(path, &old, &err))
        return Result{false, err};
    if (data.isEmpty())
        return {};
    return Replace(path, access, [&](int fd) {
        return WriteAll(fd, old.constData(), old.size()) && WriteAll(fd, data.constData(), data.size());
    });
}

Result Copy(const QString& from, const QString& to, Access access)
{
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly))
        return Result{false, QStringLiteral("Cannot read file \"%1\" (%2).").arg(from, src.errorString())};
    bool readFailed = false;
    Result r = Replace(to, access, [&](int fd) {
        // In pieces: a database copied this way need not fit in memory.
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = src.read(chunk.data(), chunk.size());
            if (n < 0) {
                readFailed = true;
                errno = EIO;
                return false;
            }
            if (n == 0)
                return true;
            if (!WriteAll(fd, chunk.constData(), n))
                return false;
        }
    });
    // readFailed separates a source read error from a target write error. r.ok is already false
    // from Replace; only the message changes, so that it names the source file.
    if (readFailed)
        r.error = QStringLiteral("Cannot read file \"%1\" (%2). \"%3\" was left as it was.")
                      .arg(from, src.errorString(), to);
    return r;
}

Result AppendToLog(const QString& path, const LogAddition& addition, bool* declined, Access access)
{
    Result r;
    *declined = false;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    auto failed = [&](const char* what, int err) {
        r.ok = false;
        r.error = Failure(path, what, err);
        return r;
    };
    bool created = true;
    // Trying O_EXCL first tells whether this call created the file, since only a new file gets the
    // group and mode changes and the folder sync. On EEXIST the file is opened again without
    // create.
    int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return failed("open", errno);
    // The Closer closes the descriptor on every return, and closing also releases the flock.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }  // lets go of the lock as well
    } closer{fd};
    if (created) {
        if (struct stat d {}; ::stat(dir.constData(), &d) == 0 &&
                              (access == Access::Shared || (access == Access::FromFolder && (d.st_mode & S_IWGRP)))) {
            if (::fchown(fd, static_cast<uid_t>(-1), d.st_gid) != 0) {
                // Not a member of the folder's group: the file stays in the user's own group.
            }
            ::fchmod(fd, 0660);
        }
    }
    // Other processes appending to the log wait here, so the look at its end and the line agree.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed("open", errno);
    if (!S_ISREG(st.st_mode))
        return failed("not a file", EISDIR);
    // The size is read after the lock is taken, so it includes every line other processes appended
    // before.
    const qint64 size = st.st_size;
    // pread leaves the file offset alone; a failed read yields an empty array and a short read a
    // shorter one.
    const auto bytesAt = [fd](qint64 at, qint64 n) {
        QByteArray b(n, Qt::Uninitialized);
        const ssize_t got = ::pread(fd, b.data(), static_cast<size_t>(n), at);
        b.truncate(got < 0 ? 0 : got);
        return b;
    };
    // A 10-byte file gives edge 10, so first and last both hold the whole file; a 100-byte file
    // gives bytes 0–15 and 84–99.
    const qint64 edge = qMin<qint64>(size, 16);
    const std::optional<QByteArray> add = addition(size, bytesAt(0, edge), bytesAt(size - edge, edge));
    if (!add) {
        *declined = true;
        return r;
    }
    ssize_t w;
    do
        w = ::write(fd, add->constData(), static_cast<size_t>(add->size()));
    while (w < 0 && errno == EINTR);
    // A short write is treated as a failure; it is reported as ENOSPC because no errno was set.
    if (w != add->size()) {
        const int err = w < 0 ? errno : ENOSPC;
        // Only this write's bytes are cut off again: the lock kept everyone else away.
        if (::ftruncate(fd, size) != 0) {
        }
        return failed("write", err);
    }
    // A failed sync also truncates back to the old size, so the unsynced line does not remain.
    if (::fdatasync(fd) != 0) {
        const int err = errno;
        if (::ftruncate(fd, size) != 0) {
        }
        return failed("sync", err);
    }
    // Only a file this call created needs its folder entry synced.
    if (created)
        SyncFolder(dir);
    return r;
}

}  // namespace AtomicFile
