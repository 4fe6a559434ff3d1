#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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
