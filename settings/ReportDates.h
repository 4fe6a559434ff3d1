#pragma once
#include <QDate>

// The report window's default From and To days for today (the week, or the previous interval
// when the options ask for it). Billing's invoice dates start from the same days.
void DefaultReportDates(const QDate& today, QDate* from, QDate* to);
