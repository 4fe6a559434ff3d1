/*
 * Builds a large synthetic firm database for the benchmarks, keeps one copy of it under /tmp, and
 * opens sessions on private copies of that copy. MakeFirmDatabase starts from the program's own
 * blank database, then fills clients, projects, tasks and time records with raw SQLite statements
 * inside one transaction, drawing every random choice from one fixed-seed generator. The helpers
 * Check, Exec, Prepare and Step end the process on any SQLite error, so callers never see a
 * half-failed step. CachedFirmDataFolder builds the database only when no finished one is present.
 * OpenFirmSessionCopy must run before any code that uses Config or DM.
 */
#include "FirmData.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "base/AtomicFile.h"
#include "data/DM.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"

namespace {

void Check(int rc, sqlite3* db, const char* what)
{
    // SQLITE_DONE and SQLITE_ROW are the normal results of sqlite3_step, so they count as success
    // along with SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

void Bind(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; b is destroyed when Bind returns.
    sqlite3_bind_text(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    return st;
}

void Step(sqlite3* db, sqlite3_stmt* st, const char* what)
{
    Check(sqlite3_step(st), db, what);
    // Resetting makes the same prepared insert ready for the next row. Every column is bound again
    // on each row, so values left over from the previous row are never reused.
    sqlite3_reset(st);
}

}  // namespace

// The numbers are one-based and zero-padded, so index 0 gives "user01" and index 41 of the clients
// gives "C0042".
QString FirmLogin(int i) { return QStringLiteral("user%1").arg(i + 1, 2, 10, QLatin1Char('0')); }
QString FirmClientID(int i) { return QStringLiteral("C%1").arg(i + 1, 4, 10, QLatin1Char('0')); }
QString FirmProjectID(int i) { return QStringLiteral("P%1").arg(i + 1, 5, 10, QLatin1Char('0')); }
QString FirmTaskID(int i) { return QStringLiteral("T%1").arg(i + 1, 5, 10, QLatin1Char('0')); }

QString MakeFirmDatabase(const QString& dataFolder, const FirmSize& size)
{
    QString err;
    if (!CreateBlankDatabase(dataFolder, &err)) {
        std::fprintf(stderr, "blank database in %s: %s\n", qPrintable(dataFolder), qPrintable(err));
        std::exit(1);
    }
    const QString file = DatabaseFile(dataFolder);
    sqlite3* db = nullptr;
    Check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
    // Bulk generation only: the file is thrown away if this process dies.
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "BEGIN");
    // A fixed seed yields the same sequence for the same FirmSize. Every rng() call below consumes
    // from this one sequence, so adding, removing or reordering a call changes all later rows.
    std::mt19937 rng(20240304);
    const char* words[] = {"annual", "report", "bridge", "inspection", "portal", "redesign", "migration",
                           "audit", "north", "south", "phase", "review", "design", "support", "training"};
    // Picks n words from the 15 above, joins them with spaces, and cuts the result to 32
    // characters.
    auto name = [&](int n) {
        QString s;
        for (int w = 0; w < n; ++w)
            s += QString::fromLatin1(words[rng() % 15]) + QLatin1Char(' ');
        return s.trimmed().left(32);
    };

    sqlite3_stmt* st = Prepare(db, "INSERT INTO Clients (ClientID, Name, Active) VALUES (?,?,?)");
    for (int i = 0; i < size.clients; ++i) {
        Bind(st, 1, FirmClientID(i));
        Bind(st, 2, name(3) + QStringLiteral(" %1").arg(i));
        // About one client in ten is inactive (0).
        sqlite3_bind_int(st, 3, rng() % 10 ? 1 : 0);
        Step(db, st, "client");
    }
    sqlite3_finalize(st);

    st = Prepare(db, "INSERT INTO Projects (ProjectID, Description, ClientID, Active, DepositHours) VALUES (?,?,?,?,?)");
    for (int i = 0; i < size.projects; ++i) {
        Bind(st, 1, FirmProjectID(i));
        Bind(st, 2, name(4) + QStringLiteral(" %1").arg(i));
        // About one project in ten has no client.
        if (rng() % 10 == 0)
            sqlite3_bind_null(st, 3);
        else
            Bind(st, 3, FirmClientID(static_cast<int>(rng() % size.clients)));
        sqlite3_bind_int(st, 4, rng() % 10 ? 1 : 0);
        // Every fourth project gets 50 to 449 deposit hours; the rest get 0.
        sqlite3_bind_int(st, 5, i % 4 == 0 ? 50 + static_cast<int>(rng() % 400) : 0);
        Step(db, st, "project");
    }
    sqlite3_finalize(st);

    st = Prepare(db, "INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES (?,?,?,?)");
    for (int i = 0; i < size.tasks; ++i) {
        Bind(st, 1, FirmTaskID(i));
        Bind(st, 2, name(3));
        Bind(st, 3, FirmProjectID(static_cast<int>(rng() % size.projects)));
        sqlite3_bind_int(st, 4, rng() % 10 ? 1 : 0);
        Step(db, st, "task");
    }
    sqlite3_finalize(st);

    st = Prepare(db,
                 "INSERT INTO TimeHist (LoginID, ClientID, ProjectID, TaskID, StartTime, EndTime, BillingType, "
                 "Printed, Billable, Comments) VALUES (?,?,?,?,?,?,?,0,1,?)");
    // Records spread evenly over every (day, login) slot; each login's last charge stays open.
    const qint64 slotCount = static_cast<qint64>(size.days) * size.logins;
    // Each slot gets floor((slot+1)·R/S) − floor(slot·R/S) records, and the sum over all slots is
    // exactly R. For R=1,000,000 and S=3653·50=182,650, slots 0, 1 and 2 get 5, 5 and 6. The
    // products need 64 bits, because 182,650·1,000,000 overflows an int.
    int written = 0;
    for (int d = 0; d < size.days; ++d) {
        const QString day = size.firstDay.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
        for (int l = 0; l < size.logins; ++l) {
            const qint64 slot = static_cast<qint64>(d) * size.logins + l;
            const int n = static_cast<int>((slot + 1) * size.records / slotCount - slot * size.records / slotCount);
            // Each login's day begins between 07:00 and 08:29. Records then follow one another,
            // each 20 to 89 minutes long with a 5-minute gap.
            int minute = 7 * 60 + static_cast<int>(rng() % 90);
            for (int k = 0; k < n; ++k) {
                const int len = 20 + static_cast<int>(rng() % 70);
                const int ms1 = static_cast<int>(rng() % 1000), ms2 = static_cast<int>(rng() % 1000);
                const auto stamp = [&](int m, int s, int ms) {
                    return QStringLiteral("%1 %2:%3:%4.%5")
                        .arg(day)
                        .arg(m / 60, 2, 10, QLatin1Char('0'))
                        .arg(m % 60, 2, 10, QLatin1Char('0'))
                        .arg(s, 2, 10, QLatin1Char('0'))
                        .arg(ms, 3, 10, QLatin1Char('0'));
                };
                const int p = static_cast<int>(rng() % size.projects);
                Bind(st, 1, FirmLogin(l));
                // The client is taken from the project's index, not from the ClientID stored on
                // the project row.
                Bind(st, 2, FirmClientID(p % size.clients));
                Bind(st, 3, FirmProjectID(p));
                Bind(st, 4, FirmTaskID(static_cast<int>(rng() % size.tasks)));
                // The start is clamped to 23:58 and the end to 23:59, so stamps stay on the same
                // day.
                Bind(st, 5, stamp(std::min(minute, 23 * 60 + 58), static_cast<int>(rng() % 60), ms1));
                // Only a login's last record on the last day is left without an EndTime. If that
                // slot gets no records, the login has no open record.
                const bool open = d == size.days - 1 && k == n - 1;
                if (open)
                    sqlite3_bind_null(st, 6);
                else
                    Bind(st, 6, stamp(std::min(minute + len, 23 * 60 + 59), static_cast<int>(rng() % 60), ms2));
                const int r = static_cast<int>(rng() % 100);
                // About 1 in 100 records gets billing type 1, another 1 in 100 gets type 2, and
                // the rest get 0.
                sqlite3_bind_int(st, 7, r == 0 ? 1 : r == 1 ? 2 : 0);
                if (rng() % 4 == 0)
                    Bind(st, 8, name(5));
                else
                    sqlite3_bind_null(st, 8);
                Step(db, st, "record");
                minute += len + 5;
                ++written;
            }
        }
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    // Gathers statistics for SQLite's query planner over the newly filled tables.
    Exec(db, "ANALYZE");
    sqlite3_close(db);
    std::fprintf(stderr, "generated %d time records in %s\n", written, qPrintable(file));
    return file;
}

QString CachedFirmDataFolder(const QString& tag, const FirmSize& size)
{
    // The folder name carries both the tag and the record count, so runs of different sizes keep
    // separate databases.
    const QString folder = QStringLiteral("/tmp/hourvane_firm_%1_%2/Data/").arg(tag).arg(size.records);
    const QString file = DatabaseFile(folder);
    // A marker written last tells a finished database from one a killed run left half made.
    const QString done = folder + QStringLiteral(".complete");
    if (QFileInfo::exists(file) && QFileInfo::exists(done))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    MakeFirmDatabase(folder, size);
    // The marker is written only after MakeFirmDatabase has returned; it ends the process on any
    // failure, so a present marker means a finished database.
    if (const AtomicFile::Result r = AtomicFile::Write(done, QByteArrayLiteral("1")); !r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        std::exit(1);
    }
    return folder;
}

void OpenFirmSessionCopy(const QString& home)
{
    // These variables are set before TConfig is created, so any folders it derives from them fall
    // inside home.
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/share")).toUtf8());
    Config = new TConfig;
    const QString folder = Config->AllUsersCommonDataPath + QStringLiteral("Data/");
    QDir().mkpath(folder);
    // The copy must be in place before Config->Initialize and OpenDataFolder run, so that the
    // session opens this private file and leaves the cached one untouched.
    if (const AtomicFile::Result r = AtomicFile::Copy(DatabaseFile(CachedFirmDataFolder()), DatabaseFile(folder)); !r)
        qFatal("could not copy the firm database: %s", qPrintable(r.error));
    Config->Initialize();
    DM = new TDM;
    OpenDataFolder();
}
