#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

// Files the program keeps beside its settings: logs, the autostart entry, backups.

// Appends a line to a text file kept as UTF-16LE with a byte-order mark, in place (the lines
// before are never rewritten). A file without the mark, of an older version, is read as the
// system's 8-bit encoding and replaced whole once.
bool AppendLineToFile(const QString& fileName, const QString& line, bool quiet);
// A value as one field of a log line: in double quotes, an inner quote doubled, and a backslash,
// a line break or another control character written as a backslash escape ("\n", "\r",
// "\\", "\u0085"), so that no value can end its line or field early.
QString LogField(const QString& value);

bool LaunchProgram(const QString& path, const QStringList& parameters);
// The program that opens a file type (".txt"); only the program path when the command quotes it.
QString FindOpenCommand(const QString& fileType);

// The user guide shipped with the program.
QString UserGuidePath();

// Start with the desktop session: an XDG autostart entry.
QString StartupEntryPath(const QString& name);
bool CreateStartupShortcut(const QString& name, const QString& target, const QString& arguments);
void DeleteStartupShortcut(const QString& name);

// Deletes the program's own archives in the backup folder older than today minus BackupDays days;
// any other file there is left alone (the folder may be a shared one).
void PurgeOldBackups();
// The same rule on an explicit folder and day, for the totals timer and tests.
int PurgeBackupsIn(const QString& folder, const QDate& today, int keepDays);
// True for the names backups are written under: "yyyy-MM-dd_hh-mm-ss.zip", and with
// "_before-restore" before the extension for the safety archive of a restore.
bool IsBackupArchiveName(const QString& fileName);

// The usage log line: start and end date and time in the locale's separators, and the login.
QString UsageLogLine(const QDateTime& start, const QDateTime& end, const QString& login);
