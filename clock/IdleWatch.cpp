#include "clock/IdleWatch.h"

#include "base/Clock.h"
#include "clock/ClockLogic.h"
#include "clock/ClockView.h"
#include "clock/LastCharge.h"
#include "settings/Config.h"

std::optional<AwayAnswer> TIdleWatch::Tick()
{
    // The question is open: the ticks that come meanwhile wait for its answer.
    if (m_asking)
        return std::nullopt;
    const qint64 limit = qint64(Config->IdleMinutes) * 60000;
    if (limit <= 0 || !m_logic.IsPunchedIn() || InTimeChargeEditMode(m_view)) {
        m_awaySince = QDateTime();
        return std::nullopt;
    }
    const std::optional<qint64> idle = m_source.IdleMs();
    if (!idle)
        return std::nullopt;
    const QDateTime now = Now();
    if (*idle >= limit) {
        if (!m_awaySince.isValid())
            m_awaySince = now.addMSecs(-*idle);
        return std::nullopt;
    }
    if (!m_awaySince.isValid())
        return std::nullopt;
    // Away since before the punch-in (punched in from elsewhere meanwhile): only the charge's part counts.
    QDateTime since = m_awaySince;
    if (Config->StartTime.isValid() && since < Config->StartTime)
        since = Config->StartTime;
    m_awaySince = QDateTime();
    m_asking = true;
    const AwayAnswer answer = m_question.Ask(since, now);
    m_asking = false;
    // Punched out meanwhile (the tray, the session bus): nothing is left to change.
    if (m_logic.IsPunchedIn())
        Apply(answer, since, now);
    return answer;
}

void TIdleWatch::Apply(AwayAnswer answer, const QDateTime& since, const QDateTime& back)
{
    if (answer == AwayAnswer::Keep)
        return;
    const QString client = m_view.SelectedClientID(), project = m_view.SelectedProjectID();
    const QString task = m_view.SelectedTaskID(), item = m_view.SelectedItemID();
    if (!m_logic.PunchOutAt(project, since) || answer == AwayAnswer::Drop)
        return;
    // The punch-out may have cleared the fields; the new charge goes on the same account, today.
    m_view.SelectClient(client);
    m_view.SelectProject(project);
    m_view.SelectTask(task);
    m_view.SelectItem(item);
    if (m_view.WorkingDay() != back.date())
        m_view.SetWorkingDay(back.date());
    m_logic.PunchIn(false);
}
