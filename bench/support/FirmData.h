// A firm-sized database for the benchmarks: 2,000 clients, 5,000 projects, 20,000 tasks and
// 1,000,000 time records of 50 logins over 10 years. The same seed gives the same rows, so figures
// taken on different days compare.
#pragma once

#include <QDate>
#include <QString>

struct FirmSize {
    int clients = 2000;
    int projects = 5000;
    int tasks = 20000;
    int logins = 50;
    int records = 1000000;
    QDate firstDay{2015, 1, 1};
    int days = 3653;
};

QString FirmLogin(int i);      // "user01" ...
QString FirmClientID(int i);   // "C0001" ...
QString FirmProjectID(int i);  // "P00001" ...
QString FirmTaskID(int i);     // "T00001" ...

// Creates a blank database in dataFolder with the program's own schema and fills it.
// Returns the database file; ends the process with a message on failure (benchmarks only).
QString MakeFirmDatabase(const QString& dataFolder, const FirmSize& size = {});

// The firm database made once and kept under /tmp, keyed by tag (bump it when the schema's
// indexes change). Returns the data folder holding it.
QString CachedFirmDataFolder(const QString& tag = QStringLiteral("v1"), const FirmSize& size = {});

// Points HOME and the XDG folders into `home` and opens a session (Config, DM) on a private copy of
// the cached firm database, so that what a benchmark writes stays out of the shared one.
// The caller installs its message hook first.
void OpenFirmSessionCopy(const QString& home);
