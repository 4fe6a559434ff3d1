#pragma once
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

struct SmtpServerOptions {
    QString login, password;  // set: the server asks for AUTH
    bool tls = false;         // offer STARTTLS with a throw-away certificate
    QString refuse;           // a recipient the server turns down
    bool smtps = false;       // with tls: TLS from the first byte instead of STARTTLS
    bool hangAfterData = false;  // takes the message and never answers it
};

// A real SMTP server on loopback (Debian's aiosmtpd) that keeps what arrives as JSON files.
class SmtpServer {
public:
    explicit SmtpServer(const SmtpServerOptions& o = {})
    {
        QStringList args{QStringLiteral(HOURVANE_SOURCE_DIR "/tests/reports/smtp_server.py"), QStringLiteral("--out"),
                         m_dir.path()};
        if (o.tls) {
            certFile = m_dir.filePath(QStringLiteral("cert.pem"));
            const QString key = m_dir.filePath(QStringLiteral("key.pem"));
            QProcess openssl;
            openssl.setStandardOutputFile(QProcess::nullDevice());
            openssl.setStandardErrorFile(QProcess::nullDevice());
            openssl.start(
                QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), certFile});
            if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
                error = QStringLiteral("openssl could not make a certificate");
                return;
            }
            args << QStringLiteral("--tls") << certFile << key;
            if (o.smtps)
                args << QStringLiteral("--smtps");
        }
        if (o.hangAfterData)
            args << QStringLiteral("--hang-after-data");
        if (!o.login.isEmpty())
            args << QStringLiteral("--auth") << o.login << o.password;
        if (!o.refuse.isEmpty())
            args << QStringLiteral("--refuse") << o.refuse;
        // Debian's own interpreter: that is where python3-aiosmtpd lives.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start(python, args);
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 20000 && !out.contains('\n') && m_proc.state() != QProcess::NotRunning) {
            m_proc.waitForReadyRead(200);
            out += m_proc.readAllStandardOutput();
        }
        if (out.startsWith("PORT "))
            port = static_cast<quint16>(out.mid(5).trimmed().toUInt());
        else
            error = QStringLiteral("the SMTP server did not start (is python3-aiosmtpd installed?): ") +
                    QString::fromUtf8(m_proc.readAllStandardError());
    }
    ~SmtpServer()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }

    // The messages that arrived, oldest first.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> list;
        for (int n = 1;; ++n) {
            QFile f(m_dir.filePath(QStringLiteral("%1.json").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                break;
            list << QJsonDocument::fromJson(f.readAll()).object();
        }
        return list;
    }

    // Each AUTH the server received, as "MECHANISM login tls|plain", oldest first.
    QStringList authAttempts() const
    {
        QFile f(m_dir.filePath(QStringLiteral("auth.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    quint16 port = 0;
    QString certFile;
    QString error;

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};

#define START_SMTP(server)                                   \
    ASSERT_TRUE((server).error.isEmpty()) << (server).error.toStdString(); \
    ASSERT_NE((server).port, 0)

// A loopback port that nobody listens on.
inline quint16 DeadPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The JSON "parts" of a message as (type, filename, text, base64) objects.
inline QJsonObject PartOfType(const QJsonObject& message, const QString& type)
{
    for (const auto& p : message.value(QStringLiteral("parts")).toArray())
        if (p.toObject().value(QStringLiteral("type")).toString() == type)
            return p.toObject();
    return {};
}
