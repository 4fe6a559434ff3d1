#include "entry/HoursEntry.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "clock/ClockLogic.h"
#include "base/TextNumbers.h"
#include "base/TimeText.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
QLocale NumberLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// No choice is written as an empty text, not as NULL.
QString NotNull(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
}  // namespace

double ReadHoursText(const QString& text)
{
    const QString sep = CurrentTimeLocale().separator;
    if (!sep.isEmpty() && text.contains(sep)) {
        const int at = text.indexOf(sep);
        const QString hoursPart = text.left(at);
        const int h = StrToIntLenient(hoursPart);
        const int m = StrToIntLenient(text.mid(at + sep.size()));
        // "-0:30" is minus half an hour: the sign belongs to the whole reading.
        const bool negative = h < 0 || (h == 0 && hoursPart.trimmed().startsWith(QLatin1Char('-')));
        const double v = std::abs(h) + std::abs(m) / 60.0;
        return negative ? -v : v;
    }
    return StrToFloatLenient(text, QLocale());
}

QString FormatHours(double hours) { return NumberLocale().toString(hours, 'f', 2); }

std::optional<double> ParseHoursStrict(const QString& text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString CheckManualHours(const TManualHours& entry)
{
    const std::optional<double> hours = ParseHoursStrict(entry.entered);
    if (!hours)
        return QStringLiteral("'%1' %2").arg(entry.entered, Translate(QStringLiteral("is not a valid floating point value")));
    if (*hours < 0)
        return Translate(QStringLiteral("You cannot enter negative hours."));
    if (*hours == 0)
        return Translate(QStringLiteral("You cannot enter zero hours."));
    if (*hours > 24)
        return Translate(QStringLiteral("You cannot enter more than 24 hours."));
    if (QString missing = MissingForcedField(entry.project, entry.task, entry.client); !missing.isEmpty())
        return missing;
    if (entry.comment.isEmpty() && Config->ForceComments)
        return Translate(QStringLiteral("You are missing a comment."));
    return {};
}

void BookManualHours(const TManualHours& entry)
{
    const double hours = ParseHoursStrict(entry.entered).value_or(0);
    // Wall-clock arithmetic in whole milliseconds: a day with a clock change still books the
    // hours as typed, and 24 hours end exactly at the next midnight.
    const QDateTime start(entry.day, QTime(0, 0), Qt::UTC);
    const QDateTime end = start.addMSecs(std::llround(hours * 3600000.0));
    // Logins are kept to the column's 30 characters, as the clock writes them.
    TimeRecords::Insert({.login = Config->LoginID.left(30), .client = NotNull(entry.client),
                         .project = NotNull(entry.project), .task = NotNull(entry.task),
                         .comments = NotNull(entry.comment), .start = start, .end = end, .billingType = 0});
}
