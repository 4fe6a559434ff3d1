/*
 * Turns clock and duration text to and from the forms the time fields show, using a TTimeLocale
 * for the separator and the AM/PM texts. CurrentTimeLocale reads the system format once, at first
 * use, and an override set through SetTimeLocale wins until it is cleared. NormalizeTimeText and
 * CompleteOutDesignator tidy typed input. FormatClockTime and ParseClockTime convert a QTime to
 * text and back, and FormatDuration and ParseDuration do the same for a span in milliseconds.
 */
#include "base/TimeText.h"

#include <QLocale>
#include <QStringList>

#include "base/TextNumbers.h"

namespace {
TTimeLocale SystemTimeLocale()
{
    TTimeLocale l;
    const QLocale sys = QLocale::system();
    const QString fmt = sys.timeFormat(QLocale::LongFormat);
    // The separator is what follows the hours in the locale's format.
    qsizetype h = 0;
    while (h < fmt.size() && fmt[h] != QLatin1Char('h') && fmt[h] != QLatin1Char('H'))
        ++h;
    if (h < fmt.size()) {
        qsizetype i = h;
        while (i < fmt.size() && (fmt[i] == QLatin1Char('h') || fmt[i] == QLatin1Char('H')))
            ++i;
        // For "HH:mm:ss" this takes ":"; a letter or space after the hours keeps the default
        // separator.
        if (i < fmt.size() && !fmt[i].isLetter() && !fmt[i].isSpace())
            l.separator = fmt[i];
    }
    if (!sys.amText().isEmpty())
        l.am = sys.amText();
    if (!sys.pmText().isEmpty())
        l.pm = sys.pmText();
    return l;
}

std::optional<TTimeLocale>& overrideLocale()
{
    static std::optional<TTimeLocale> o;
    return o;
}

QString Pad2(const QString& g) { return g.size() == 1 ? QLatin1Char('0') + g : g; }
QString Pad2(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

bool HasText(const QString& hay, const QString& needle)
{
    return !needle.isEmpty() && hay.contains(needle, Qt::CaseInsensitive);
}
}  // namespace

const TTimeLocale& CurrentTimeLocale()
{
    // Built once, on the first call; system changes after that are not seen.
    static const TTimeLocale sys = SystemTimeLocale();
    return overrideLocale() ? *overrideLocale() : sys;
}

void SetTimeLocale(const std::optional<TTimeLocale>& locale) { overrideLocale() = locale; }

QString NormalizeTimeText(const QString& text, bool twelveHour, const TTimeLocale& loc)
{
    QStringList groups;
    QString cur;
    int designator = 0;  // 0 none, 1 AM, 2 PM
    const QChar amFirst = loc.am.isEmpty() ? QChar() : loc.am[0].toUpper();
    const QChar pmFirst = loc.pm.isEmpty() ? QChar() : loc.pm[0].toUpper();
    // Digits form groups of at most two, split by any other character: "9:30p" gives "9" and "30",
    // and the first letter matching the first letter of the AM or PM text sets the designator,
    // here PM, giving "09:30:00 PM".
    for (const QChar ch : text) {
        if (ch.isDigit() && ch.unicode() < 128) {
            cur += ch;
            if (cur.size() == 2) {
                groups << cur;
                cur.clear();
            }
            continue;
        }
        if (!cur.isEmpty()) {
            groups << cur;
            cur.clear();
        }
        if (designator == 0 && ch.isLetter()) {
            const QChar u = ch.toUpper();
            if (!amFirst.isNull() && u == amFirst)
                designator = 1;
            else if (!pmFirst.isNull() && u == pmFirst)
                designator = 2;
        }
    }
    if (!cur.isEmpty())
        groups << cur;

    QString h, m, s;
    // Blank text gives all zeros, while non-blank text without digits gets hour 01.
    if (text.trimmed().isEmpty()) {
        h = m = s = QStringLiteral("00");
    } else {
        h = groups.size() > 0 ? Pad2(groups[0]) : QStringLiteral("01");
        m = groups.size() > 1 ? Pad2(groups[1]) : QStringLiteral("00");
        s = groups.size() > 2 ? Pad2(groups[2]) : QStringLiteral("00");
    }
    if (!twelveHour) {
        if (h == QLatin1String("24"))
            h = QStringLiteral("00");
        return h + loc.separator + m + loc.separator + s;
    }
    // Typed 24-hour hours still make a readable 12-hour time.
    const int hv = h.toInt();
    // For example "1730" becomes "05:30:00 PM"; a typed hour 00 becomes 12, AM unless a PM letter
    // was typed.
    if (hv >= 13 && hv <= 23) {
        h = Pad2(hv - 12);
        designator = 2;
    } else if (hv == 0 && !text.trimmed().isEmpty()) {
        h = QStringLiteral("12");
        designator = designator ? designator : 1;
    }
    return h + loc.separator + m + loc.separator + s + QLatin1Char(' ') + (designator == 2 ? loc.pm : loc.am);
}

QString CompleteOutDesignator(const QString& inText, const QString& outText, const TTimeLocale& loc)
{
    const bool inAM = HasText(inText, loc.am);
    const bool inPM = HasText(inText, loc.pm);
    if (!inAM && !inPM)
        return outText;
    const QString outUpper = outText.toUpper();
    if ((!loc.am.isEmpty() && outUpper.contains(loc.am[0].toUpper()))
        || (!loc.pm.isEmpty() && outUpper.contains(loc.pm[0].toUpper())))
        return outText;
    const int i = StrToIntLenient(inText);
    const int o = StrToIntLenient(outText);
    const bool in12 = inText.trimmed().startsWith(QLatin1String("12"));
    const bool out12 = outText.trimmed().startsWith(QLatin1String("12"));
    // Reached only when In has a designator and Out shows neither first letter; the leading
    // numbers decide. In 9 AM with Out 5 gives PM, In 11 PM with Out 1 gives AM, In 12 PM with Out
    // 3 gives PM, and In 10 AM with Out 12 gives PM. The designator is appended without a space.
    const bool pm = (o < i && inAM) || (o < i && inPM && in12) || (i < o && inPM) || (i < o && inAM && out12)
                    || (o == i && inPM);
    return outText + (pm ? loc.pm : loc.am);
}

QString FormatClockTime(const QTime& t, bool twelveHour, const TTimeLocale& loc)
{
    if (!twelveHour)
        return Pad2(t.hour()) + loc.separator + Pad2(t.minute()) + loc.separator + Pad2(t.second());
    int h = t.hour() % 12;
    if (h == 0)
        h = 12;
    return Pad2(h) + loc.separator + Pad2(t.minute()) + loc.separator + Pad2(t.second()) + QLatin1Char(' ')
           + (t.hour() < 12 ? loc.am : loc.pm);
}

std::optional<QTime> ParseClockTime(const QString& text, bool twelveHour, const TTimeLocale& loc)
{
    QString s = text.trimmed();
    int designator = 0;
    if (twelveHour) {
        // Twelve-hour text without an AM or PM suffix is rejected; the suffix is matched
        // case-insensitively.
        if (!loc.pm.isEmpty() && s.endsWith(loc.pm, Qt::CaseInsensitive)) {
            designator = 2;
            s.chop(loc.pm.size());
        } else if (!loc.am.isEmpty() && s.endsWith(loc.am, Qt::CaseInsensitive)) {
            designator = 1;
            s.chop(loc.am.size());
        } else {
            return std::nullopt;
        }
        s = s.trimmed();
    }
    const QStringList parts = s.split(loc.separator);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int v[3] = {0, 0, 0};
    for (int k = 0; k < parts.size(); ++k) {
        bool ok = false;
        v[k] = parts[k].trimmed().toInt(&ok);
        // Each part must be one or two digits, so "7:05" passes and "007:05" does not.
        if (!ok || parts[k].trimmed().size() > 2)
            return std::nullopt;
    }
    if (twelveHour) {
        if (v[0] < 1 || v[0] > 12)
            return std::nullopt;
        // Maps 12 to 0 before adding the PM offset: 12 AM is 00:00, 12 PM is 12:00 and 7 PM is
        // 19:00.
        v[0] = v[0] % 12 + (designator == 2 ? 12 : 0);
    }
    const QTime t(v[0], v[1], v[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString FormatDuration(qint64 msecs, const TTimeLocale& loc)
{
    const bool neg = msecs < 0;
    // Milliseconds are dropped and hours do not wrap: -90500 gives "-00:01:30" and 90,000,000
    // gives "25:00:00".
    const qint64 secs = (neg ? -msecs : msecs) / 1000;
    return (neg ? QStringLiteral("-") : QString()) + Pad2(int(secs / 3600)) + loc.separator
           + Pad2(int(secs / 60 % 60)) + loc.separator + Pad2(int(secs % 60));
}

qint64 ParseDuration(const QString& text, const TTimeLocale& loc)
{
    const QStringList parts = text.trimmed().split(loc.separator);
    if (parts.size() != 3)
        return 0;
    qint64 v[3];
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        v[k] = parts[k].toLongLong(&ok);
        if (!ok || v[k] < 0)
            return 0;
    }
    // "1:02:03" gives ((1·60+2)·60+3)·1000 = 3,723,000; minutes and seconds above 59 are taken as
    // they are.
    return ((v[0] * 60 + v[1]) * 60 + v[2]) * 1000;
}

QDate WeekStart(const QDate& day, int wrdDOW)
{
    const int first = wrdDOW % 7 == 0 ? 7 : wrdDOW % 7;  // Qt counts Monday 1 ... Sunday 7
    // Steps back 0 to 6 days: with wrdDOW 0 (Sunday, 7 to Qt) a Wednesday (3) steps back (3 − 7 +
    // 7) % 7 = 3 days.
    return day.addDays(-((day.dayOfWeek() - first + 7) % 7));
}
