#include "data/AuditLog.h"

#include <QLocale>

#include "data/CsvWriter.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Files.h"

QString AuditLogFile() { return Config->DataPath + QStringLiteral("TimeHist.log"); }

QString AuditLogLine(const QDateTime& at, const QString& kind, const QString& user, const QString& recordCsv)
{
    const QLocale loc;
    const QString dateFormat = !Config || Config->ShortDateFormat.isEmpty() ? loc.dateFormat(QLocale::ShortFormat)
                                                                  : Config->ShortDateFormat;
    // The long time format without its zone, as the locale's date-time text shows it.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    // The user stands bare, as always, unless it holds what could end its field or line.
    const QString field = LogField(user);
    const bool bare = field.size() == user.size() + 2 && !user.contains(QLatin1Char(','));
    return loc.toString(at.date(), dateFormat) + QLatin1Char(' ') + loc.toString(at.time(), timeFormat) + kind +
           (bare ? user : field) + QLatin1Char(',') + recordCsv;
}

void LogTimeHistoryChange(const QString& kind, const QSqlRecord& record)
{
    if (!Config->LogTimeHistoryChanges)
        return;
    AppendLineToFile(AuditLogFile(), AuditLogLine(QDateTime::currentDateTime(), kind, SessionUserName(), RecordToCSVLine(record)),
                     false);
}

QString PostKind(quint16 changeState)
{
    switch (changeState) {
    case 1:
        return AuditKind::Added;
    case 2:
        return AuditKind::EditedTo;
    default:
        return AuditKind::Unknown;
    }
}

bool PrintedRecordLocked(const QSqlRecord& record)
{
    if (!SecurityOn() || Config->AllowPrintedEdits)
        return false;
    const QVariant printed = record.value(QStringLiteral("Printed"));
    if (printed.isNull())
        return false;
    // Booleans come back as numbers on SQLite and as "true"/"t" texts on some drivers.
    const QString text = printed.toString().toLower();
    return printed.toBool() || text == QLatin1String("t") || text == QLatin1String("true") || text == QLatin1String("1");
}

QString CommentDisplayText(const QString& comments) { return comments.left(50); }
