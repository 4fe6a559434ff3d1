#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Stored date-times are texts in one format, "yyyy-MM-dd hh:mm:ss.zzz" (sortable, indexable,
// the same on every engine). A QDateTime is never bound as it is: Qt would add a "T" and a zone.
QString SQLDateTimeLiteral(const QDateTime& dt);
QString SQLDateLiteral(const QDate& d);  // yyyy-MM-dd
QDate SQLTextToDate(const QString& text);
// A stored date-time read back as a local date-time with the same digits; texts without
// milliseconds or seconds, and with a "T", are read too. Invalid when it is none of them.
QDateTime SQLTextToTimestamp(const QString& text);
// Only the minutes of a stored date-time (yyyy-MM-dd hh:mm).
QDateTime SQLTextToDateTime(const QString& text);
// First and last stored moment of a day, for BETWEEN and range conditions.
QString SQLDayStart(const QDate& day);
QString SQLDayEnd(const QDate& day);
