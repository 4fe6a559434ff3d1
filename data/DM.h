#pragma once
#include <optional>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>

class TTable;

// What opening the data folder's database met, for the caller to say or ask.
struct OpenReport {
    QStringList notes;       // warnings, in order; the opening went on
    QString refusal;         // an error to show: nothing is open and the program is asked to close
    QString repairQuestion;  // a damaged file a repair may save: ask it (Yes/No) and open again with the answer
};

// Whether the damaged file of a report's repairQuestion may be repaired.
enum class RepairAnswer { NotAsked, Yes, No };

// Work above the data layer that the session's timer and its end start (the timed backup).
struct SessionHooks {
    std::function<void()> backupTick;   // the backup timer ticked
    std::function<void()> beforeClose;  // the session object goes: wait for such work still running
};
SessionHooks& TheSessionHooks();

// Owns the database session, the table objects and the backup timer.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);  // DataModuleCreate
    ~TDM() override;                          // DataModule1Destroy

    static constexpr const char* ConnectionName = "HV";

    QSqlDatabase Db() const;
    bool Connected() const;

    // Opens the database in the data folder. False when it is not opened: the report says why
    // (or holds the repair question, unanswered) and, unless a question waits, the main window is
    // asked to close. Asks nothing: the caller says the report and asks its question.
    bool ConnectToDB(OpenReport& report, RepairAnswer repair = RepairAnswer::NotAsked);
    void Disconnect();
    // Reopens a session that was lost; silent.
    void Reconnect();
    void RefreshControls();
    QSqlQuery CreateQuery() const;
    void ApplyLoginFilter();

    // Workstation presence in Users, under the OS user name unless told otherwise: the one
    // place that writes that table.
    void RecordStart(const QString& osUser = {});
    void RecordEnd(const QString& osUser = {});

    // Table objects, made on first use.
    TTable* Table(const QString& name);
    TTable* tblHist() { return Table(QStringLiteral("TimeHist")); }
    TTable* tblProjects() { return Table(QStringLiteral("Projects")); }
    TTable* tblTasks() { return Table(QStringLiteral("Tasks")); }
    TTable* tblClients() { return Table(QStringLiteral("Clients")); }
    TTable* tblArchive() { return Table(QStringLiteral("Archive")); }
    TTable* tblEstimates() { return Table(QStringLiteral("Estimate")); }
    TTable* tblExpenses() { return Table(QStringLiteral("Expenses")); }
    TTable* tblInvoices() { return Table(QStringLiteral("Invoices")); }
    TTable* tblUsers() { return Table(QStringLiteral("Users")); }
    TTable* tblWGrp() { return Table(QStringLiteral("WorkGrp")); }
    TTable* tblSecure() { return Table(QStringLiteral("Security")); }
    TTable* tblItems() { return Table(QStringLiteral("Items")); }
    TTable* tblUserProjects() { return Table(QStringLiteral("UserProjects")); }
    TTable* tblPrograms() { return Table(QStringLiteral("Programs")); }
    TTable* tblProgramTime() { return Table(QStringLiteral("ProgramTime")); }
    TTable* tblUserTasks() { return Table(QStringLiteral("UserTasks")); }
    TTable* tblCurrencies() { return Table(QStringLiteral("Currencies")); }
    TTable* tblUserClients() { return Table(QStringLiteral("UserClients")); }

    QTimer BackupDataTimer;
    bool SessionGone = false;
    quint16 wChangeHistoryRecord = 0;

signals:
    void closeRequested();

private:
    // Opens the session's connection to the folder's database. look, when given, sees an SQLite
    // file before the session sets anything on it and may refuse it: the connection is removed
    // again and false returned.
    bool OpenSession(const QString& folder, const std::function<bool(const QSqlDatabase&)>& look = {});
    // The data folder's server database (described by server); an empty one gets its tables.
    bool OpenServerSession(const QString& server, QString* refusal);
    void ApplyLoginFilterTo(TTable* t) const;
    std::map<QString, TTable*> m_tables;
    std::optional<QString> m_loginFilter;  // the login whose rows the personal tables show
};

extern TDM* DM;

// True when the database's write lock cannot be taken at once (another program or an
// unfinished write of our own holds it), or there is no database.
bool DatabaseSessionBusy();

// The database file inside a data folder.
QString DatabaseFile(const QString& folder);
// True when the folder's database holds the fifteen tables (tested in their fixed order).
bool TablesExist(const QString& folder);
// Creates a blank database with every table in the folder (made if missing).
bool CreateBlankDatabase(const QString& folder, QString* error = nullptr);
// Opens a connection with the pragmas every session uses (WAL, full sync, busy wait).
QSqlDatabase OpenSqlite(const QString& connectionName, const QString& file, bool readOnly = false);

// A text in single quotes, inner quotes doubled (for SQL files and messages, never for values we bind).
QString QuotedStr(const QString& s);
// The user name as Users.LoginID keeps it.
QString UsersLoginID(const QString& osUser);
