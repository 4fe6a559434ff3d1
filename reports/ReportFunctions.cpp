/*
 * Implements the formatting helpers that report templates call, plus the rounding and week-column
 * arithmetic the report window uses. Text follows the current QLocale unless Config supplies a
 * short date format. Rounding reads Config's Rounding, Round and RoundUp; both rounding functions
 * snap quotients that are within 1e-9 of a whole before rounding, and they restore the caller's
 * floating-point rounding mode afterwards.
 */
#include "reports/ReportFunctions.h"

#include <QLocale>
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "settings/Config.h"

QString WeekDayName(const QDateTime& date)
{
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const int d = date.date().dayOfWeek();
    // dayOfWeek gives 1 for Monday through 7 for Sunday, and 0 for an invalid date, which yields
    // an empty string.
    return d >= 1 && d <= 7 ? QString::fromLatin1(names[d - 1]) : QString();
}

namespace {

// Takes the character after the leading hour letters of the locale's short time format: "HH:mm"
// gives ":" and "h.mm" gives "."; a letter in that place, or no leading hour letter, falls back to
// ":".
QString TimeSeparator()
{
    const QString f = QLocale().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < f.size() && (f[i] == QLatin1Char('h') || f[i] == QLatin1Char('H')))
        ++i;
    return i > 0 && i < f.size() && !f[i].isLetter() ? QString(f[i]) : QStringLiteral(":");
}

}  // namespace

QString HoursToTime(double hours)
{
    if (!std::isfinite(hours))
        return QStringLiteral("0") + TimeSeparator() + QStringLiteral("0");
    const bool negative = hours < 0;
    const double a = std::fabs(hours);
    double whole = std::trunc(a);
    // Minutes are rounded, so 1.9999 h gives 59.994, which rounds to 60 and carries into the hours
    // as "2:0". Minutes are not zero-padded, so 1.05 h shows as "1:3".
    double minutes = std::round((a - whole) * 60.0);
    if (minutes >= 60) {
        whole += 1;
        minutes = 0;
    }
    const QString text = QString::number(static_cast<qint64>(whole)) + TimeSeparator() +
                         QString::number(static_cast<int>(minutes));
    // A value that rounds to zero, such as -0.001, shows without a minus sign.
    return negative && (whole > 0 || minutes > 0) ? QLatin1Char('-') + text : text;
}

QString FormatTime(const QDateTime& time)
{
    return time.isValid() ? QLocale().toString(time.time(), QLocale::ShortFormat) : QString();
}

QString ReportShortDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    if (Config && !Config->ShortDateFormat.isEmpty())
        return date.toString(Config->ShortDateFormat);
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString FormatDate(const QDateTime& date) { return ReportShortDate(date.date()); }

QString FormatCurr(const QString& amountText)
{
    bool ok = false;
    // The text is read in the current locale first, then in the C format; anything unreadable or
    // infinite shows as zero.
    double v = QLocale().toDouble(amountText.trimmed(), &ok);
    if (!ok)
        v = amountText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        v = 0;
    // The currency symbol is always put first with no space, whatever the locale's own placement.
    return QLocale().currencySymbol() + QLocale().toString(v, 'f', 2);
}

QString FormatDec(double value) { return QLocale().toString(std::isfinite(value) ? value : 0.0, 'f', 2); }

double FracRound(double value)
{
    if (!Config || !Config->Rounding)
        return value;
    const double step = Config->Round;
    // A zero or non-finite step turns every value into 0 while rounding is on.
    if (step == 0 || !std::isfinite(step))
        return 0;
    double q = value / step;
    // 1.1 / 0.1 is 11.000000000000002: a quotient this close to whole is whole.
    if (std::fabs(q - std::round(q)) < 1e-9)
        q = std::round(q);
    // RoundUp takes the ceiling of the quotient: 1.01 with step 0.25 gives 4.04, then 5, then
    // 1.25.
    if (Config->RoundUp)
        q = std::ceil(q);
    else {
        // Otherwise ties go to even under FE_TONEAREST: 0.25 with step 0.5 gives a quotient of
        // 0.5, which rounds to 0.
        const int mode = std::fegetround();
        std::fesetround(FE_TONEAREST);
        q = std::nearbyint(q);
        std::fesetround(mode);
    }
    return q * step;
}

double RoundHours(double hours)
{
    constexpr double kShown = 0.01;
    if (!std::isfinite(hours))
        return 0;
    double step = kShown;
    bool up = false;
    if (Config && Config->Rounding) {
        if (Config->Round == 0 || !std::isfinite(Config->Round))
            return 0;
        // A Round of 0.001 becomes 0.01, and a negative Round uses its absolute value.
        step = std::max(std::fabs(Config->Round), kShown);
        up = Config->RoundUp;
    }
    double q = hours / step;
    // Quotients a hair off a whole or a half are that whole or half: 0.005 / 0.01 is 0.5000000000000001.
    const double whole = std::floor(q);
    if (std::fabs(q - std::round(q)) < 1e-9)
        q = std::round(q);
    else if (std::fabs(q - whole - 0.5) < 1e-9)
        q = whole + 0.5;
    if (up) {
        q = std::ceil(q);
    } else {
        const int mode = std::fegetround();
        std::fesetround(FE_TONEAREST);
        q = std::nearbyint(q);
        std::fesetround(mode);
    }
    // The multiple as the nearest double to its decimal value.
    return step == kShown ? q / 100.0 : q * step;
}

double WeekColumnLeft(int i, int wrdDOW)
{
    static const double P[] = {4.03, 5.93, 7.84, 10.04, 11.95, 13.85, 15.76};
    // C++ % keeps a negative sign, so the second +7 and %7 keep the index within 0..6 for any
    // wrdDOW. With wrdDOW 1, Monday (i 0) lands in the first column; with wrdDOW 2, it lands in
    // the last.
    return P[((8 + i - wrdDOW) % 7 + 7) % 7];
}

std::array<int, 7> WeekColumnDays(int wrdDOW)
{
    std::array<int, 7> days{};
    for (int i = 0; i < 7; ++i)
        days[((8 + i - wrdDOW) % 7 + 7) % 7] = i;
    return days;
}
