/*
 * Hands a terminal command to a clock window already running in this session by calling its
 * Command method on the session bus. The reply becomes the same encoded outcome line the window's
 * other paths return. A return of 0 means no window holds the name and the caller goes on without
 * it; 1 means *outcome was filled, a failure included.
 */
#include "app/BusClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app/Verbs.h"

extern "C" int HourvaneAskClockBus(const QStringList* words, const QString* login, const QString* password,
                                   QByteArray* outcome)
{
    const QString service = QStringLiteral("io.github.hourvane.Clock");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return 0;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/io/github/hourvane/Clock"), service,
                                                       QStringLiteral("Command"));
    call << *words << *login << *password;
    // A punch waits for the database like the window's own; a minute covers a busy server.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
    VerbOutcome o;
    // A window does hold the name here, so an error reply, or a reply without Command's three
    // out-values, becomes a failed outcome instead of a fallback.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 3) {
        o.exitCode = ExitFailed;
        o.messages << (reply.errorMessage().isEmpty() ? QStringLiteral("the running window gave no answer")
                                                      : reply.errorMessage());
    } else {
        o.exitCode = reply.arguments().at(0).toInt();
        o.out = reply.arguments().at(1).toString();
        o.messages = reply.arguments().at(2).toStringList();
    }
    *outcome = EncodeOutcome(o);
    return 1;
}
