#pragma once
#include <QString>
#include <QTime>
#include <optional>

#include "clock/ClockLogic.h"
#include "clock/ClockView.h"

// What the three pause controls show: caption of both menu entries, hint of the button and
// the index of their picture in the menu picture list.
struct TPauseLook {
    QString caption;
    QString hint;
    int picture = 16;
};
// Not paused: "&Pause", "Pause time billing", picture 16; paused: "Resume", "Resume time billing", 26.
TPauseLook PauseLook(bool paused);

// A time typed into the In or Out field or held by a time setting, read the way a punch
// reads it (completed and normalised first); nullopt when it is no time.
std::optional<QTime> ReadTypedTime(const QString& text);
// The message shown when a time text cannot be read.
QString InvalidTimeMessage(const QString& text);

// The pause, lunch, day, holiday and sick-day punches of the Clock menu. Each fills the In
// and Out fields as the user would type them and punches through TClockLogic, so every
// punching rule and message applies. None of them acts while the last charge is being edited.
class TSpecialPunches {
public:
    TSpecialPunches(ClockView& view, TClockLogic& logic) : m_view(view), m_logic(logic) {}

    // The one handler of both "&Pause" entries and the pause button: pauses or resumes.
    void Pause();
    // "&Break for Lunch"; true when the lunch was booked and the clock runs again.
    bool BreakForLunch();
    // "&Day Punch"; true when every step booked its charge.
    bool DayPunch();
    // "&Holiday Punch" and "&Sickday Punch".
    bool HolidayPunch() { return WholeDayPunch(btHoliday); }
    bool SickdayPunch() { return WholeDayPunch(btSickDay); }
    // A whole day from DayStart for DayHours hours under one billing type.
    bool WholeDayPunch(TBillingType billingType);

    // When the Out time is earlier in the day than the In time, the date picker moves one
    // day on so the charge ends on the next day.
    void ApplyNextDayRule();

private:
    bool PunchInAt(const QString& inText, bool clearComment);
    bool PunchOutAt(const QString& outText, TBillingType billingType);
    bool Blocked() const;

    ClockView& m_view;
    TClockLogic& m_logic;
};
