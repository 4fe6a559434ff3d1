/*
 * Narrows the possible date orders and time formats of a delimited file by reading its values,
 * then builds the format texts the import reads with. Reader walks a trimmed value, taking runs of
 * ASCII digits and single separators. DetectDateOrder and DetectTimeFormat each strike out of a
 * shared FormatCandidates whatever a value could not fit. DetectFormats feeds them every field
 * until one order and one format remain.
 */
#include "datamanager/CsvFormats.h"

#include "base/DelimitedText.h"

namespace {
// A position in a trimmed value; separators are read only with something after them.
struct Reader {
    QString s;
    qsizetype pos = 0;

    QString Digits()
    {
        const qsizetype start = pos;
        // The unicode() < 128 test keeps other scripts' digits out, so only 0 to 9 count.
        while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128)
            ++pos;
        return s.mid(start, pos - start);
    }
    bool Separator(QChar* c)
    {
        // Any character can be a separator, but only when another character follows it, so a
        // trailing one ends the value instead.
        if (pos + 1 >= s.size())
            return false;
        *c = s[pos++];
        return true;
    }
};

void Remove(QStringList& list, std::initializer_list<const char*> items)
{
    for (const char* i : items)
        list.removeAll(QLatin1String(i));
}

// Parts of at most four digits; a wider run is not a date part and stops before this is used.
int Number(const QString& digits) { return digits.toInt(); }
}  // namespace

QString GuessFieldDelimiter(const QString& text)
{
    if (text.contains(u'\t'))
        return QStringLiteral("Tab");
    if (text.contains(u';'))
        return QStringLiteral("Semicolon");
    if (text.contains(u','))
        return QStringLiteral("Comma");
    if (text.contains(u' '))
        return QStringLiteral("Space");
    return QStringLiteral("Other");
}

void DetectDateOrder(const QString& text, FormatCandidates& c)
{
    Reader r{TrimBlanks(text)};
    const QString p1 = r.Digits();
    if (p1.isEmpty() || p1.size() > 4)
        return;
    QChar sep1, sep2;
    if (!r.Separator(&sep1))
        return;
    const QString p2 = r.Digits();
    // At most one of two parts may be three or four digits wide.
    if (p2.isEmpty() || p2.size() > 4 || (p1.size() >= 3 && p2.size() >= 3))
        return;
    if (!r.Separator(&sep2) || sep2 != sep1)
        return;
    // Set as soon as the second separator matches the first, before the third part is checked.
    c.dateDelimiter = QString(sep1);
    const QString p3 = r.Digits();
    if (p3.isEmpty() || p3.size() > 4 || (p1.size() >= 3 && p3.size() >= 3) || (p2.size() >= 3 && p3.size() >= 3))
        return;
    const int n1 = Number(p1), n2 = Number(p2), n3 = Number(p3);
    QStringList& d = c.dateOrders;
    // Above 12 a part cannot be the month: parts 25, 7 and 40 strike MDY and MYD, then DYM and
    // YDM, and the next block strikes YMD, leaving DMY.
    if (n1 > 12)
        Remove(d, {"MDY", "MYD"});
    if (n2 > 12)
        Remove(d, {"DMY", "YMD"});
    if (n3 > 12)
        Remove(d, {"DYM", "YDM"});
    // From 32 on a part can be neither day nor month, so each line strikes the orders that put a
    // day or a month at that place.
    if (n1 >= 32)
        Remove(d, {"DMY", "DYM", "MDY", "MYD"});
    if (n2 >= 32)
        Remove(d, {"DMY", "MDY", "YDM", "YMD"});
    if (n3 >= 32)
        Remove(d, {"DYM", "MYD", "YDM", "YMD"});
}

void DetectTimeFormat(const QString& text, FormatCandidates& c)
{
    Reader r{TrimBlanks(text)};
    const QString hours = r.Digits();
    if (hours.isEmpty() || hours.size() > 2)
        return;
    QChar sep;
    if (!r.Separator(&sep))
        return;
    const QString minutes = r.Digits();
    if (minutes.isEmpty() || minutes.size() > 2)
        return;
    // A space never counts here, so in "9:05 PM" no seconds are read and the space is left for the
    // gap before the marker.
    const auto optionalSeparator = [&r]() {
        QChar s;
        return r.pos < r.s.size() && r.s[r.pos] != u' ' && r.Separator(&s);
    };
    const bool sep2 = optionalSeparator();
    const QString seconds = r.Digits();
    if (seconds.size() > 2)
        return;
    const bool sep3 = optionalSeparator();
    const QString fraction = r.Digits();
    if (fraction.size() > 3)
        return;
    QChar gapChar;
    // The gap is any one character after the digits with something after it, such as the space
    // before a marker.
    const bool gap = r.Separator(&gapChar);
    QString marker;
    if (r.pos < r.s.size()) {
        while (r.pos < r.s.size() && r.s[r.pos] == u' ')
            ++r.pos;
        const qsizetype start = r.pos;
        while (r.pos < r.s.size() && r.s[r.pos] != u' ')
            ++r.pos;
        marker = r.s.mid(start, r.pos - start);
        // A marker longer than two characters means the value is not read as a time, and nothing
        // is struck.
        if (marker.size() > 2)
            return;
    }
    QStringList& t = c.timeFormats;
    // "9:05" strikes every seconds, fraction and marker format, leaving "h:m"; "9:05 PM" also has
    // a gap and marker, leaving "h:m ampm".
    if (!sep2 && seconds.isEmpty())
        Remove(t, {"h:m:s.z ampm", "h:m:s ampm", "h:m:s.z", "h:m:s"});
    if (!sep3 && fraction.isEmpty())
        Remove(t, {"h:m:s.z ampm", "h:m:s.z"});
    if (!gap && marker.isEmpty())
        Remove(t, {"h:m:s.z ampm", "h:m:s ampm", "h:m ampm"});
    if (gap && !marker.isEmpty())
        Remove(t, {"h:m:s.z", "h:m:s", "h:m"});
    if (sep3 && !fraction.isEmpty())
        Remove(t, {"h:m:s ampm", "h:m ampm", "h:m:s", "h:m"});
    if (sep2 && !seconds.isEmpty())
        Remove(t, {"h:m ampm", "h:m"});
    // Assigned, not combined: each value that gets this far overwrites it, and it is true only
    // when all four parts, fraction included, have at least two digits.
    c.leadingZerosInTimes =
        hours.size() >= 2 && minutes.size() > 1 && seconds.size() > 1 && fraction.size() > 1;
}

FormatCandidates DetectFormats(const QStringList& lines, QChar delimiter)
{
    FormatCandidates c;
    if (lines.isEmpty())
        return c;
    const int count = CountDelimitedFields(lines.first(), delimiter);
    for (const QString& line : lines) {
        const QStringList fields = SplitDelimitedLine(line, delimiter);
        for (int n = 0; n < count; ++n) {
            // Checked before each field, so reading stops at the first field after which one order
            // and one format remain.
            if (c.Settled())
                return c;
            // Fields a short line lacks are read as empty, which strikes nothing.
            const QString value = n < fields.size() ? fields[n] : QString();
            const QString firstWord = GetDelimitedField(value, u' ', 0);
            QString rest = value;
            // For a value of a date, a space and a time, the first word is tried as a date and the
            // rest as a time, besides the whole value being tried as both.
            const qsizetype at = value.contains(u' ') ? value.indexOf(firstWord + u' ') : -1;
            if (at >= 0)
                rest.remove(at, firstWord.size() + 1);
            DetectDateOrder(value, c);
            DetectTimeFormat(value, c);
            DetectDateOrder(firstWord, c);
            DetectTimeFormat(rest, c);
        }
    }
    return c;
}

QString BuildDateFormat(const QString& dateOrder, QChar delimiter, bool leadingZeros, bool fourDigitYears)
{
    const QString lower = dateOrder.toLower();
    QStringList letters;
    for (QChar ch : lower)
        letters << QString(ch);
    // The letters are joined by '/' and the delimiter replaces it only after widening: "DMY" with
    // '.', leading zeros and four-digit years gives "dd.mm.yyyy".
    QString f = letters.join(u'/');
    const auto widenFirst = [&f](QChar letter, const QString& to) {
        const qsizetype i = f.indexOf(letter);
        if (i >= 0)
            f.replace(i, 1, to);
    };
    if (leadingZeros) {
        widenFirst(u'd', QStringLiteral("dd"));
        widenFirst(u'm', QStringLiteral("mm"));
    }
    if (fourDigitYears)
        widenFirst(u'y', QStringLiteral("yyyy"));
    f.replace(u'/', delimiter);
    return f;
}

TimeFormatText BuildTimeFormat(const QString& chosen, QChar delimiter, bool leadingZeros)
{
    TimeFormatText t;
    QString f = chosen;
    const auto widenFirst = [&f](const QString& what, const QString& to) {
        const qsizetype i = f.indexOf(what);
        if (i >= 0)
            f.replace(i, what.size(), to);
    };
    // Hours and minutes are always widened, seconds and the fraction only with leadingZeros:
    // "h:m:s ampm" without them gives "hh:mm:s ampm", whose "am" and "pm" become the literals.
    if (!f.contains(QLatin1String("hh")))
        widenFirst(QStringLiteral("h"), QStringLiteral("hh"));
    if (!f.contains(QLatin1String("mm")))
        widenFirst(QStringLiteral("m"), QStringLiteral("mm"));
    if (leadingZeros) {
        if (!f.contains(QLatin1String("ss")))
            widenFirst(QStringLiteral("s"), QStringLiteral("ss"));
        // "zz" is widened before "z" so that a two-letter fraction becomes three letters, not
        // four.
        if (!f.contains(QLatin1String("zzz")))
            widenFirst(QStringLiteral("zz"), QStringLiteral("zzz"));
        if (!f.contains(QLatin1String("zzz")))
            widenFirst(QStringLiteral("z"), QStringLiteral("zzz"));
    }
    // The first spelling found wins, in the listed order, so the uppercase one is looked for
    // first.
    for (const char* am : {"AM", "A.M.", "am", "a.m."})
        if (f.contains(QLatin1String(am))) {
            t.amLiteral = QLatin1String(am);
            break;
        }
    for (const char* pm : {"PM", "P.M.", "pm", "p.m."})
        if (f.contains(QLatin1String(pm))) {
            t.pmLiteral = QLatin1String(pm);
            break;
        }
    f.replace(u':', delimiter);
    t.format = f;
    return t;
}

QString DateOrderOfFormat(const QString& shortDateFormat)
{
    QString order;
    QChar last;
    for (QChar ch : shortDateFormat) {
        const QChar up = ch.toUpper();
        if (up != u'D' && up != u'M' && up != u'Y')
            continue;
        // Runs of one letter collapse and other characters are skipped: "M/d/yy" gives "MDY",
        // while "d MMM yyyy dddd" gives "DMYD" and so an empty result.
        if (up != last)
            order += up;
        last = up;
    }
    static const QStringList known{"DMY", "DYM", "MDY", "MYD", "YDM", "YMD"};
    return known.contains(order) ? order : QString();
}
