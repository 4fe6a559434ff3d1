#pragma once
#include <QSqlDatabase>
#include <QString>

// What the database file of a data folder is, judged without writing to it: the start-up
// message and the offer to repair depend on it, and the file is never touched before the
// user chooses.
struct DbFileCheck {
    enum State {
        Ok,
        Missing,     // no file, or an SQLite file without the program's tables
        Unreadable,  // cannot be opened or read: reason says why (permissions, locked, full disk)
        ReadOnlyFolder,
        Damaged,     // not a sound database: reason says what is wrong
    } state = Missing;
    QString folder;
    QString file;
    QString reason;
    bool repairable = false;  // SQLite can still read its tables, so the repair may save them
};

struct sqlite3;
// The folder's file, its header and its folder, then its tables read through a connection of
// its own that is closed again.
DbFileCheck CheckDatabaseFile(const QString& folder);
// The same in two steps, so that a session can check the tables through its own connection
// before it sets anything on the file: the file and its header without opening it as a
// database, then the tables through an open handle (check: the first step's Ok result).
DbFileCheck CheckDatabaseFileHeader(const QString& folder);
DbFileCheck CheckDatabaseTables(sqlite3* db, DbFileCheck check);
// How many of the named tables an open SQLite file holds, read in one statement; -1 when the
// catalogue cannot be read (*rc then holds SQLite's code).
int CountSqliteTables(sqlite3* db, const QStringList& tables, int* rc = nullptr);
// The start-up message for a file that is not Ok, naming the file and saying why; for a
// repairable file it is the question whether to repair it.
QString DatabaseFileMessage(const DbFileCheck& check);
// Repairs every table that fails SQLite's integrity check; throws DbError when one cannot be.
void RepairDatabaseTables(const QSqlDatabase& db);
// While one lives, damage met by statements is not told to the data listener: its maker repairs
// on its own (the table open silently, the listener's own repair).
class DamageRepairedByCaller {
public:
    DamageRepairedByCaller();
    ~DamageRepairedByCaller();
    DamageRepairedByCaller(const DamageRepairedByCaller&) = delete;
    DamageRepairedByCaller& operator=(const DamageRepairedByCaller&) = delete;
};
