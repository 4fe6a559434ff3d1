#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "settings/Mail.h"

// One message for an SMTP server. Recipient lists are separated by "," or ";"; an address may
// carry a display name ("Ann <ann@example.org>").
struct SmtpMessage {
    QString host;
    quint16 port = 25;
    bool authentication = false;
    QString login, password;
    QString from;
    QString to, cc, bcc;
    QString subject, body;
    QString attachment;
};

// The server, login and message a mail's settings describe.
SmtpMessage SmtpMessageOf(const TMail& mail);

// Each step of the SMTP dialogue, for a status box; secrets are already masked.
using SmtpStatus = std::function<void(const QString& line)>;

// Sends through libcurl: STARTTLS when the server offers it, a connect time-out of a few
// seconds. Returns the error text, empty on success; a server's refusal is its own reply line.
QString SendSmtp(const SmtpMessage& message, const SmtpStatus& status = {});

// Seconds an unanswering server is waited for.
constexpr int kSmtpConnectTimeoutSecs = 5;
// Certificates trusted for STARTTLS besides the system's (tests use a throw-away one).
void SetSmtpCaFile(const QString& path);

// True when a body is sent as HTML: it holds "<html>" in lower case.
bool IsHtmlBody(const QString& body);
// The addresses of a recipient list, display names dropped.
QStringList MailAddresses(const QString& list);

// The desktop's mail program (xdg-email) instead of SMTP. The launcher runs a program and returns
// its exit code, or -1 when it could not start; tests install their own.
using MailClientLauncher = std::function<int(const QString& program, const QStringList& arguments)>;
void SetMailClientLauncher(MailClientLauncher launcher);
// Hands the message to the mail program; a failure shows "Error sending mail (code)."
bool SendThroughMailClient(const QString& subject, const QString& body, const QString& attachment,
                           const QString& to);

// Sends the message held in the mail object, by SMTP or the mail program, and logs it to
// "Quillpost.log" in its MachineDataPath. False on failure with the reason in LastMailError.
bool SendEmail(TMail& mail);
