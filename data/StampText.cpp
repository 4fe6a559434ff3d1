/*
 * Converts between Qt dates and the stored text form in both directions. Writing always uses the
 * millisecond format, while reading accepts a few shorter forms and gives back times with no zone
 * attached. The day bounds are built in UTC so that the digits they produce stay fixed.
 */
#include "data/StampText.h"

namespace {
const QString kTimestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QTime kLastMs(23, 59, 59, 999);
}  // namespace

QString SQLDateTimeLiteral(const QDateTime& dt) { return dt.toString(kTimestampFormat); }

QString SQLDateLiteral(const QDate& d) { return d.toString(kDateFormat); }

QDate SQLTextToDate(const QString& text) { return QDate::fromString(text.trimmed(), kDateFormat); }

QDateTime SQLTextToTimestamp(const QString& text)
{
    const QString t = text.trimmed();
    // The formats are tried in order and the first valid parse wins. For example, a text with
    // minutes only fails the first two and matches the third.
    for (const QString& f : {kTimestampFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")}) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time());
    }
    return {};
}

QDateTime SQLTextToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // left(16) keeps "yyyy-MM-dd HH:mm" and cuts off the seconds and milliseconds. The second try
    // accepts a one-digit hour.
    QDateTime dt = QDateTime::fromString(t.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t.left(16), QStringLiteral("yyyy-MM-dd H:mm"));
    return dt;
}

// In UTC, so no daylight-saving gap at midnight can move them.
QString SQLDayStart(const QDate& day) { return SQLDateTimeLiteral(QDateTime(day, QTime(0, 0), Qt::UTC)); }

// 23:59:59.999 is the last value the millisecond format can store for a day.
QString SQLDayEnd(const QDate& day) { return SQLDateTimeLiteral(QDateTime(day, kLastMs, Qt::UTC)); }
