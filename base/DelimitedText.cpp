/*
 * Splits quoted delimited text. ForEachField walks one line while tracking the quote state and
 * hands each field's characters to a callback. GetDelimitedField and SplitDelimitedLine pass those
 * characters through Finish, which drops one surrounding pair of quotes and then the blanks.
 * DelimitedTextLines first cuts text at CR, LF or CRLF, then rejoins physical lines whose quotes
 * stay open. CountDelimitedFields uses the plain quote toggle without the doubled-quote rule.
 */
#include "base/DelimitedText.h"

namespace {
constexpr QChar kQuote = u'"';

// Every code unit up to 0x20 counts as blank, so tabs and control characters are trimmed too.
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

// Calls field(start, end, text) for each field; text is the field's characters with the
// doubled-quote rule applied (only built when that rule changed something).
template <typename F>
void ForEachField(QStringView line, QChar delimiter, bool doubledQuotes, F&& field)
{
    bool inQuotes = false;
    qsizetype start = 0;
    QString rebuilt;
    bool usesRebuilt = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (c == kQuote) {
            // From the first doubled quote on, the field is copied into rebuilt with one quote
            // kept per pair. For example, "a""b" is rebuilt as "a"b", and Finish then gives a"b.
            if (doubledQuotes && inQuotes && i + 1 < n && line[i + 1] == kQuote) {
                if (!usesRebuilt) {
                    rebuilt = line.mid(start, i - start).toString();
                    usesRebuilt = true;
                }
                rebuilt += kQuote;
                ++i;
                continue;
            }
            inQuotes = !inQuotes;
        } else if (c == delimiter && !inQuotes) {
            // A callback that returns false stops the walk; GetDelimitedField uses this to stop at
            // its field.
            if (!field(usesRebuilt ? QStringView(rebuilt) : line.mid(start, i - start)))
                return;
            start = i + 1;
            usesRebuilt = false;
            rebuilt.clear();
            continue;
        }
        if (usesRebuilt)
            rebuilt += c;
    }
    // The text after the last delimiter is always reported unless the walk was stopped, so a
    // trailing delimiter yields an empty last field.
    field(usesRebuilt ? QStringView(rebuilt) : line.mid(start));
}

QString Finish(QStringView chars)
{
    // Quotes are stripped before trimming, so a field with blanks around its quotes, such as a
    // space, "x" and a space, keeps the quotes: the result is "x".
    if (chars.size() >= 2 && chars.front() == kQuote && chars.back() == kQuote)
        chars = chars.mid(1, chars.size() - 2);
    return TrimBlanks(chars);
}
}  // namespace

QString TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

int CountDelimitedFields(QStringView line, QChar delimiter)
{
    // "a,b" gives 2, and "\"a,b\",c" also gives 2, because its first comma lies inside quotes.
    if (line.isEmpty())
        return 0;
    int count = 1;
    bool inQuotes = false;
    for (QChar c : line) {
        if (c == kQuote)
            inQuotes = !inQuotes;
        else if (c == delimiter && !inQuotes)
            ++count;
    }
    return count;
}

QString GetDelimitedField(QStringView line, QChar delimiter, int n, bool doubledQuotes)
{
    if (n < 0)
        return {};
    QString result;
    int index = 0;
    ForEachField(line, delimiter, doubledQuotes, [&](QStringView chars) {
        if (index++ == n) {
            result = Finish(chars);
            return false;
        }
        return true;
    });
    return result;
}

QStringList SplitDelimitedLine(QStringView line, QChar delimiter, bool doubledQuotes)
{
    QStringList fields;
    if (line.isEmpty())
        return fields;
    ForEachField(line, delimiter, doubledQuotes, [&](QStringView chars) {
        fields << Finish(chars);
        return true;
    });
    return fields;
}

QStringList DelimitedTextLines(const QString& text)
{
    QStringList physical;
    const QStringView all(text);
    qsizetype start = 0;
    // i runs up to the size itself so that the last line is emitted. CRLF counts as one break, and
    // a lone CR or LF each count as one.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == u'\n' || all[i] == u'\r') {
            physical << all.mid(start, i - start).toString();
            if (i + 1 < all.size() && all[i] == u'\r' && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    const auto quotesOpen = [](const QString& s) { return s.count(kQuote) % 2 != 0; };
    QStringList lines;
    for (qsizetype i = 0; i < physical.size(); ++i) {
        QString line = physical[i];
        // An odd number of quotes leaves the line's quotes open.
        if (quotesOpen(line)) {
            // Find where the quote closes before joining anything.
            qsizetype j = i + 1;
            bool open = true;
            for (; j < physical.size() && open; ++j)
                open = physical[j].count(kQuote) % 2 == 0;
            if (!open) {
                for (qsizetype k = i + 1; k < j; ++k)
                    line += u'\n' + physical[k];
                i = j - 1;
            }
        }
        // Blank lines are dropped only after joining, so a blank line inside a quoted cell is
        // kept.
        if (!TrimBlanks(line).isEmpty())
            lines << line;
    }
    return lines;
}
