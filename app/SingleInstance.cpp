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

QString SingleInstance::LockPath() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

QString SingleInstance::ServerName() const
{
    // The lock folder is per user, so the socket name follows it.
    return QStringLiteral("%1-%2").arg(m_name).arg(getuid());
}

bool SingleInstance::Acquire()
{
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        QLocalSocket s;
        s.connectToServer(ServerName());
        if (s.waitForConnected(2000)) {
            s.write("Hourvane\n");
            s.waitForBytesWritten(2000);
            s.disconnectFromServer();
        }
        return false;
    }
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
