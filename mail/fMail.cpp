/*
 * Provides the mail window, where a user checks and sends the message placed in the shared mail
 * object, and a modal progress window for SMTP sends. FormShow fills the fields from Config->Mail.
 * Send takes the server settings from there and the message from the fields, then either hands the
 * message to the desktop mail program or calls SendSmtpWithProgress, appending LogEntry to the log
 * on success. SendSmtpWithProgress runs RunSmtp on a QThread, queues each status line back to the
 * calling thread, and runs the progress window's event loop until the thread's finished signal
 * closes it through Finish. Cancel only sets an atomic flag the worker polls.
 */
#include "mail/fMail.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "base/Prompt.h"
#include "mail/MailSender.h"
#include "settings/Config.h"
#include "settings/Files.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory for the progress window under its object name. The bool exists only so the
// call runs at load time.
static const bool kProgressTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmMailProgress"), [] { return new TfrmMailProgress; });

namespace {
QLineEdit* NamedEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
}  // namespace

TfrmMail::TfrmMail(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmMail"));
    setWindowTitle(QStringLiteral("Mailer"));
    SetPlaceKept(false);
    resize(560, 520);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtEMail = NamedEdit(this, "edtEMail");
    edtCC = NamedEdit(this, "edtCC");
    edtBCC = NamedEdit(this, "edtBCC");
    edtSubject = NamedEdit(this, "edtSubject");
    auto label = [this](const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label("lblEMail", QStringLiteral("&E-Mail:"), edtEMail), edtEMail);
    form->addRow(label("lblCC", QStringLiteral("CC:"), edtCC), edtCC);
    form->addRow(label("lblBCC", QStringLiteral("BCC:"), edtBCC), edtBCC);
    form->addRow(label("lblSubject", QStringLiteral("Subject:"), edtSubject), edtSubject);
    lay->addLayout(form);

    memBody = new QPlainTextEdit(this);
    memBody->setObjectName(QStringLiteral("memBody"));
    lay->addWidget(memBody, 3);
    memStatus = new QPlainTextEdit(this);
    memStatus->setObjectName(QStringLiteral("memStatus"));
    memStatus->setReadOnly(true);
    memStatus->setToolTip(QStringLiteral("This memo shows info messages"));
    lay->addWidget(memStatus, 1);

    auto* fileRow = new QHBoxLayout;
    edtFile = NamedEdit(this, "edtFile");
    btnFile = new QPushButton(QStringLiteral("..."), this);
    btnFile->setObjectName(QStringLiteral("btnFile"));
    // Wide enough for the "..." text plus 24 pixels of padding.
    btnFile->setFixedWidth(btnFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    fileRow->addWidget(label("lblFile", QStringLiteral("File:"), edtFile));
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnFile);
    lay->addLayout(fileRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSend = new QPushButton(QStringLiteral("&Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setToolTip(QStringLiteral("Send the e-mail"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    // With autoDefault off, Enter in a line edit does not press Send or Cancel in this dialog.
    btnSend->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnFile, &QPushButton::clicked, this, &TfrmMail::ChooseFile);
    connect(btnSend, &QPushButton::clicked, this, &TfrmMail::Send);
    // Only Cancel closes the window; a send leaves it open.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// CC and BCC always start empty. The other fields, and the recipient shown in the title, come from
// the mail object.
void TfrmMail::FormShow()
{
    const TMail& mail = Config->Mail;
    setWindowTitle(Translate(QStringLiteral("Mailer")) + QStringLiteral(" - ") + mail.Too);
    edtEMail->setText(mail.Too);
    edtSubject->setText(mail.Subject);
    memBody->setPlainText(mail.Body);
    edtCC->clear();
    edtBCC->clear();
    edtFile->setText(mail.Attachment);
}

// For "Zip Files|*.Zip|All Files|*.*", parts[1] grows to "*.Zip *.zip *.ZIP" and "*.*" becomes
// "*". The result is "Zip Files (*.Zip *.zip *.ZIP);;All Files (*)". A trailing name without
// patterns is dropped by the i + 1 bound.
QString TfrmMail::DialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Linux names are case-sensitive; "*.Zip" means any case of the extension.
        for (const QString& p : QStringList(patterns))
            if (p != QLatin1String("*.*"))
                for (const QString& alt : {p.toLower(), p.toUpper()})
                    if (!patterns.contains(alt))
                        patterns << alt;
        // "*.*" would demand a dot in the name; "*" matches every file.
        if (patterns.contains(QLatin1String("*.*")))
            patterns = {QStringLiteral("*")};
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

void TfrmMail::ChooseFile()
{
    QFileDialog dlg(this);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("zip"));
    dlg.setNameFilter(DialogFilter(Translate(QStringLiteral("Zip Files|*.Zip|Executable Files|*.Exe|All Files|*.*"))));
    if (!edtFile->text().isEmpty())
        dlg.selectFile(edtFile->text());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        edtFile->setText(dlg.selectedFiles().constFirst());
}

// Body line endings are unified first, so that each body line ends with exactly one CRLF after the
// join. The final empty element makes the entry end with CRLF after the 37 dashes.
QString TfrmMail::LogEntry() const
{
    QString body = memBody->toPlainText();
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines{Translate(QStringLiteral("To:")) + QLatin1Char(' ') + edtEMail->text(),
                      Translate(QStringLiteral("CC:")) + QLatin1Char(' ') + edtCC->text(),
                      Translate(QStringLiteral("BCC:")) + QLatin1Char(' ') + edtBCC->text(),
                      Translate(QStringLiteral("Subject:")) + QLatin1Char(' ') + edtSubject->text(),
                      QString()};
    lines << body.split(QLatin1Char('\n'));
    lines << QString() << Translate(QStringLiteral("Attachments:")) + QLatin1Char(' ') + edtFile->text()
          << QString(37, QLatin1Char('-')) << QString();
    return lines.join(QStringLiteral("\r\n"));
}

void TfrmMail::Send()
{
    const TMail& mail = Config->Mail;
    // Both settings are checked before anything is sent or handed on.
    if (mail.HostAddress.isEmpty()) {
        Warn(QStringLiteral("No SMTP Mail Host setting entered."));
        return;
    }
    if (mail.From.isEmpty()) {
        Warn(QStringLiteral("No Default From Address setting entered."));
        return;
    }
    // On this path nothing is logged and no progress window opens. SendThroughMailClient reports
    // its own failure, so only success is noted here.
    if (mail.UseMAPI) {
        if (SendThroughMailClient(edtSubject->text(), memBody->toPlainText(), edtFile->text(), edtEMail->text()))
            memStatus->appendPlainText(Translate(QStringLiteral("The message was handed to the desktop's mail program.")));
        return;
    }
    // The server and sender come from the settings, the message from the window.
    SmtpMessage m = SmtpMessageOf(mail);
    m.to = edtEMail->text();
    m.cc = edtCC->text();
    m.bcc = edtBCC->text();
    m.subject = edtSubject->text();
    m.body = memBody->toPlainText();
    m.attachment = edtFile->text();
    // Disabled while the modal progress window runs its own event loop.
    btnSend->setEnabled(false);
    const SmtpResult result =
        SendSmtpWithProgress(this, m, [this](const QString& line) { memStatus->appendPlainText(line); });
    btnSend->setEnabled(true);
    if (!result.ok()) {
        const QString error = SmtpResultText(result);
        memStatus->appendPlainText(error);
        // A refused STARTTLS gets its explanatory text as a message box. A cancel shows only in
        // the status box. Every other failure also gets the general host warning.
        if (result.failure == SmtpResult::Failure::NoStartTls)
            ShowMessageBox(error, MsgIcon::Warning);
        else if (result.failure != SmtpResult::Failure::Cancelled)
            Warn(QStringLiteral("Could not send mail, you may have an invalid SMTP host."));
        return;
    }
    // The log entry is written only after a successful SMTP send.
    AppendLineToFile(Config->DataPath + QStringLiteral("Quillpost.log"), LogEntry(), false);
}

TfrmMailProgress::TfrmMailProgress(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmMailProgress"));
    setWindowTitle(QStringLiteral("Sending mail"));
    setModal(true);
    SetPlaceKept(false);
    auto* lay = new QVBoxLayout(this);
    lblSending = new QLabel(QStringLiteral("Sending the message to the mail server..."), this);
    lblSending->setObjectName(QStringLiteral("lblSending"));
    prgSending = new QProgressBar(this);
    prgSending->setObjectName(QStringLiteral("prgSending"));
    prgSending->setRange(0, 0);  // no measure of how far a dialogue is: it only shows that it runs
    prgSending->setTextVisible(false);
    lblStep = new QLabel(this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setTextFormat(Qt::PlainText);
    lblStep->setMinimumWidth(360);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Stop sending"));
    btnCancel->setAutoDefault(false);
    lay->addWidget(lblSending);
    lay->addWidget(prgSending);
    lay->addWidget(lblStep);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMailProgress::reject);
}

// Before layout the label may still be narrow, so the 360-pixel minimum width is used as the elide
// width.
void TfrmMailProgress::AddStatus(const QString& line)
{
    // One line: a long server reply must not widen the window.
    lblStep->setText(lblStep->fontMetrics().elidedText(line, Qt::ElideRight, qMax(lblStep->width(), lblStep->minimumWidth())));
}

// m_finished is set before accept, so that reject and closeEvent let the window close.
void TfrmMailProgress::Finish()
{
    m_finished = true;
    TRecordWindow::accept();
}

// Before the send ends, this only asks once for a cancel; the disabled button marks that the
// request was made. The window itself stays open. Escape also arrives here.
void TfrmMailProgress::reject()
{
    if (m_finished) {
        TRecordWindow::reject();
        return;
    }
    if (!btnCancel->isEnabled())
        return;
    btnCancel->setEnabled(false);
    lblSending->setText(Translate(QStringLiteral("Cancelling...")));
    emit cancelRequested();
}

// Closing the window before the send ends is refused and turned into a cancel request.
void TfrmMailProgress::closeEvent(QCloseEvent* e)
{
    if (m_finished) {
        TRecordWindow::closeEvent(e);
        return;
    }
    e->ignore();
    reject();
}

SmtpResult SendSmtpWithProgress(QWidget* parent, const SmtpMessage& message, const SmtpStatus& status)
{
    // The progress window, flag and result live on this stack, and the worker uses them by
    // reference. exec returns only after Finish, and wait below keeps them alive until the thread
    // has ended.
    TfrmMailProgress progress(parent);
    std::atomic<bool> cancel{false};
    SmtpResult result;
    // The steps come back to this thread in order, and all of them before the end: each is
    // posted to the window before the worker's "finished".
    const SmtpStatus post = [&progress, status](const QString& line) {
        QMetaObject::invokeMethod(
            &progress,
            [&progress, status, line] {
                progress.AddStatus(line);
                if (status)
                    status(line);
            },
            Qt::QueuedConnection);
    };
    // The worker writes `result`, which is read only after wait.
    std::unique_ptr<QThread> worker(QThread::create([&] { result = RunSmtp(message, post, &cancel); }));
    // Finish is queued as well, so it runs after every status line posted earlier by the worker.
    QObject::connect(worker.get(), &QThread::finished, &progress, &TfrmMailProgress::Finish, Qt::QueuedConnection);
    // Runs on this thread; RunSmtp polls the flag from the worker through the pointer it was
    // given.
    QObject::connect(&progress, &TfrmMailProgress::cancelRequested, &progress, [&cancel] { cancel = true; });
    worker->start();
    progress.exec();
    // Joins the thread before the unique_ptr deletes it and before the locals go out of scope.
    worker->wait();
    return result;
}

SmtpRunner SmtpRunnerWithProgress(QWidget* parent)
{
    // If the parent is destroyed before the runner is called, the QPointer reads as null and the
    // progress window has no parent, instead of a dangling pointer.
    QPointer<QWidget> owner(parent);
    return [owner](const SmtpMessage& message, const SmtpStatus& status) {
        return SendSmtpWithProgress(owner, message, status);
    };
}
