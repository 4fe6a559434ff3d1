#pragma once
#include <QString>

#include "upkeep/Backup.h"

// The questions and messages of the data layer and of backup and restore, asked through the
// prompt (the windows' boxes or the terminal): the data layer and the whole-folder work ask no
// one, they report, and the window and the command line ask here, with the same texts in the
// same order for both.

// Installs the listeners the data layer reports to: damage met under a running program (asks
// whether to repair it), problems that did not stop the work, the parent rules' questions and
// safety backup, and the backup timer. Called once at the start of the program or command.
void InstallDataQuestions();

// Opens the data folder's database as the program does: says what the opening met and asks
// whether to repair a damaged file. False when it is not open; throws DbError as the opening does.
class TDM;
bool OpenDataFolder(TDM* dm = nullptr);

// Asks whether to repair the session's damaged database and repairs it on Yes. True when it was
// repaired.
bool AskToRepairDamage(const QString& reason);

// A backup into the backup folder (or into `folder` for this one backup), saying where it went or
// why it failed unless silent; an unusable folder is said even when silent. Gives the archive's
// name, empty when none was written.
QString BackupData(bool silent, const BackupRunner& runner = {}, const QString& folder = {});

// Restores an archive, asking and saying what the restore meets on its way. True when restored.
bool RestoreData(const QString& zipFile, const BackupRunner& runner = {});
