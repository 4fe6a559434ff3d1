/*
 * Holds the program's single database session in the global DM. It opens the data folder's SQLite
 * file or a PostgreSQL server under a fixed connection name, then checks and repairs the file,
 * upgrades the schema, loads the settings and applies the login filter. Table objects are cached
 * by name in m_tables and deleted on Disconnect, so a pointer from Table lasts only until the next
 * Disconnect or ConnectToDB. Free functions probe a folder for a database, create a blank one and
 * hook into the settings. SessionHooks pass on the backup timer's ticks and a call made before
 * closing.
 */
#include "data/DM.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>
#include <sqlite3.h>

#include "base/Clock.h"
#include "data/DataEvents.h"
#include "data/DbFile.h"
#include "data/Referential.h"
#include "data/Engine.h"
#include "data/FileSwap.h"
#include "data/Staging.h"
#include "data/Schema.h"
#include "data/Upgrade.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "data/StampText.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

TDM* DM = nullptr;

QString DatabaseFile(const QString& folder) { return IncludeTrailingDelimiter(folder) + QStringLiteral("HV.db"); }

QSqlDatabase OpenSqlite(const QString& name, const QString& file, bool readOnly)
{
    Engine::Target t;
    t.file = file;
    return Engine::Open(name, t, readOnly);
}

namespace {
QSqlDatabase OpenFolderDatabase(const QString& name, const QString& folder)
{
    return Engine::Open(name, Engine::TargetOfFolder(folder));
}

bool SqliteTablesExist(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    sqlite3* db = nullptr;
    // sqlite3 is called directly, read-only, so no Qt connection is registered and nothing is
    // written. sqlite3_close also runs after a failed open, which releases any handle SQLite
    // returned with the error.
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok)
        ok = CountSqliteTables(db, RequiredTables()) == RequiredTables().size();
    sqlite3_close(db);
    return ok;
}

// A fresh name for each probe keeps it apart from the session's connection and from other probes.
QString ProbeName() { return QStringLiteral("Probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }
}  // namespace

bool TablesExist(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const Engine::Target target = Engine::TargetOfFolder(folder);
    if (target.kind == Engine::Kind::SQLite)
        return SqliteTablesExist(target.file);
    const QString conn = ProbeName();
    bool ok = false;
    {
        QSqlDatabase db = Engine::Open(conn, target, true);
        ok = db.isOpen() && Engine::HasTables(db, RequiredTables());
        db.close();
    }
    // Reached only after db has gone out of scope, so no handle still uses the connection when Qt
    // removes it.
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

bool CreateBlankDatabase(const QString& folder, QString* error)
{
    // mkpath also succeeds on a folder that already exists, so only a folder that cannot be made
    // stops here.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Could not create the folder %1").arg(folder);
        return false;
    }
    const QString conn = QStringLiteral("Create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        QSqlDatabase db = OpenFolderDatabase(conn, folder);
        if (!db.isOpen()) {
            ok = false;
            if (error)
                *error = db.lastError().text();
        } else {
            try {
                CreateSchema(db);
            } catch (const DbError& e) {
                ok = false;
                if (error)
                    *error = e.message();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    // The shipped languages are installed only when the schema was made without error.
    if (ok)
        InstallShippedLanguages(folder);
    return ok;
}

// No DM or no connection also counts as busy.
bool DatabaseSessionBusy() { return !DM || !DM->Connected() || Engine::WriteLockBusy(DM->Db()); }

QString QuotedStr(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString UsersLoginID(const QString& osUser) { return osUser.left(30); }

// The settings find the data folder by asking whether a folder holds a database.
static const bool kPresenceTest = (ConfigHooks().holdsDatabase = &TablesExist, true);

SessionHooks& TheSessionHooks()
{
    static SessionHooks hooks;
    return hooks;
}

TDM::TDM(QObject* parent) : QObject(parent)
{
    // Sixty seconds until RefreshControls sets the interval from the settings.
    BackupDataTimer.setInterval(60000);
    BackupDataTimer.setSingleShot(false);
    connect(&BackupDataTimer, &QTimer::timeout, this, [] {
        if (TheSessionHooks().backupTick)
            TheSessionHooks().backupTick();
    });
    wChangeHistoryRecord = 0;
}

TDM::~TDM()
{
    BackupDataTimer.stop();
    // beforeClose runs while the connection is still open, before the logout stamp. An error
    // writing that stamp is reported rather than thrown, because throwing out of a destructor
    // would end the program.
    if (TheSessionHooks().beforeClose)
        TheSessionHooks().beforeClose();
    if (Connected()) {
        try {
            RecordEnd();
        } catch (const std::exception& e) {
            TellProblem(QString::fromUtf8(e.what()));
        }
    }
    Disconnect();
}

QSqlDatabase TDM::Db() const
{
    // false: looking the connection up does not open it.
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}

bool TDM::Connected() const
{
    if (!QSqlDatabase::contains(QLatin1String(ConnectionName)))
        return false;
    // A server connection that could not be reopened while the server was away is tried again.
    const QSqlDatabase db = Db();
    // As a side effect, asking may reopen a lost server connection.
    return db.isOpen() || Engine::ReopenIfLost(db);
}

void TDM::Disconnect()
{
    // The tables are deleted before the connection goes, so none is left holding the closed
    // database.
    for (auto& [name, t] : m_tables)
        delete t;
    m_tables.clear();
    if (QSqlDatabase::contains(QLatin1String(ConnectionName))) {
        {
            QSqlDatabase db = Db();
            Engine::ForgetKept(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
    }
}

bool TDM::OpenSession(const QString& folder, const std::function<bool(const QSqlDatabase&)>& look)
{
    const Engine::Target target = Engine::TargetOfFolder(folder);
    bool refused = false;
    {
        // No handle may outlive this block: a refused file's connection is removed below.
        const QSqlDatabase db =
            Engine::Open(QLatin1String(ConnectionName), target, false, [&](const QSqlDatabase& d) {
                // The look callback sees the database before the session takes it. Returning false
                // marks the open refused, and the connection is then removed instead of an error
                // being thrown.
                refused = look && !look(d);
                return !refused;
            });
        if (!refused && !db.isOpen())
            ThrowSqlError(db.lastError(), target.Describe());
    }
    if (refused) {
        Disconnect();
        return false;
    }
    // Only a session that opened records its engine kind and clears SessionGone.
    Engine::SetCurrent(target.kind);
    SessionGone = false;
    return true;
}

namespace {
// Work that killed runs left in the folders: a half-done restore is finished or undone before
// anything opens the data, then working folders no live process owns go.
void FinishWorkLeftIn(const QString& dataPath, const QString& backupPath, QStringList* notes)
{
    if (dataPath.isEmpty())
        return;
    if (const QString note = RecoverInterruptedSwap(dataPath); !note.isEmpty())
        *notes << note;
    const QString pending = SwapJournalStaging(dataPath);
    RemoveStaleStaging(dataPath, QLatin1String(kRestoreStagingPrefix), pending.isEmpty() ? QStringList() : QStringList{pending});
    if (!backupPath.isEmpty())
        RemoveStaleStaging(backupPath, QLatin1String(kBackupStagingPrefix));
}

// The settings read the data folder's shared files first: a swap is finished before they do.
const bool kFinishBeforeSettings = (ConfigHooks().opening = [](const QString& folder) {
    if (const QString note = RecoverInterruptedSwap(folder); !note.isEmpty())
        TellProblem(note);
}, true);
}  // namespace

bool TDM::OpenServerSession(const QString& server, QString* refusal)
{
    try {
        // A server that cannot be reached throws here; its message becomes the refusal text.
        OpenSession(Config->DataPath);
    } catch (const DbError& e) {
        *refusal = Translate(QStringLiteral("The database server %1 cannot be reached: %2. Hourvane will close."))
                       .arg(server, e.message());
        return false;
    }
    // There are three cases: the full set of tables, an empty database, or a database holding
    // foreign tables.
    if (Engine::HasTables(Db(), RequiredTables()))
        return true;
    if (Engine::HoldsNoTables(Db())) {
        // An empty server database gets its tables at the first start, as a new folder gets its file.
        CreateSchema(Db());
        InstallShippedLanguages(Config->DataPath);
        return true;
    }
    *refusal = Translate(QStringLiteral("The database %1 holds other tables and no Hourvane database. Hourvane "
                                        "will close."))
                   .arg(server);
    // A database holding other tables is left untouched and its connection dropped.
    Disconnect();
    return false;
}

bool TDM::ConnectToDB(OpenReport& report, RepairAnswer answer)
{
    // Starting from no connection drops the cached tables, so a second call starts clean.
    Disconnect();
    // Interrupted restores are settled before the header check reads the file.
    FinishWorkLeftIn(Config->DataPath, Config->DataBackupPath, &report.notes);
    // No data-folder chooser yet: the report names the file and what is wrong with it, and the
    // file is not touched unless the caller's answer to the repair question was Yes.
    // A server's database is the server's business; a folder's own file is checked here.
    const Engine::Target target = Engine::TargetOfFolder(Config->DataPath);
    const bool onServer = target.kind == Engine::Kind::PostgreSQL;
    bool opened = false;
    if (onServer) {
        if (!OpenServerSession(target.Describe(), &report.refusal)) {
            emit closeRequested();
            return false;
        }
        opened = true;
    }
    DbFileCheck check;
    // A server has no file to check, so its check starts as Ok.
    check.state = DbFileCheck::Ok;
    if (!onServer) {
        check = CheckDatabaseFileHeader(Config->DataPath);
        // The tables are read through the session's own connection (one opening of the file, not
        // two), before the session sets anything on the file.
        if (check.state == DbFileCheck::Ok)
            opened = OpenSession(Config->DataPath, [&check](const QSqlDatabase& d) {
                check = CheckDatabaseTables(Engine::SqliteHandle(d), check);
                return check.state == DbFileCheck::Ok;
            });
    }
    const bool repair = check.state == DbFileCheck::Damaged && check.repairable;
    // A damaged but repairable file with no answer yet sends the question back, and the caller
    // calls again with its answer.
    if (repair && answer == RepairAnswer::NotAsked) {
        report.repairQuestion = DatabaseFileMessage(check);
        return false;
    }
    // Example: repairable but answered No closes with no refusal text, while damaged beyond
    // repair, or any other bad state, closes with the file message.
    if (check.state != DbFileCheck::Ok && (!repair || answer != RepairAnswer::Yes)) {
        if (!repair)
            report.refusal = DatabaseFileMessage(check);
        emit closeRequested();
        return false;
    }
    Config->SaveMachineSettings();
    // A repair answered Yes arrives here without a session, because the refused open removed the
    // connection; it is opened now without the table check.
    if (!opened)
        OpenSession(Config->DataPath);
    if (repair)
        RepairDatabaseTables(Db());
    UpgradeSchema(Db());
    // A database missing optional tables or newer indexes gets them; a complete one is not written to.
    if (!SchemaComplete(Db()))
        CreateSchema(Db());
    Config->LoadSettings();
    if (const QString why = SecurityRefusal(); !why.isEmpty()) {
        report.refusal = why;
        emit closeRequested();
        Disconnect();
        return false;
    }
    // The backup timer and the login filter follow the freshly loaded settings.
    RefreshControls();
    ApplyLoginFilter();
    return true;
}

void TDM::Reconnect()
{
    // SessionGone stays true if the reopen throws, because OpenSession clears it only on success.
    SessionGone = true;
    Disconnect();
    OpenSession(Config->DataPath);
}

void TDM::RefreshControls()
{
    // The interval is in minutes: 15 gives 900,000 ms.
    BackupDataTimer.setInterval(static_cast<int>(Config->BackupTimerInterval) * 60000);
    // An interval of 0 means no timed backups, not one on every pass of the event loop.
    if (Config->AutoBackup && Config->BackupTimerInterval > 0)
        BackupDataTimer.start();
    else
        BackupDataTimer.stop();
}

QSqlQuery TDM::CreateQuery() const
{
    QSqlQuery q(Db());
    return q;
}

TTable* TDM::Table(const QString& name)
{
    auto it = m_tables.find(name);
    if (it != m_tables.end())
        return it->second;
    // A table is made on first request and cached, with the login filter and the table rules
    // applied once. The map owns it until Disconnect.
    auto* t = new TTable(name, Db());
    m_tables.emplace(name, t);
    ApplyLoginFilterTo(t);
    AttachTableRules(t);
    return t;
}

// The five personal tables a non-administrator sees only the own rows of, when security is on.
static bool IsPersonalTable(const QString& name)
{
    return name == QLatin1String("TimeHist") || name == QLatin1String("Archive") ||
           name == QLatin1String("Estimate") || name == QLatin1String("Expenses") ||
           name == QLatin1String("ProgramTime");
}

void TDM::ApplyLoginFilterTo(TTable* t) const
{
    if (!IsPersonalTable(t->Name()))
        return;
    if (m_loginFilter) {
        // Only TimeHist matches LoginID regardless of case. On SQLite that uses COLLATE NOCASE; on
        // PostgreSQL both sides are lowered, and the parameter is cast to text so its type is
        // known.
        const bool nocase = t->Name() == QLatin1String("TimeHist");
        QString filter = QStringLiteral("LoginID = ?");
        if (nocase)
            filter = Engine::IsPostgres(Db()) ? QStringLiteral("lower(LoginID) = lower(CAST(? AS text))")
                                               : filter + QStringLiteral(" COLLATE NOCASE");
        t->SetFilterText(filter, {*m_loginFilter});
        t->SetFiltered(true);
    } else {
        t->SetFiltered(false);
        t->SetFilterText(QString());
    }
}

void TDM::ApplyLoginFilter()
{
    try {
        // Administrators (level 'A') and sessions without security see every row; everyone else is
        // limited to Config->LoginID.
        const bool on = SecurityOn() && Config->SecurityLevel != QLatin1Char('A');
        m_loginFilter.reset();
        if (on)
            m_loginFilter = Config->LoginID;
        // Table objects made later take the filter when they are made.
        for (auto& [name, t] : m_tables)
            ApplyLoginFilterTo(t);
    } catch (const std::exception& e) {
        TellProblem(QString::fromUtf8(e.what()));
    }
}

void TDM::RecordStart(const QString& osUser)
{
    // An empty osUser falls back to the session user, and the name is cut to its first 30
    // characters; with no name at all, nothing is stamped.
    const QString user = UsersLoginID(osUser.isEmpty() ? SessionUserName() : osUser);
    if (user.isEmpty())
        return;
    try {
        TransactionGuard tx(Db());
        const QString now = SQLDateTimeLiteral(Now());
        // One statement either inserts a first login or updates the existing row, and LastOut is
        // cleared until RecordEnd sets it.
        ExecSql(Db(), QStringLiteral("INSERT INTO Users (LoginID, LastIn, LastOut) VALUES (?, ?, NULL) "
                                     "ON CONFLICT(LoginID) DO UPDATE SET LastIn = excluded.LastIn, LastOut = NULL"),
                {user, now});
        tx.Commit();
        NotifyDataChanged(QStringLiteral("Users"));
    } catch (const std::exception& e) {
        // Errors are reported and swallowed, so the session goes on without its login stamp.
        TellProblem(QString::fromUtf8(e.what()));
    }
}

void TDM::RecordEnd(const QString& osUser)
{
    const QString user = UsersLoginID(osUser.isEmpty() ? SessionUserName() : osUser);
    // Unlike RecordStart, this lets database errors escape; the destructor catches them.
    if (user.isEmpty() || !Connected())
        return;
    TransactionGuard tx(Db());
    const QString now = SQLDateTimeLiteral(Now());
    // A user with no row yet gets one holding LastOut alone.
    ExecSql(Db(), QStringLiteral("INSERT INTO Users (LoginID, LastOut) VALUES (?, ?) "
                                 "ON CONFLICT(LoginID) DO UPDATE SET LastOut = excluded.LastOut"),
            {user, now});
    tx.Commit();
    NotifyDataChanged(QStringLiteral("Users"));
}
