#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The CSV import's rows: the one place that inserts them, into the table the import names
// (time records mostly), inside the import's own transaction.

// One converted value, bound as its own type.
struct ImportCell {
    enum Type { Text, Integer, Float, Boolean } type = Text;
    QStringView text;  // into the file's text or into owned
    QString owned;
    qint64 i = 0;
    double d = 0;
};

// Inserts rows with one prepared statement per set of filled columns (empty ones keep their
// defaults). On SQLite the values go straight to the library: the driver's per-value wrapping
// costs more than the insert itself on a large file.
class ImportRows {
public:
    // columns: the table's columns in order; a row's mask and cells follow that order.
    ImportRows(const QSqlDatabase& db, const QString& table, QStringList columns);
    ~ImportRows();
    ImportRows(const ImportRows&) = delete;
    ImportRows& operator=(const ImportRows&) = delete;

    // A null text when the row went in, else the engine's message.
    QString Row(quint64 mask, const std::vector<ImportCell>& cells)
    {
        return m_sqlite ? SqliteRow(mask, cells) : QtRow(mask, cells);
    }

private:
    QString Sql(quint64 mask) const;
    QString SqliteRow(quint64 mask, const std::vector<ImportCell>& cells);
    QString QtRow(quint64 mask, const std::vector<ImportCell>& cells);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    sqlite3* m_sqlite = nullptr;
    qint64 m_oldCache = -2000;
    QHash<quint64, sqlite3_stmt*> m_stmts;
    QHash<quint64, QSqlQuery> m_queries;
};
