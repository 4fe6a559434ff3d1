#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

// One running copy per user session: a lock file in the user's runtime folder, and beside it a
// local socket through which a second copy wakes the first before it ends.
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

signals:
    void wakeRequested();

private:
    // The runtime folder and the name, without the ending.
    QString Folder() const;
    // True when a running copy answered on the socket and was told to wake.
    bool WakeRunningCopy() const;

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
