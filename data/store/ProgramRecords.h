#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

// The tracked programs (table Programs) and their runs (table ProgramTime): the one place that
// writes them. Every write is one transaction, announced through DataChanged once committed.
// Failures throw DbError.
namespace ProgramRecords {

// The keys of Programs, in key order.
QStringList Tracked(const QSqlDatabase& db);
// Adds each name, cut to the width of the key, unless that key is there already; the names added.
QStringList AddTracked(const QSqlDatabase& db, const QStringList& names);
// Removes one tracked program and ends every login's open run of it at closeRunsAt, in one
// transaction: no tick would end them once the program is no longer tracked. Its other
// recorded runs stay for the reports.
void DeleteTracked(const QSqlDatabase& db, const QString& name, const QDateTime& closeRunsAt);

// True when the login has a run of the program without an end.
bool HasOpenRun(const QSqlDatabase& db, const QString& program, const QString& login);
// Starts a run at the given moment.
void OpenRun(const QSqlDatabase& db, const QString& program, const QString& login, const QDateTime& start);
// Ends the login's open runs of the program; earlier runs keep their ends.
void CloseOpenRuns(const QSqlDatabase& db, const QString& program, const QString& login, const QDateTime& end);

}  // namespace ProgramRecords
