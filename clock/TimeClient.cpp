#include "clock/TimeClient.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtEndian>

#include "settings/Localizer.h"

namespace {
// Seconds from 1900-01-01 to 1970-01-01, both UTC.
constexpr qint64 kEpochOffset = 2208988800LL;
}

QDateTime GetTimeServerTime(const QString& server, int timeoutMs)
{
    QString host = server.trimmed();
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
    QTcpSocket sock;
    sock.connectToHost(host, port);
    if (!sock.waitForConnected(timeoutMs))
        throw TimeServerError(sock.errorString());
    QByteArray data;
    QDeadlineTimer deadline(timeoutMs);
    while (data.size() < 4) {
        data += sock.readAll();
        if (data.size() >= 4)
            break;
        if (deadline.hasExpired())
            throw TimeServerError(Translate(QStringLiteral("Read timed out.")));
        if (!sock.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            data += sock.readAll();
            if (data.size() >= 4)
                break;
            if (sock.error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired())
                throw TimeServerError(Translate(QStringLiteral("Read timed out.")));
            // Closed before four bytes came.
            throw TimeServerError(sock.errorString());
        }
    }
    sock.abort();
    const quint32 raw = qFromBigEndian<quint32>(data.constData());
    qint64 secs = qint64(raw);
    // The 32-bit count wraps in 2036; small values then belong to the next era.
    if (secs < kEpochOffset)
        secs += qint64(1) << 32;
    return QDateTime::fromSecsSinceEpoch(secs - kEpochOffset, Qt::UTC).toLocalTime();
}
