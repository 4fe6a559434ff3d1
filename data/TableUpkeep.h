#pragma once
#include <QSqlDatabase>
#include <QString>

class DbError;

// The data manager's "reindex": the table checked (a damaged one repaired), its indexes rebuilt
// and its statistics brought up to date; SQLite then compacts the file. Throws DbError.
void ReindexTable(const QSqlDatabase& db, const QString& table);
// The engine refused because another session (or a statement still reading) holds the table.
bool TableInUse(const DbError& e);
