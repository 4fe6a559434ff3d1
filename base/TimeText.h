#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The parts of the locale's time format the clock fields use.
struct TTimeLocale {
    QString separator = QStringLiteral(":");
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");
};

// The locale in force: taken from the system at first use; tests may replace it.
const TTimeLocale& CurrentTimeLocale();
void SetTimeLocale(const std::optional<TTimeLocale>& locale);  // nullopt: back to the system's

// A typed time as hh<sep>mm<sep>ss, in 12-hour form followed by " " and the designator.
QString NormalizeTimeText(const QString& text, bool twelveHour, const TTimeLocale& loc = CurrentTimeLocale());
// Appends AM or PM to a typed Out time that has none, judged from the In text.
QString CompleteOutDesignator(const QString& inText, const QString& outText,
                              const TTimeLocale& loc = CurrentTimeLocale());

// What the In and Out fields show for a time, and the time they show (nullopt when the
// text is not such a time).
QString FormatClockTime(const QTime& t, bool twelveHour, const TTimeLocale& loc = CurrentTimeLocale());
std::optional<QTime> ParseClockTime(const QString& text, bool twelveHour,
                                    const TTimeLocale& loc = CurrentTimeLocale());

// A span as hh<sep>nn<sep>ss; the hours do not wrap at 24.
QString FormatDuration(qint64 msecs, const TTimeLocale& loc = CurrentTimeLocale());
// The span a totals field shows; 0 when empty or unreadable.
qint64 ParseDuration(const QString& text, const TTimeLocale& loc = CurrentTimeLocale());

// The latest day on or before `day` that is the configured first day of the week
// (wrdDOW: 0 = Sunday ... 6 = Saturday).
QDate WeekStart(const QDate& day, int wrdDOW);
