#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The two accounting exports, driven by a statement the user writes: its rows become a qbXML
// request document (saved for the accounting program's own importer, there being no request
// processor here) or the "|"-separated lines of "quickbooks.iff". Failures throw DbError (the
// statement, a missing column) or ExchangeError (a file).

class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The rows of the user's statement: stamps and dates as their stored text on both engines.
struct StatementRows {
    QStringList columns;
    QList<QVariantList> rows;
};

// Runs the statement file's text on a connection that cannot write (anyone may edit the file).
StatementRows RunExchangeStatement(const QString& sql);
// Reads a statement file (its encoding detected) and runs it.
StatementRows RunExchangeStatementFile(const QString& path);

// The request document: one invoice request per run of rows of one customer (the rows must come
// ordered by customer), numbered from 1, a line per row. The values are XML-escaped, so a name
// like "Smith & Sons" arrives as written. Columns are found by name, in any letter case.
QString QbxmlRequest(const StatementRows& rows, const QDate& today);

// The IIF lines: "BEGTRNS", a line per row (column 0 as a date in dateFormat, then columns 1 to 3
// after "|"), "ENDTRNS"; each ended by CR LF.
QString IifText(const StatementRows& rows, const QString& dateFormat);
// "quickbooks.iff" in the data folder.
QString IifFilePath();
// Writes the lines there in UTF-16 with a byte-order mark, replacing an earlier file.
void WriteIif(const StatementRows& rows);
// Writes the request document (UTF-8) to the file the user chose.
void WriteQbxml(const QString& path, const QString& document);
