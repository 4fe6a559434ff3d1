#pragma once

#include "base/TimeText.h"  // WeekStart
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

// The seven functions report templates call, and the date helpers the report window shares.
QString WeekDayName(const QDateTime& date);
QString HoursToTime(double hours);
QString FormatTime(const QDateTime& time);
QString FormatDate(const QDateTime& date);
QString FormatCurr(const QString& amountText);
QString FormatDec(double value);
double FracRound(double value);
// Hours as a report shows them, rounded once: by the rounding settings at a step of at least the
// two decimals shown (a finer step would be rounded a second time by the display), to the nearest
// (halves to even) or up; 0 when Round is 0. Without rounding, to the nearest hundredth.
double RoundHours(double hours);

// The short date the report variables and FormatDate show.
QString ReportShortDate(const QDate& date);

#include "settings/ReportDates.h"  // DefaultReportDates, which the report window shares

// Week columns of the timesheet templates: the left edge in centimetres of the column that
// shows weekday i (0 = Monday ... 6 = Sunday) when the week starts on wrdDOW.
double WeekColumnLeft(int i, int wrdDOW);
// The weekdays (0 = Monday ... 6 = Sunday) in column order for wrdDOW.
std::array<int, 7> WeekColumnDays(int wrdDOW);
