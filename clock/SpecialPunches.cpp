#include "clock/SpecialPunches.h"

#include "base/Clock.h"
#include "base/Prompt.h"
#include "base/TimeText.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

bool TwelveHour() { return !Config->b24Hour; }

bool HasDigit(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

// DayHours holds whole hours; anything else is refused the way a number conversion is.
std::optional<int> ReadDayHours(const QString& text)
{
    bool ok = false;
    const int h = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return h;
}
}  // namespace

TPauseLook PauseLook(bool paused)
{
    if (paused)
        return {Translate(QStringLiteral("Resume")), Translate(QStringLiteral("Resume time billing")), 26};
    return {Translate(QStringLiteral("&Pause")), Translate(QStringLiteral("Pause time billing")), 16};
}

std::optional<QTime> ReadTypedTime(const QString& text)
{
    if (auto t = ParseClockTime(text, TwelveHour()))
        return t;
    // A typed time without seconds or designator reads as the punch would complete it;
    // a text without any digit is no time at all (the completion would make 01:00 of it).
    if (!HasDigit(text))
        return std::nullopt;
    return ParseClockTime(NormalizeTimeText(text, TwelveHour()), TwelveHour());
}

QString InvalidTimeMessage(const QString& text)
{
    return QStringLiteral("'%1' %2").arg(text, Translate(QStringLiteral("is not a valid time")));
}

bool TSpecialPunches::Blocked() const
{
    // While the last charge is being edited the fields hold that charge: punching would
    // overwrite what the user is correcting.
    return m_view.CaptionText() == Translate(QStringLiteral("* Time Charge Edit Mode *"));
}

void TSpecialPunches::ApplyNextDayRule()
{
    const auto in = ReadTypedTime(m_view.InText());
    if (!in)
        return;
    // Read the Out text as the manual punch-out will complete it (AM/PM from the In text).
    const QString out = CompleteOutDesignator(m_view.InText(), m_view.OutText());
    const auto outTime = HasDigit(out) ? ParseClockTime(NormalizeTimeText(out, TwelveHour()), TwelveHour())
                                       : std::optional<QTime>(QTime(0, 0));
    if (outTime && *in > *outTime)
        m_view.SetWorkingDay(m_view.WorkingDay().addDays(1));
}

bool TSpecialPunches::PunchInAt(const QString& inText, bool clearComment)
{
    m_view.SetInText(inText);
    m_view.SetOutText(QString());
    if (clearComment)
        m_view.SetCommentText(QString());
    return m_logic.PunchIn(true);
}

bool TSpecialPunches::PunchOutAt(const QString& outText, TBillingType billingType)
{
    m_view.SetOutText(outText);
    ApplyNextDayRule();
    return m_logic.PunchOut(m_view.SelectedProjectID(), false, true, billingType);
}

void TSpecialPunches::Pause()
{
    if (Blocked())
        return;
    if (!m_view.PauseInProgress()) {
        if (!m_logic.PunchOut(m_view.SelectedProjectID(), false, false, btNormal))
            return;
        m_view.BeginPause();
        // The punch-out disabled them; a pause must stay resumable.
        m_view.SetPauseEnabled(true);
        return;
    }
    // The punch-in sees the pause still set, so the comment box keeps its text and the
    // resumed charge carries the same comment.
    m_logic.PunchIn(false);
    if (m_view.PauseInProgress())
        m_view.EndPause();
}

bool TSpecialPunches::BreakForLunch()
{
    if (Blocked())
        return false;
    if (Config->LunchStart.trimmed().isEmpty() || Config->LunchEnd.trimmed().isEmpty()) {
        Warn(QStringLiteral("You have not properly configured your Lunch start and end time."));
        return false;
    }
    if (!m_logic.IsPunchedIn()) {
        Warn(QStringLiteral("You must punch in before breaking for lunch."));
        return false;
    }
    if (!PunchOutAt(Config->LunchStart, btNormal))
        return false;
    return PunchInAt(Config->LunchEnd, false);
}

bool TSpecialPunches::WholeDayPunch(TBillingType billingType)
{
    if (Blocked())
        return false;
    const QDate day = m_view.WorkingDay();
    if (day == Today()
        && AskConfirmation(Translate(QStringLiteral("Did you forget to change the date?"))) == Btn::Yes)
        return false;
    try {
        if (HasBillingTypeOnDay(int(billingType), day)) {
            Warn(QStringLiteral("You already have time charged on this date."));
            return false;
        }
    } catch (const DbError& e) {
        ShowMessageBox(e.message(), MsgIcon::Warning);
        return false;
    }
    // Both settings are read before anything is written: a bad one must not leave a
    // charge running from DayStart that nobody asked for.
    const auto dayStart = ReadTypedTime(Config->DayStart);
    if (!dayStart) {
        ShowMessageBox(InvalidTimeMessage(Config->DayStart), MsgIcon::Warning);
        return false;
    }
    const auto hours = ReadDayHours(Config->DayHours);
    if (!hours) {
        ShowMessageBox(QStringLiteral("'%1' %2").arg(Config->DayHours,
                                                     Translate(QStringLiteral("is not a valid integer value"))),
                       MsgIcon::Warning);
        return false;
    }
    if (!PunchInAt(Config->DayStart, true))
        return false;
    // QTime wraps at midnight: the hour is taken modulo 24.
    const QTime out = dayStart->addSecs(qint64(*hours % 24) * 3600);
    return PunchOutAt(FormatClockTime(out, TwelveHour()), billingType);
}

bool TSpecialPunches::DayPunch()
{
    if (Blocked())
        return false;
    if (Config->DayStart.trimmed().isEmpty() || Config->DayEnd.trimmed().isEmpty()) {
        Warn(QStringLiteral("You have not properly configured your Day start and end time."));
        return false;
    }
    if (!Config->IncludeLunchInDayPunch)
        return WholeDayPunch(btNormal);
    // Without lunch times the first charge would run from DayStart to midnight.
    if (Config->LunchStart.trimmed().isEmpty() || Config->LunchEnd.trimmed().isEmpty()) {
        Warn(QStringLiteral("You have not properly configured your Lunch start and end time."));
        return false;
    }
    // Each step reports its own refusal and the next one still runs.
    bool ok = PunchInAt(Config->DayStart, true);
    ok = PunchOutAt(Config->LunchStart, btNormal) && ok;
    ok = PunchInAt(Config->LunchEnd, false) && ok;
    ok = PunchOutAt(Config->DayEnd, btNormal) && ok;
    return ok;
}
