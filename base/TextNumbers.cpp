/*
 * Two forgiving number readers skip anything before the first number and stop at the first
 * character that cannot continue it. They return 0 instead of failing.
 */
#include "base/TextNumbers.h"

double StrToFloatLenient(const QString& text, const QLocale& locale)
{
    const QString s = text.trimmed();
    const QString dec = locale.decimalPoint();
    QString taken;
    bool haveDec = false;
    bool started = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        // The locale's decimal separator is a string and may be longer than one character; the
        // branch below skips its extra characters.
        const bool isDec = s.mid(i, dec.size()) == dec;
        if (!started) {
            if (!ch.isDigit() && !isDec && ch != QLatin1Char('-'))
                continue;
            started = true;
        }
        if (ch.isDigit() && ch.unicode() < 128) {
            taken += ch;
        } else if (isDec) {
            if (haveDec)
                break;
            haveDec = true;
            taken += dec;
            i += dec.size() - 1;
        } else if (ch == QLatin1Char('-') && taken.isEmpty()) {
            taken += ch;
        } else {
            // Group separators also stop the scan: with an English locale "1,234.5" reads 1, and
            // "5-3" reads 5.
            break;
        }
    }
    if (taken.isEmpty())
        return 0;
    bool ok = false;
    double v = locale.toDouble(taken, &ok);
    if (!ok) {
        // "5." or ".5" or a lone "-": read what digits there are, the C way.
        QString c = taken;
        c.replace(dec, QStringLiteral("."));
        v = c.toDouble(&ok);
    }
    return ok ? v : 0;
}

int StrToIntLenient(const QString& text)
{
    QString taken;
    bool started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool digit = ch.isDigit() && ch.unicode() < 128;
        if (!started) {
            if (!digit && ch != QLatin1Char('-'))
                continue;
            started = true;
        }
        // A "-" is kept only as the first character: "- 5" reads 5 through the reset below, while
        // "--5" stops at the second "-" with taken "-", which toInt rejects, giving 0.
        if (digit) {
            taken += ch;
        } else if (ch == QLatin1Char('-') && taken.isEmpty()) {
            taken += ch;
        } else if (ch == QLatin1Char(' ') && taken == QLatin1String("-")) {
            // A "-" standing alone is not a sign; go on looking for the number.
            taken.clear();
            started = false;
        } else {
            break;
        }
    }
    bool ok = false;
    // toInt also fails on an empty string and on values beyond int, both giving 0.
    const int v = taken.toInt(&ok);
    return ok ? v : 0;
}
