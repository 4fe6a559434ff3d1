#pragma once
#include <QString>

// SQL pieces that differ between database engines. Everything else speaks plain SQL.
namespace Engine {

// Whole seconds from startExpr to endExpr (timestamp texts "yyyy-MM-dd hh:mm:ss.zzz"),
// truncated toward zero and computed exactly in integer milliseconds. NULL when either is NULL.
QString ElapsedSeconds(const QString& startExpr, const QString& endExpr);

// The same for the columns StartTime and EndTime, optionally qualified ("T." gives T.StartTime).
QString ElapsedSecondsOfRecord(const QString& qualifier = {});

}  // namespace Engine
