#pragma once
#include <QSqlDatabase>
#include <QString>

#include "data/PagedList.h"

// An index of the time records' comments that finds a part of a comment without reading every
// record: an FTS5 table of trigrams on SQLite, kept by triggers, and a pg_trgm GIN index on the
// server. Both change in the same transaction as the record. Where the engine has neither
// (no FTS5, the extension may not be made), searches scan the records as before.
namespace CommentIndex {

// Makes the index when missing and fills it from the records; inside the caller's transaction.
// An engine that cannot make it is left without one.
void Create(const QSqlDatabase& db);
// The same in a transaction of its own, when the index or one of its triggers is missing (a
// database made before it, or whose time table was rebuilt). One catalogue look-up when all is there.
void Ensure(const QSqlDatabase& db);
// Removes the index and its triggers, so that a bulk load writes the records alone; Create
// builds it again afterwards, faster than row by row.
void Drop(const QSqlDatabase& db);
// Fills the index afresh after the named table was rebuilt by a repair.
void Repaired(const QSqlDatabase& db, const QString& table);
// True when the index is there and kept.
bool Present(const QSqlDatabase& db);

// "The comment holds text", letter case ignored (by the engine's own lower()), the text's own
// wildcards taken literally. Uses the index where there is one; gives the same records as the scan.
SqlCondition Contains(const QSqlDatabase& db, const QString& text);

}  // namespace CommentIndex
