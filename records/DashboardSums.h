#pragma once
#include <QDate>
#include <QString>
#include <vector>

// The dashboard's figures: hours of the closed time records by project, by day and by login
// over a period, and how much of the current project's deposit and estimates is used. Hours are
// whole seconds summed exactly, divided by 3600. A user held to his own login (security on, no
// administrator) sees his own records only. Throws DbError.

struct DashboardPeriod {
    QDate from, to;  // by the day a record starts, both included
};
// The week (from the configured first day of the week) and the month that hold the day.
DashboardPeriod WeekOf(const QDate& day);
DashboardPeriod MonthOf(const QDate& day);

struct DashboardBar {
    QString key;  // the project or login ID, or the day as yyyy-MM-dd
    qint64 seconds = 0;
    double hours() const { return double(seconds) / 3600.0; }
};

struct DashboardSums {
    std::vector<DashboardBar> byProject, byLogin;  // most hours first, then by key
    std::vector<DashboardBar> byDay;               // every day of the period, in order
    qint64 totalSeconds = 0;
};
DashboardSums ReadDashboardSums(const DashboardPeriod& period);

// The project's deposit (its DepositHours) and estimates (the sum of their hours) beside the
// hours all its closed records hold; 0 when it has none.
struct ProjectUse {
    QString project;
    double depositHours = 0, estimateHours = 0;
    qint64 usedSeconds = 0;
    double usedHours() const { return double(usedSeconds) / 3600.0; }
};
ProjectUse ReadProjectUse(const QString& project);
