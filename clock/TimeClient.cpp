/*
 * Fetches the current time from a Time Protocol server over TCP. ConnectWithin resolves the host
 * and tries each address with a non-blocking connect, each wait bounded by one deadline.
 * GetTimeServerTime then reads the four-byte big-endian answer under a second deadline of the same
 * length and turns the seconds since 1900 into a local QDateTime. Every failure closes the socket
 * and throws TimeServerError with the text to show, so the whole wait can be up to twice
 * timeoutMs.
 */
#include "clock/TimeClient.h"

#include <QDeadlineTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "settings/Localizer.h"

// Plain sockets: a Time Protocol answer is four bytes, and the network library would be loaded
// at every start for them.
namespace {
// Seconds from 1900-01-01 to 1970-01-01, both UTC.
constexpr qint64 kEpochOffset = 2208988800LL;

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// poll takes an int in milliseconds and waits without limit on a negative value; a spent deadline
// therefore gives 0, so poll only checks and returns at once.
int Remaining(const QDeadlineTimer& deadline) { return int(std::max<qint64>(0, deadline.remainingTime())); }

// A connected socket, or the reason none could be made in time.
int ConnectWithin(const QString& host, quint16 port, const QDeadlineTimer& deadline, QString* error)
{
    addrinfo hints{};
    // AF_UNSPEC lets the lookup return both IPv4 and IPv6 addresses, tried in the order given.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The port goes in as a numeric service string, so no services-database name is needed.
    const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0) {
        *error = Translate(QStringLiteral("Host %1 not found")).arg(host) + QStringLiteral(" (")
                 + QString::fromLocal8Bit(::gai_strerror(rc)) + QLatin1Char(')');
        return -1;
    }
    int fd = -1;
    // The loop ends at the first connected socket; on total failure error holds the reason of the
    // last address tried.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking so connect returns EINPROGRESS and the wait is bounded by poll instead of
        // the system's own connect timeout.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            *error = SystemError(errno);
            ::close(fd);
            fd = -1;
            continue;
        }
        // A socket becomes writable when the connect has finished, successfully or not; SO_ERROR
        // tells which.
        pollfd p{fd, POLLOUT, 0};
        // All addresses share one deadline, so a slow first address leaves less time for the next.
        const int ready = ::poll(&p, 1, Remaining(deadline));
        int soError = 0;
        socklen_t len = sizeof(soError);
        if (ready <= 0) {
            *error = Translate(QStringLiteral("Connect timed out."));
        } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) {
            break;
        } else {
            *error = SystemError(soError);
        }
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    // -1 with error set, or a connected descriptor the caller must close; the address list is
    // freed either way.
    return fd;
}
}  // namespace

QDateTime GetTimeServerTime(const QString& server, int timeoutMs)
{
    QString host = server.trimmed();
    // Example: "myhost:3700" gives host "myhost" and port 3700; "::1" has two colons and keeps
    // port 37; a port that is not a number from 1 to 65535 leaves the whole text as the host.
    quint16 port = 37;
    // "host:port"; a bare IPv6 address has several colons and keeps the default port.
    if (host.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int p = host.section(QLatin1Char(':'), 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = quint16(p);
            host = host.section(QLatin1Char(':'), 0, 0);
        }
    }
    // Started before ConnectWithin, so the name lookup's time also counts against the connect
    // wait.
    const QDeadlineTimer connectDeadline(timeoutMs);
    QString error;
    const int fd = ConnectWithin(host, port, connectDeadline, &error);
    if (fd < 0)
        throw TimeServerError(error);
    QByteArray data;
    // A fresh deadline: the read gets its own timeoutMs after the connect.
    const QDeadlineTimer deadline(timeoutMs);
    // TCP may deliver the four bytes in pieces, so reads continue until at least four have
    // arrived; any extra bytes are ignored.
    while (data.size() < 4) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline));
        // An interrupted poll is retried with whatever time remains.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ::close(fd);
            throw TimeServerError(Translate(QStringLiteral("Read timed out.")));
        }
        char buf[16];
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        // EAGAIN can still occur on the non-blocking socket after poll, so it is retried like
        // EINTR.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            // Closed before four bytes came.
            const QString why = n < 0 ? SystemError(errno) : Translate(QStringLiteral("The remote host closed the connection"));
            ::close(fd);
            throw TimeServerError(why);
        }
        data.append(buf, n);
    }
    ::close(fd);
    const quint32 raw = qFromBigEndian<quint32>(data.constData());
    qint64 secs = qint64(raw);
    // The 32-bit count wraps in 2036; small values then belong to the next era.
    if (secs < kEpochOffset)
        secs += qint64(1) << 32;
    return QDateTime::fromSecsSinceEpoch(secs - kEpochOffset, Qt::UTC).toLocalTime();
}
