#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

// The fifteen tables whose presence makes a data folder usable, in the order they are tested.
const QStringList& RequiredTables();
// Every table of the database.
const QStringList& AllTables();
// Text columns with a fixed width: table -> (column -> width).
int ColumnWidth(const QString& table, const QString& column);
// The version each table is stamped with when created.
double CurrentTableVersion(const QString& table);

// Creates every missing table and index and stamps the version table; one transaction.
void CreateSchema(const QSqlDatabase& db);
// The same inside a transaction the caller holds.
void CreateSchemaInTransaction(const QSqlDatabase& db);

// What a column holds, as the copy between engines needs to know it.
enum class ColumnKind { Text, Integer, Float, Boolean, Timestamp, Date };
struct ColumnInfo {
    QString name;
    ColumnKind kind;
    bool autoKey;  // the table's counting key
};
// The columns of a table in their order; the version table included.
std::vector<ColumnInfo> TableColumns(const QString& table);
// Moves each counting key past the highest key present (after rows were copied in with keys).
void ResetCountingKeys(const QSqlDatabase& db);

// The statement that creates the table with its current columns, under another name when given
// (a rebuild creates the new table beside the old one).
QString CreateTableStatement(const QSqlDatabase& db, const QString& table, const QString& as = {});
// The index statements that belong to one table.
QStringList IndexStatements(const QSqlDatabase& db, const QString& table);
