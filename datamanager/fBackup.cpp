/*
 * Menu actions for backup, restore, mailing a backup and opening the backup folder, built over
 * BackupData and RestoreData. ProgressRunner gives them a runner that does the work on a worker
 * thread while the window thread shows a progress dialog. The file choosers are replaceable
 * std::function variables, so tests can answer them.
 */
#include "datamanager/fBackup.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <memory>

#include "base/Prompt.h"
#include "mail/fMail.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"
#include "datamanager/DataQuestions.h"

const char kBackupSupportAddress[] = "support@zandrel.example";

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }
// Folder the restore chooser opens in; empty until the first restore, which starts it at the
// backup folder.
QString g_restoreStart;

// One progress window serves backups and restores; the caption is the caller's, translated.
QProgressDialog* NewProgressDialog(const QString& caption, QWidget* parent)
{
    auto* dlg = new QProgressDialog(caption, QString(), 0, 100, parent);
    dlg->setObjectName(QStringLiteral("dlgBackupProgress"));
    dlg->setWindowTitle(caption);
    dlg->setWindowModality(Qt::WindowModal);
    // The dialog offers no cancel and appears only when the work lasts over 400 ms; it holds its
    // value rather than closing or resetting at 100.
    dlg->setCancelButton(nullptr);
    dlg->setMinimumDuration(400);
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    return dlg;
}
}  // namespace

static const bool kTranslatable = RegisterTranslatableWindow(
    QStringLiteral("dlgBackupProgress"), [] { return NewProgressDialog(Translate(QStringLiteral("Backing up data")), nullptr); });

std::function<QString(QWidget*, const QString&)> ChooseBackupFolder = [](QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, Tr("Backup Data"), start, QFileDialog::ShowDirsOnly);
};

std::function<QString(QWidget*, const QString&)> ChooseRestoreFile = [](QWidget* parent, const QString& start) {
    return QFileDialog::getOpenFileName(parent, Tr("Select Zip file to open"), start,
                                        TfrmMail::DialogFilter(QStringLiteral("ZIP Files|*.ZIP|All Files|*.*")));
};

BackupRunner ProgressRunner(QWidget* parent)
{
    return [parent](const QString& caption, const std::function<void(const BackupProgress&)>& work) {
        const std::unique_ptr<QProgressDialog> owner(NewProgressDialog(caption, parent));
        QProgressDialog& dlg = *owner;
        TranslateOnShow(&dlg);
        dlg.setWindowTitle(caption);
        dlg.setValue(0);
        // The worker writes the latest percent here, and a 100 ms timer on the window thread
        // copies it into the dialog, so the dialog is only touched from its own thread.
        std::atomic<int> percent{0};
        QThread* worker = QThread::create([&] { work([&](int p) { percent = p; }); });
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &dlg, [&] { dlg.setValue(percent.load()); });
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        poll.start();
        worker->start();
        // The local loop keeps windows and timers running until the thread finishes; wait() then
        // makes sure the thread is done before it is deleted and before the locals its lambda
        // refers to go out of scope.
        loop.exec();
        worker->wait();
        delete worker;
        QGuiApplication::restoreOverrideCursor();
    };
}

QString BackupDataClick(QWidget* parent)
{
    // The path gets a trailing delimiter and is created if missing, so the chooser can open in it.
    Config->DataBackupPath = IncludeTrailingDelimiter(Config->DataBackupPath);
    QDir().mkpath(Config->DataBackupPath);
    const QString folder = ChooseBackupFolder(parent, Config->DataBackupPath);
    if (folder.isEmpty())
        return {};
    return BackupData(false, ProgressRunner(parent), folder);
}

bool RestoreDataClick(QWidget* parent)
{
    if (g_restoreStart.isEmpty())
        g_restoreStart = Config->DataBackupPath;
    const QString file = ChooseRestoreFile(parent, g_restoreStart);
    if (file.isEmpty())
        return false;
    const QString previous = g_restoreStart;
    const bool restored = RestoreData(file, ProgressRunner(parent));
    // The dialog opens where it opened before, not where the restored settings point.
    g_restoreStart = previous;
    return restored;
}

void EMailDataBackupClick(QWidget* parent)
{
    const QString zip = BackupDataClick(parent);
    if (zip.isEmpty())
        return;
    TMail& m = Config->Mail;
    // The mail settings are filled in place on Config->Mail; the sender falls back to the session
    // user at the mail host when no default address is set.
    m.Too = QLatin1String(kBackupSupportAddress);
    m.From = !Config->DefaultFromEMailAddress.isEmpty() ? Config->DefaultFromEMailAddress
                                                        : SessionUserName() + QLatin1Char('@') + m.HostAddress;
    m.Subject = QStringLiteral("Hourvane data");
    m.Body = Tr("Please enter a detailed description of the problem you are having.");
    m.Attachment = zip;
    {
        TfrmMail mail(parent);
        mail.exec();
    }
    // The attachment is cleared once the mail window closes, so later mails from the shared
    // settings do not carry the backup.
    m.Attachment.clear();
}

bool ExploreBackupFolderClick()
{
    const QString folder = IncludeTrailingDelimiter(Config->DataBackupPath);
    // A failed launch shows the path with native separators in an error box and returns false.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        ShowCaptionedBox(Tr("Launch Error"), Tr("Could not launch ") + QDir::toNativeSeparators(folder), MsgIcon::Error);
        return false;
    }
    return true;
}
