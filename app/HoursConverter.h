#pragma once
#include <QLocale>
#include <QString>

// The hours converter's readers and rounding, and the pocket calculator beside them.

// Hours from an elapsed time typed as H:M:S: three whole numbers, each read up to the next ":"
// with everything but digits skipped; a part without digits counts 0.
double HmsToHours(const QString& text);
// The hours box's text for that: two decimals in the locale's format.
QString HoursText(double hours, const QLocale& locale = QLocale());
// The H:M:S text for the first number in a text of decimal hours, without leading zeros; the
// seconds round half to even, and a full minute of them is carried.
QString HoursToHms(const QString& text, const QLocale& locale = QLocale());

// A pocket calculator: keys in, one line of display out, nothing kept anywhere else. Operators
// work left to right as they are pressed, as on a desk calculator.
class TPocketCalculator {
public:
    explicit TPocketCalculator(const QLocale& locale = QLocale()) : m_locale(locale) {}
    // Digits, the decimal point ("." or ","), + - * /, "=", "C" clears, "\b" takes back a digit,
    // "%" takes that percentage of the pending operand, "±" changes the sign.
    void Press(QChar key);
    void PressAll(const QString& keys);
    QString Display() const;
    double Value() const;

private:
    void Apply();
    QLocale m_locale;
    QString m_entry;  // the number being typed; empty when the display shows the result
    double m_result = 0;
    QChar m_op;
    bool m_error = false;
};
