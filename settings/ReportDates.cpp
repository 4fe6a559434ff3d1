/*
 * Picks a report's default date range from today's date, the configured first day of the week and
 * the previous-week setting.
 */
#include "settings/ReportDates.h"

#include "base/TimeText.h"  // WeekStart
#include "settings/Config.h"

void DefaultReportDates(const QDate& today, QDate* from, QDate* to)
{
    const int dow = Config ? Config->wrdDOW : 1;
    // With a nonzero interval, the range runs from the start of the week that many days back to
    // the day before this week begins; otherwise it is this week.
    if (Config && Config->DefaultPrevWeek && Config->ReportInterval != 0) {
        *from = WeekStart(today.addDays(-Config->ReportInterval), dow);
        *to = WeekStart(today, dow).addDays(-1);
    } else {
        *from = WeekStart(today, dow);
        *to = from->addDays(6);
    }
}
