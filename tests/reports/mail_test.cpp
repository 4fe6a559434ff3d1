/*
 * Tests sending mail through a local SMTP test server that records each received message as JSON,
 * and also cover the desktop mail-program path and address-list splitting. Most tests build a
 * TestEnv, start a SmtpServer with START_SMTP, point the shared Config->Mail at it through MailTo,
 * and send with SendEmail or the lower-level SendSmtp and RunSmtp. They then check the server's
 * recorded messages and login attempts, the dialogue lines passed to the callback, and the log
 * read back by MailLog. Tests that need TLS pass the server's certificate to SetSmtpCaFile before
 * sending and clear it again afterwards.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>
#include <thread>

#include "base/AtomicFile.h"
#include "mail/MailSender.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "SmtpServer.h"
#include "TestEnv.h"

namespace {

// Reads the whole file as UTF-16LE text. A file that cannot be opened gives an empty string, so a
// later contains() check fails instead of the test stopping.
QString ReadLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray raw = f.readAll();
    // Drops the two-byte little-endian byte order mark so it does not become a leading character
    // of the decoded text.
    if (raw.startsWith("\xFF\xFE"))
        raw.remove(0, 2);
    return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
}

// The shared mail object pointed at the loopback server with a ready message. The test server
// speaks plain SMTP unless told otherwise, so the plain connection is chosen here.
TMail& MailTo(quint16 port)
{
    // This is a reference to the shared Config->Mail, so changes a caller makes after MailTo stay
    // for the next call. Fields not reset here, such as Authentication or UseMAPI, keep what an
    // earlier case in the same test set.
    TMail& m = Config->Mail;
    m.HostAddress = QStringLiteral("127.0.0.1");
    m.SMTPPort = port;
    m.Security = SmtpSecurity::None;
    m.From = QStringLiteral("clock@example.org");
    m.Too = QStringLiteral("boss@example.org");
    m.CC.clear();
    m.BCC.clear();
    m.Subject = QStringLiteral("Weekly hours");
    m.Body = QStringLiteral("Hours attached.");
    m.Attachment.clear();
    return m;
}

// The log file sits in Mail.MachineDataPath and is read fresh on every call, so each check sees
// every line written so far in the test.
QString MailLog() { return ReadLog(Config->Mail.MachineDataPath + QStringLiteral("Quillpost.log")); }

}  // namespace

// Only a body whose tags are lower case goes out as a text/html part. The upper-case version and
// the non-ASCII plain text each go out as text/plain, and every body must come back unchanged.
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
        // constLast is used because the server keeps every message of the test, and each case
        // checks the one it just sent.
        const QJsonObject part = PartOfType(server.messages().constLast(), QString::fromLatin1(c.type));
        ASSERT_FALSE(part.isEmpty()) << c.body;
        // SMTP carries lines ending in CRLF, so those are turned back into LF before comparing
        // with the body that was set.
        EXPECT_EQ(part.value("text").toString().replace("\r\n", "\n"), m.Body) << c.body;
    }
    // One delivered message per case, three in all.
    EXPECT_EQ(server.messages().size(), 3);
    // After a successful send the log holds "E-Mail sent:" followed by the subject and the To
    // address.
    EXPECT_TRUE(MailLog().contains("E-Mail sent: Weekly hours boss@example.org"));
}

TEST(MailSend, RecipientsReceiptAndAttachment)
{
    TestEnv env(false);
    SmtpServer server;
    START_SMTP(server);
    QByteArray bytes;
    // Gives 3000 bytes that repeat 0 to 255, so every byte value appears and the attachment must
    // survive base64 transfer exactly.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i % 256);
    // The space in the file name checks that the attachment's name arrives whole.
    const QString file = env.home() + QStringLiteral("/Backup 2026.zip");
    ASSERT_TRUE(AtomicFile::Write(file, bytes).ok);

    TMail& m = MailTo(server.port);
    // A display name and a semicolon separator: only the bare addresses may reach the envelope.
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
    // Envelope recipients come in the order To, CC, BCC, and the display name is gone.
    EXPECT_EQ(rcpt, QStringList({"boss@example.org", "second@example.org", "copy@example.org", "hidden@example.org"}));
    EXPECT_EQ(msg.value("mail_from").toString(), "clock@example.org");
    EXPECT_EQ(headers.value("Cc").toString(), "copy@example.org");
    EXPECT_EQ(headers.value("Subject").toString(), m.Subject);
    // Asks for a read receipt sent back to the From address.
    EXPECT_EQ(headers.value("Disposition-Notification-To").toString(), "clock@example.org");
    // A blind copy reaches its reader without showing in the message.
    EXPECT_FALSE(QJsonDocument(headers).toJson().contains("hidden@example.org"));
    const QJsonObject attached = PartOfType(msg, "application/octet-stream");
    EXPECT_EQ(attached.value("filename").toString(), "Backup 2026.zip");
    EXPECT_EQ(QByteArray::fromBase64(attached.value("base64").toString().toLatin1()), bytes);
    // trimmed() allows for a line ending added after the body text.
    EXPECT_EQ(PartOfType(msg, "text/plain").value("text").toString().trimmed(), "Hours attached.");
}

TEST(MailSend, LoginOverStartTlsWithoutShowingThePassword)
{
    TestEnv env(false);
    // Options are the login name, the password, whether the server offers STARTTLS, and a refused
    // recipient (none here).
    SmtpServer server({QStringLiteral("ann"), QStringLiteral("s3cret-Pw"), true, {}});
    START_SMTP(server);
    // Makes the client trust the server's own certificate. It is cleared before the first ASSERT,
    // so a failing check that returns early cannot leave it set for later tests.
    SetSmtpCaFile(server.certFile);
    // Fields in order: host, port, whether to log in, login name, password, From, To.
    SmtpMessage m{QStringLiteral("127.0.0.1"), server.port, true, QStringLiteral("ann"), QStringLiteral("s3cret-Pw"),
                  QStringLiteral("clock@example.org"), QStringLiteral("boss@example.org")};
    m.subject = QStringLiteral("Hello");
    QStringList dialogue;
    // SendSmtp returns the error text, which is empty on success. The callback receives every
    // dialogue line, marked "> " for lines sent and "< " for lines received.
    const QString error = SendSmtp(m, [&](const QString& line) { dialogue << line; });
    SetSmtpCaFile({});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << dialogue.join('\n').toStdString();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages()[0].value("login").toString(), "ann");
    // The server records that the login arrived over TLS.
    EXPECT_TRUE(server.messages()[0].value("tls").toBool());

    const QString all = dialogue.join('\n');
    EXPECT_TRUE(all.contains("> STARTTLS")) << all.toStdString();
    EXPECT_TRUE(all.contains("> AUTH ")) << all.toStdString();
    EXPECT_TRUE(all.contains("< 235")) << all.toStdString();
    // Besides the plain password and its base64, this covers base64 of both AUTH PLAIN forms, with
    // and without the authorization name. The lengths 17 (3+1+3+1+9) and 14 (1+3+1+9) count the
    // embedded NUL bytes, which a plain char* constructor would stop at.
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
        // The same server text is written to the log.
        EXPECT_TRUE(MailLog().contains(m.LastMailError));
    }
    // Neither case may deliver anything.
    EXPECT_TRUE(server.messages().isEmpty());
    // The password tried must never be written to the log.
    EXPECT_FALSE(MailLog().contains("wrong"));
    EXPECT_FALSE(MailLog().contains("E-Mail sent:"));
}

TEST(MailSend, SilentOrAbsentServerFailsWithinTheTimeOut)
{
    TestEnv env(false);
    // Takes the connection but never greets: a host that does not answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Tries two ports: the silent listener, and the one DeadPort() returns.
    for (quint16 port : {silent.serverPort(), DeadPort()}) {
        TMail& m = MailTo(port);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(SendEmail(m));
        // kSmtpConnectTimeoutSecs is in seconds; 3 more seconds of slack are allowed, then the
        // total is converted to milliseconds.
        EXPECT_LT(t.elapsed(), (kSmtpConnectTimeoutSecs + 3) * 1000);
        EXPECT_FALSE(m.LastMailError.isEmpty());
    }
}

// What each choice of connection security does with each kind of server. A login never reaches
// a server over a plain connection unless "None" was chosen.
TEST(MailSecurity, APlainConnectionGetsNoLoginUnlessNoneWasChosen)
{
    TestEnv env(false);
    using F = SmtpResult::Failure;
    // One row per pairing of chosen security and kind of server. Here tls means the server offers
    // TLS, and smtps means it speaks TLS from the first byte.
    struct Case {
        const char* name;
        SmtpSecurity security;
        bool tls, smtps, login;
        F failure;
        bool delivered;
        const char* auth;  // what the server saw of the login, or nothing
    } cases[] = {
        {"STARTTLS required, plain server, login", SmtpSecurity::StartTls, false, false, true, F::NoStartTls, false, nullptr},
        {"STARTTLS required, plain server, no login", SmtpSecurity::StartTls, false, false, false, F::NoStartTls, false,
         nullptr},
        {"STARTTLS required, STARTTLS server", SmtpSecurity::StartTls, true, false, true, F::None, true, "ann tls"},
        {"SMTPS, SMTPS server", SmtpSecurity::Smtps, true, true, true, F::None, true, "ann tls"},
        {"SMTPS, plain server", SmtpSecurity::Smtps, false, false, true, F::Other, false, nullptr},
        {"None, plain server", SmtpSecurity::None, false, false, true, F::None, true, "ann plain"},
        {"None, STARTTLS server", SmtpSecurity::None, true, false, true, F::None, true, "ann tls"},
    };
    for (const Case& c : cases) {
        // A fresh server per case, so its messages and login attempts count only this case.
        SCOPED_TRACE(c.name);
        SmtpServerOptions o{QStringLiteral("ann"), QStringLiteral("s3cret-Pw"), c.tls, {}};
        o.smtps = c.smtps;
        SmtpServer server(o);
        START_SMTP(server);
        SetSmtpCaFile(server.certFile);
        SmtpMessage m{QStringLiteral("127.0.0.1"), server.port, c.login, QStringLiteral("ann"),
                      QStringLiteral("s3cret-Pw"), QStringLiteral("clock@example.org"), QStringLiteral("boss@example.org")};
        m.security = c.security;
        QStringList dialogue;
        // RunSmtp returns a SmtpResult: a failure kind plus detail text for the message.
        const SmtpResult r = RunSmtp(m, [&](const QString& line) { dialogue << line; });
        SetSmtpCaFile({});
        const QString all = dialogue.join('\n');
        EXPECT_EQ(r.failure, c.failure) << r.detail.toStdString() << "\n" << all.toStdString();
        EXPECT_EQ(server.messages().size(), c.delivered ? 1 : 0);
        // Keeps what follows the first space of the joined login attempts, for example "ann tls".
        // A case with no expected login compares against an empty string.
        EXPECT_EQ(server.authAttempts().join('|').section(' ', 1), QString::fromLatin1(c.auth ? c.auth : ""));
        if (!c.auth)
            EXPECT_FALSE(all.contains("> AUTH")) << all.toStdString();
        // When STARTTLS is missing, the client must stop before naming any sender.
        if (c.failure == F::NoStartTls) {
            EXPECT_FALSE(all.contains("> MAIL FROM")) << all.toStdString();
            // Says why, and what to choose instead.
            const QString text = SmtpResultText(r);
            EXPECT_TRUE(text.startsWith("The mail server offers no encryption (STARTTLS)")) << text.toStdString();
            EXPECT_TRUE(text.contains("SMTPS")) << text.toStdString();
        }
    }
}

TEST(MailSecurity, TheChoiceIsASharedSettingAndPort465MeansSmtpsUntilChosen)
{
    TestEnv env(false);
    // The shared ini file is saved under DataPath, so the folder must exist first.
    QDir().mkpath(Config->DataPath);
    struct Case {
        // With no stored key, port 465 reads as SMTPS and other ports as STARTTLS. A stored value
        // wins whatever its case, and an unknown value falls back to STARTTLS.
        const char* stored;  // nullptr: no such key
        int port;
        SmtpSecurity read;
    } cases[] = {{nullptr, 25, SmtpSecurity::StartTls}, {nullptr, 587, SmtpSecurity::StartTls},
                 {nullptr, 465, SmtpSecurity::Smtps},   {"None", 25, SmtpSecurity::None},
                 {"smtps", 2525, SmtpSecurity::Smtps},  {"STARTTLS", 465, SmtpSecurity::StartTls},
                 {"bogus", 25, SmtpSecurity::StartTls}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        {
            IniFile ini(Config->SharedIniFile());
            ini.Load();
            ini.WriteInteger("MailOptions", "SMTPPort", c.port);
            if (c.stored)
                ini.WriteString("MailOptions", "SMTPSecurity", c.stored);
            else
                ini.DeleteKey("MailOptions", "SMTPSecurity");
            ini.Save();
        }
        Config->LoadSettings();
        EXPECT_EQ(Config->Mail.Security, c.read);
        // The choice passes unchanged into the message built for sending.
        EXPECT_EQ(SmtpMessageOf(Config->Mail).security, c.read);
        // Saves, overwrites the in-memory value, then reloads. The value read must come back,
        // including one that was only derived from the port.
        Config->SaveSettings();
        Config->Mail.Security = SmtpSecurity::StartTls;
        Config->LoadSettings();
        EXPECT_EQ(Config->Mail.Security, c.read) << "written back as read";
    }
}

// A server that takes the whole message and never answers it (the one that held a window for
// over two minutes), and one that never even greets.
TEST(MailSend, ASilentServerTimesOutAndCancelEndsTheWaitAtOnce)
{
    TestEnv env(false);
    SmtpServerOptions o;
    // The server takes the whole message after DATA and then never replies.
    o.hangAfterData = true;
    SmtpServer server(o);
    START_SMTP(server);
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    SmtpMessage m{QStringLiteral("127.0.0.1"), server.port, false, {}, {}, QStringLiteral("clock@example.org"),
                  QStringLiteral("boss@example.org")};
    m.security = SmtpSecurity::None;

    // The wait for each reply ends.
    m.replyTimeoutSecs = 2;
    QStringList dialogue;
    QElapsedTimer t;
    t.start();
    SmtpResult r = RunSmtp(m, [&](const QString& line) { dialogue << line; });
    EXPECT_EQ(r.failure, SmtpResult::Failure::TimedOut) << r.detail.toStdString();
    EXPECT_TRUE(dialogue.join('\n').contains("> DATA"));
    EXPECT_GE(t.elapsed(), 1500);
    EXPECT_LT(t.elapsed(), 6000);
    EXPECT_TRUE(SmtpResultText(r).startsWith("The mail server did not answer in time.")) << SmtpResultText(r).toStdString();

    // Cancel, while the reply to the message is awaited and while the greeting is.
    m.replyTimeoutSecs = kSmtpReplyTimeoutSecs;
    // The first port hangs after DATA; the second never sends a greeting.
    for (quint16 port : {server.port, mute.serverPort()}) {
        m.port = port;
        std::atomic<bool> cancel{false};
        std::atomic<qint64> cancelledAt{0};
        t.restart();
        // Stands in for a person pressing cancel after 1.5 seconds, and records when the flag was
        // set.
        std::thread person([&] {
            QThread::msleep(1500);
            cancelledAt = t.elapsed();
            cancel = true;
        });
        // No dialogue callback; the third argument is the flag RunSmtp polls.
        r = RunSmtp(m, {}, &cancel);
        // Measures only the time from cancelling to RunSmtp returning.
        const qint64 took = t.elapsed() - cancelledAt;
        person.join();
        EXPECT_EQ(r.failure, SmtpResult::Failure::Cancelled) << port << " " << r.detail.toStdString();
        EXPECT_LT(took, 3000) << port;  // libcurl looks at the flag about once a second
        EXPECT_EQ(SmtpResultText(r), "Sending was cancelled.");
    }
    // The hanging server never finished a message, so nothing counts as delivered.
    EXPECT_TRUE(server.messages().isEmpty());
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
        // A copy, so these changes do not touch Config->Mail.
        TMail m = Config->Mail;
        m.HostAddress = QString::fromLatin1(c.host);
        m.From = QString::fromLatin1(c.from);
        if (!c.translate)
            m.Translate = nullptr;
        EXPECT_FALSE(SendEmail(m));
        EXPECT_EQ(m.LastMailError, QString::fromLatin1(c.error));
    }
    // Only three lines are logged: the missing-Translate error is returned but not written to the
    // log.
    const QStringList lines = MailLog().split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"No SMTP Mail Host setting entered.", "No SMTP Mail Host setting entered.",
                                  "No Default From Address setting entered."}));
}

TEST(MailClient, HandsTheMessageToXdgEmail)
{
    TestEnv env(false);
    QString program;
    QStringList args;
    bool starts = true;
    // Replaces the real launcher with one that records the program and arguments and returns the
    // chosen start result.
    SetMailClientLauncher([&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return starts;
    });
    // Port 0 is enough because UseMAPI sends through the mail program, not SMTP.
    TMail& m = MailTo(0);
    m.UseMAPI = true;
    m.Attachment = QStringLiteral("/tmp/report.zip");
    m.Body = QStringLiteral("two\nlines");
    struct Case {
        bool starts;
        const char* error;
    } cases[] = {{true, ""}, {false, "The desktop's mail program (xdg-email) could not be started."}};
    for (const Case& c : cases) {
        starts = c.starts;
        env.messages.clear();
        EXPECT_EQ(SendEmail(m), c.starts);
        EXPECT_EQ(program, "xdg-email");
        // Argument order: --utf8, subject, body, attachment, then the recipient last.
        EXPECT_EQ(args, QStringList({"--utf8", "--subject", "Weekly hours", "--body", "two\nlines", "--attach",
                                     "/tmp/report.zip", "boss@example.org"}));
        EXPECT_EQ(m.LastMailError, QString::fromLatin1(c.error));
        // A message is shown to the person only when the start fails.
        EXPECT_EQ(env.messageTexts(), c.starts ? QStringList() : QStringList{QString::fromLatin1(c.error)});
    }
    // Handed over is not sent: the person may still throw the message away.
    EXPECT_TRUE(MailLog().contains("E-Mail handed to the mail program: Weekly hours boss@example.org"));
    EXPECT_FALSE(MailLog().contains("E-Mail sent:"));
    // Puts the real launcher back for later tests.
    SetMailClientLauncher({});
}

// The real launcher, with an xdg-email of the test's own that stays open like a mail program
// whose message window is still open.
TEST(MailClient, TheMailProgramStartsDetachedAndOnlyAFailedStartIsSaid)
{
    TestEnv env(false);
    QTemporaryDir bin;
    const QString record = bin.filePath("args"), pidFile = bin.filePath("pid");
    // The script writes its pid to a .tmp file and then renames it, so the poll below never reads
    // a half-written pid. It records each argument on its own line, then execs sleep under the
    // same pid to stay open.
    ASSERT_TRUE(AtomicFile::Write(bin.filePath("xdg-email"),
                                  "#!/bin/sh\necho $$ > \"" + QFile::encodeName(pidFile) +
                                      ".tmp\" && /bin/mv \"" + QFile::encodeName(pidFile) + ".tmp\" \"" +
                                      QFile::encodeName(pidFile) + "\"\nprintf '%s\\n' \"$@\" > \"" +
                                      QFile::encodeName(record) + "\"\nexec /bin/sleep 60\n")
                    .ok);
    // Owner-only read, write and execute, so the script can run.
    QFile::setPermissions(bin.filePath("xdg-email"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only the temp folder, so this script is the xdg-email that is found.
    qputenv("PATH", QFile::encodeName(bin.path()));

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(SendThroughMailClient("Weekly hours", "Hours attached.", {}, "boss@example.org"));
    // Returning in under 3 seconds shows the mail program was started without waiting for it to
    // close.
    EXPECT_LT(t.elapsed(), 3000) << "the window waited for the mail program";
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    QByteArray pid;
    // Polls for up to 10 seconds until both the pid and the argument record exist.
    while (t.elapsed() < 10000 && (pid.isEmpty() || !QFile::exists(record))) {
        QThread::msleep(50);
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly))
            pid = f.readAll().trimmed();
    }
    // The record file exists as soon as its redirect opens it, so this short pause lets printf
    // finish writing.
    QThread::msleep(100);
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // No --attach appears because the attachment argument is empty.
    EXPECT_EQ(args.readAll(), "--utf8\n--subject\nWeekly hours\n--body\nHours attached.\nboss@example.org\n");
    ASSERT_FALSE(pid.isEmpty());
    // Signal 0 only checks that the process still exists.
    EXPECT_EQ(::kill(pid.toInt(), 0), 0) << "the mail program is still open";
    ::kill(pid.toInt(), SIGTERM);

    // No mail program on the PATH: the one thing said.
    QFile::remove(bin.filePath("xdg-email"));
    // With the script removed, no xdg-email can be found on PATH.
    EXPECT_FALSE(SendThroughMailClient("Weekly hours", "Hours attached.", {}, "boss@example.org"));
    EXPECT_EQ(env.messageTexts(), QStringList{"The desktop's mail program (xdg-email) could not be started."});
    qputenv("PATH", oldPath);
}

TEST(MailAddresses, ListsSplitOnCommaAndSemicolon)
{
    // Splits on commas and semicolons, trims spaces, keeps only the address inside angle brackets,
    // and drops empty entries.
    EXPECT_EQ(MailAddresses(" a@x.org, Bee <b@x.org> ;c@x.org;; "), QStringList({"a@x.org", "b@x.org", "c@x.org"}));
    EXPECT_TRUE(MailAddresses("  ").isEmpty());
}
