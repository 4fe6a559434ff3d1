/*
 * Sums the closed time records of the TimeHist table for the dashboard. ReadDashboardSums groups a
 * period's records by project, login and start day in one query and folds the rows into three sets
 * of bars and a total. ReadProjectUse reads one project's deposit, estimate and used time in a
 * single query of three subqueries. WeekOf and MonthOf produce the periods it takes.
 */
#include "records/DashboardSums.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>

#include "base/TimeText.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "records/TimeHistory.h"
#include "settings/Config.h"

DashboardPeriod WeekOf(const QDate& day)
{
    // Seven days, from WeekStart under the configured first day of the week to six days later.
    const QDate from = WeekStart(day, Config->wrdDOW);
    return {from, from.addDays(6)};
}

DashboardPeriod MonthOf(const QDate& day)
{
    // Runs from the 1st to the day before the next month's 1st, so a day in a 30-day month gives
    // days 1 through 30, and leap Februaries end on the 29th.
    const QDate from(day.year(), day.month(), 1);
    return {from, from.addMonths(1).addDays(-1)};
}

namespace {
// The map yields keys in ascending order and the sort is stable, so bars with equal seconds stay
// ordered by key.
std::vector<DashboardBar> Ranked(const std::map<QString, qint64>& sums)
{
    std::vector<DashboardBar> bars;
    for (const auto& [key, seconds] : sums)
        bars.push_back({key, seconds});
    std::stable_sort(bars.begin(), bars.end(), [](const DashboardBar& a, const DashboardBar& b) { return a.seconds > b.seconds; });
    return bars;
}
}  // namespace

DashboardSums ReadDashboardSums(const DashboardPeriod& period)
{
    // One pass grouped by all three; the groups of a month are a few hundred rows at most.
    const QString day = QStringLiteral("SUBSTR(") + Engine::TimestampText(DM->Db(), QStringLiteral("StartTime"))
                        + QStringLiteral(",1,10)");
    // The day key is the first ten characters of the start timestamp's text, which must match the
    // yyyy-MM-dd keys prefilled below.
    QString sql = QStringLiteral("SELECT ProjectID, LoginID, ") + day + QStringLiteral(", SUM(")
                  + Engine::ElapsedSecondsOfRecord()
                  + QStringLiteral(") FROM TimeHist WHERE StartTime BETWEEN ? AND ? AND EndTime IS NOT NULL");
    QVariantList values{SQLDayStart(period.from), SQLDayEnd(period.to)};
    if (const QString held = RestrictedLogin(); !held.isNull()) {
        sql += QStringLiteral(" AND LoginID=?");
        values << held;
    }
    sql += QStringLiteral(" GROUP BY ProjectID, LoginID, ") + day;
    std::map<QString, qint64> projects, logins, days;
    // Every day of the period starts at 0, so days without records still get a bar, and the map's
    // key order puts them in date order.
    for (QDate d = period.from; d <= period.to; d = d.addDays(1))
        days[d.toString(Qt::ISODate)] = 0;
    DashboardSums sums;
    QSqlQuery q = ExecSqlList(DM->Db(), sql, values);
    while (q.next()) {
        // Columns follow the select list: 0 project, 1 login, 2 day, 3 summed seconds.
        const qint64 seconds = q.value(3).toLongLong();
        projects[q.value(0).toString()] += seconds;
        logins[q.value(1).toString()] += seconds;
        days[q.value(2).toString()] += seconds;
        sums.totalSeconds += seconds;
    }
    sums.byProject = Ranked(projects);
    sums.byLogin = Ranked(logins);
    for (const auto& [key, seconds] : days)
        sums.byDay.push_back({key, seconds});
    return sums;
}

ProjectUse ReadProjectUse(const QString& project)
{
    ProjectUse use{project};
    // An empty project gives all zeros without a query.
    if (project.isEmpty())
        return use;
    // A missing project, no estimates or no closed records give NULL, which converts to 0.
    QSqlQuery q = ExecSqlList(
        DM->Db(),
        QStringLiteral("SELECT (SELECT DepositHours FROM Projects WHERE ProjectID=?), "
                       "(SELECT SUM(EstHrs) FROM Estimate WHERE ProjectID=?), "
                       "(SELECT SUM(")
            + Engine::ElapsedSecondsOfRecord()
            + QStringLiteral(") FROM TimeHist WHERE ProjectID=? AND EndTime IS NOT NULL)"),
        {project, project, project});
    if (q.next()) {
        use.depositHours = q.value(0).toDouble();
        use.estimateHours = q.value(1).toDouble();
        use.usedSeconds = q.value(2).toLongLong();
    }
    return use;
}
