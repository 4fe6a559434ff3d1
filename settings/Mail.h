#pragma once
#include <QString>
#include <functional>

// Mail sender settings; the sending itself comes with the mail window.
class TMail {
public:
    QString HostAddress = QStringLiteral("mail");
    quint16 SMTPPort = 25;
    bool UseMAPI = false;
    bool Authentication = false;
    QString EMailLoginID;
    QString EMailPassword;  // in the clear only in memory
    QString MachineDataPath;
    std::function<QString(const QString&)> Translate;
};
