/*
 * Converts elapsed time between H:M:S text and decimal hours, and runs a left-to-right pocket
 * calculator that keeps the number being typed as text and the running result as a double.
 */
#include "app/HoursConverter.h"

#include <cfenv>
#include <cmath>

#include "base/TextNumbers.h"

namespace {
// A part that overflows is no elapsed time anyone means; it stops growing instead of wrapping.
constexpr qint64 kPartCap = 1'000'000'000;
}  // namespace

// Example: "1:30:36" gives 1 + 30/60 + 36/3600 = 1.51. Text after a third colon is ignored, and
// missing parts stay 0.
double HmsToHours(const QString& text)
{
    qint64 parts[3] = {0, 0, 0};
    qsizetype pos = 0;
    for (qint64& part : parts) {
        while (pos < text.size() && text.at(pos) != QLatin1Char(':')) {
            const QChar c = text.at(pos++);
            // The cap is tested before multiplying, so a part ends at most just past kPartCap and
            // cannot overflow; further digits are dropped.
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && part < kPartCap)
                part = part * 10 + (c.unicode() - '0');
        }
        // May step past the end; the while test on pos keeps later parts at 0.
        ++pos;  // past the ":"
    }
    return double(parts[0]) + double(parts[1]) / 60.0 + double(parts[2]) / 3600.0;
}

QString HoursText(double hours, const QLocale& locale)
{
    QLocale l = locale;
    // Without the group separator 1234.5 shows as "1234.50", not "1,234.50".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(hours, 'f', 2);
}

QString HoursToHms(const QString& text, const QLocale& locale)
{
    const double h = StrToFloatLenient(text, locale);
    // Works on the magnitude so floor rounds toward zero; the sign is put back at the end.
    const double a = std::fabs(h);
    double whole = std::floor(a);
    const double minutesExact = (a - whole) * 60.0;
    double minutes = std::floor(minutesExact);
    // Halves to the even second, whatever rounding mode the process was left in.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double seconds = std::nearbyint((minutesExact - minutes) * 60.0);
    std::fesetround(saved);
    // Example: 0.99999 h gives 59 minutes and 59.96 seconds, which rounds to 60 and carries twice,
    // giving "1:0:0".
    if (seconds >= 60) {
        seconds = 0;
        minutes += 1;
    }
    if (minutes >= 60) {
        minutes = 0;
        whole += 1;
    }
    // A value that rounds to zero shows no "-", so -0.00001 gives "0:0:0".
    const QString sign = h < 0 && (whole > 0 || minutes > 0 || seconds > 0) ? QStringLiteral("-") : QString();
    return sign + QString::number(whole, 'f', 0) + QLatin1Char(':') + QString::number(qint64(minutes)) +
           QLatin1Char(':') + QString::number(qint64(seconds));
}

void TPocketCalculator::Press(QChar key)
{
    const ushort k = key.unicode();
    if (k == 'C' || k == 'c') {
        m_entry.clear();
        m_result = 0;
        m_op = QChar();
        m_error = false;
        return;
    }
    if (m_error)
        return;  // only C goes on after an error
    if (k >= '0' && k <= '9') {
        // A lone "0" is replaced by the first digit; the 15-character limit counts any sign and
        // point too.
        if (m_entry == QLatin1String("0"))
            m_entry.clear();
        if (m_entry.size() < 15)
            m_entry += key;
    } else if (k == '.' || k == ',') {
        if (!m_entry.contains(QLatin1Char('.')))
            m_entry += m_entry.isEmpty() ? QStringLiteral("0.") : QStringLiteral(".");
    } else if (k == '\b') {
        m_entry.chop(1);
    } else if (k == 0x00B1) {  // ±
        // With nothing typed, ± negates the result itself.
        if (m_entry.isEmpty())
            m_result = -m_result;
        else if (m_entry.startsWith(QLatin1Char('-')))
            m_entry.remove(0, 1);
        else
            m_entry.prepend(QLatin1Char('-'));
    } else if (k == '%') {
        if (!m_entry.isEmpty())
            m_entry = QString::number(m_result * m_entry.toDouble() / 100.0, 'g', 15);
    } else if (k == '+' || k == '-' || k == '*' || k == '/' || k == 0x00D7 || k == 0x00F7) {
        // The pending operation runs first, so 2 + 3 * 4 = gives 20, not 14.
        Apply();
        m_op = k == 0x00D7 ? QLatin1Char('*') : k == 0x00F7 ? QLatin1Char('/') : key;
    } else if (k == '=' || k == '\r' || k == '\n') {
        Apply();
        m_op = QChar();
    }
}

void TPocketCalculator::PressAll(const QString& keys)
{
    for (const QChar c : keys)
        Press(c);
}

void TPocketCalculator::Apply()
{
    // With nothing typed, the new operator simply replaces the old one.
    if (m_entry.isEmpty())
        return;  // an operator pressed twice changes its mind
    const double x = m_entry.toDouble();
    m_entry.clear();
    switch (m_op.unicode()) {
    case '+': m_result += x; break;
    case '-': m_result -= x; break;
    case '*': m_result *= x; break;
    case '/':
        if (x == 0)
            m_error = true;
        else
            m_result /= x;
        break;
    // With no operator (the first operand, or the first after "="), the entry becomes the result.
    default: m_result = x; break;
    }
    // Division by zero or an infinite or NaN result locks the calculator until C.
    if (!std::isfinite(m_result))
        m_error = true;
}

double TPocketCalculator::Value() const { return m_entry.isEmpty() ? m_result : m_entry.toDouble(); }

QString TPocketCalculator::Display() const
{
    if (m_error)
        return QStringLiteral("E");
    if (!m_entry.isEmpty()) {
        QString shown = m_entry;
        shown.replace(QLatin1Char('.'), m_locale.decimalPoint());
        return shown;
    }
    QLocale l = m_locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // The result shows up to 12 significant digits.
    return l.toString(m_result, 'g', 12);
}
