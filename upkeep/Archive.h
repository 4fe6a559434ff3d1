#pragma once
#include <QDate>
#include <QList>
#include <QString>

// Moving time records between TimeHist and Archive. A moved row keeps every column but ID,
// which the receiving table gives anew. Each call is one transaction: all rows move or none.
// A login the per-login filter restricts moves only its own rows. Failures throw DbError.

enum class ArchiveDirection { Archive, Unarchive };

// The records starting on the days from..to (midnight to midnight, both days included).
// Gives how many moved.
int MoveTimeRecordsByDate(ArchiveDirection direction, const QDate& from, const QDate& to);
// The records with these IDs in the source table (the rows ticked in a grid).
int MoveTimeRecords(ArchiveDirection direction, const QList<qint64>& ids);
// Every time record of the invoice into the archive, whoever's they are (archiving after an
// invoice is printed). Gives how many moved.
int MoveInvoiceToArchive(const QString& invoice);
