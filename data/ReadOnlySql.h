#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Statements read from files that anyone with the data folder may edit (report templates) run
// here, apart from the session's connection. Implemented with the engine's other pieces.
class DbError;

namespace Engine {

// Runs work on a connection of its own to the database of `of` that cannot write: SQLite opens
// the file read-only and attaches nothing; the server runs the work in a READ ONLY transaction
// that is rolled back after. Throws DbError when the connection cannot be opened.
void RunReadOnly(const QSqlDatabase& of, const std::function<void(const QSqlDatabase& readOnly)>& work);
// True when the engine refused a statement because its session may not write.
bool RefusedWrite(const DbError& e);
// The text as one statement, a closing ';' dropped. Throws DbError when a ';' outside quotes and
// comments is followed by more: the server would run the rest as statements of their own.
QString SingleStatement(const QString& sql);

}  // namespace Engine
