#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "records/TimeHistory.h"
#include "upkeep/CsvImport.h"

// Whole tables in and out as the data manager moves them: its table list and who may see which
// table, its CSV export, and the import with the formats its wizard would settle on.

// The tables the data manager lists, as the database names them, in the list's order.
const QStringList& DataManagerTables();
// A listed table's name as the database spells it, from any letter case; empty when none.
QString DataManagerTable(const QString& name);
// Why the logged-in user may not see the table (a table of administrators while security is on);
// empty when they may.
QString TableViewRefusal(const QString& table);

// The rows the user sees in the data manager (a non-administrator's own of the personal tables),
// of the time tables only those the filter selects, in the CSV form of its export: the CSV
// separator option, a line of names when the option asks for one, the Windows code page.
// The text goes to write in pieces as the rows are read, so a table of any size costs the memory of
// a few lines; false when write refused a piece. Throws DbError.
bool WriteTableCsv(const QString& table, const TimeHistoryFilter* filter,
                   const std::function<bool(const QByteArray&)>& write, qint64* rows = nullptr);
// The same, all of it at once.
QByteArray TableCsv(const QString& table, const TimeHistoryFilter* filter, qint64* rows = nullptr);

// What an import is told; anything left out is found in the file as the wizard finds it.
struct TableImportChoices {
    std::optional<QChar> delimiter, qualifier, decimalSymbol;
    std::optional<bool> headers;
    QString dateFormat, timeFormat;  // "y-m-d", "hh:mm:ss.zzz"; empty: detected
    QString trueLiteral, falseLiteral;
};
// The format the file's text is read with.
CsvImportFormat ImportFormatFor(const QString& table, const QString& text, const TableImportChoices& choices);
