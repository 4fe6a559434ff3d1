#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The SMTP password, fetched on its first read: looking it up means loading the secret store's
// libraries and a D-Bus round trip, which a start that sends no mail should not pay for.
// Reads as a QString; copies share the one lookup.
class TMailPassword {
public:
    TMailPassword() = default;
    TMailPassword(const QString& text);
    TMailPassword(const char* text);
    // A value that `fetch` gives on the first read (from any thread, once).
    static TMailPassword Deferred(std::function<QString()> fetch);

    const QString& Text() const;
    operator QString() const { return Text(); }
    bool isEmpty() const { return Text().isEmpty(); }
    void clear() { *this = TMailPassword(); }
    // False while a deferred value has not been read yet.
    bool IsFetched() const;

    friend bool operator==(const TMailPassword& a, const QString& b) { return a.Text() == b; }
    friend bool operator==(const TMailPassword& a, const char* b) { return a.Text() == QString::fromUtf8(b); }

private:
    struct State;
    std::shared_ptr<State> m_state;  // null: empty
};

// How the connection to the SMTP server is protected. A password never crosses a connection
// that is not encrypted unless the user chose None.
enum class SmtpSecurity {
    StartTls,  // plain connect, then STARTTLS, which the server must offer
    Smtps,     // TLS from the first byte (usually port 465)
    None,      // STARTTLS when offered, else in the clear
};
// The settings' word for each choice, and back; an unknown or missing word is STARTTLS, or SMTPS
// on port 465, which was always spoken with TLS from the start.
QString SmtpSecurityName(SmtpSecurity security);
SmtpSecurity SmtpSecurityFromName(const QString& name, quint16 port);

// The shared mail object: its settings and the message it sends. The sending lives in
// mail/MailSender.h (SendEmail over this object).
class TMail {
public:
    QString HostAddress = QStringLiteral("mail");
    quint16 SMTPPort = 25;
    bool UseMAPI = false;  // through the desktop's mail program instead of SMTP
    SmtpSecurity Security = SmtpSecurity::StartTls;
    bool Authentication = false;
    QString EMailLoginID;
    TMailPassword EMailPassword;  // in the clear only in memory
    QString MachineDataPath;
    std::function<QString(const QString&)> Translate;

    // The message: recipient lists are separated by "," or ";".
    QString Too, CC, BCC;
    QString From;
    QString Subject, Body;
    QString Attachment;  // one file, empty for none

    QString LastMailError;  // empty after a success
};

// The SMTP password in the desktop's secret store (the Secret Service), one entry per server
// and login. Where no secret store answers, the user's own settings file keeps its enciphered
// form (never the shared one, which goes into every backup).
bool MailSecretStoreAvailable();
// Empty optional when the store is unavailable or holds nothing for this server and login.
std::optional<QString> LookupMailPassword(const QString& host, const QString& login);
// False when the store is unavailable or refused; an empty password removes the entry.
bool StoreMailPassword(const QString& host, const QString& login, const QString& password);
