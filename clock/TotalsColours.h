#pragma once
#include <QColor>

// Colours of the day-total field: red with black text once the project's deposit hours are
// used up, otherwise the button face with red text.
struct TDayTotalColours {
    QColor background;
    QColor text;
};
TDayTotalColours DayTotalColours(bool depositUsedUp, const QColor& buttonFace);
