/*
 * Sends mail by two routes: straight to an SMTP server through libcurl, which is loaded on first
 * use, or by handing the message to the desktop mail program through xdg-email. SendEmail checks
 * the TMail settings, picks the route by UseMAPI and appends each outcome to a log file under
 * MachineDataPath. On the SMTP route, SmtpMessageOf copies the settings and RunSmtp builds the
 * envelope, headers and MIME parts. It drives the transfer through a multi handle so a cancel flag
 * is seen, then sorts the failure into a kind, which SmtpResultText turns into translated text
 * that is empty on success. Its debug callback feeds a Dialogue that passes protocol lines to a
 * status callback, masks AUTH exchanges and keeps the server's last refusal. The CA file and the
 * launcher are process-wide values held in function statics.
 */
#include "mail/MailSender.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <memory>

#include "base/LazyLibrary.h"
#include "base/Prompt.h"
#include "settings/Files.h"
#include "settings/Localizer.h"

namespace {

// libcurl and its TLS, Kerberos and LDAP libraries load with the first mail sent.
#define CURL_FUNCTIONS(X) \
    X(easy_init, curl_easy_init, libcurl) \
    X(easy_cleanup, curl_easy_cleanup, libcurl) \
    X(easy_perform, curl_easy_perform, libcurl) \
    X(easy_strerror, curl_easy_strerror, libcurl) \
    X(multi_init, curl_multi_init, libcurl) \
    X(multi_cleanup, curl_multi_cleanup, libcurl) \
    X(multi_add_handle, curl_multi_add_handle, libcurl) \
    X(multi_remove_handle, curl_multi_remove_handle, libcurl) \
    X(multi_perform, curl_multi_perform, libcurl) \
    X(multi_poll, curl_multi_poll, libcurl) \
    X(multi_info_read, curl_multi_info_read, libcurl) \
    X(multi_strerror, curl_multi_strerror, libcurl) \
    X(slist_append, curl_slist_append, libcurl) \
    X(slist_free_all, curl_slist_free_all, libcurl) \
    X(mime_init, curl_mime_init, libcurl) \
    X(mime_free, curl_mime_free, libcurl) \
    X(mime_addpart, curl_mime_addpart, libcurl) \
    X(mime_data, curl_mime_data, libcurl) \
    X(mime_filedata, curl_mime_filedata, libcurl) \
    X(mime_type, curl_mime_type, libcurl) \
    X(mime_encoder, curl_mime_encoder, libcurl)

// Members come from the CURL_FUNCTIONS list; easy_setopt is declared by hand because it takes
// variable arguments.
struct CurlLib {
    CURL_FUNCTIONS(LAZY_MEMBER)
    // Variadic: called through this type, never through the header's macro of that name.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
};

// Throws LazyLibraryError when libcurl cannot be loaded.
const CurlLib& Curl()
{
    // Function statics: loading, resolving and curl_global_init run once, on the first call. If
    // the lambda throws, the static stays uninitialized and the next call tries again.
    static LazyLibrary libcurl("libcurl.so.4");
    static const CurlLib api = [] {
        CurlLib table;
        CURL_FUNCTIONS(LAZY_RESOLVE)
        table.easy_setopt = libcurl.Resolve<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
        // Once, before any handle, as libcurl asks.
        LAZY_FUNCTION(libcurl, curl_global_init)(CURL_GLOBAL_DEFAULT);
        return table;
    }();
    return api;
}

QString& CaFile()
{
    // Empty means CURLOPT_CAINFO is not set, so libcurl keeps its default certificate store.
    static QString path;
    return path;
}

MailClientLauncher& Launcher()
{
    // While empty, LaunchMailClient falls back to DefaultLauncher.
    static MailClientLauncher launcher;
    return launcher;
}

// A header value never carries a line break of its own: that would start a header of its choosing.
QByteArray HeaderText(const QString& s)
{
    QString flat = s;
    // Each run of CR and LF becomes one space, so "Hi\r\nBcc: x" turns into "Hi Bcc: x".
    flat.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    return flat.trimmed().toUtf8();
}

QByteArray EncodedWord(const QString& s)
{
    // Any byte above 0x7E (every byte of a non-ASCII UTF-8 character) turns the whole value into
    // one base64 encoded word; pure ASCII passes unchanged.
    const QByteArray raw = HeaderText(s);
    for (char c : raw)
        if (static_cast<unsigned char>(c) > 0x7E)
            return "=?UTF-8?B?" + raw.toBase64() + "?=";
    return raw;
}

QByteArray MailDate(const QDateTime& now)
{
    // offsetFromUtc is in seconds: -12600 gives -210 minutes, which prints as "-0330".
    const int offsetMin = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offsetMin < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offsetMin) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offsetMin) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names in English whatever the user's locale.
    return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

// What the debug callback sees, and what it lets through to the status box.
struct Dialogue {
    // May be empty, in which case add drops every line.
    SmtpStatus status;
    // Set by an AUTH command and cleared by any server reply that is not a 334 challenge.
    bool inAuth = false;
    // The last reply starting with 4 or 5; RunSmtp reports it as a refusal in place of libcurl's
    // text.
    QString lastRefusal;

    void add(const QString& line)
    {
        if (status && !line.isEmpty())
            status(line);
    }
    void clientLine(QString line)
    {
        // "AUTH PLAIN dXNlcg==" shows as "AUTH PLAIN ***"; "AUTH LOGIN", having two words, shows
        // as is.
        if (line.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive)) {
            inAuth = true;
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            line = words.mid(0, 2).join(QLatin1Char(' ')) + (words.size() > 2 ? QStringLiteral(" ***") : QString());
        } else if (inAuth) {
            line = QStringLiteral("***");  // the login's answers to the server's challenges
        }
        add(QStringLiteral("> ") + line);
    }
    void serverLine(const QString& line)
    {
        if (!line.startsWith(QLatin1String("334")))
            inAuth = false;
        // In a multi-line reply such as "535-..." then "535 ...", the last line wins.
        if (!line.isEmpty() && (line.at(0) == QLatin1Char('4') || line.at(0) == QLatin1Char('5')))
            lastRefusal = line;
        add(QStringLiteral("< ") + line);
    }
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* d = static_cast<Dialogue*>(user);
    // Only the protocol text and libcurl's notes pass, so the body, the attachment and the
    // encrypted bytes never reach the status callback.
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;  // the message itself and TLS records
    // One call may carry several lines; each loses its CR and empty ones are skipped. The callback
    // returns 0 in every case, as libcurl requires.
    const QStringList lines = QString::fromUtf8(data, static_cast<qsizetype>(size)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (type == CURLINFO_HEADER_OUT)
            d->clientLine(line);
        else if (type == CURLINFO_HEADER_IN)
            d->serverLine(line);
        else
            d->add(line);
    }
    return 0;
}

struct CurlFree {
    // Deleters for unique_ptr, overloaded by handle type; each goes through Curl(), which is
    // already loaded whenever a handle exists.
    void operator()(CURL* c) const { Curl().easy_cleanup(c); }
    void operator()(curl_mime* m) const { Curl().mime_free(m); }
    void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};
// CURL and CURLM are both void to the compiler.
struct CurlMultiFree {
    void operator()(CURLM* m) const { Curl().multi_cleanup(m); }
};

void Append(curl_slist*& list, const QByteArray& line)
{
    // On failure slist_append returns null and leaves the list alone, so the old pointer is kept;
    // the entries already there are still freed and only this line is dropped.
    if (curl_slist* grown = Curl().slist_append(list, line.constData()))
        list = grown;
}

// Detached: a mail program may keep xdg-email waiting until the person closes the message, and
// the window must not wait for that.
bool DefaultLauncher(const QString& program, const QStringList& arguments)
{
    // findExecutable searches PATH; when the program is not found, nothing is started and the
    // result is false.
    const QString path = QStandardPaths::findExecutable(program);
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

// Between two looks at the cancel flag while libcurl blocks on a reply (it calls this about
// once a second there).
int OnProgress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which RunSmtp reports as
    // Cancelled.
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// Joined without a separator, so MachineDataPath must end in one.
QString LogPath(const TMail& mail) { return mail.MachineDataPath + QStringLiteral("Quillpost.log"); }

}  // namespace

// Read again at each RunSmtp, so a change applies to the next send.
void SetSmtpCaFile(const QString& path) { CaFile() = path; }

// Case-sensitive literal match: "<HTML>" or "<html lang=...>" still goes out as plain text.
bool IsHtmlBody(const QString& body) { return body.contains(QLatin1String("<html>"), Qt::CaseSensitive); }

QStringList MailAddresses(const QString& list)
{
    QStringList out;
    static const QRegularExpression angle(QStringLiteral("<([^<>]*)>"));
    for (const QString& item : list.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = angle.match(item);
        const QString address = (m.hasMatch() ? m.captured(1) : item).trimmed();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

// Only the fields below are copied; the time-outs keep SmtpMessage's defaults.
SmtpMessage SmtpMessageOf(const TMail& mail)
{
    SmtpMessage m;
    m.host = mail.HostAddress;
    m.port = mail.SMTPPort;
    m.security = mail.Security;
    m.authentication = mail.Authentication;
    m.login = mail.EMailLoginID;
    m.password = mail.EMailPassword;
    m.from = mail.From;
    m.to = mail.Too;
    m.cc = mail.CC;
    m.bcc = mail.BCC;
    m.subject = mail.Subject;
    m.body = mail.Body;
    m.attachment = mail.Attachment;
    return m;
}

SmtpResult RunSmtp(const SmtpMessage& message, const SmtpStatus& status, const std::atomic<bool>* cancel)
{
    using Failure = SmtpResult::Failure;
    auto failed = [](Failure f, const QString& detail) {
        SmtpResult r;
        r.failure = f;
        r.detail = detail;
        return r;
    };
    // An unreadable attachment is refused before libcurl loads or any connection is made.
    if (!message.attachment.isEmpty() && !QFileInfo(message.attachment).isReadable())
        return failed(Failure::Other, QStringLiteral("Cannot open file \"%1\".").arg(message.attachment));
    QString loadError;
    const CurlLib* loaded = LoadedOrError(&Curl, &loadError);
    if (!loaded)
        return failed(Failure::Other, loadError);
    const CurlLib& curlLib = *loaded;

    // Declared before the handle: curl still reports while it closes the connection.
    Dialogue dialogue;
    dialogue.status = status;
    // libcurl writes its own error message here; the buffer outlives the handle.
    char errbuf[CURL_ERROR_SIZE] = {};
    std::unique_ptr<CURL, CurlFree> curl(curlLib.easy_init());
    if (!curl)
        return failed(Failure::Other, QStringLiteral("The mail library could not start."));
    CURL* c = curl.get();

    QString host = message.host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // SMTPS speaks TLS from the first byte; the other settings connect in plain text and upgrade
    // according to CURLOPT_USE_SSL.
    const bool smtps = message.security == SmtpSecurity::Smtps;
    const QString scheme = smtps ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(message.port).toUtf8();
    curlLib.easy_setopt(c, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for its time-outs.
    curlLib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // QUIT belongs to this dialogue, not to a later clean-up.
    curlLib.easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    // The connect time-out covers the greeting too: a server that takes the call and says nothing.
    curlLib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(message.connectTimeoutSecs));
    // The longest wait for any single server reply.
    curlLib.easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(message.replyTimeoutSecs));
    // A server that stops taking the message mid-way.
    curlLib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Below 1 byte a second for replyTimeoutSecs, the transfer ends with CURLE_OPERATION_TIMEDOUT.
    curlLib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(message.replyTimeoutSecs));
    // Without STARTTLS on a server that does not offer it, libcurl stops before AUTH and MAIL.
    curlLib.easy_setopt(c, CURLOPT_USE_SSL,
                        static_cast<long>(message.security == SmtpSecurity::None ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    // Converted to the file system's encoding for libcurl.
    const QByteArray ca = QFile::encodeName(CaFile());
    if (!ca.isEmpty())
        curlLib.easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // The progress callback runs only when a cancel flag is given, and only once NOPROGRESS is 0;
    // it only reads the flag.
    if (cancel) {
        curlLib.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curlLib.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curlLib.easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    }

    const QByteArray login = message.login.toUtf8();
    // Left non-const so that it can be zeroed after the transfer.
    QByteArray password = message.password.toUtf8();
    // Without authentication no credentials are set, so libcurl sends no AUTH.
    if (message.authentication) {
        curlLib.easy_setopt(c, CURLOPT_USERNAME, login.constData());
        curlLib.easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    // The envelope sender is the first address in From; if there is none, value(0) is empty and
    // MAIL FROM gets "<>".
    const QStringList fromAddress = MailAddresses(message.from);
    const QByteArray mailFrom = "<" + HeaderText(fromAddress.value(0)) + ">";
    curlLib.easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    // Envelope recipients are To, then Cc, then Bcc. Bcc appears only here, never as a header, and
    // duplicate addresses are not removed.
    curl_slist* rcptRaw = nullptr;
    for (const QString& a : MailAddresses(message.to) + MailAddresses(message.cc) + MailAddresses(message.bcc))
        Append(rcptRaw, "<" + HeaderText(a) + ">");
    std::unique_ptr<curl_slist, CurlFree> rcpt(rcptRaw);
    curlLib.easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    curl_slist* headersRaw = nullptr;
    // For an SMTP MIME post, libcurl sends this list as the message's headers.
    Append(headersRaw, "Date: " + MailDate(QDateTime::currentDateTime()));
    // From, To and Cc are only flattened; the Subject alone is encoded.
    Append(headersRaw, "From: " + HeaderText(message.from));
    Append(headersRaw, "To: " + HeaderText(message.to));
    if (!message.cc.trimmed().isEmpty())
        Append(headersRaw, "Cc: " + HeaderText(message.cc));
    Append(headersRaw, "Subject: " + EncodedWord(message.subject));
    // The read receipt goes back to the sender.
    Append(headersRaw, "Disposition-Notification-To: " + HeaderText(fromAddress.value(0)));
    Append(headersRaw, "X-Mailer: Hourvane");
    std::unique_ptr<curl_slist, CurlFree> headers(headersRaw);
    curlLib.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlFree> mime(curlLib.mime_init(c));
    QString body = message.body;
    // Lone CR and CRLF first become LF, then every LF becomes CRLF: "a\r\nb\rc\n" ends as
    // "a\r\nb\r\nc\r\n". Doing the CR step last would double the CRLF endings.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray bodyBytes = body.replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8();
    curl_mimepart* text = curlLib.mime_addpart(mime.get());
    curlLib.mime_data(text, bodyBytes.constData(), static_cast<size_t>(bodyBytes.size()));
    // Judged on the body as given, before the line endings change.
    curlLib.mime_type(text, IsHtmlBody(message.body) ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    curlLib.mime_encoder(text, "quoted-printable");
    // libcurl reads the attachment from this path during the transfer.
    const QByteArray file = QFile::encodeName(message.attachment);
    if (!message.attachment.isEmpty()) {
        curl_mimepart* part = curlLib.mime_addpart(mime.get());
        curlLib.mime_filedata(part, file.constData());
        curlLib.mime_type(part, "application/octet-stream");
        curlLib.mime_encoder(part, "base64");
    }
    curlLib.easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    curlLib.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curlLib.easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
    curlLib.easy_setopt(c, CURLOPT_DEBUGDATA, &dialogue);
    // Without VERBOSE libcurl never calls OnDebug, and the status box and lastRefusal stay empty.
    curlLib.easy_setopt(c, CURLOPT_VERBOSE, 1L);

    // Driven step by step so that a cancel is seen while connecting too, not only while a reply
    // is awaited.
    CURLcode rc = CURLE_OK;
    QString multiError;
    bool cancelled = false;
    {
        // The multi handle returns control at least every 200 ms, so the cancel flag is checked
        // during the connect and TLS steps as well.
        std::unique_ptr<CURLM, CurlMultiFree> multi(curlLib.multi_init());
        if (!multi)
            return failed(Failure::Other, QStringLiteral("The mail library could not start."));
        curlLib.multi_add_handle(multi.get(), c);
        for (;;) {
            int running = 0;
            CURLMcode mc = curlLib.multi_perform(multi.get(), &running);
            if (mc == CURLM_OK && running > 0 && !(cancel && cancel->load()))
                mc = curlLib.multi_poll(multi.get(), nullptr, 0, 200, nullptr);
            if (mc != CURLM_OK) {
                multiError = QString::fromUtf8(curlLib.multi_strerror(mc));
                break;
            }
            // Nothing running means the transfer ended. Its result comes from the DONE message,
            // and rc stays CURLE_OK if there is none.
            if (running == 0) {
                int queued = 0;
                while (CURLMsg* done = curlLib.multi_info_read(multi.get(), &queued))
                    if (done->msg == CURLMSG_DONE && done->easy_handle == c)
                        rc = done->data.result;
                break;
            }
            // Leaving mid-transfer: the handle is removed, and resetting it closes the connection.
            if (cancel && cancel->load()) {
                cancelled = true;
                break;
            }
        }
        curlLib.multi_remove_handle(multi.get(), c);
    }
    curl.reset();  // before the message parts and lists it points to
    // The handle is gone, so the password bytes can be wiped.
    password.fill('\0');
    // Checked in order: a cancel first, then multi errors, success, and a missing STARTTLS. Only
    // then a server refusal, so a 535 reply to AUTH is reported with the server's own line.
    if (cancelled || rc == CURLE_ABORTED_BY_CALLBACK)
        return failed(Failure::Cancelled, {});
    if (!multiError.isEmpty())
        return failed(Failure::Other, multiError);
    if (rc == CURLE_OK)
        return {};
    // libcurl's specific message is used when it wrote one, and its generic text for the code when
    // not.
    const QString words = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curlLib.easy_strerror(rc));
    if (rc == CURLE_USE_SSL_FAILED)
        return failed(Failure::NoStartTls, words);
    if (!dialogue.lastRefusal.isEmpty())
        return failed(Failure::Refused, dialogue.lastRefusal);
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return failed(Failure::TimedOut, words);
    return failed(Failure::Other, words);
}

// Empty for success. Refused and Other give the detail unchanged; the other kinds give translated
// text with the detail in brackets.
QString SmtpResultText(const SmtpResult& result)
{
    using Failure = SmtpResult::Failure;
    switch (result.failure) {
    case Failure::None: return {};
    case Failure::Refused: return result.detail;
    case Failure::NoStartTls:
        return Translate(QStringLiteral(
                   "The mail server offers no encryption (STARTTLS), which the mail settings require. Nothing was "
                   "sent, and the login and password did not leave this computer. If the server speaks TLS from "
                   "the start, choose SMTPS in the options; choose None only on a network you trust.")) +
               QStringLiteral(" (") + result.detail + QLatin1Char(')');
    case Failure::Cancelled: return Translate(QStringLiteral("Sending was cancelled."));
    case Failure::TimedOut:
        return Translate(QStringLiteral("The mail server did not answer in time.")) + QStringLiteral(" (") +
               result.detail + QLatin1Char(')');
    case Failure::Other: break;
    }
    return result.detail;
}

// Has no cancel flag, so it can only end by finishing, failing or timing out.
QString SendSmtp(const SmtpMessage& message, const SmtpStatus& status)
{
    return SmtpResultText(RunSmtp(message, status));
}

// An empty launcher brings back DefaultLauncher.
void SetMailClientLauncher(MailClientLauncher launcher) { Launcher() = std::move(launcher); }

static bool LaunchMailClient(const QString& subject, const QString& body, const QString& attachment, const QString& to)
{
    // Each value is its own argument, with no shell in between, so quotes or spaces in the subject
    // or body need no escaping.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"), body};
    if (!attachment.isEmpty())
        args << QStringLiteral("--attach") << attachment;
    // An address starting with '-' is dropped instead of being passed to xdg-email.
    for (const QString& a : MailAddresses(to))
        if (!a.startsWith(QLatin1Char('-')))  // never an option of xdg-email's
            args << a;
    const QString program = QStringLiteral("xdg-email");
    return Launcher() ? Launcher()(program, args) : DefaultLauncher(program, args);
}

static QString MailClientError()
{
    return Translate(QStringLiteral("The desktop's mail program (xdg-email) could not be started."));
}

// Shows an error box when the program cannot be started; the result says whether it started.
bool SendThroughMailClient(const QString& subject, const QString& body, const QString& attachment,
                           const QString& to)
{
    const bool started = LaunchMailClient(subject, body, attachment, to);
    if (!started)
        ShowMessageBox(MailClientError(), MsgIcon::Error);
    return started;
}

// Clears and then sets LastMailError. The host and From address are required on both routes, and
// every outcome except the missing Translate is appended to the log file. When given, run replaces
// RunSmtp.
bool SendEmail(TMail& mail, const SmtpRunner& run)
{
    if (!mail.Translate) {
        mail.LastMailError = QStringLiteral("Translate function undefined");
        return false;
    }
    mail.LastMailError.clear();
    if (mail.HostAddress.isEmpty() || mail.From.isEmpty()) {
        // When both are empty, only the missing host is reported.
        mail.LastMailError = mail.HostAddress.isEmpty()
                                 ? mail.Translate(QStringLiteral("No SMTP Mail Host setting entered."))
                                 : mail.Translate(QStringLiteral("No Default From Address setting entered."));
        AppendLineToFile(LogPath(mail), mail.LastMailError, true);
        return false;
    }
    if (mail.UseMAPI) {
        // Handed over, not sent: whether it goes is up to the person in the mail program.
        if (!LaunchMailClient(mail.Subject, mail.Body, mail.Attachment, mail.Too)) {
            mail.LastMailError = MailClientError();
            ShowMessageBox(mail.LastMailError, MsgIcon::Error);
            return false;
        }
        AppendLineToFile(LogPath(mail),
                         mail.Translate(QStringLiteral("E-Mail handed to the mail program:")) + QLatin1Char(' ') +
                             mail.Subject + QLatin1Char(' ') + mail.Too,
                         true);
        return true;
    }
    const SmtpMessage message = SmtpMessageOf(mail);
    // The runner gets no status callback, and neither route gets a cancel flag.
    mail.LastMailError = SmtpResultText(run ? run(message, {}) : RunSmtp(message));
    if (!mail.LastMailError.isEmpty()) {
        AppendLineToFile(LogPath(mail), mail.LastMailError, true);
        return false;
    }
    AppendLineToFile(LogPath(mail),
                     mail.Translate(QStringLiteral("E-Mail sent:")) + QLatin1Char(' ') + mail.Subject +
                         QLatin1Char(' ') + mail.Too,
                     true);
    return true;
}
