#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

// One running copy per user session: a file lock in the user's runtime folder, and beside it a
// local socket through which a second copy wakes the first, or hands it a command from the
// terminal and waits for the answer. Plain POSIX locks and sockets: nothing is written or
// synced to take the lock, and no network library is needed.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name = QStringLiteral("HourvaneMutex"));
    ~SingleInstance() override;

    // True when this is the first copy. Otherwise the first copy has been woken.
    bool Acquire();
    QString LockPath() const;
    // The socket's full path.
    QString ServerName() const;

    // The first copy's answer to a request (one line without line breaks), or nothing when no
    // copy listens or it gave no answer within the time.
    std::optional<QByteArray> Ask(const QByteArray& request, int timeoutMs) const;
    // How the first copy answers requests; without one they get an empty answer.
    void SetRequestHandler(std::function<QByteArray(const QByteArray& request)> handler)
    {
        m_handler = std::move(handler);
    }

signals:
    void wakeRequested();

private:
    struct Connection;
    // The runtime folder and the name, without the ending.
    QString Folder() const;
    // True when a running copy answered on the socket and was told to wake.
    bool WakeRunningCopy() const;
    void Listen();
    void AcceptConnections();
    void ReadConnection(int fd);
    void DropConnection(int fd);

    QString m_name;
    int m_lockFd = -1;
    int m_serverFd = -1;
    QSocketNotifier* m_serverNotifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::function<QByteArray(const QByteArray&)> m_handler;
};
