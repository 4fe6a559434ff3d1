#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The terminal's side of the clock on the session bus, in a module of its own
// (libhourvane-bus.so) so that a command maps Qt D-Bus only when it talks to a running clock.
// 1 when the running clock answered (*outcome is EncodeOutcome's line), 0 when no clock of this
// session is on the bus (or there is no session bus).
extern "C" int HourvaneAskClockBus(const QStringList* words, const QString* login, const QString* password,
                                   QByteArray* outcome);
