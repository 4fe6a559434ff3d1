/*
 * Keeps the main window's running time, day and project totals and timer ticks current. TTotals
 * reads the punch state from TClockLogic and the typed fields from ClockView, and writes
 * durations, tray text and deposit warning back to the view. Changes to TimeHist or Projects
 * reported by the data layer become one queued refresh. The free functions turn settings into
 * timer intervals, and ConfigureClockTimers applies them to the window's two timers.
 */
#include "clock/Totals.h"

#include <QTimer>
#include <cmath>
#include <limits>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "settings/Files.h"
#include "clock/LastCharge.h"
#include "clock/SpecialPunches.h"
#include "base/TimeText.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;

// Clock values are wall-clock times: spans ignore daylight-saving shifts, like the stored rows.
QDateTime Wall(const QDateTime& dt) { return QDateTime(dt.date(), dt.time(), Qt::UTC); }
}  // namespace

QString DurationText(qint64 msecs)
{
    // Only the time of day counts; a negative span reads as its size.
    const qint64 secs = (std::llabs(msecs) % kMsPerDay) / 1000;
    const QString joined = QStringLiteral("%1:%2:%3").arg(secs / 3600).arg(secs / 60 % 60).arg(secs % 60);
    return NormalizeTimeText(joined, false);
}

int TotalsIntervalMs() { return int(Config->ProjUpdateInterval) * 1000; }

int AutoPunchOutIntervalMs()
{
    // Example: 1.5 hours → 5400000 ms. !(ms > 0) turns zero, negative and NaN settings into 0;
    // values past INT_MAX are clamped, as QTimer takes an int.
    const double ms = std::trunc(Config->PunchOutAfterXHours * 3600000.0);
    if (!(ms > 0))
        return 0;
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

void ConfigureClockTimers(QTimer& totals, QTimer& autoPunchOut)
{
    const int t = TotalsIntervalMs();
    totals.setInterval(t);
    if (t <= 0)
        totals.stop();
    else if (!totals.isActive())
        totals.start();
    // The punch-out timer is only stopped here, never started.
    autoPunchOut.setInterval(AutoPunchOutIntervalMs());
    if (autoPunchOut.interval() <= 0)
        autoPunchOut.stop();
}

TTotals::TTotals(ClockView& view, TClockLogic& logic) : m_view(view), m_logic(logic)
{
    // m_listener is the connection's context, so the connection ends when TTotals is destroyed and
    // the lambda never runs on a dead this.
    QObject::connect(&DataEvents(), &TDataEvents::DataChanged, &m_listener,
                     [this](const QString& table) { DataChanged(table); });
}

void TTotals::DataChanged(const QString& table)
{
    if (table != QLatin1String("TimeHist") && table != QLatin1String("Projects"))
        return;
    // Queued and merged: a punch finishes its own updates first, and a burst of writes (a
    // day punch) reads the sums once.
    if (m_refreshDue)
        return;
    // Set before queuing and cleared inside the queued call before refreshing, so a write during
    // the refresh queues another.
    m_refreshDue = true;
    QMetaObject::invokeMethod(
        &m_listener,
        [this] {
            m_refreshDue = false;
            // The database may have closed between the signal and the queued call.
            if (DM && DM->Connected())
                UpdateDayTotal();
        },
        Qt::QueuedConnection);
}

void TTotals::UpdateTime(bool bPunchedOut)
{
    if (!bPunchedOut && !m_logic.IsPunchedIn())
        return;
    if (!Config->StartTime.isValid())
        return;
    QDateTime reference = Now();
    if (bPunchedOut) {
        const auto out = ReadTypedTime(m_view.OutText());
        if (!out)
            return;
        // The reference becomes the working day at the Out time; an unreadable Out text leaves the
        // field unchanged.
        reference = QDateTime(m_view.WorkingDay(), *out);
    }
    const QString spent = DurationText(Wall(Config->StartTime).msecsTo(Wall(reference)));
    m_view.SetTimeSpentText(spent);
    m_view.SetTrayState(m_logic.IsPunchedIn(), QStringLiteral("Hourvane - ")
                                                   + m_view.ProjectDescription(Config->CurrentProject)
                                                   + QStringLiteral(" - ") + spent);
}

void TTotals::UpdateDayTotal()
{
    if (Config->CurrentProject.isEmpty())
        return;
    const QDate day = m_view.WorkingDay();
    try {
        // One statement: it runs on every tick and after every write of the time records.
        const DayTotals totals = ReadDayTotals(day, Config->CurrentProject);
        m_view.SetDayTotalText(DurationText(totals.daySeconds * 1000));
        m_view.SetProjTotalText(DurationText(totals.projectSeconds * 1000));
        m_view.SetDepositWarning(totals.depositUsedUp);
    } catch (const DbError& e) {
        // On a database error the fields keep their previous values.
        ShowMessageBox(e.message(), MsgIcon::Warning);
    }
}

void TTotals::TotalsTick()
{
    // A day picked by hand, also for a correction of the last charge, stays until that edit ends.
    const bool dayPicked =
        m_view.CaptionText() == Translate(QStringLiteral("* Date Edit Mode *")) || InTimeChargeEditMode(m_view);
    // Once the day changes without a hand-picked date, the working day moves to today and old
    // backups are purged, through the hook when set.
    if (!dayPicked && m_view.WorkingDay() != Today()) {
        m_view.SetWorkingDay(Today());
        if (purgeOldBackups)
            purgeOldBackups();
        else
            PurgeOldBackups();
    }
    if (DM && DM->Connected()) {
        UpdateTime(false);
        UpdateDayTotal();
    }
}

bool TTotals::AutoPunchOutTick()
{
    // Returns false without stopping the timer, so it fires again after another interval.
    if (DatabaseSessionBusy())
        return false;
    return m_logic.PunchOut(m_view.SelectedProjectID(), false, false, btNormal);
}

void TTotals::RestartAutoPunchOut()
{
    m_view.StopAutoPunchOutTimer();
    if (Config->PunchOutAfterXHours != 0)
        m_view.StartAutoPunchOutTimer();
}
