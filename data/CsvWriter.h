#pragma once
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include "base/AtomicFile.h"

// The comma-separated writers other windows export and log with. The query must be scrollable
// (not forward-only): it is left on its first record.

// A line of field names (when asked; texts, dates and stamps in quotes, numbers and booleans
// bare), then one line per record, every value in quotes with quotes doubled and line breaks
// turned into blanks. Values are separated by commas unless told otherwise.
QString DataSetToCSV(QSqlQuery& query, bool withNames, QChar separator = u',');
// The same written to a file in the Windows code page.
AtomicFile::Result SaveDataSetAsCSV(const QString& fileName, QSqlQuery& query, bool withNames,
                                    QChar separator = u',');
// The current record's values joined by commas, each a log field (LogField of settings/Files.h):
// the audit log's line.
QString RecordToCSVLine(const QSqlQuery& query);
QString RecordToCSVLine(const QSqlRecord& row);
