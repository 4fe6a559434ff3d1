#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "mail/MailSettings.h"

// Seconds an unanswering server is waited for: to connect and greet, and for each later reply.
constexpr int kSmtpConnectTimeoutSecs = 15;
constexpr int kSmtpReplyTimeoutSecs = 60;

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
    SmtpSecurity security = SmtpSecurity::StartTls;
    int connectTimeoutSecs = kSmtpConnectTimeoutSecs;
    int replyTimeoutSecs = kSmtpReplyTimeoutSecs;
};

// The server, login and message a mail's settings describe.
SmtpMessage SmtpMessageOf(const TMail& mail);

// Each step of the SMTP dialogue, for a status box; secrets are already masked.
using SmtpStatus = std::function<void(const QString& line)>;

// How a send ended. Made on any thread; its text is made on the caller's (SmtpResultText).
struct SmtpResult {
    enum class Failure { None, Refused, NoStartTls, Cancelled, TimedOut, Other };
    Failure failure = Failure::None;
    QString detail;  // the server's reply line, or the mail library's words
    bool ok() const { return failure == Failure::None; }
};

// Sends through libcurl with the message's security and time-outs. Safe to run on a worker
// thread: it shows and translates nothing, and `status` is called on that thread. Setting
// `*cancel` ends the dialogue within about a second.
SmtpResult RunSmtp(const SmtpMessage& message, const SmtpStatus& status = {},
                   const std::atomic<bool>* cancel = nullptr);
// What went wrong, for the user: why a send was refused before the password could leave in the
// clear, a server's refusal as its own reply line. Empty on success.
QString SmtpResultText(const SmtpResult& result);
// RunSmtp on this thread; the error text, empty on success.
QString SendSmtp(const SmtpMessage& message, const SmtpStatus& status = {});

// Who runs a send for SendEmail: a window runs it on a worker thread behind a progress window.
using SmtpRunner = std::function<SmtpResult(const SmtpMessage& message, const SmtpStatus& status)>;

// Certificates trusted for STARTTLS besides the system's (tests use a throw-away one).
void SetSmtpCaFile(const QString& path);

// True when a body is sent as HTML: it holds "<html>" in lower case.
bool IsHtmlBody(const QString& body);
// The addresses of a recipient list, display names dropped.
QStringList MailAddresses(const QString& list);

// The desktop's mail program (xdg-email) instead of SMTP. The launcher starts a program detached
// and says whether it started; tests install their own.
using MailClientLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetMailClientLauncher(MailClientLauncher launcher);
// Hands the message to the mail program without waiting for it. False, and said, only when the
// program could not be started: what the person then does with the message is the program's.
bool SendThroughMailClient(const QString& subject, const QString& body, const QString& attachment,
                           const QString& to);

// Sends the message held in the mail object, by SMTP (through `run` when given) or the mail
// program, and logs it to "Quillpost.log" in its MachineDataPath. False on failure with the
// reason in LastMailError.
bool SendEmail(TMail& mail, const SmtpRunner& run = {});
