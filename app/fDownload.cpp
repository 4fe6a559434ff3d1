/*
 * Fetches a URL into a file behind a small progress window and runs the new-version check on top
 * of that. DownloadFile blocks in a local event loop until the reply ends, then checks the bytes
 * with DownloadMismatch before writing them atomically. CheckforNewVersion downloads and reads the
 * version file and lets WorthTelling and JudgeVersion decide what to say. For an accepted update
 * it downloads, checks and launches the package, then records the version in Config so quiet
 * checks stay silent about it.
 */
#include "app/fDownload.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "base/AtomicFile.h"
#include "base/Prompt.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "ui/LangTemplate.h"
#include "ui/Shell.h"

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }
// A server that stops answering ends the download instead of holding the window forever.
constexpr int kTransferTimeoutMs = 60000;
}  // namespace

TfrmDownloadDialog::TfrmDownloadDialog(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmDownloadDialog"));
    setWindowTitle(QStringLiteral("Downloading..."));
    SetPlaceKept(false);
    auto* lay = new QVBoxLayout(this);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setAccessibleName(QStringLiteral("Download progress"));
    pbProgress->setMinimumWidth(360);
    lay->addWidget(pbProgress);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    pnlStatus = new QLabel(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setTextFormat(Qt::PlainText);
    status->addWidget(pnlStatus, 1);
    lay->addWidget(status);
}

void TfrmDownloadDialog::SetStatus(const QString& text) { pnlStatus->setText(text); }

void TfrmDownloadDialog::SetProgress(qint64 received, qint64 total)
{
    // The bar counts in kilobytes: an int holds no more than 2 GB of bytes.
    if (total > 0) {
        // Example: a total of 5,000,000 with 2,500,000 received gives maximum 4883 and value 2441;
        // the +1 keeps the maximum above zero for files under 1 KB.
        pbProgress->setMaximum(int(total / 1024 + 1));
        pbProgress->setValue(int(received / 1024));
        SetStatus(Tr("%1 bytes of %2 bytes.").arg(received).arg(total));
    } else {
        // An unknown total, zero or negative, turns the bar into a busy indicator.
        pbProgress->setMaximum(0);
        SetStatus(Tr("%1 bytes.").arg(received));
    }
}

bool DownloadFile(const QUrl& url, const QString& fileName, const VersionFile* expected, QString* error)
{
    QString failure;
    auto* frm = new TfrmDownloadDialog(QApplication::activeWindow());
    frm->setAttribute(Qt::WA_DeleteOnClose);
    frm->SetStatus(Tr("Loading"));
    frm->show();

    // The loop below waits for the reply to finish, so this manager on the stack outlives it.
    QNetworkAccessManager net;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = net.get(request);
    bool started = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, frm, [frm, &started](qint64 received, qint64 total) {
        // The total is shown once, on the first progress report that knows it.
        if (!started && total > 0) {
            started = true;
            frm->SetStatus(Tr("Transfering:") + QLatin1Char(' ') + QString::number(total));
        }
        frm->SetProgress(received, total);
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                 ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                 : -1;
    bool ok = false;
    frm->SetStatus(Tr("Done"));
    frm->Progress()->setValue(0);
    // Status 0 means no HTTP status was received, so those cases fall through to the network-error
    // check.
    if (code != 0 && code != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        failure = QStringLiteral("%1 %2").arg(code).arg(reason);
        frm->Progress()->hide();
        ShowCaptionedBox(Tr("Warning"), failure, MsgIcon::Warning);
    } else if (reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
    } else {
        VersionFile none;
        // Without expected data only the announced length is checked, because a default
        // VersionFile names no size and no checksum.
        failure = DownloadMismatch(data, announced, expected ? *expected : none);
        if (failure.isEmpty()) {
            QDir().mkpath(QFileInfo(fileName).absolutePath());
            // The file is written only after the bytes pass the checks, through an atomic write
            // with private access; any failure text comes back in written.error.
            const AtomicFile::Result written = AtomicFile::Write(fileName, data, AtomicFile::Access::Private);
            ok = written.ok;
            failure = written.error;
        }
    }
    reply->deleteLater();
    frm->Progress()->hide();
    frm->close();
    if (error)
        *error = failure;
    return ok;
}

bool CheckforNewVersion(bool quiet)
{
    const QString host = UpdateHost();
    // The version file is saved under the all-users data folder and then read back from there.
    const QString versionFile = Config->AllUsersCommonDataPath + QStringLiteral("versions.ini");
    if (!DownloadFile(VersionFileUrl(host), versionFile))
        return false;
    QByteArray text;
    QString readError;
    // A version file that cannot be read back, or whose Version is not a number, throws
    // std::runtime_error to the caller.
    if (!AtomicFile::Read(versionFile, &text, &readError))
        throw std::runtime_error(readError.toStdString());
    const VersionFile v = ReadVersionFile(text, TConfig::Build);
    if (!WorthTelling(quiet, v.newest, Config->LastVersionCheck))
        return false;
    switch (JudgeVersion(v.newest, TConfig::Build)) {
    case VersionNews::NewMajor:
        ShowMessageBox(NewMajorText(v.newest), MsgIcon::Information);
        // A new major version is only announced. LastVersionCheck is not stored, so a quiet check
        // announces it again.
        return false;
    case VersionNews::Update: {
        if (ShowCaptionedBox(Tr("Confirmation"), UpdateQuestion(v.newest), MsgIcon::Question, Btn::Yes | Btn::No) !=
            Btn::Yes)
            return false;
        if (v.file.isEmpty()) {
            // The version file names no package: the maker's download page offers it.
            OpenWebPage(UpdatePageUrl(host).toString(), false);
        } else {
            // The package is saved under Updates/ with the last segment of its URL's path, so file
            // 'pkg/u-2.5.zip' is saved as 'u-2.5.zip'.
            const QString saved = Config->AllUsersCommonDataPath + QStringLiteral("Updates/") +
                                  QFileInfo(UpdateFileUrl(host, v.file).path()).fileName();
            QString why;
            if (!DownloadFile(UpdateFileUrl(host, v.file), saved, &v, &why)) {
                if (!why.isEmpty())
                    ShowMessageBox(Tr("The update was not saved:") + QLatin1Char(' ') + why, MsgIcon::Warning);
                return false;
            }
            // Verified: handed to the desktop, whose package installer takes it from here.
            LaunchDocument(saved);
        }
        // The version is recorded only after the person accepted the update, so a quiet check
        // stays silent about it; declining leaves it unrecorded, and the question comes again.
        Config->LastVersionCheck = v.newest;
        Config->SaveMachineSettings();
        return true;
    }
    case VersionNews::UpToDate:
        // Up to date is said only on a check that is not quiet.
        if (!quiet)
            ShowCaptionedBox(Tr("Information"), UpToDateText(), MsgIcon::Information);
        return false;
    }
    return false;
}

static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmDownloadDialog"), [] { return new TfrmDownloadDialog; });
