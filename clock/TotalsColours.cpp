#include "clock/TotalsColours.h"

// Picks the day-total field's background and text colours by whether the deposit is used up.
TDayTotalColours DayTotalColours(bool depositUsedUp, const QColor& buttonFace)
{
    if (depositUsedUp)
        return {QColor(Qt::red), QColor(Qt::black)};
    return {buttonFace, QColor(Qt::red)};
}
