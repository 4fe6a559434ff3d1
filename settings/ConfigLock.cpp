/*
 * Reads the configuration lock value "name;time" into a user and a timestamp, and supplies the
 * millisecond pattern the timestamp is parsed with. A value such as "x;y";stamp gives the user x;y
 * because the quoted ";" doesn't split.
 */
#include "settings/Config.h"
#include <QStringList>

QString ConfigLockTimePattern() { return QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"); }

ConfigLock ParseConfigLock(const QString& value)
{
    ConfigLock lock;
    // Split at the first ";" outside double quotes; "" inside quotes stands for one quote.
    QStringList parts{QString()};
    bool inQuotes = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"')) {
            // Inside quotes, "" is an escaped quote: one quote is kept and the second is skipped,
            // so the quoted state doesn't change.
            if (inQuotes && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('"')) {
                parts.last() += c;
                ++i;
                continue;
            }
            inQuotes = !inQuotes;
            continue;
        }
        // The size check makes only the first unquoted ";" a split, so any later ";" goes into the
        // time text, and that text then fails to parse.
        if (c == QLatin1Char(';') && !inQuotes && parts.size() == 1) {
            parts.append(QString());
            continue;
        }
        parts.last() += c;
    }
    lock.user = parts.value(0).trimmed();
    // With no ";" at all, time stays a default, invalid QDateTime.
    if (!value.isEmpty() && parts.size() > 1)
        lock.time = QDateTime::fromString(parts.value(1).trimmed(), ConfigLockTimePattern());
    return lock;
}
