#pragma once
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// Bulk rows on the server through libpq's COPY protocol, on the session's own connection and
// inside its transaction: a row statement costs a round trip and a parse per batch, COPY streams.

namespace PgCopy {

// Loads rows into a table with COPY ... FROM STDIN in text form. Fields are given as the server
// reads their text; a row ends with EndRow. Throws DbError; an unfinished load is cancelled.
class Loader {
public:
    Loader(const QSqlDatabase& db, const QString& table, const QStringList& columns);
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    void Field(const QString& text);
    void Null();
    void EndRow();
    // Ends the load; the rows the server took.
    qint64 Finish();

private:
    void Flush();
    void* m_conn = nullptr;
    QByteArray m_buffer;
    bool m_rowStarted = false, m_open = false;
};

// Runs a SELECT as COPY (...) TO STDOUT and hands each row's fields to row, NULL as nullopt.
// Throws DbError.
using Fields = std::vector<std::optional<QString>>;
void Read(const QSqlDatabase& db, const QString& select, const std::function<void(const Fields& fields)>& row);

}  // namespace PgCopy
