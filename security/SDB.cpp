#include "security/SDB.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AtomicFile.h"
#include "base/Prompt.h"
#include "settings/Localizer.h"

namespace {
void ShowAccessError(const QString& file)
{
    ShowMessageBox(Translate(QStringLiteral("An Error Occurred: could not access ")) + QDir::toNativeSeparators(file),
                   MsgIcon::None);
}

// Open-file-description locks: every open holds its own lock, so a second open in the same
// process is refused just like one from another workstation.
bool LockWhole(int fd, bool exclusive)
{
    struct flock fl = {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}
}  // namespace

TSDB::~TSDB() { Close(); }

bool TSDB::OpenRecordset(void* buffer, const QString& fileName, int recSize, bool readOnly)
{
    Close();
    bLocking = false;
    FLockUser.clear();
    FLockTime = QDateTime();
    bBOF = true;
    bEOF = true;
    intRecSize = recSize;
    intRecCount = 0;
    m_pos = 0;
    FFileName = fileName;

    const QByteArray path = QFile::encodeName(fileName);
    // The switch file is the owner's (or the shared folder's group's) alone, as the database is.
    AtomicFile::CreateEmpty(fileName);
    int fd = -1;
    do {
        fd = ::open(path.constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || recSize <= 0) {
        if (fd >= 0)
            ::close(fd);
        ShowAccessError(fileName);
        return false;
    }
    bool locked = LockWhole(fd, !readOnly);
    for (QElapsedTimer waited; !locked && LockWaitMs > 0;) {
        if (!waited.isValid())
            waited.start();
        if (waited.elapsed() >= LockWaitMs)
            break;
        QThread::msleep(10);
        locked = LockWhole(fd, !readOnly);
    }
    if (!locked) {
        ::close(fd);
        ShowAccessError(fileName);
        return false;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        ShowAccessError(fileName);
        return false;
    }
    m_fd = fd;
    intRecCount = static_cast<int>(st.st_size / recSize);

    // Read into a scratch record so that a short read leaves the caller's buffer as it was.
    QByteArray rec(recSize, '\0');
    qint64 got = 0;
    while (got < recSize) {
        const ssize_t n = ::pread(m_fd, rec.data() + got, static_cast<size_t>(recSize - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    m_pos = got;
    bEOF = got < recSize;
    if (!bEOF && buffer)
        memcpy(buffer, rec.constData(), static_cast<size_t>(recSize));
    return true;
}

bool TSDB::UpDate(const void* buffer)
{
    const auto fail = [this] {
        ShowMessageBox(Translate(QStringLiteral("An Error Occurred: could not write to file: ")) +
                           QDir::toNativeSeparators(FFileName),
                       MsgIcon::None);
        return false;
    };
    if (m_fd < 0 || !buffer)
        return fail();
    const qint64 at = std::max<qint64>(0, m_pos - intRecSize);
    qint64 done = 0;
    const char* p = static_cast<const char*>(buffer);
    while (done < intRecSize) {
        const ssize_t n = ::pwrite(m_fd, p + done, static_cast<size_t>(intRecSize - done), at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail();
        done += n;
    }
    // The switch file decides who may log in: it must survive a power cut once written.
    if (::fsync(m_fd) != 0)
        return fail();
    m_pos = at + intRecSize;
    bEOF = false;
    struct stat st = {};
    if (fstat(m_fd, &st) == 0)
        intRecCount = static_cast<int>(st.st_size / intRecSize);
    return true;
}

void TSDB::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // releases the lock with the description
        m_fd = -1;
    }
}
