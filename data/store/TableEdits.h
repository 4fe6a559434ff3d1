#pragma once
#include <QString>
#include <QVariantList>

// Whole-table edits of the data manager: one statement each, in one transaction, on the rows a
// condition (the table object's login filter, or none) selects. Table and column are checked
// against the schema; the texts are bound. Failures throw DbError, leaving the table as it was.

struct TableRows {
    QString condition;  // "" for every row
    QVariantList values;
};

// Replaces every occurrence of search (letter case counts) by replacement in one text column;
// the number of rows changed.
int ReplaceInColumn(const QString& table, const QString& column, const QString& search, const QString& replacement,
                    const TableRows& rows = {});
// Empties a table; the rows that name its keys stay (no linked-row rule runs). The rows removed.
int DeleteAllRows(const QString& table, const TableRows& rows = {});
