#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

// One running copy per user session: a lock file in the runtime folder, and a local socket
// through which a second copy wakes the first before it ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name = QStringLiteral("HourvaneMutex"));
    ~SingleInstance() override;

    // True when this is the first copy. Otherwise the first copy has been woken.
    bool Acquire();
    QString LockPath() const;
    QString ServerName() const;

signals:
    void wakeRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
