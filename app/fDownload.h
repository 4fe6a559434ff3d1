#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

#include "app/VersionCheck.h"
#include "ui/RecordWindow.h"

class QLabel;
class QProgressBar;

// "Downloading...": a progress bar and a status line while one file comes in.
class TfrmDownloadDialog : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmDownloadDialog(QWidget* parent = nullptr);
    void SetStatus(const QString& text);
    void SetProgress(qint64 received, qint64 total);
    QProgressBar* Progress() const { return pbProgress; }

private:
    QProgressBar* pbProgress;
    QLabel* pnlStatus;
};

// Fetches the address into fileName with the download window up (HTTPS, or whatever the host
// setting names). Nothing is written unless the whole answer came with code 200 and, when
// expected is given, it is the file the version file names (size and checksum). A code other
// than 200 is shown as a warning; other failures give false quietly (error says why).
bool DownloadFile(const QUrl& url, const QString& fileName, const VersionFile* expected = nullptr,
                  QString* error = nullptr);

// Help's "Check for New Version": fetches the version file from the update host and says what it
// found; an update of this major version is downloaded only after the person says Yes, and is
// offered once it is verified. True when the person chose to update (the program should close).
bool CheckforNewVersion(bool quiet);
