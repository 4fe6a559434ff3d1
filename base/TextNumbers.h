#pragma once
#include <QLocale>
#include <QString>

// Lenient readers for number fields: they take the first number in a text and ignore the rest.
// Digits, one decimal separator and a leading "-"; 0 when no number could be read.
double StrToFloatLenient(const QString& text, const QLocale& locale = QLocale());
// Digits and a leading "-" ("- 5" reads 5); 0 when nothing or only "-" was read, or on overflow.
int StrToIntLenient(const QString& text);
