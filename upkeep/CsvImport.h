#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Loads a delimited file into one of the program's tables: every row converted with the formats
// the import wizard settled on, all rows inserted in one transaction, or none at all.
struct CsvImportFormat {
    QChar delimiter = u',';
    QChar qualifier = u'"';  // a further pair of these around a value is removed; '{' for none
    bool headers = false;    // the first line names the columns
    QString dateFormat = QStringLiteral("m/d/y");  // d, m, y and the delimiter
    QString timeFormat = QStringLiteral("hh:mm:ss");
    QString amLiteral, pmLiteral;  // both empty for a 24-hour clock
    QChar decimalSymbol = u'.';
    QString trueLiteral = QStringLiteral("TRUE"), falseLiteral = QStringLiteral("FALSE");
};

struct CsvImportResult {
    enum Status { Imported, Failed, Cancelled };
    Status status = Imported;
    QString message;  // what failed, naming the line, the column and the value
    qint64 rows = 0;
    explicit operator bool() const { return status == Imported; }
};

// Called now and then with the characters read so far and the text's length; false cancels.
using CsvImportProgress = std::function<bool(qint64 done, qint64 total)>;

// The file's byte-order mark picks the encoding, else UTF-8 when valid, else the Windows code page.
// Values go to the table's columns in their order, or by name when a header line names only
// columns of the table. Empty values leave the column to its default.
CsvImportResult ImportCsvFile(const QSqlDatabase& db, const QString& table, const QString& fileName,
                              const CsvImportFormat& format, const CsvImportProgress& progress = {});
CsvImportResult ImportCsvText(const QSqlDatabase& db, const QString& table, const QString& text,
                              const CsvImportFormat& format, const CsvImportProgress& progress = {});

// The conversions on their own. A date gives "yyyy-MM-dd", a date with a time the stored stamp
// "yyyy-MM-dd HH:mm:ss.zzz"; false when the text does not fit the format.
bool CsvTextToDate(QStringView text, const CsvImportFormat& format, QString* out);
bool CsvTextToTimestamp(QStringView text, const CsvImportFormat& format, QString* out);
