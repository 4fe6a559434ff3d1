#pragma once
#include <QSqlDatabase>
#include <QString>

// The hours charged to each project so far (closed time records only, in whole seconds as the
// full sum counts them), kept in the table ProjectTotals by triggers on the time table: every
// writer of time records, whichever, changes them in the same transaction. The deposit check
// reads one row instead of a project's whole history.
namespace RunningTotals {

// The table that holds them.
inline const QString kTable = QStringLiteral("ProjectTotals");

// Inside the caller's transaction: makes the table and the triggers where missing; a table
// made here is filled from the time records at once.
void Install(const QSqlDatabase& db);
// Makes whatever is missing (a database of an older version, a time table built afresh by an
// upgrade) and fills the totals anew when anything was missing or rebuild is set. Nothing when
// the database has no time table yet. Its own transaction.
void Ensure(const QSqlDatabase& db, bool rebuild = false);
// Removes the table and its triggers inside the caller's transaction, so that a bulk load writes the
// records alone; Install afterwards sums them once, faster than a trigger a row.
void Drop(const QSqlDatabase& db);
// Sums the whole time table into the totals afresh; its own transaction.
void Rebuild(const QSqlDatabase& db);

// A project's seconds as kept; 0 for a project without closed records.
qint64 ProjectSeconds(const QSqlDatabase& db, const QString& projectID);
// The same summed from the time records themselves.
qint64 SummedProjectSeconds(const QSqlDatabase& db, const QString& projectID);

}  // namespace RunningTotals
