/*
 * Describes every table as a static list of columns with a version number, and turns that list
 * into SQLite or PostgreSQL statements. CreateSchemaInTransaction creates the version table, then
 * each table with its version row, then every index whose columns exist, then the running totals
 * and the comment index. The other functions answer from the same lists: column widths, versions
 * and kinds, the names of tables and indexes, whether the catalogue holds them all, and per-table
 * CREATE and index statements that can build a copy under another name. On SQLite names are quoted
 * as written; on PostgreSQL table and column names stay unquoted so they fold to lower case, and
 * types are mapped to native ones.
 */
#include "data/Schema.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/CommentIndex.h"
#include "data/Engine.h"
#include "data/RunningTotals.h"
#include "data/Sql.h"

namespace {
// One column. The kind is written as given on SQLite and mapped for PostgreSQL, and a width above
// 0 adds a length check that both engines enforce.
struct Col {
    const char* name;
    const char* kind;  // engine type
    int width;         // 0: no limit
    const char* extra; // DEFAULT / NOT NULL / key
};
// A table. Its version is recorded in TableVersions when the table is created and is returned by
// CurrentTableVersion.
struct TableDef {
    const char* name;
    std::vector<Col> cols;
    double version;
};

// Built once and copied into both the TimeHist and the Archive entries, so archived records keep
// exactly the live table's columns.
const std::vector<Col>& timeHistCols()
{
    static const std::vector<Col> c = {
        {"ID", "INTEGER", 0, "PRIMARY KEY AUTOINCREMENT"},
        {"LoginID", "VARCHAR(30)", 30, ""},
        {"ClientID", "VARCHAR(15)", 15, ""},
        {"ProjectID", "VARCHAR(15)", 15, ""},
        {"TaskID", "VARCHAR(15)", 15, ""},
        {"StartTime", "TIMESTAMP", 0, ""},
        {"EndTime", "TIMESTAMP", 0, ""},
        {"Comments", "CLOB", 0, ""},
        {"Synch", "BOOLEAN", 0, ""},
        {"Invoice", "VARCHAR(15)", 15, ""},
        {"Printed", "BOOLEAN", 0, ""},
        {"Billable", "BOOLEAN", 0, ""},
        {"Item", "VARCHAR(15)", 15, ""},
        {"NumItems", "INTEGER", 0, ""},
        {"BillingType", "INTEGER", 0, ""},
    };
    return c;
}

const std::vector<TableDef>& defs()
{
    static const std::vector<TableDef> d = {
        {"Projects",
         {{"ProjectID", "VARCHAR(15)", 15, ""},
          {"Description", "VARCHAR(40)", 40, ""},
          {"Rate", "FLOAT", 0, ""},
          {"ClientID", "VARCHAR(15)", 15, ""},
          {"Active", "BOOLEAN", 0, "DEFAULT 1"},
          {"DepositHours", "INTEGER", 0, ""}},
         1.0},
        {"TimeHist", timeHistCols(), 2.11},
        {"Archive", timeHistCols(), 2.21},
        {"Tasks",
         {{"TaskID", "VARCHAR(15)", 15, ""},
          {"Description", "VARCHAR(40)", 40, ""},
          {"Rate", "FLOAT", 0, ""},
          {"ProjectID", "VARCHAR(15)", 15, ""},
          {"Priority", "INTEGER", 0, "DEFAULT 0 NOT NULL"},
          {"IssueDate", "DATE", 0, ""},
          {"CompleteDate", "DATE", 0, ""},
          {"Active", "BOOLEAN", 0, "DEFAULT 1"}},
         1.51},
        {"Clients",
         {{"ClientID", "VARCHAR(15)", 15, ""},
          {"Name", "VARCHAR(50)", 50, ""},
          {"Contact", "VARCHAR(50)", 50, ""},
          {"Address1", "VARCHAR(40)", 40, ""},
          {"Address2", "VARCHAR(40)", 40, ""},
          {"City", "VARCHAR(15)", 15, ""},
          {"State", "VARCHAR(15)", 15, ""},
          {"Country", "VARCHAR(15)", 15, ""},
          {"Postal", "VARCHAR(15)", 15, ""},
          {"Email", "VARCHAR(50)", 50, ""},
          {"Web", "VARCHAR(50)", 50, ""},
          {"Phone", "VARCHAR(20)", 20, ""},
          {"Fax", "VARCHAR(20)", 20, ""},
          {"Rate", "FLOAT", 0, ""},
          {"Active", "BOOLEAN", 0, "DEFAULT 1"},
          {"DepositHours", "INTEGER", 0, ""}},
         1.51},
        {"WorkGrp", {{"WorkGroup", "VARCHAR(30)", 30, ""}, {"LoginID", "VARCHAR(30)", 30, ""}}, 1.0},
        {"Estimate",
         {{"EstID", "INTEGER", 0, "PRIMARY KEY AUTOINCREMENT"},
          {"Description", "VARCHAR(40)", 40, ""},
          {"LoginID", "VARCHAR(30)", 30, ""},
          {"ClientID", "VARCHAR(15)", 15, ""},
          {"ProjectID", "VARCHAR(15)", 15, ""},
          {"TaskID", "VARCHAR(15)", 15, ""},
          {"EstHrs", "FLOAT", 0, ""},
          {"ActHrs", "FLOAT", 0, ""},
          {"EstCost", "FLOAT", 0, ""},
          {"ActCost", "FLOAT", 0, ""},
          {"EstStart", "DATE", 0, ""},
          {"EstFinish", "DATE", 0, ""},
          {"ActStart", "DATE", 0, ""},
          {"ActFinish", "DATE", 0, ""},
          {"Priority", "INTEGER", 0, "CHECK(Priority IS NULL OR Priority >= 0)"},
          {"Status", "INTEGER", 0, "CHECK(Status IS NULL OR Status >= 0)"},
          {"EMail", "VARCHAR(50)", 50, ""},
          {"Notified", "BOOLEAN", 0, ""}},
         1.0},
        {"Expenses",
         {{"ExpenseID", "INTEGER", 0, "PRIMARY KEY AUTOINCREMENT"},
          {"LoginID", "VARCHAR(30)", 30, ""},
          {"ClientID", "VARCHAR(15)", 15, ""},
          {"ProjectID", "VARCHAR(15)", 15, ""},
          {"TaskID", "VARCHAR(15)", 15, ""},
          {"Invoice", "VARCHAR(15)", 15, ""},
          {"Description", "VARCHAR(50)", 50, ""},
          {"Amount", "FLOAT", 0, ""},
          {"ExpenseDate", "DATE", 0, ""},
          {"Currency", "INTEGER", 0, ""}},
         1.0},
        {"Security",
         {{"LoginID", "VARCHAR(30)", 30, ""},
          // Holds a password hash, which is longer than the 10 characters a user may type.
          {"Password", "VARCHAR(255)", 255, ""},
          {"Level", "VARCHAR(1)", 1, ""}},
         1.0},
        {"Invoices",
         {{"Invoice", "VARCHAR(15)", 15, ""},
          {"Client", "VARCHAR(15)", 15, ""},
          {"InvoiceDate", "DATE", 0, ""},
          {"PaidDate", "DATE", 0, ""},
          {"Paid", "BOOLEAN", 0, ""}},
         1.0},
        {"Items",
         {{"ItemID", "VARCHAR(15)", 15, ""}, {"Description", "VARCHAR(40)", 40, ""}, {"Cost", "FLOAT", 0, ""}},
         1.0},
        {"UserProjects",
         {{"LoginID", "VARCHAR(30)", 30, ""}, {"ProjectID", "VARCHAR(15)", 15, ""}, {"Rate", "FLOAT", 0, ""}},
         1.0},
        {"Programs", {{"Program", "VARCHAR(25)", 25, ""}, {"Rate", "FLOAT", 0, ""}}, 1.0},
        {"ProgramTime",
         {{"ID", "INTEGER", 0, "PRIMARY KEY AUTOINCREMENT"},
          {"LoginID", "VARCHAR(30)", 30, ""},
          {"Program", "VARCHAR(25)", 25, ""},
          {"StartTime", "TIMESTAMP", 0, ""},
          {"EndTime", "TIMESTAMP", 0, ""},
          {"Invoice", "VARCHAR(15)", 15, ""}},
         1.0},
        {"Users",
         {{"LoginID", "VARCHAR(30)", 30, ""},
          {"LastIn", "TIMESTAMP", 0, ""},
          {"LastOut", "TIMESTAMP", 0, ""},
          {"Rate", "FLOAT", 0, ""},
          {"VacationTime", "FLOAT", 0, "DEFAULT 0 NOT NULL"},
          {"SickTime", "FLOAT", 0, "DEFAULT 0 NOT NULL"},
          {"BankedTime", "FLOAT", 0, "DEFAULT 0 NOT NULL"}},
         1.11},
        {"Currencies",
         {{"Currency", "INTEGER", 0, ""},
          {"Description", "VARCHAR(5)", 5, ""},
          {"Symbol", "VARCHAR(1)", 1, ""},
          {"ExchangeRate", "FLOAT", 0, ""}},
         1.0},
        {"UserTasks",
         {{"LoginID", "VARCHAR(30)", 30, ""}, {"TaskID", "VARCHAR(15)", 15, ""}, {"Rate", "FLOAT", 0, ""}},
         1.0},
        {"UserClients",
         {{"LoginID", "VARCHAR(30)", 30, ""}, {"ClientID", "VARCHAR(15)", 15, ""}, {"Rate", "FLOAT", 0, ""}},
         1.0},
        // The security switch as the database knows it, beside the switch file of the data folder.
        {"SecuritySwitch",
         {{"SecurityOn", "BOOLEAN", 0, "NOT NULL"},
          {"ChangedBy", "VARCHAR(30)", 30, ""},
          {"ChangedAt", "TIMESTAMP", 0, ""}},
         1.0},
    };
    return d;
}

// Keys and lookup indexes. TimeHist gets the ones every punch and total needs.
const char* const kIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Projects_Key\" ON \"Projects\" (ProjectID)",
    // The account lists are read in text order at every start and project change; these hold
    // every column the lists read, so the lists never visit the tables.
    "DROP INDEX IF EXISTS \"Projects_Description\"",
    "CREATE INDEX IF NOT EXISTS \"Projects_List\" ON \"Projects\" (Description, Active, ProjectID, ClientID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Tasks_Key\" ON \"Tasks\" (TaskID)",
    "DROP INDEX IF EXISTS \"Tasks_Description\"",
    "CREATE INDEX IF NOT EXISTS \"Tasks_List\" ON \"Tasks\" (Description, Active, TaskID)",
    "CREATE INDEX IF NOT EXISTS \"ProjectID\" ON \"Tasks\" (ProjectID)",
    "CREATE INDEX IF NOT EXISTS \"Priority\" ON \"Tasks\" (Priority ASC)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Clients_Key\" ON \"Clients\" (ClientID)",
    "DROP INDEX IF EXISTS \"Clients_Name\"",
    "CREATE INDEX IF NOT EXISTS \"Clients_List\" ON \"Clients\" (Name, Active, ClientID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Items_Key\" ON \"Items\" (ItemID)",
    "CREATE INDEX IF NOT EXISTS \"ClientIDProjectIDTaskID\" ON \"Estimate\" (ClientID, ProjectID, TaskID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Currencies_Key\" ON \"Currencies\" (Currency)",
    // The expense window lists one day of one account.
    "CREATE INDEX IF NOT EXISTS \"Expenses_DateProject\" ON \"Expenses\" (ExpenseDate, ProjectID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Invoices_Key\" ON \"Invoices\" (Invoice)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Security_Key\" ON \"Security\" (LoginID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Users_Key\" ON \"Users\" (LoginID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Programs_Key\" ON \"Programs\" (Program)",
    "CREATE INDEX IF NOT EXISTS \"WorkGrp_LoginID\" ON \"WorkGrp\" (LoginID)",
    "CREATE INDEX IF NOT EXISTS \"UserProjects_LoginID\" ON \"UserProjects\" (LoginID, ProjectID)",
    "CREATE INDEX IF NOT EXISTS \"UserTasks_LoginID\" ON \"UserTasks\" (LoginID, TaskID)",
    "CREATE INDEX IF NOT EXISTS \"UserClients_LoginID\" ON \"UserClients\" (LoginID, ClientID)",
    // The day total of all logins reads only these columns, so it never visits the table.
    "DROP INDEX IF EXISTS \"TimeHist_StartTime\"",
    "CREATE INDEX IF NOT EXISTS \"TimeHist_StartEnd\" ON \"TimeHist\" (StartTime, EndTime)",
    "CREATE INDEX IF NOT EXISTS \"TimeHist_LoginStart\" ON \"TimeHist\" (LoginID, StartTime)",
    // Project totals and deposits read only these columns, so the index answers them alone.
    "DROP INDEX IF EXISTS \"TimeHist_ProjectID\"",
    "CREATE INDEX IF NOT EXISTS \"TimeHist_ProjectStart\" ON \"TimeHist\" (ProjectID, StartTime, EndTime)",
    "CREATE INDEX IF NOT EXISTS \"TimeHist_Open\" ON \"TimeHist\" (LoginID, ProjectID) WHERE EndTime IS NULL",
    // Every start looks for records without an account; normally there are none, and without
    // this (empty) index the look reads the whole table.
    "CREATE INDEX IF NOT EXISTS \"TimeHist_NullAccounts\" ON \"TimeHist\" (ID) "
    "WHERE ClientID IS NULL OR ProjectID IS NULL OR TaskID IS NULL",
    "CREATE INDEX IF NOT EXISTS \"Archive_StartTime\" ON \"Archive\" (StartTime)",
    // The billing window lists one invoice's or one client's rows, a page at a time in ID order.
    "CREATE INDEX IF NOT EXISTS \"TimeHist_Invoice\" ON \"TimeHist\" (Invoice, ID) WHERE Invoice IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS \"TimeHist_Client\" ON \"TimeHist\" (ClientID, ID)",
    "CREATE INDEX IF NOT EXISTS \"Expenses_Invoice\" ON \"Expenses\" (Invoice, ExpenseID)",
    "CREATE INDEX IF NOT EXISTS \"Expenses_Client\" ON \"Expenses\" (ClientID, ExpenseID)",
    "CREATE INDEX IF NOT EXISTS \"ProgramTime_LoginID\" ON \"ProgramTime\" (LoginID, Program)",
};

// PostgreSQL's own types, so other tools reading the server see real ones.
QString PgType(const Col& c)
{
    // AUTOINCREMENT is tested first, so key columns become plain integer before the kind is read.
    // VARCHAR(n) and CLOB both become text, leaving the width to the CHECK that CreateTableSql
    // adds. TIMESTAMP keeps millisecond precision and FLOAT becomes numeric. Any other kind is
    // lower-cased: INTEGER gives integer, BOOLEAN boolean and DATE date.
    const QLatin1String kind(c.kind);
    if (QLatin1String(c.extra).contains(QLatin1String("AUTOINCREMENT")))
        return QStringLiteral("integer");
    if (kind.startsWith(QLatin1String("VARCHAR")) || kind == QLatin1String("CLOB"))
        return QStringLiteral("text");
    if (kind == QLatin1String("TIMESTAMP"))
        return QStringLiteral("timestamp(3)");
    if (kind == QLatin1String("FLOAT"))
        return QStringLiteral("numeric");
    return QString(kind).toLower();
}

// An AUTOINCREMENT column's whole extra, PRIMARY KEY included, becomes an identity key. A boolean
// DEFAULT 1 is written as DEFAULT TRUE because PostgreSQL does not take an integer default for a
// boolean column. Other extras, such as NOT NULL or CHECK, pass through unchanged.
QString PgExtra(const Col& c)
{
    QString extra = QLatin1String(c.extra);
    if (extra.contains(QLatin1String("AUTOINCREMENT")))
        return QStringLiteral("GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    if (QLatin1String(c.kind) == QLatin1String("BOOLEAN"))
        extra.replace(QLatin1String("DEFAULT 1"), QLatin1String("DEFAULT TRUE"));
    return extra;
}

// Builds one CREATE TABLE IF NOT EXISTS, so an existing table is left as it is, even when it lacks
// newer columns.
QString CreateTableSql(const TableDef& t, bool pg)
{
    QStringList parts;
    for (const Col& c : t.cols) {
        // PostgreSQL folds unquoted names to lower case; the program's SQL leaves them unquoted.
        const QString col = pg ? QLatin1String(c.name) : QStringLiteral("\"%1\"").arg(QLatin1String(c.name));
        QString s = col + QLatin1Char(' ') + (pg ? PgType(c) : QLatin1String(c.kind));
        const QString extra = pg ? PgExtra(c) : QString(QLatin1String(c.extra));
        if (!extra.isEmpty())
            s += QLatin1Char(' ') + extra;
        // A value too long is refused with a message that names the column and its limit.
        if (c.width > 0)
            s += QStringLiteral(" CONSTRAINT \"%1.%2 is longer than %3 characters\" CHECK(%4(%5) <= %3)")
                     .arg(QLatin1String(t.name), QLatin1String(c.name))
                     .arg(c.width)
                     .arg(pg ? QStringLiteral("char_length") : QStringLiteral("length"), col);
        // At this point Projects.ProjectID on SQLite reads "ProjectID" VARCHAR(15) CONSTRAINT
        // "Projects.ProjectID is longer than 15 characters" CHECK(length("ProjectID") <= 15). On
        // PostgreSQL the name is unquoted, the type is text and the function is char_length. The
        // two-name arg fills %1 and %2, the width then fills both %3 places, and the last call
        // fills %4 and %5.
        parts << s;
    }
    // Only SQLite quotes the table name, matching the column quoting above.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(pg ? QString(QLatin1String(t.name)) : QStringLiteral("\"%1\"").arg(QLatin1String(t.name)),
             parts.join(QStringLiteral(", ")));
}

// On PostgreSQL, removes the quotes around the table name after ON, so it folds to lower case like
// the tables created unquoted, while the index name keeps its quotes and its case. For example, ON
// "TimeHist" (LoginID, StartTime) becomes ON TimeHist (LoginID, StartTime), which is read as
// timehist. DROP statements have no such ON and pass unchanged.
QString IndexSql(const char* sql, bool pg)
{
    QString s = QString::fromLatin1(sql);
    if (pg) {
        const qsizetype on = s.indexOf(QLatin1String(" ON \""));
        if (on >= 0) {
            // The closing quote is removed first, so on + 4, the position of the opening quote,
            // still points at it.
            const qsizetype close = s.indexOf(QLatin1Char('"'), on + 5);
            s.remove(close, 1);
            s.remove(on + 4, 1);
        }
    }
    return s;
}
// An index on a column its table does not have yet (an upgrade left the table for a later
// opening) waits until the table has it.
bool IndexColumnsPresent(const QSqlDatabase& db, const char* sql)
{
    const QString s = QString::fromLatin1(sql);
    const qsizetype on = s.indexOf(QLatin1String(" ON \""));
    if (on < 0)
        return true;
    const qsizetype nameEnd = s.indexOf(QLatin1Char('"'), on + 5);
    const qsizetype open = s.indexOf(QLatin1Char('('), nameEnd);
    const qsizetype close = s.indexOf(QLatin1Char(')'), open);
    // QSqlDatabase::record returns an empty record for a table that does not exist, so every
    // column then counts as missing and the index is skipped.
    const QSqlRecord columns = db.record(Engine::TableName(db, s.mid(on + 5, nameEnd - on - 5)));
    for (const QString& key : s.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        if (columns.indexOf(key.trimmed().section(QLatin1Char(' '), 0, 0)) < 0)
            return false;
    return true;
}
}  // namespace

// Fifteen of the tables in defs; Currencies, UserTasks, UserClients and SecuritySwitch are not
// among them.
const QStringList& RequiredTables()
{
    static const QStringList t = {
        QStringLiteral("Projects"), QStringLiteral("TimeHist"), QStringLiteral("Archive"),
        QStringLiteral("Tasks"), QStringLiteral("Clients"), QStringLiteral("WorkGrp"),
        QStringLiteral("Estimate"), QStringLiteral("Expenses"), QStringLiteral("Security"),
        QStringLiteral("Invoices"), QStringLiteral("Items"), QStringLiteral("UserProjects"),
        QStringLiteral("Programs"), QStringLiteral("ProgramTime"), QStringLiteral("Users")};
    return t;
}

const QStringList& AllTables()
{
    // Built once, on first call, from defs in their order; TableVersions is not in defs and so is
    // not listed.
    static const QStringList t = [] {
        QStringList l;
        for (const TableDef& d : defs())
            l << QLatin1String(d.name);
        return l;
    }();
    return t;
}

// Both names match without regard to case, so "clients" and "phone" give 20. An unknown table or
// column gives 0, the same as a column without a limit.
int ColumnWidth(const QString& table, const QString& column)
{
    for (const TableDef& d : defs()) {
        if (table.compare(QLatin1String(d.name), Qt::CaseInsensitive) != 0)
            continue;
        for (const Col& c : d.cols)
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                return c.width;
    }
    return 0;
}

// Unlike ColumnWidth, the name must match exactly; an unknown name, TableVersions included, gives
// 0.
double CurrentTableVersion(const QString& table)
{
    for (const TableDef& d : defs())
        if (table == QLatin1String(d.name))
            return d.version;
    return 0;
}

void CreateSchema(const QSqlDatabase& db)
{
    TransactionGuard tx(db);
    CreateSchemaInTransaction(db);
    tx.Commit();
}


// The order matters: TableVersions exists before any version row is written, every table exists
// before the index checks read its columns, and TimeHist exists before RunningTotals::Install puts
// triggers on it.
void CreateSchemaInTransaction(const QSqlDatabase& db)
{
    const bool pg = Engine::IsPostgres(db);
    ExecSql(db, pg ? QStringLiteral("CREATE TABLE IF NOT EXISTS TableVersions (Name text PRIMARY KEY, Version numeric)")
                   : QStringLiteral("CREATE TABLE IF NOT EXISTS \"TableVersions\" (Name VARCHAR(30) PRIMARY KEY, Version FLOAT)"));
    for (const TableDef& d : defs()) {
        ExecSql(db, CreateTableSql(d, pg));
        // ON CONFLICT DO NOTHING keeps a version already recorded, so reopening an existing
        // database does not overwrite an older table's number with the current one.
        ExecSql(db, QStringLiteral("INSERT INTO TableVersions (Name, Version) VALUES (?, ?) ON CONFLICT DO NOTHING"),
                {QString::fromLatin1(d.name), d.version});
    }
    // The DROP statements in the list run every time too. An index is skipped until its column
    // exists when its table lacks that column, because CREATE TABLE IF NOT EXISTS left an older
    // table as it was.
    for (const char* sql : kIndexes)
        if (IndexColumnsPresent(db, sql))
            ExecSql(db, IndexSql(sql, pg));
    RunningTotals::Install(db);
    CommentIndex::Create(db);
}

const QStringList& SchemaIndexes()
{
    // Keeps only the CREATE statements and takes the text between the first pair of quotes. That
    // text is the index name, because it comes before the table's name, as in Projects_Key.
    static const QStringList names = [] {
        QStringList l;
        const QLatin1String create("CREATE ");
        for (const char* sql : kIndexes) {
            const QString s = QString::fromLatin1(sql);
            if (!s.startsWith(create))
                continue;
            const qsizetype open = s.indexOf(QLatin1Char('"'));
            l << s.mid(open + 1, s.indexOf(QLatin1Char('"'), open + 1) - open - 1);
        }
        return l;
    }();
    return names;
}

// Checks names only: every table in defs plus TableVersions, and every index that SchemaIndexes
// lists. Columns, triggers and the comment index are not looked at.
bool SchemaComplete(const QSqlDatabase& db)
{
    QStringList tables = AllTables();
    tables << QStringLiteral("TableVersions");
    const QStringList& indexes = SchemaIndexes();
    const bool pg = Engine::IsPostgres(db);
    // It runs at every start: the catalogue's names are read in one plain statement and looked
    // up here (a statement with every name bound costs more than the catalogue is long).
    const QString sql =
        pg ? QStringLiteral("SELECT 't', tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                            "UNION ALL SELECT 'i', indexname FROM pg_catalog.pg_indexes WHERE schemaname = current_schema()")
           : QStringLiteral("SELECT CASE type WHEN 'table' THEN 't' ELSE 'i' END, name FROM sqlite_master "
                            "WHERE type IN ('table','index')");
    QSet<QString> haveTables, haveIndexes;
    QSqlQuery q = ExecSqlList(db, sql, {});
    // The first column sends each name to the table set or to the index set.
    while (q.next())
        (q.value(0).toString() == QLatin1String("t") ? haveTables : haveIndexes).insert(q.value(1).toString());
    // On PostgreSQL the tables were created unquoted, so the catalogue holds their names in lower
    // case; IndexSql kept index names quoted, so those compare as written.
    for (const QString& t : tables)
        if (!haveTables.contains(pg ? t.toLower() : t))
            return false;
    for (const QString& i : indexes)
        if (!haveIndexes.contains(i))
            return false;
    return true;
}

std::vector<ColumnInfo> TableColumns(const QString& table)
{
    // TableVersions is made in CreateSchemaInTransaction rather than from defs, so its two columns
    // are given here.
    if (table == QLatin1String("TableVersions"))
        return {{QStringLiteral("Name"), ColumnKind::Text, false}, {QStringLiteral("Version"), ColumnKind::Float, false}};
    std::vector<ColumnInfo> out;
    for (const TableDef& d : defs()) {
        if (table != QLatin1String(d.name))
            continue;
        for (const Col& c : d.cols) {
            const QLatin1String k(c.kind);
            // VARCHAR(n) and CLOB match none of the tests and stay Text. The third field is true
            // only for AUTOINCREMENT columns, and an unknown table gives an empty list.
            ColumnKind kind = ColumnKind::Text;
            if (k == QLatin1String("INTEGER"))
                kind = ColumnKind::Integer;
            else if (k == QLatin1String("FLOAT"))
                kind = ColumnKind::Float;
            else if (k == QLatin1String("BOOLEAN"))
                kind = ColumnKind::Boolean;
            else if (k == QLatin1String("TIMESTAMP"))
                kind = ColumnKind::Timestamp;
            else if (k == QLatin1String("DATE"))
                kind = ColumnKind::Date;
            out.push_back({QLatin1String(c.name), kind, QLatin1String(c.extra).contains(QLatin1String("AUTOINCREMENT"))});
        }
    }
    return out;
}

// Sets each identity column's sequence so the next generated key is one past the highest stored. A
// largest ID of 41 gives setval(..., 42, false), so the next insert takes 42, and an empty table
// starts at 1. Names are lower-cased because PostgreSQL folded them at creation. A GENERATED BY
// DEFAULT column accepts explicit keys without moving its sequence, so rows written with their own
// IDs need this afterwards.
void ResetCountingKeys(const QSqlDatabase& db)
{
    // SQLite moves its counters itself when a larger key is written.
    if (!Engine::IsPostgres(db))
        return;
    for (const TableDef& d : defs())
        for (const Col& c : d.cols)
            if (QLatin1String(c.extra).contains(QLatin1String("AUTOINCREMENT")))
                ExecSql(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                           "COALESCE(MAX(%2), 0) + 1, false) FROM %1")
                                .arg(QString::fromLatin1(d.name).toLower(), QString::fromLatin1(c.name).toLower()));
}

QString CreateTableStatement(const QSqlDatabase& db, const QString& table, const QString& as)
{
    for (const TableDef& d : defs()) {
        if (table != QLatin1String(d.name))
            continue;
        const bool pg = Engine::IsPostgres(db);
        QString sql = CreateTableSql(d, pg);
        if (!as.isEmpty()) {
            // Only the table's own name is replaced: the width checks keep naming the real table.
            const QString from = pg ? QStringLiteral("EXISTS %1 (").arg(table) : QStringLiteral("EXISTS \"%1\" (").arg(table);
            const QString to = pg ? QStringLiteral("EXISTS %1 (").arg(as) : QStringLiteral("EXISTS \"%1\" (").arg(as);
            // indexOf finds the pattern here, since CreateTableSql writes exactly this form for
            // the table matched above; an unknown table makes the function return an empty string.
            sql.replace(sql.indexOf(from), from.size(), to);
        }
        return sql;
    }
    return {};
}

// Picks the statements whose text contains ' ON "table" ' with the exact case given, so a DROP,
// which has no ON, is never included, and converts each for the engine. Unlike
// CreateSchemaInTransaction, it does not check that the columns exist.
QStringList IndexStatements(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    const QString on = QStringLiteral(" ON \"%1\" ").arg(table);
    for (const char* sql : kIndexes) {
        const QString s = QString::fromLatin1(sql);
        if (s.contains(on))
            out << IndexSql(sql, Engine::IsPostgres(db));
    }
    return out;
}
