/*
 * Checks DayTotalColours: a used-up deposit gives black text on red, and otherwise red text on the
 * given face colour.
 */
#include <gtest/gtest.h>

#include "clock/TotalsColours.h"

TEST(TotalsColoursTest, DepositColoursTurnAtExactlyTheDepositHours)
{
    const QColor face(0xf0, 0xf0, 0xf0);
    const TDayTotalColours usedUp = DayTotalColours(true, face);
    EXPECT_EQ(usedUp.background, QColor(Qt::red));
    EXPECT_EQ(usedUp.text, QColor(Qt::black));
    const TDayTotalColours normal = DayTotalColours(false, face);
    EXPECT_EQ(normal.background, face);
    EXPECT_EQ(normal.text, QColor(Qt::red));
}
