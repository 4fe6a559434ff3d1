#pragma once
#include <QString>
#include <QStringList>

// Guessing a delimited file's layout from its data, and the format texts the import reads with.

// "Tab", "Semicolon", "Comma", "Space" or "Other", by the first of those characters the text holds.
QString GuessFieldDelimiter(const QString& text);

// The orders and formats still possible; the lists keep their order, which breaks ties.
struct FormatCandidates {
    QStringList dateOrders{"MDY", "YMD", "DMY", "DYM", "MYD", "YDM"};
    QStringList timeFormats{"h:m:s.z ampm", "h:m:s ampm", "h:m ampm", "h:m:s.z", "h:m:s", "h:m"};
    QString dateDelimiter;  // empty until a value reads as a date
    bool leadingZerosInTimes = false;

    bool Settled() const { return dateOrders.size() == 1 && timeFormats.size() == 1; }
};

// Each rules out what the value cannot be; a value that does not look like one changes nothing.
void DetectDateOrder(const QString& text, FormatCandidates& c);
void DetectTimeFormat(const QString& text, FormatCandidates& c);

// Runs both over every field of the lines (as many fields as the first line has), stopping
// once a single date order and a single time format remain.
FormatCandidates DetectFormats(const QStringList& lines, QChar delimiter);

// "m/d/y" from "MDY", with the leading-zero and four-digit options, "/" then the delimiter.
QString BuildDateFormat(const QString& dateOrder, QChar delimiter, bool leadingZeros, bool fourDigitYears);

struct TimeFormatText {
    QString format;
    QString amLiteral, pmLiteral;  // empty when the format has no marker
};
// "hh:mm" from "h:m" and so on; the markers are looked up before ":" becomes the delimiter.
TimeFormatText BuildTimeFormat(const QString& chosen, QChar delimiter, bool leadingZeros);

// The date order a locale's short date format writes ("dd.MM.yyyy" gives "DMY"); empty when
// it is none of the six.
QString DateOrderOfFormat(const QString& shortDateFormat);
