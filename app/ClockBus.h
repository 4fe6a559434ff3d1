#pragma once
#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The running clock on the desktop's session bus, for panel applets, keyboard shortcuts and
// scripts, and for the terminal commands while a clock window runs. Every call runs the same
// clock command the terminal would; logins apply as on the command line (the login and its
// password when logins are on).
inline constexpr const char* kClockBusService = "io.github.hourvane.Clock";
inline constexpr const char* kClockBusPath = "/io/github/hourvane/Clock";

class TClockBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.hourvane.Clock")
public:
    // run: the window's answer to a command handed over (words and login encoded as the
    // terminal hands them over), the encoded outcome back.
    using Runner = std::function<QByteArray(const QByteArray& call)>;
    TClockBus(Runner run, QObject* parent = nullptr);
    ~TClockBus() override;
    // False without a session bus or when another clock of this user holds the name.
    bool Register();

public slots:
    // Any clock command as on the command line ("punch", "in", "--project", "P" ...); the exit
    // code as the terminal's, with what it prints and what the rules said.
    int Command(const QStringList& words, const QString& login, const QString& password, QString& output,
                QStringList& messages);
    // The same for the commands a desktop action needs, when no login is asked for; a failure is
    // the call's error reply with the reason.
    QString PunchIn(const QString& project, const QString& client, const QString& task, const QString& comment);
    QString PunchOut(const QString& comment);
    // The running charge and the day's and the project's totals, as `status --json`.
    QString Status();

signals:
    void Punched(bool in, const QString& project);
    void DepositWarning(const QString& text);
    void AutoPunchedOut(const QString& project);

private:
    QString Run(const QStringList& words);
    Runner m_run;
    bool m_registered = false;
};

// A desktop notification (org.freedesktop.Notifications) when the desktop offers it; nothing
// otherwise.
void NotifyDesktop(const QString& summary, const QString& body);
