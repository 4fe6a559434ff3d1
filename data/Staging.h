#pragma once
#include <QString>
#include <QStringList>

// Working folders of backups and restores sit beside the files they work on, so that results go
// in by renaming. Each is marked as its process's while that lives (a lock on a file in it, which
// the system lets go when the process ends, however it ends): a later run tells a folder that a
// killed run left from one in use, and removes only the first.

extern const char kBackupStagingPrefix[];   // in the backup folder
extern const char kRestoreStagingPrefix[];  // in the data folder

class StagingFolder {
public:
    StagingFolder(const QString& parent, const QString& prefix);
    ~StagingFolder();  // removes the folder and everything in it
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    QString errorString() const { return m_error; }
    // Leaves the folder on disk when the object goes (a journal still names it).
    void keep() { m_keep = true; }

private:
    QString m_path, m_error;
    int m_owner = -1;
    bool m_keep = false;
};

// True while a live process owns the working folder. A folder without the mark counts as in use
// for a few minutes after its last change (its maker may be about to set the mark).
bool StagingInUse(const QString& path);
// Removes the working folders named prefix* in folder that no live process owns, except those
// in keep (full paths). Gives how many went.
int RemoveStaleStaging(const QString& folder, const QString& prefix, const QStringList& keep = {});
