#pragma once
#include <QSqlDatabase>
#include <QString>

class DbError;

// SQLite reports a damaged file as SQLITE_CORRUPT or SQLITE_NOTADB (extended codes included).
bool IsCorruptError(const DbError& e);
bool IsCorruptCode(const QString& nativeCode);

struct RepairReport {
    bool rebuilt = false;  // the table was rebuilt from its readable rows
    qint64 rowsKept = 0;   // rows copied into the rebuilt table
};

// Brings a damaged table back: an integrity check, REINDEX, and when that is not enough a
// rebuild that keeps every row still readable (rows on damaged pages are lost). Throws
// DbError when the table cannot be repaired.
RepairReport RepairTable(const QSqlDatabase& db, const QString& table);

// "ok" when the table and its indexes pass SQLite's integrity check, else the findings.
QString TableIntegrity(const QSqlDatabase& db, const QString& table);
