#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include "base/AtomicFile.h"
#include "reports/MailSender.h"
#include "settings/Config.h"
#include "SmtpServer.h"
#include "TestEnv.h"

namespace {

QString ReadLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray raw = f.readAll();
    if (raw.startsWith("\xFF\xFE"))
        raw.remove(0, 2);
    return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
}

// The shared mail object pointed at the loopback server with a ready message.
TMail& MailTo(quint16 port)
{
    TMail& m = Config->Mail;
    m.HostAddress = QStringLiteral("127.0.0.1");
    m.SMTPPort = port;
    m.From = QStringLiteral("clock@example.org");
    m.Too = QStringLiteral("boss@example.org");
    m.CC.clear();
    m.BCC.clear();
    m.Subject = QStringLiteral("Weekly hours");
    m.Body = QStringLiteral("Hours attached.");
    m.Attachment.clear();
    return m;
}

QString MailLog() { return ReadLog(Config->Mail.MachineDataPath + QStringLiteral("Quillpost.log")); }

}  // namespace

TEST(MailSend, HtmlOnlyWithTheLowerCaseTag)
{
    TestEnv env(false);
    SmtpServer server;
    START_SMTP(server);
    struct Case {
        const char* body;
        const char* type;
    } cases[] = {{"<html><body><b>Done</b></body></html>", "text/html"},
                 {"<HTML><BODY><B>Done</B></BODY></HTML>", "text/plain"},
                 {"Grüße, first line\nsecond line", "text/plain"}};
    for (const Case& c : cases) {
        TMail& m = MailTo(server.port);
        m.Body = QString::fromUtf8(c.body);
        ASSERT_TRUE(SendEmail(m)) << m.LastMailError.toStdString();
        EXPECT_TRUE(m.LastMailError.isEmpty());
        const QJsonObject part = PartOfType(server.messages().constLast(), QString::fromLatin1(c.type));
        ASSERT_FALSE(part.isEmpty()) << c.body;
        EXPECT_EQ(part.value("text").toString().replace("\r\n", "\n"), m.Body) << c.body;
    }
    EXPECT_EQ(server.messages().size(), 3);
    EXPECT_TRUE(MailLog().contains("E-Mail sent: Weekly hours boss@example.org"));
}

TEST(MailSend, RecipientsReceiptAndAttachment)
{
    TestEnv env(false);
    SmtpServer server;
    START_SMTP(server);
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i % 256);
    const QString file = env.home() + QStringLiteral("/Backup 2026.zip");
    ASSERT_TRUE(AtomicFile::Write(file, bytes).ok);

    TMail& m = MailTo(server.port);
    m.Too = QStringLiteral("Boss <boss@example.org>; second@example.org");
    m.CC = QStringLiteral("copy@example.org");
    m.BCC = QStringLiteral("hidden@example.org");
    m.Subject = QStringLiteral("Sicherung für März");
    m.Attachment = file;
    ASSERT_TRUE(SendEmail(m)) << m.LastMailError.toStdString();

    ASSERT_EQ(server.messages().size(), 1);
    const QJsonObject msg = server.messages().constFirst();
    const QJsonObject headers = msg.value("headers").toObject();
    QStringList rcpt;
    for (const auto& r : msg.value("rcpt_tos").toArray())
        rcpt << r.toString();
    EXPECT_EQ(rcpt, QStringList({"boss@example.org", "second@example.org", "copy@example.org", "hidden@example.org"}));
    EXPECT_EQ(msg.value("mail_from").toString(), "clock@example.org");
    EXPECT_EQ(headers.value("Cc").toString(), "copy@example.org");
    EXPECT_EQ(headers.value("Subject").toString(), m.Subject);
    EXPECT_EQ(headers.value("Disposition-Notification-To").toString(), "clock@example.org");
    // A blind copy reaches its reader without showing in the message.
    EXPECT_FALSE(QJsonDocument(headers).toJson().contains("hidden@example.org"));
    const QJsonObject attached = PartOfType(msg, "application/octet-stream");
    EXPECT_EQ(attached.value("filename").toString(), "Backup 2026.zip");
    EXPECT_EQ(QByteArray::fromBase64(attached.value("base64").toString().toLatin1()), bytes);
    EXPECT_EQ(PartOfType(msg, "text/plain").value("text").toString().trimmed(), "Hours attached.");
}

TEST(MailSend, LoginOverStartTlsWithoutShowingThePassword)
{
    TestEnv env(false);
    SmtpServer server({QStringLiteral("ann"), QStringLiteral("s3cret-Pw"), true, {}});
    START_SMTP(server);
    SetSmtpCaFile(server.certFile);
    SmtpMessage m{QStringLiteral("127.0.0.1"), server.port, true, QStringLiteral("ann"), QStringLiteral("s3cret-Pw"),
                  QStringLiteral("clock@example.org"), QStringLiteral("boss@example.org")};
    m.subject = QStringLiteral("Hello");
    QStringList dialogue;
    const QString error = SendSmtp(m, [&](const QString& line) { dialogue << line; });
    SetSmtpCaFile({});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << dialogue.join('\n').toStdString();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages()[0].value("login").toString(), "ann");
    EXPECT_TRUE(server.messages()[0].value("tls").toBool());

    const QString all = dialogue.join('\n');
    EXPECT_TRUE(all.contains("> STARTTLS")) << all.toStdString();
    EXPECT_TRUE(all.contains("> AUTH ")) << all.toStdString();
    EXPECT_TRUE(all.contains("< 235")) << all.toStdString();
    for (const QByteArray& secret : {QByteArray("s3cret-Pw"), QByteArray("s3cret-Pw").toBase64(),
                                     QByteArray("ann\0ann\0s3cret-Pw", 17).toBase64(),
                                     QByteArray("\0ann\0s3cret-Pw", 14).toBase64()})
        EXPECT_FALSE(all.contains(QString::fromLatin1(secret))) << all.toStdString();
}

TEST(MailSend, WrongPasswordAndRefusedRecipientKeepTheServersText)
{
    TestEnv env(false);
    SmtpServer server({QStringLiteral("ann"), QStringLiteral("right"), false, QStringLiteral("nobody@example.org")});
    START_SMTP(server);
    struct Case {
        const char* password;
        const char* to;
        const char* reply;
    } cases[] = {{"wrong", "boss@example.org", "535"},
                 {"right", "nobody@example.org", "550 5.1.1 <nobody@example.org>: Recipient address rejected"}};
    for (const Case& c : cases) {
        TMail& m = MailTo(server.port);
        m.Authentication = true;
        m.EMailLoginID = QStringLiteral("ann");
        m.EMailPassword = QString::fromLatin1(c.password);
        m.Too = QString::fromLatin1(c.to);
        EXPECT_FALSE(SendEmail(m));
        EXPECT_TRUE(m.LastMailError.startsWith(QString::fromLatin1(c.reply))) << m.LastMailError.toStdString();
        EXPECT_TRUE(MailLog().contains(m.LastMailError));
    }
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_FALSE(MailLog().contains("wrong"));
    EXPECT_FALSE(MailLog().contains("E-Mail sent:"));
}

TEST(MailSend, SilentOrAbsentServerFailsWithinTheTimeOut)
{
    TestEnv env(false);
    // Takes the connection but never greets: a host that does not answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    for (quint16 port : {silent.serverPort(), DeadPort()}) {
        TMail& m = MailTo(port);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(SendEmail(m));
        EXPECT_LT(t.elapsed(), (kSmtpConnectTimeoutSecs + 3) * 1000);
        EXPECT_FALSE(m.LastMailError.isEmpty());
    }
}

TEST(MailSend, MissingSettingsAreReportedAndLogged)
{
    TestEnv env(false);
    struct Case {
        const char* host;
        const char* from;
        bool translate;
        const char* error;
    } cases[] = {{"", "clock@example.org", true, "No SMTP Mail Host setting entered."},
                 {"", "", true, "No SMTP Mail Host setting entered."},
                 {"127.0.0.1", "", true, "No Default From Address setting entered."},
                 {"127.0.0.1", "clock@example.org", false, "Translate function undefined"}};
    for (const Case& c : cases) {
        TMail m = Config->Mail;
        m.HostAddress = QString::fromLatin1(c.host);
        m.From = QString::fromLatin1(c.from);
        if (!c.translate)
            m.Translate = nullptr;
        EXPECT_FALSE(SendEmail(m));
        EXPECT_EQ(m.LastMailError, QString::fromLatin1(c.error));
    }
    const QStringList lines = MailLog().split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"No SMTP Mail Host setting entered.", "No SMTP Mail Host setting entered.",
                                  "No Default From Address setting entered."}));
}

TEST(MailClient, HandsTheMessageToXdgEmail)
{
    TestEnv env(false);
    QString program;
    QStringList args;
    int exitCode = 0;
    SetMailClientLauncher([&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return exitCode;
    });
    TMail& m = MailTo(0);
    m.UseMAPI = true;
    m.Attachment = QStringLiteral("/tmp/report.zip");
    m.Body = QStringLiteral("two\nlines");
    struct Case {
        int code;
        bool sent;
        const char* error;
    } cases[] = {{0, true, ""}, {3, false, "Error sending mail (3)."}, {-1, false, "Error sending mail (-1)."}};
    for (const Case& c : cases) {
        exitCode = c.code;
        env.messages.clear();
        EXPECT_EQ(SendEmail(m), c.sent);
        EXPECT_EQ(program, "xdg-email");
        EXPECT_EQ(args, QStringList({"--utf8", "--subject", "Weekly hours", "--body", "two\nlines", "--attach",
                                     "/tmp/report.zip", "boss@example.org"}));
        EXPECT_EQ(m.LastMailError, QString::fromLatin1(c.error));
        EXPECT_EQ(env.messageTexts(), c.sent ? QStringList() : QStringList{QString::fromLatin1(c.error)});
    }
    SetMailClientLauncher({});
}

TEST(MailAddresses, ListsSplitOnCommaAndSemicolon)
{
    EXPECT_EQ(MailAddresses(" a@x.org, Bee <b@x.org> ;c@x.org;; "), QStringList({"a@x.org", "b@x.org", "c@x.org"}));
    EXPECT_TRUE(MailAddresses("  ").isEmpty());
}
