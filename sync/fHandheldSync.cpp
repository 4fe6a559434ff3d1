/*
 * Handles the clock window's sync command. It makes sure a device folder is configured, asking for
 * one in the user's home and saving it when missing. It runs the sync on a FolderDevice over that
 * folder with the configured command and login, then shows the outcome in a box matching its kind.
 * The folder dialog and the wait are replaceable function objects.
 */
#include "sync/fHandheldSync.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include "base/Prompt.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
QString Tr(const char* text) { return Translate(QString::fromUtf8(text)); }
}  // namespace

std::function<QString(QWidget*, const QString&)> ChooseHandheldFolder = [](QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, Tr("Choose the folder of the handheld device"), start,
                                             QFileDialog::ShowDirsOnly);
};

SyncWait HandheldSyncWait = [](int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    // The local loop keeps the window drawn and timers running, but excludes user input, so no
    // clicks are handled until the single-shot timer quits it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
};

void SyncWithHandheldClick(QWidget* parent)
{
    if (Config->HandheldFolder.isEmpty()) {
        const QString folder = ChooseHandheldFolder(parent, QDir::homePath());
        if (folder.isEmpty())
            return;
        Config->HandheldFolder = folder;
        Config->SaveMachineSettings();
    }
    FolderDevice device(Config->HandheldFolder, Config->HandheldCommand);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SyncOutcome done = SyncWithHandheld(device, Config->LoginID, HandheldSyncWait);
    // The wait cursor covers the whole sync, including every wait between looks, and is restored
    // before any box appears.
    QApplication::restoreOverrideCursor();
    switch (done.kind) {
    case SyncOutcome::Done:
        if (done.text.isEmpty())
            return;
        // A Done outcome with text brings the top window forward first, since the box follows a
        // long wait. A Done outcome with empty text ends without a box.
        if (QWidget* top = parent ? parent->window() : nullptr) {
            top->raise();
            top->activateWindow();
        }
        ShowMessageBox(done.text, MsgIcon::Information);
        break;
    case SyncOutcome::Warning:
        ShowMessageBox(done.text, MsgIcon::Warning);
        break;
    case SyncOutcome::Error:
        ShowCaptionedBox(Tr("Error"), done.text, MsgIcon::Warning);
        break;
    }
}
