#pragma once
#include <QString>
#include <functional>
#include <optional>

// The shared mail object: its settings and the message it sends. The sending lives in
// reports/MailSender.h (SendEmail over this object).
class TMail {
public:
    QString HostAddress = QStringLiteral("mail");
    quint16 SMTPPort = 25;
    bool UseMAPI = false;  // through the desktop's mail program instead of SMTP
    bool Authentication = false;
    QString EMailLoginID;
    QString EMailPassword;  // in the clear only in memory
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
// and login. Where no secret store answers, the settings file keeps its enciphered form.
bool MailSecretStoreAvailable();
// Empty optional when the store is unavailable or holds nothing for this server and login.
std::optional<QString> LookupMailPassword(const QString& host, const QString& login);
// False when the store is unavailable or refused; an empty password removes the entry.
bool StoreMailPassword(const QString& host, const QString& login, const QString& password);
