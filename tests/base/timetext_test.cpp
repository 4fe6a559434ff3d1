/*
 * Tests the time and number text helpers under two locales: one with a colon and AM/PM, one with a
 * dot separator and its own designators. NormalizeTimeText turns loose typing into the full clock
 * form, and FormatClockTime and ParseClockTime must round-trip with it. CompleteOutDesignator
 * supplies a missing half-day from an In time, and the duration and lenient number readers give
 * zero for text they cannot read.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "base/TextNumbers.h"
#include "base/TimeText.h"

namespace {
// Fields, as the expected strings show: the separator between hours, minutes and seconds, then the
// morning and the afternoon designator.
const TTimeLocale kEn{":", "AM", "PM"};
const TTimeLocale kDot{".", "vm.", "nm."};

TEST(NormalizeTimeText, Forms)
{
    // Among the cases: three digits stay all hours (930 becomes 93:00:00) while four split into
    // hours and minutes, an hour of 24 wraps to 00, and a 24-hour time typed in 12-hour mode is
    // converted (17:30 becomes 05:30 PM).
    struct Case {
        const char* typed;
        bool twelve;
        const TTimeLocale* loc;
        const char* expected;
    } cases[] = {
        {"", false, &kEn, "00:00:00"},
        {"", true, &kEn, "00:00:00 AM"},
        {"0", false, &kEn, "00:00:00"},
        {"9", false, &kEn, "09:00:00"},
        {"9:5", false, &kEn, "09:05:00"},
        {"930", false, &kEn, "93:00:00"},
        {"0930", false, &kEn, "09:30:00"},
        {"17.45.3", false, &kEn, "17:45:03"},
        {"24:10", false, &kEn, "00:10:00"},
        {"pm", true, &kEn, "01:00:00 PM"},
        {"5p", true, &kEn, "05:00:00 PM"},
        {"5 a", true, &kEn, "05:00:00 AM"},
        {"11:15", true, &kEn, "11:15:00 AM"},
        {"12:30:10 PM", true, &kEn, "12:30:10 PM"},
        {"17:30", true, &kEn, "05:30:00 PM"},
        {"8.15 nm.", true, &kDot, "08.15.00 nm."},
        {"8:15", false, &kDot, "08.15.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(NormalizeTimeText(QString::fromUtf8(c.typed), c.twelve, *c.loc), QString::fromUtf8(c.expected));
    }
}

TEST(NormalizeTimeText, ShownTimesReadBackExactly)
{
    for (bool twelve : {false, true})
        for (const TTimeLocale* loc : {&kEn, &kDot})
            for (int s = 0; s < 86400; s += 1237) {
                const QTime t = QTime(0, 0).addSecs(s);
                const QString shown = FormatClockTime(t, twelve, *loc);
                EXPECT_EQ(ParseClockTime(shown, twelve, *loc), t) << shown.toStdString();
                EXPECT_EQ(NormalizeTimeText(shown, twelve, *loc), shown);
            }
    // Out-of-range minutes, and an hour of 13 with a designator, must both be rejected, the result
    // testing false.
    EXPECT_FALSE(ParseClockTime(QStringLiteral("09:75:00"), false, kEn));
    EXPECT_FALSE(ParseClockTime(QStringLiteral("13:00:00 PM"), true, kEn));
}

// An Out hour earlier than the In hour means the other half of the day, as with 5 after 9 AM. A
// typed designator, or an In time in 24-hour form, leaves the text untouched.
TEST(CompleteOutDesignator, HalfOfTheDayFromTheInTime)
{
    struct Case {
        const char *in, *out, *expected;
    } cases[] = {
        {"09:00:00 AM", "5", "5PM"},          // earlier hour after a morning start
        {"12:30:00 PM", "1", "1PM"},          // past noon
        {"11:00:00 PM", "2", "2AM"},          // past midnight
        {"09:00:00 AM", "11", "11AM"},
        {"01:00:00 PM", "3", "3PM"},
        {"09:00:00 AM", "12:15", "12:15PM"},  // noon
        {"03:00:00 PM", "3:30", "3:30PM"},
        {"03:00:00 AM", "3:30", "3:30AM"},
        {"09:00:00 AM", "5p", "5p"},          // typed designator kept
        {"09:00:00", "5", "5"},               // 24-hour In: nothing to complete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " / " + c.out);
        EXPECT_EQ(CompleteOutDesignator(QString::fromUtf8(c.in), QString::fromUtf8(c.out), kEn),
                  QString::fromUtf8(c.expected));
    }
}

TEST(Durations, HoursDoNotWrapAndBadTextReadsZero)
{
    // 27 h 30 min plus 999 ms: the hours go past 24, and the milliseconds are dropped rather than
    // rounded up.
    EXPECT_EQ(FormatDuration(27 * 3600000LL + 30 * 60000 + 999, kEn), "27:30:00");
    EXPECT_EQ(ParseDuration(QStringLiteral("27:30:05"), kEn), (27 * 3600 + 30 * 60 + 5) * 1000LL);
    EXPECT_EQ(ParseDuration(QString(), kEn), 0);
    EXPECT_EQ(ParseDuration(QStringLiteral("abc"), kEn), 0);
}

TEST(LenientNumbers, FloatReader)
{
    const QLocale c(QLocale::C);
    const QLocale de(QLocale::German);
    struct Case {
        const char* text;
        const QLocale* loc;
        double expected;
    } cases[] = {
        {"", &c, 0},        {"abc", &c, 0},       {"  2.5 hours", &c, 2.5}, {"$-3.25", &c, -3.25},
        {"1.2.3", &c, 1.2}, {".5", &c, 0.5},      {"7-2", &c, 7},           {"x 4,5 h", &de, 4.5},
        {"1.5", &de, 1},    {"-", &c, 0},         {"--3", &c, 0},
    };
    // The float reader skips leading text that is not a number and stops at the first character
    // that cannot continue one. It uses the locale's decimal mark, so 1.5 under German reads as 1
    // and 1.2.3 in C reads as 1.2.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_DOUBLE_EQ(StrToFloatLenient(QString::fromUtf8(k.text), *k.loc), k.expected);
    }
}

TEST(LenientNumbers, IntReader)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0},      {"none", 0}, {"03", 3},     {" 12 boxes", 12}, {"-4", -4},          {"- 5", 5},
        {"-", 0},     {"1-2", 1},  {"2.5", 2},    {"a-b7", 0},       {"99999999999", 0},
    };
    // A sign counts only when a digit follows it directly, so "- 5" reads 5. A value too large for
    // an int reads 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(StrToIntLenient(QString::fromUtf8(k.text)), k.expected);
    }
}
}  // namespace
