/*
 * Tests the mail window against the shared Config->Mail settings, which PrepareMessage fills
 * before each window is built. Sends go to a local SMTP test server, to a listener that never
 * answers, to a port with no listener, or to a stubbed desktop mail program. The tests read the
 * status memo, the warnings TestEnv collects and the Quillpost.log that a successful send writes.
 * One test cancels a send from its progress window, and the file dialogue's filter conversion is
 * checked on its own.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../SmtpServer.h"
#include "mail/MailSender.h"
#include "mail/fMail.h"
#include "settings/Config.h"
#include "TestEnv.h"

namespace {

// Returns an empty string when the log cannot be opened. Otherwise it drops a leading UTF-16LE
// byte order mark and decodes the rest as UTF-16LE.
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

// What a caller puts into the shared mail object before it shows the window. The test server
// speaks plain SMTP unless told otherwise, so the plain connection is chosen here.
void PrepareMessage(quint16 port)
{
    // Config->Mail is shared between tests, so every field a test relies on is set here. The
    // attachment is cleared so one test's file does not reach the next window. The first test
    // expects the window to show an empty CC field despite this value.
    TMail& m = Config->Mail;
    m.HostAddress = QStringLiteral("127.0.0.1");
    m.SMTPPort = port;
    m.Security = SmtpSecurity::None;
    m.From = QStringLiteral("clock@example.org");
    m.Too = QStringLiteral("boss@example.org");
    m.CC = QStringLiteral("ignored@example.org");
    m.Subject = QStringLiteral("Estimate reached");
    m.Body = QStringLiteral("Project Alpha\nhas reached 90% of its estimate.");
    m.Attachment.clear();
}

QString WindowLog() { return ReadLog(Config->DataPath + QStringLiteral("Quillpost.log")); }

}  // namespace

TEST(MailWindow, ShowsThePreparedMessage)
{
    TestEnv env(false);
    // Port 25 is never contacted because nothing is sent. The title is "Mailer - " followed by the
    // recipient, and Cancel hides the window with a Rejected result.
    PrepareMessage(25);
    Config->Mail.Attachment = QStringLiteral("/tmp/backup.zip");
    TfrmMail w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Mailer - boss@example.org");
    EXPECT_EQ(w.edtEMail->text(), "boss@example.org");
    EXPECT_EQ(w.edtSubject->text(), "Estimate reached");
    EXPECT_EQ(w.memBody->toPlainText(), Config->Mail.Body);
    EXPECT_EQ(w.edtCC->text(), "");
    EXPECT_EQ(w.edtBCC->text(), "");
    EXPECT_EQ(w.edtFile->text(), "/tmp/backup.zip");
    EXPECT_TRUE(w.memStatus->isReadOnly());
    EXPECT_EQ(w.memStatus->toolTip(), "This memo shows info messages");
    EXPECT_EQ(w.btnSend->text(), "&Send");
    EXPECT_EQ(w.btnSend->toolTip(), "Send the e-mail");
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST(MailWindow, SendShowsTheDialogueAndLogsOneEntry)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    SmtpServer server;
    START_SMTP(server);
    PrepareMessage(server.port);
    TfrmMail w;
    w.show();
    w.edtCC->setText(QStringLiteral("copy@example.org"));
    w.edtBCC->setText(QStringLiteral("hidden@example.org"));
    QTest::mouseClick(w.btnSend, Qt::LeftButton);

    // The status memo shows the SMTP dialogue, with '<' before the server's lines and '>' before
    // the window's. The server must receive one message addressed to To, CC and BCC, and its body
    // is compared after turning CRLF into LF and trimming.
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_TRUE(w.isVisible());
    const QString status = w.memStatus->toPlainText();
    for (const char* step : {"< 220", "> EHLO", "> MAIL FROM:<clock@example.org>", "> RCPT TO:<hidden@example.org>",
                             "> DATA", "< 250 Message accepted", "> QUIT"})
        EXPECT_TRUE(status.contains(QString::fromLatin1(step))) << step << "\n" << status.toStdString();

    ASSERT_EQ(server.messages().size(), 1);
    const QJsonObject msg = server.messages()[0];
    EXPECT_EQ(msg.value("rcpt_tos").toArray().size(), 3);
    EXPECT_EQ(PartOfType(msg, "text/plain").value("text").toString().replace("\r\n", "\n").trimmed(),
              Config->Mail.Body);

    // A successful send appends one entry in CRLF lines: headers, a blank line, the body, an empty
    // attachment list, a dashed separator and a closing blank line.
    EXPECT_EQ(WindowLog(), "To: boss@example.org\r\n"
                           "CC: copy@example.org\r\n"
                           "BCC: hidden@example.org\r\n"
                           "Subject: Estimate reached\r\n"
                           "\r\n"
                           "Project Alpha\r\n"
                           "has reached 90% of its estimate.\r\n"
                           "\r\n"
                           "Attachments: \r\n"
                           "-------------------------------------\r\n"
                           "\r\n");
}

TEST(MailWindow, UnreachableHostWarnsAndKeepsTheWindowOpen)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    // A host that takes the connection and never answers, and a port nobody listens on.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The silent listener accepts but never speaks, so the send must end by timeout, while
    // DeadPort's connection is refused. In both cases the click must return within the connect
    // timeout plus 3 s with one warning, and the window must stay open with Send enabled. The memo
    // must name the cause but never the password, and no log is written.
    struct Case {
        quint16 port;
        const char* error;
    } cases[] = {{silent.serverPort(), "timed out"}, {DeadPort(), "Failed to connect"}};
    for (const Case& c : cases) {
        PrepareMessage(c.port);
        Config->Mail.Authentication = true;
        Config->Mail.EMailLoginID = QStringLiteral("ann");
        Config->Mail.EMailPassword = QStringLiteral("s3cret-Pw");
        env.messages.clear();
        TfrmMail w;
        w.show();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w.btnSend, Qt::LeftButton);
        EXPECT_LT(t.elapsed(), (kSmtpConnectTimeoutSecs + 3) * 1000);
        EXPECT_EQ(env.messageTexts(), QStringList{"Could not send mail, you may have an invalid SMTP host."});
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.btnSend->isEnabled());
        const QString status = w.memStatus->toPlainText();
        EXPECT_TRUE(status.contains(QString::fromLatin1(c.error))) << status.toStdString();
        EXPECT_FALSE(status.contains("s3cret-Pw"));
    }
    EXPECT_FALSE(QFile::exists(Config->DataPath + QStringLiteral("Quillpost.log")));
}

TEST(MailWindow, MissingHostOrSenderWarnsWithoutSending)
{
    TestEnv env(false);
    // An empty host or an empty sender must be caught before any connection. Only the matching
    // warning appears and the status memo stays empty.
    struct Case {
        const char* host;
        const char* from;
        const char* warning;
    } cases[] = {{"", "clock@example.org", "No SMTP Mail Host setting entered."},
                 {"127.0.0.1", "", "No Default From Address setting entered."}};
    for (const Case& c : cases) {
        PrepareMessage(DeadPort());
        Config->Mail.HostAddress = QString::fromLatin1(c.host);
        Config->Mail.From = QString::fromLatin1(c.from);
        env.messages.clear();
        TfrmMail w;
        w.show();
        QTest::mouseClick(w.btnSend, Qt::LeftButton);
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.warning)});
        EXPECT_EQ(w.memStatus->toPlainText(), "");
    }
}

TEST(MailWindow, DesktopMailProgramGetsTheWindowsText)
{
    TestEnv env(false);
    PrepareMessage(25);
    // UseMAPI sends through the launcher stub, which keeps its arguments and reports whether the
    // program started. Recipients typed as "a; b" become separate arguments after --utf8, the
    // subject, the body and the attachment.
    Config->Mail.UseMAPI = true;
    QStringList args;
    bool starts = true;
    SetMailClientLauncher([&](const QString&, const QStringList& a) {
        args = a;
        return starts;
    });
    TfrmMail w;
    w.show();
    w.edtEMail->setText(QStringLiteral("a@example.org; b@example.org"));
    w.edtFile->setText(QStringLiteral("/tmp/x.zip"));
    QTest::mouseClick(w.btnSend, Qt::LeftButton);
    EXPECT_EQ(args, QStringList({"--utf8", "--subject", "Estimate reached", "--body", Config->Mail.Body, "--attach",
                                 "/tmp/x.zip", "a@example.org", "b@example.org"}));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(w.memStatus->toPlainText(), "The message was handed to the desktop's mail program.");
    // A launcher that fails to start gives a warning and keeps the window open, and neither
    // launcher path writes the log. The stub is cleared at the end so later tests use the real
    // launcher.
    starts = false;
    QTest::mouseClick(w.btnSend, Qt::LeftButton);
    EXPECT_EQ(env.messageTexts(), QStringList{"The desktop's mail program (xdg-email) could not be started."});
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFile::exists(Config->DataPath + QStringLiteral("Quillpost.log")));
    SetMailClientLauncher({});
}

// A server that takes the message and never answers: the window goes on painting and taking
// timers behind the progress window, whose Cancel ends the send at once.
TEST(MailWindow, SendingRunsBehindAProgressWindowThatCancels)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    SmtpServerOptions o;
    o.hangAfterData = true;
    SmtpServer server(o);
    START_SMTP(server);
    PrepareMessage(server.port);
    TfrmMail w;
    w.show();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0, cancelledAt = 0, dataSeenAt = 0;
    QString stepShown;
    // A 20 ms timer records the longest gap between its ticks; a long gap would mean the send held
    // up the event loop. lastTick is set just before the click so the first gap is measured from
    // there.
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        auto* progress = qobject_cast<TfrmMailProgress*>(QApplication::activeModalWidget());
        // Acts only while the progress window is the active modal widget, before any cancel, and
        // once '> DATA' shows. It waits 1.5 s more, keeps the step label's text, then clicks
        // Cancel.
        if (!progress || cancelledAt || !w.memStatus->toPlainText().contains("> DATA"))
            return;
        // Well into the wait for the server's answer.
        if (!dataSeenAt)
            dataSeenAt = clock.elapsed();
        if (clock.elapsed() - dataSeenAt < 1500)
            return;
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(progress->lblStep->text().isEmpty());
        stepShown = progress->lblStep->text();
        cancelledAt = clock.elapsed();
        QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
    });
    ticker.start();
    lastTick = clock.elapsed();
    QTest::mouseClick(w.btnSend, Qt::LeftButton);
    const qint64 returnedAt = clock.elapsed();
    ticker.stop();

    // The click must return within 3 s of Cancel, with no warning, no modal window left, Send
    // enabled again, nothing at the server and no log.
    ASSERT_GT(cancelledAt, 0) << "no progress window to cancel";
    EXPECT_LT(returnedAt - cancelledAt, 3000);
    EXPECT_LT(longestGap, 500) << "the window stood still";
    EXPECT_FALSE(stepShown.isEmpty());
    EXPECT_TRUE(w.memStatus->toPlainText().endsWith("Sending was cancelled.")) << w.memStatus->toPlainText().toStdString();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(w.btnSend->isEnabled());
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(Config->DataPath + QStringLiteral("Quillpost.log")));
}

TEST(MailWindow, AServerWithoutStartTlsGetsNoLoginAndTheWarningSaysWhy)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    // A test server without STARTTLS. With StartTls chosen and authentication on, the send must
    // give exactly one warning about the missing encryption, and the server must see no AUTH and
    // no message.
    SmtpServer server({QStringLiteral("ann"), QStringLiteral("s3cret-Pw"), false, {}});
    START_SMTP(server);
    PrepareMessage(server.port);
    Config->Mail.Security = SmtpSecurity::StartTls;  // the setting's default
    Config->Mail.Authentication = true;
    Config->Mail.EMailLoginID = QStringLiteral("ann");
    Config->Mail.EMailPassword = QStringLiteral("s3cret-Pw");
    TfrmMail w;
    w.show();
    QTest::mouseClick(w.btnSend, Qt::LeftButton);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_TRUE(env.messages[0].text.startsWith("The mail server offers no encryption (STARTTLS)"))
        << env.messages[0].text.toStdString();
    EXPECT_TRUE(server.authAttempts().isEmpty()) << server.authAttempts().join('|').toStdString();
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_FALSE(w.memStatus->toPlainText().contains("> AUTH"));
}

TEST(MailWindow, FileFilterMatchesAnyCaseOfTheExtension)
{
    // Each "name|pattern" pair becomes "name (patterns)", with pairs joined by ";;". An extension
    // appears as written, then in lower and upper case, and "*.*" becomes "*".
    EXPECT_EQ(TfrmMail::DialogFilter("Zip Files|*.Zip|Executable Files|*.Exe|All Files|*.*"),
              "Zip Files (*.Zip *.zip *.ZIP);;Executable Files (*.Exe *.exe *.EXE);;All Files (*)");
}
