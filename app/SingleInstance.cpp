#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

SingleInstance::SingleInstance(QString name) : m_name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::Folder() const
{
    // The runtime folder belongs to one user's session; a shared temporary folder needs the
    // user in the names.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty())
        return dir + QLatin1Char('/') + m_name;
    return QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral("-%1").arg(getuid());
}

QString SingleInstance::LockPath() const { return Folder() + QStringLiteral(".lock"); }

QString SingleInstance::ServerName() const { return Folder() + QStringLiteral(".socket"); }

bool SingleInstance::WakeRunningCopy() const
{
    QLocalSocket s;
    s.connectToServer(ServerName());
    if (!s.waitForConnected(2000))
        return false;
    s.write("Hourvane\n");
    s.waitForBytesWritten(2000);
    s.disconnectFromServer();
    return true;
}

bool SingleInstance::Acquire()
{
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        WakeRunningCopy();
        return false;
    }
    // A copy that still answers on the socket runs, whatever became of its lock file: wake it
    // rather than take its socket away.
    if (WakeRunningCopy()) {
        m_lock->unlock();
        return false;
    }
    // Nobody answers: whatever lies there was left by a copy that died.
    QLocalServer::removeServer(ServerName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* c = m_server->nextPendingConnection()) {
            connect(c, &QLocalSocket::readyRead, this, [this, c] {
                if (c->readAll().startsWith("Hourvane"))
                    emit wakeRequested();
                c->deleteLater();
            });
            connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        }
    });
    m_server->listen(ServerName());
    return true;
}
