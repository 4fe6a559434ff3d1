#pragma once
#include <QString>
#include <functional>

#include "upkeep/Backup.h"

class QWidget;

// Runs backup and restore work on a worker thread behind a progress dialog; the window thread
// keeps drawing and the clock's timers keep running meanwhile.
BackupRunner ProgressRunner(QWidget* parent);

// The file dialogs, replaceable by tests. Empty answers are a cancel.
extern std::function<QString(QWidget* parent, const QString& start)> ChooseBackupFolder;
extern std::function<QString(QWidget* parent, const QString& start)> ChooseRestoreFile;

// "&Backup Data": a folder chooser starting in the backup folder; the backup goes to the chosen
// folder this once (the setting stays). Gives the archive written, empty when none.
QString BackupDataClick(QWidget* parent);
// "&Restore data": picks an archive and restores it. True when restored.
bool RestoreDataClick(QWidget* parent);
// "&E-Mail Data Backup": a backup, then the mail window with it attached.
void EMailDataBackupClick(QWidget* parent);
// "Explore &Backup Folder": the desktop's file manager on the backup folder.
bool ExploreBackupFolderClick();

// Where "&E-Mail Data Backup" sends to.
extern const char kBackupSupportAddress[];
