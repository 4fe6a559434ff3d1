#pragma once
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <functional>

#include "base/AtomicFile.h"

// The comma-separated writers other windows export and log with. The query must be scrollable
// (not forward-only): it is left on its first record.

// A line of field names (when asked; texts, dates and stamps in quotes, numbers and booleans
// bare), then one line per record, every value in quotes with quotes doubled and line breaks
// turned into blanks. The separator is the comma unless the CSV separator option says otherwise.
QString DataSetToCSV(QSqlQuery& query, bool withNames, QChar separator = u',');
// The same line by line as the query reads its rows (it may be forward-only): a table of any size
// costs the memory of a few lines. write gets the text in pieces; false from it stops the writing.
bool StreamDataSetAsCSV(QSqlQuery& query, bool withNames, QChar separator, const std::function<bool(const QString&)>& write,
                        qint64* rows = nullptr);
// The same written to a file in the Windows code page.
AtomicFile::Result SaveDataSetAsCSV(const QString& fileName, QSqlQuery& query, bool withNames, QChar separator = u',');
// The current record's values joined by commas, each a log field (LogField of settings/Files.h):
// the audit log's line.
QString RecordToCSVLine(const QSqlQuery& query);
QString RecordToCSVLine(const QSqlRecord& row);
