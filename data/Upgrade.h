#pragma once
#include <QSqlDatabase>

// Brings tables stamped with an older version to the current columns. A step fires only when its
// table is at exactly the version it knows, and stamps the next version in the same transaction,
// so running it twice changes nothing. The first failure is shown and stops the later steps until
// the next opening; opening goes on.
void UpgradeSchema(const QSqlDatabase& db);

// The version a table is stamped with in this database; 0 when the table is not recorded.
double StoredTableVersion(const QSqlDatabase& db, const QString& table);
