#pragma once
#include <QSqlDatabase>
#include <QString>

// SQL pieces that differ between database engines. Everything else speaks plain SQL.
namespace Engine {

// Whole seconds from startExpr to endExpr (timestamp texts "yyyy-MM-dd hh:mm:ss.zzz"),
// truncated toward zero and computed exactly in integer milliseconds. NULL when either is NULL.
QString ElapsedSeconds(const QString& startExpr, const QString& endExpr);

// The same for the columns StartTime and EndTime, optionally qualified ("T." gives T.StartTime).
QString ElapsedSecondsOfRecord(const QString& qualifier = {});

// True when the write lock of the session's database cannot be taken at once: another
// connection holds it, or a write of this session is still open. Waits for nothing.
bool WriteLockBusy(const QSqlDatabase& db);

}  // namespace Engine
