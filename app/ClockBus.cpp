/*
 * Serves the running window's clock on the session bus. TClockBus registers itself under a fixed
 * path and service name and checks each caller's login without disturbing the window's own login.
 * It then hands the command words, encoded as the terminal encodes them, to the runner the window
 * supplied, and decodes the answer into exit code, output and messages. The desktop slots build
 * command words and all go through Run. NotifyDesktop sends desktop notifications without waiting
 * for the server.
 */
#include "app/ClockBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app/Verbs.h"
#include "security/Login.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// The terminal's rule for a command's login, without taking the window's own login over:
// nothing with logins off, else the login and its password (a blank login where logins are
// not forced).
bool CallerMayCommand(const QString& login, const QString& password, QString* error)
{
    // With security off any caller may command, and the password is not looked at.
    if (!SecurityOn())
        return true;
    if (login.isEmpty()) {
        if (!Config->ForceLogin)
            return true;
        *error = QStringLiteral("logins are on: give a login and its password");
        return false;
    }
    // Saved so the window's own signed-in login and level are put back after the caller's check,
    // whatever the check leaves in Config, an exception included.
    const QString keptLogin = Config->LoginID;
    const QChar keptLevel = Config->SecurityLevel;
    // Starts as no such login, so an exception from the lookup still refuses; the exception's text
    // is already in *error, which keeps the generic Invalid Login from replacing it.
    int r = LoginNoSuchLogin;
    try {
        r = CheckLogin(MatchListedLogin(LoginList(), login), password);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    // Checking a caller's password changes nothing of the window's own login.
    Config->LoginID = keptLogin;
    Config->SecurityLevel = keptLevel;
    if (r == LoginWrongPassword)
        *error = Translate(QStringLiteral("Invalid Password."));
    else if (r == LoginNoSuchLogin && error->isEmpty())
        *error = Translate(QStringLiteral("Invalid Login."));
    return r == LoginAccepted;
}
}  // namespace

TClockBus::TClockBus(Runner run, QObject* parent) : QObject(parent), m_run(std::move(run)) {}

TClockBus::~TClockBus()
{
    // Only an object that Register fully completed is taken down, so a clock whose registration
    // failed makes no unregister calls.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kClockBusPath));
        bus.unregisterService(QString::fromLatin1(kClockBusService));
    }
}

bool TClockBus::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Every public slot and signal is exported as it stands, so Command, PunchIn, PunchOut, Status
    // and the three signals make up the bus interface.
    if (!bus.registerObject(QString::fromLatin1(kClockBusPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    // When the service name is refused, for example because another clock of this user holds it,
    // the object is taken off again so nothing half-registered stays on the connection.
    if (!bus.registerService(QString::fromLatin1(kClockBusService))) {
        bus.unregisterObject(QString::fromLatin1(kClockBusPath));
        return false;
    }
    m_registered = true;
    return true;
}

int TClockBus::Command(const QStringList& words, const QString& login, const QString& password, QString& output,
                       QStringList& messages)
{
    QString error;
    // The login is checked before the window runs anything; a refusal comes back as ExitFailed
    // with the reason as the only message.
    if (!CallerMayCommand(login, password, &error)) {
        messages = {error};
        return ExitFailed;
    }
    // A blank login is handed over as the window's current login, so a call without a login runs
    // as whoever is signed in to the window.
    const std::optional<VerbOutcome> o = DecodeOutcome(m_run(EncodeVerbCall(words, login.isEmpty() ? Config->LoginID : login)));
    if (!o) {
        messages = {QStringLiteral("the running window gave no answer")};
        return ExitFailed;
    }
    output = o->out;
    messages = o->messages;
    return o->exitCode;
}

QString TClockBus::Run(const QStringList& words)
{
    QString output;
    QStringList messages;
    // Only a call that arrived over D-Bus can get an error reply; once one is sent, the returned
    // output is not delivered to the caller.
    if (Command(words, {}, {}, output, messages) != ExitOk && calledFromDBus())
        sendErrorReply(QStringLiteral("io.github.hourvane.Clock.Failed"), messages.join(QLatin1Char('\n')));
    return output;
}

QString TClockBus::PunchIn(const QString& project, const QString& client, const QString& task, const QString& comment)
{
    QStringList words{QStringLiteral("punch"), QStringLiteral("in")};
    // Empty fields are left out instead of being passed as empty option values, so PunchIn("P",
    // "", "", "") becomes punch in --project P.
    for (const auto& [option, value] : {std::pair{"--project", project}, std::pair{"--client", client},
                                        std::pair{"--task", task}, std::pair{"--comment", comment}})
        if (!value.isEmpty())
            words << QString::fromLatin1(option) << value;
    return Run(words);
}

QString TClockBus::PunchOut(const QString& comment)
{
    QStringList words{QStringLiteral("punch"), QStringLiteral("out")};
    if (!comment.isEmpty())
        words << QStringLiteral("--comment") << comment;
    return Run(words);
}

QString TClockBus::Status() { return Run({QStringLiteral("status"), QStringLiteral("--json")}); }

void NotifyDesktop(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or a notification server, the notification is dropped silently.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")))
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The 0 asks for a new notification rather than replacing one, and -1 leaves the display time
    // to the server.
    m << QStringLiteral("Hourvane") << 0u << QStringLiteral("hourvane") << summary << body << QStringList()
      << QVariantMap() << -1;
    // NoBlock: the caller does not wait for the server's reply.
    bus.call(m, QDBus::NoBlock);
}
