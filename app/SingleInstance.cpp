/*
 * Keeps one running copy per user by taking an exclusive, non-blocking flock on a lock file and
 * serving a Unix stream socket beside it. Acquire takes the lock, or wakes the copy that holds it
 * and steps aside; only the winner calls Listen. The listening socket and each accepted connection
 * are non-blocking and driven by QSocketNotifier callbacks. AcceptConnections takes every pending
 * client, ReadConnection buffers until the first newline and handles that one line, and
 * DropConnection then closes it. Clients connect with a blocking socket, send one line and, for
 * Ask, read back one newline-ended answer.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// ReadConnection tests both prefixes with startsWith on the received line, and the request prefix
// itself begins with the wake word, so requests must be tested first.
constexpr char kWake[] = "Hourvane";
constexpr char kRequest[] = "Hourvane-request ";
// A request line longer than this is no request of ours.
constexpr qsizetype kMaxLine = 1 << 20;

// Fills a Unix socket address from a path in the file-name encoding. A path that leaves no room
// for the terminating NUL in sun_path is refused.
bool SocketAddress(const QString& path, sockaddr_un* addr)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.size() >= qsizetype(sizeof(addr->sun_path)))
        return false;
    // Zeroing first leaves a NUL after the copied bytes.
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, p.constData(), size_t(p.size()));
    return true;
}

// Returns a blocking, connected descriptor that the caller must close, or -1 when the path does
// not fit, no socket can be made or nobody listens.
int ConnectTo(const QString& path)
{
    sockaddr_un addr;
    if (!SocketAddress(path, &addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends every byte, resuming after partial sends and interrupts. On a full non-blocking socket it
// waits up to 2000 ms for room, then gives up. MSG_NOSIGNAL turns a vanished peer into an error
// instead of SIGPIPE.
bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
}  // namespace

struct SingleInstance::Connection {
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray buffer;
};

SingleInstance::SingleInstance(QString name) : m_name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    for (auto& [fd, c] : m_connections)
        ::close(fd);
    m_connections.clear();
    if (m_serverFd >= 0) {
        delete m_serverNotifier;
        ::close(m_serverFd);
        // Removing the socket file lets a later copy bind the same path; this runs only when this
        // copy bound it.
        QFile::remove(ServerName());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);  // the lock goes with the descriptor
}

QString SingleInstance::Folder() const
{
    // The runtime folder belongs to one user's session; a shared temporary folder needs the
    // user in the names.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Example: a runtime folder /run/user/1000 gives /run/user/1000/ followed by the name. Without
    // one, uid 1000 gets the temporary folder, the name and -1000.
    if (!dir.isEmpty())
        return dir + QLatin1Char('/') + m_name;
    return QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral("-%1").arg(getuid());
}

QString SingleInstance::LockPath() const { return Folder() + QStringLiteral(".lock"); }

QString SingleInstance::ServerName() const { return Folder() + QStringLiteral(".socket"); }

bool SingleInstance::WakeRunningCopy() const
{
    const int fd = ConnectTo(ServerName());
    if (fd < 0)
        return false;
    const bool sent = WriteAll(fd, QByteArray(kWake) + '\n');
    ::close(fd);
    return sent;
}

// Sends the prefixed request, then reads until the answer ends in a newline. The remaining wait is
// recomputed from one deadline, so repeated short reads cannot stretch it. A failed send, timeout
// or closed socket gives nothing, and the trailing newline is stripped.
std::optional<QByteArray> SingleInstance::Ask(const QByteArray& request, int timeoutMs) const
{
    const int fd = ConnectTo(ServerName());
    if (fd < 0)
        return std::nullopt;
    QByteArray answer;
    bool complete = false;
    if (WriteAll(fd, kRequest + request + '\n')) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[4096];
        while (!complete) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            answer.append(buf, n);
            complete = answer.endsWith('\n');
        }
    }
    ::close(fd);
    if (!complete)
        return std::nullopt;
    answer.chop(1);
    return answer;
}

bool SingleInstance::Acquire()
{
    // If the lock file cannot be opened, no lock is held, and the socket check below alone
    // decides.
    m_lockFd = ::open(QFile::encodeName(LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Another process holds the lock: it is asked to wake, and this copy yields.
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        WakeRunningCopy();
        return false;
    }
    // A copy that still answers on the socket runs, whatever became of its lock file: wake it
    // rather than take its socket away.
    if (WakeRunningCopy()) {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    Listen();
    return true;
}

void SingleInstance::Listen()
{
    // Nobody answers: whatever lies there was left by a copy that died.
    QFile::remove(ServerName());
    sockaddr_un addr;
    if (!SocketAddress(ServerName(), &addr))
        return;
    m_serverFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_serverFd < 0)
        return;
    // Only this user may talk to the clock.
    const mode_t old = ::umask(0077);
    // Umask 0077 clears the group and other bits on the socket file that bind creates; it is
    // restored at once.
    const bool bound = ::bind(m_serverFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::umask(old);
    // On any failure m_serverFd stays -1, so the destructor skips the server cleanup; Acquire
    // still returns true.
    if (!bound || ::listen(m_serverFd, 8) != 0) {
        ::close(m_serverFd);
        m_serverFd = -1;
        return;
    }
    m_serverNotifier = new QSocketNotifier(m_serverFd, QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &SingleInstance::AcceptConnections);
}

void SingleInstance::AcceptConnections()
{
    // The listening socket is non-blocking, so accept4 fails once the queue is empty, which ends
    // the loop. One activation may bring several clients.
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto c = std::make_unique<Connection>();
        c->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The lambda captures the descriptor, not the map entry, so a call after DropConnection
        // finds nothing and returns.
        connect(c->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { ReadConnection(fd); });
        m_connections[fd] = std::move(c);
    }
}

void SingleInstance::ReadConnection(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    char buf[4096];
    bool ended = false;
    // Drains everything that is available now; a zero-length read means the peer has closed.
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            // A waking copy writes its line and is gone at once: the line still counts.
            ended = true;
            break;
        }
        c.buffer.append(buf, n);
    }
    // Only the first line counts, and any bytes after it go away with the connection. Without a
    // newline it waits for more, unless the peer has closed or more than 1 << 20 bytes have piled
    // up.
    const qsizetype end = c.buffer.indexOf('\n');
    if (end < 0) {
        if (ended || c.buffer.size() > kMaxLine)
            DropConnection(fd);
        return;
    }
    const QByteArray line = c.buffer.left(end);
    // The answer may take a while (a punch writes); the connection stays quiet meanwhile.
    c.notifier->setEnabled(false);
    if (line.startsWith(kRequest)) {
        // Without a handler the client still gets a bare newline, which Ask returns as an empty
        // answer rather than nothing.
        const QByteArray answer = m_handler ? m_handler(line.mid(qsizetype(std::strlen(kRequest)))) : QByteArray();
        WriteAll(fd, answer + '\n');
    } else if (line.startsWith(kWake)) {
        emit wakeRequested();
    }
    DropConnection(fd);
}

void SingleInstance::DropConnection(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // Disabling first keeps a pending activation from reaching a descriptor that is about to be
    // closed.
    it->second->notifier->setEnabled(false);
    // The notifier may be the one calling: it goes once the event loop is back.
    it->second->notifier.release()->deleteLater();
    m_connections.erase(it);
    ::close(fd);
}
