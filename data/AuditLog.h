#pragma once
#include <QDateTime>
#include <QSqlRecord>
#include <QString>

// The time-record audit log "TimeHist.log" in the data folder and the printed-record lock.

namespace AuditKind {
inline const QString Added = QStringLiteral(",added,");
inline const QString EditedFrom = QStringLiteral(",edited from,");
inline const QString EditedTo = QStringLiteral(",edited to,");
inline const QString Deleted = QStringLiteral(",deleted,");
inline const QString Unknown = QStringLiteral(",unknown,");
}  // namespace AuditKind

QString AuditLogFile();
// One line: the locale date and time, the kind, the user (a log field when it holds a comma, quote
// or control character), "," and the record's values as log fields.
QString AuditLogLine(const QDateTime& at, const QString& kind, const QString& user, const QString& recordCsv);
// Appends a line for the record when LogTimeHistoryChanges is on; a failed write is reported
// by the file routine and the change goes on.
void LogTimeHistoryChange(const QString& kind, const QSqlRecord& record);
// The kind of the line written before a post, from DM->wChangeHistoryRecord (1 insert, 2 edit).
QString PostKind(quint16 changeState);

// Security on, AllowPrintedEdits off and the record printed: it may not be edited.
bool PrintedRecordLocked(const QSqlRecord& record);

// A comment as grids show it: its first 50 characters.
QString CommentDisplayText(const QString& comments);
