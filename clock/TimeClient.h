#pragma once
#include <QDateTime>
#include <QString>
#include <stdexcept>

// The time server could not give the time; the text is the message to show.
class TimeServerError : public std::runtime_error {
public:
    explicit TimeServerError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Asks a Time Protocol (RFC 868, TCP) server for the time. The host may carry a port
// ("host:port"; 37 otherwise). Throws TimeServerError after timeoutMs without an answer.
QDateTime GetTimeServerTime(const QString& server, int timeoutMs = 4000);
