#include "data/CsvWriter.h"

#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>

#include "settings/Files.h"
#include "base/TextFileCodec.h"
#include "data/Engine.h"

namespace {
bool NameIsQuoted(const QSqlField& f)
{
    switch (f.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

// A value as the windows show it: booleans as words, decimals with the user's separator,
// stamps as stored.
QString ValueText(const QSqlField& f, const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15).replace(u'.', QLocale().decimalPoint());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Engine::StoredText(v);
    default:
        return v.toString();
    }
}

QString Escaped(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return s;
}
}  // namespace

namespace {
QString NamesLine(const QSqlRecord& rec, QChar separator)
{
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = Escaped(rec.fieldName(i));
        if (name.isEmpty())
            continue;
        names << (NameIsQuoted(rec.field(i)) ? u'"' + name + u'"' : name);
    }
    return names.join(separator) + QLatin1String("\r\n");
}

void AppendRecordLine(QString& out, const QSqlRecord& row, QChar separator)
{
    for (int i = 0; i < row.count(); ++i) {
        if (i)
            out += separator;
        out += u'"' + Escaped(ValueText(row.field(i), row.value(i))) + u'"';
    }
    out += QLatin1String("\r\n");
}
}  // namespace

QString DataSetToCSV(QSqlQuery& query, bool withNames, QChar separator)
{
    QString out;
    if (withNames)
        out += NamesLine(query.record(), separator);
    if (query.first()) {
        do
            AppendRecordLine(out, query.record(), separator);
        while (query.next());
        query.first();
    }
    return out;
}

bool StreamDataSetAsCSV(QSqlQuery& query, bool withNames, QChar separator, const std::function<bool(const QString&)>& write,
                        qint64* rows)
{
    // Lines go out in pieces of about this many characters.
    constexpr qsizetype kPiece = 1 << 16;
    QString out;
    if (withNames)
        out = NamesLine(query.record(), separator);
    qint64 n = 0;
    while (query.next()) {
        AppendRecordLine(out, query.record(), separator);
        ++n;
        if (out.size() >= kPiece) {
            if (!write(out))
                return false;
            out.clear();
        }
    }
    if (rows)
        *rows = n;
    return out.isEmpty() || write(out);
}

AtomicFile::Result SaveDataSetAsCSV(const QString& fileName, QSqlQuery& query, bool withNames, QChar separator)
{
    return AtomicFile::Write(fileName, EncodeWindows1252(DataSetToCSV(query, withNames, separator)));
}

QString RecordToCSVLine(const QSqlQuery& query) { return RecordToCSVLine(query.record()); }

QString RecordToCSVLine(const QSqlRecord& row)
{
    QStringList values;
    for (int i = 0; i < row.count(); ++i)
        values << LogField(ValueText(row.field(i), row.value(i)));
    return values.join(u',');
}
