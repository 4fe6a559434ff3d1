#pragma once
#include <QObject>
#include <QString>
#include <functional>

#include "clock/ClockLogic.h"
#include "clock/ClockView.h"

class QTimer;

// A span as the totals fields show it: its time of day as hh:mm:ss, so whole days are dropped
// (25 hours show as 01:00:00).
QString DurationText(qint64 msecs);


// Timer intervals in milliseconds: ProjUpdateInterval seconds, and PunchOutAfterXHours hours
// cut to whole milliseconds (0 = the timer does not run).
int TotalsIntervalMs();
int AutoPunchOutIntervalMs();
// Sets both intervals; the totals timer runs only with an interval above 0 (a zero-interval
// Qt timer would fire on every pass of the event loop). The automatic one is started by punches.
void ConfigureClockTimers(QTimer& totals, QTimer& autoPunchOut);

// The running time, the day and project totals and the two timers' ticks of the main window.
// Ticks are plain methods: the window's timers call them, tests call them with a fixed clock.
class TTotals {
public:
    // Listens for committed changes of the time records and projects: the totals follow
    // them once the event loop runs again, whichever window wrote.
    TTotals(ClockView& view, TClockLogic& logic);

    // The running time into the time-spent field and the tray hint; only while punched in,
    // or with bPunchedOut up to the Out time.
    void UpdateTime(bool bPunchedOut);
    // Day and project totals of the picked day and the deposit colours; needs a current project.
    void UpdateDayTotal();
    // Totals timer: follows midnight (and purges old backups then) unless a day is picked by hand
    // or the last charge is being edited, then both refreshes.
    void TotalsTick();
    // Automatic punch-out timer. Skipped while the database is busy (the timer keeps running
    // and tries again after another interval); otherwise the punch-out stops the timer
    // whatever its outcome. True when a charge was closed.
    bool AutoPunchOutTick();
    // The In field was edited by hand: the automatic punch-out counts from now.
    void RestartAutoPunchOut();

    // Replaced by tests; the shell's routine otherwise.
    std::function<void()> purgeOldBackups;

private:
    void DataChanged(const QString& table);

    ClockView& m_view;
    TClockLogic& m_logic;
    QObject m_listener;  // receives the data layer's signal; dies with the totals
    bool m_refreshDue = false;
};
