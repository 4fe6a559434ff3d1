#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

#include "base/AtomicFile.h"
#include "data/Schema.h"
#include "data/store/TableEdits.h"

// The data manager's rules: which tables a login may see and change, the grid layouts kept per
// table, the clipboard lines, the whole-table edits and the SQL files. The window shows and asks;
// these decide and write.

namespace TableRules {

// The table list, by index.
struct Entry {
    const char* caption;
    QString table;  // empty for the SQL file
    bool forUsers;  // shown to a non-administrator when security is on
};
const std::vector<Entry>& Entries();
constexpr int kSqlFile = 18;
constexpr int kTimeHistory = 8;
constexpr int kArchive = 9;
// The index of a table in the list; -1 when it has none.
int EntryOf(const QString& table);

// The language file in use translates the table list with fewer entries than it has (an older
// translation): the message to show, else empty.
QString ShortTableListTranslation();

// A non-administrator with security on is refused the entry: the message, else empty.
QString Refusal(int entry);
// The entry the window opens on: the last one, never the security table or the SQL file.
int StartEntry(int lastTable);

// The tables a non-administrator may only read while the window is open (the time tables as well
// when DataReadOnly is on); empty for an administrator or with security off.
QStringList ReadOnlyTables();
// Closes those table objects and makes them read-only; Clear undoes it.
void ApplyReadOnly();
void ClearReadOnly();
bool IsReadOnly(const QString& table);

// Where the login drop-downs read their logins: WorkGrp, Security or Users.
QString LoginSource();
QStringList LoginIDs();

// A column whose values are unique and never empty, or empty when the table has none.
QString TableKey(const QString& table);
// The table object's rows for a login: its filter when filtered, else every row.
TableRows VisibleRows(const QString& table);

// One grid column as kept in the user settings: "field,width,title,R".
struct GridColumn {
    QString field;
    int width = 0;
    QString title;
    bool readOnly = false;
};
// The layout kept for a table, empty when none is kept or it has another number of columns
// (the table changed since).
std::vector<GridColumn> ReadGridLayout(const QString& iniFile, const QString& table, int columnCount);
// Throws std::runtime_error when the file cannot be written.
void SaveGridLayout(const QString& iniFile, const QString& table, const std::vector<GridColumn>& columns);

// The clipboard line of one row: every value in double quotes (inner quotes doubled), by commas.
QString CopyLine(const QStringList& values);
// A pasted line's values: double quotes group a value and are dropped, a doubled quote inside
// stands for one, blanks around a value go.
QStringList ParsePastedLine(const QString& line);
// A row's values as the clipboard carries them: stored text, booleans as True and False.
QString ClipboardText(ColumnKind kind, const QVariant& stored);

// What a column is given for a typed or pasted text: NULL for an empty text, numbers and
// booleans read as such, a password hashed.
QVariant TypedValue(const QString& table, const QString& column, const QString& text);

// Appends one row per line that is not blank, column i from value i (a counting key is left to
// the database, missing values stay empty, a password is stored hashed); a row that fails is
// skipped. The rows added.
int PasteRows(const QString& table, const QString& text);

// A row of a table named by its key (or, in a table without one, by every column's value).
struct RowRef {
    QVariantList values;  // the key's value, or every column's in table order
};
// Deletes the rows through the table object, so its linked-row rules ask and run; the rows deleted.
// Throws DbError, leaving the rest.
int DeleteRows(const QString& table, const std::vector<RowRef>& rows);
// Writes one column of one row through the table object (its rename rule and audit log apply);
// false when the row is gone or a rule refused. Throws DbError.
bool UpdateCell(const QString& table, const RowRef& row, const QString& column, const QVariant& value);

// "Delete All Records": refused for a non-administrator with security on (throws the message);
// a silent backup, then one statement with no linked-row rule. The rows removed.
int DeleteAll(const QString& table);

// Replace All: one bound statement on the rows the login sees, in one transaction; the rows
// changed. The column must be one of the table's text columns.
int ReplaceAll(const QString& table, const QString& column, const QString& search, const QString& replacement);
// Throws the refusal when a column may not be replaced in: the stored password hashes.
void CheckReplaceable(const QString& table, const QString& column);
// The first occurrence of search (letter case ignored) replaced.
QString ReplaceFirst(const QString& text, const QString& search, const QString& replacement);
// A find's test: text contains search, in upper case unless matchCase.
bool Matches(const QString& text, const QString& search, bool matchCase);

// SQL files: why a file's text may not be opened, executed or run as a script (the message,
// untranslated), else empty.
enum class SqlUse { Open, Execute, Script };
QString SqlRefusal(SqlUse use, const QString& text);
// Runs the file's statement, or each statement of a script, in one transaction. Throws DbError.
void ExecuteSql(SqlUse use, const QString& text);
// An opened query's rows, read on a connection that cannot write.
struct QueryResult {
    QStringList columns;
    std::vector<QVariantList> rows;
};
QueryResult OpenSql(const QString& text);

// "Export to CSV": the rows of the table the login sees, with a line of column names when the
// settings ask for one, separated by the settings' separator.
AtomicFile::Result ExportTable(const QString& table, const QString& fileName);

// "Reindex Table": refusal for a non-administrator (throws the message); then the engine's
// check, rebuild and optimisation. The message to show on success; an in-use refusal throws the
// window's text.
QString Reindex(const QString& table);

}  // namespace TableRules
