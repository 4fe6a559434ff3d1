#pragma once
#include <QDate>
#include <QString>
#include <optional>

// Reading of the hours field: "h:mm" with the locale's time separator, else the first
// number in the text; 0 when there is none.
double ReadHoursText(const QString& text);
// The field's display of a reading: two decimals in the locale's format.
QString FormatHours(double hours);
// The strict reading used by Save: a number in the locale's format, or nothing.
std::optional<double> ParseHoursStrict(const QString& text);

// Hours typed for a day, with the account and comment they are charged to.
struct TManualHours {
    QDate day;
    QString entered;  // the hours field's text
    QString client, project, task, comment;
};

// The refusal for an entry in the order the checks run (a number, not negative, not zero,
// at most 24, then the forced fields); empty when it may be booked.
QString CheckManualHours(const TManualHours& entry);
// Books a checked entry as one finished record from midnight of its day, in one
// transaction. Throws DbError when the write fails (nothing is written then).
void BookManualHours(const TManualHours& entry);
