#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

QString Failure(const QString& path, const char* what, int err)
{
    return QStringLiteral("Cannot write file \"%1\" (%2: %3). The file was left as it was.")
        .arg(path, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err)));
}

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

void SyncFolder(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The whole file as a replacement, from two pieces so that an append needs no copy.
Result Replace(const QString& path, const QByteArray& head, const QByteArray& tail, Access access)
{
    Result r;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());

    struct stat old {};
    const bool hadFile = ::stat(name.constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) {
        r.ok = false;
        r.error = Failure(path, "not a file", EISDIR);
        return r;
    }

    QByteArray tmpl = name + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        r.ok = false;
        r.error = Failure(path, "create", errno);
        return r;
    }
    auto fail = [&](const char* what) {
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

    if (!WriteAll(fd, head.constData(), head.size()) || !WriteAll(fd, tail.constData(), tail.size()))
        return fail("write");
    if (::fsync(fd) != 0)
        return fail("sync");
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        r.ok = false;
        r.error = Failure(path, "close", err);
        return r;
    }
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

bool Read(const QString& path, QByteArray* data, QString* error, bool* exists)
{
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
    if (cur.size() == data.size() && cur.open(QIODevice::ReadOnly) && cur.readAll() == data)
        return {};
    return Replace(path, data, {}, access);
}

Result Append(const QString& path, const QByteArray& data, Access access)
{
    QByteArray old;
    QString err;
    if (!Read(path, &old, &err))
        return Result{false, err};
    if (data.isEmpty())
        return {};
    return Replace(path, old, data, access);
}

}  // namespace AtomicFile
