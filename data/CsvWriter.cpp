/*
 * Turns a query's rows into comma-separated text for export and for the audit log. ValueText gives
 * each value the text the windows show, and Escaped flattens line breaks and doubles quotes.
 * DataSetToCSV quotes every value, while NameIsQuoted decides which header names get quotes.
 * SaveDataSetAsCSV encodes that text in the Windows code page and writes it through AtomicFile.
 * RecordToCSVLine instead passes each value through LogField and joins the results with bare
 * commas.
 */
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
        // Fifteen significant digits, then the dot is swapped for the locale's decimal point: 2.5
        // becomes "2,5" where the comma is the separator.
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
    // CR LF is replaced first, so that a Windows line break becomes one blank rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return s;
}
}  // namespace

QString DataSetToCSV(QSqlQuery& query, bool withNames, QChar separator)
{
    QString out;
    const QSqlRecord rec = query.record();
    if (withNames) {
        QStringList names;
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = Escaped(rec.fieldName(i));
            // An unnamed field is left out of the header only; each row below still writes a value
            // for it.
            if (name.isEmpty())
                continue;
            names << (NameIsQuoted(rec.field(i)) ? u'"' + name + u'"' : name);
        }
        out += names.join(separator) + QLatin1String("\r\n");
    }
    if (query.first()) {
        do {
            const QSqlRecord row = query.record();
            for (int i = 0; i < row.count(); ++i) {
                if (i)
                    out += separator;
                out += u'"' + Escaped(ValueText(row.field(i), row.value(i))) + u'"';
            }
            out += QLatin1String("\r\n");
        } while (query.next());
        // Going back to the first record needs a scrollable query.
        query.first();
    }
    return out;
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
