/*
 * Reads what the windows and the clock need from the TDM session's connection: ID and text
 * lookups, account and login lists, a day's charged seconds, deposit tests and the login's open
 * time record, and builds SQL text for report windows. One-off reads go through Run, while the
 * clock's repeated reads go through PreparedRun, which keeps one prepared statement per SQL text
 * in a process-wide cache. That cache re-prepares when the driver or the Engine session generation
 * changes, and drops entries when Engine reports their session closed. Each account list is
 * described once as a ListQuery, so ReadList reads the whole list and ListRow tests one ID against
 * the same query.
 */
#include "data/DataFns.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <functional>
#include <unordered_map>

#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// Without a session object this gives a default, invalid QSqlDatabase; the callers below pass it
// on as they are.
QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

QSqlQuery Run(const QString& sql, const QVariantList& values) { return ExecSqlList(Db(), sql, values); }

// The statements of every punch and totals tick stay prepared between calls; a new session
// (another driver) prepares them again.
struct PreparedEntry {
    // A QPointer turns null once the driver object is destroyed, so an entry that outlived its
    // connection is seen as stale.
    QPointer<QSqlDriver> driver;
    QSqlQuery query;
    // Compared with Engine::SessionGeneration(); a mismatch forces a new prepare even when the
    // driver object is the same.
    int generation = -1;
};

// The erase hook is registered once, on the first call, through the static bool's initializer, so
// later calls only return the map.
std::unordered_map<QString, PreparedEntry>& PreparedCache()
{
    static std::unordered_map<QString, PreparedEntry> cache;
    static const bool dropped = [] {
        // Freed while the old session is closed, never on the new one.
        Engine::OnSessionClosed([](const QSqlDatabase& db) {
            // Drops every statement prepared on the closing connection's driver; entries of other
            // drivers stay.
            std::erase_if(cache, [&db](const auto& entry) { return entry.second.driver == db.driver(); });
        });
        return true;
    }();
    (void)dropped;
    return cache;
}

// Borrows the cached query for its SQL text and finishes it when it goes out of scope. Copying is
// deleted because two owners would finish the same cached query. Two runs of the same text alive
// at once would share one query.
class PreparedRun {
public:
    PreparedRun(const QString& sql, const QVariantList& values) { Start(sql, values, false); }
    // Resetting ends the read, so the next call sees other sessions' writes.
    ~PreparedRun() { m_q->finish(); }
    PreparedRun(const PreparedRun&) = delete;
    PreparedRun& operator=(const PreparedRun&) = delete;
    QSqlQuery& operator*() { return *m_q; }
    QSqlQuery* operator->() { return m_q; }

private:
    // A statement is prepared again when the entry is new (null driver), its driver is not this
    // connection's, the connection is closed, or the session generation moved on. retried limits
    // the lost-connection retry to a single attempt.
    void Start(const QString& sql, const QVariantList& values, bool retried)
    {
        QSqlDatabase db = Db();
        // operator[] inserts an empty entry for a text not seen before; its null driver then
        // forces the prepare below.
        PreparedEntry& e = PreparedCache()[sql];
        if (e.driver.isNull() || e.driver != db.driver() || !db.isOpen() ||
            e.generation != Engine::SessionGeneration()) {
            e.query = QSqlQuery(db);
            e.query.setForwardOnly(true);
            if (!e.query.prepare(sql)) {
                const QSqlError err = e.query.lastError();
                // driver and generation keep their old values, so the next call with this text
                // tries to prepare again.
                e.query = QSqlQuery();
                ThrowSqlError(err);
            }
            e.driver = db.driver();
            e.generation = Engine::SessionGeneration();
        }
        m_q = &e.query;
        for (int i = 0; i < values.size(); ++i)
            m_q->bindValue(i, Engine::Bindable(db, values[i]));
        if (!m_q->exec()) {
            const QSqlError err = m_q->lastError();
            m_q->finish();
            // A read on a lost server connection is tried once more on a fresh one.
            // Reopening drops the session's statements, e with them.
            if (!retried && Engine::IsPostgres(db) && !Engine::Alive(db) && Engine::Reopen(db)) {
                // Start looks the entry up afresh, since the reopen may have erased it.
                Start(sql, values, true);
                return;
            }
            ThrowSqlError(err);
        }
    }
    QSqlQuery* m_q;
};

// First column of the first row as text; empty when there is no row.
QString FirstText(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = Run(sql, values);
    return q.next() ? q.value(0).toString() : QString();
}

// Only whether a first row exists counts, so callers select any cheap column.
bool HasRow(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = Run(sql, values);
    return q.next();
}

// Login as the 30-character LoginID column holds it.
QString LoginKey() { return Config ? Config->LoginID.left(30) : QString(); }

// Read as head + condition + order; ListRow puts " AND key=? LIMIT 1" right after condition
// instead, so condition must not be empty there.
struct ListQuery {
    QString head;            // selects the ID, then the text
    QString key;             // the ID column as the condition names it
    QString condition;       // full condition, starting " WHERE "
    QVariantList values;
    QString order;
    // When the first read gives no rows, the list is read again with retryCondition, and without
    // values, so that condition takes no placeholders.
    bool retryWhenEmpty = false;
    QString retryCondition;  // condition of the retry
    QString term;            // for the empty-text warning; empty gives no warning
    // Untranslated English, passed through Translate when a warning is made.
    QString missingText;
};

// With texts shown first and a term set, a record without text is still listed and also named,
// e.g. term "Project" and ID "P7" give "Project:P7 has no associated description." (translated).
// The retry is skipped when its condition equals the first one, since it would read the same rows.
AccountList ReadList(const ListQuery& lq)
{
    AccountList list;
    const auto add = [&](QString id, QString text) {
        if (!Config->IDsInFirstColumn && text.isEmpty() && !lq.term.isEmpty())
            list.missingTexts << lq.term + QStringLiteral(":") + id + QStringLiteral(" ") + Translate(lq.missingText);
        list.rows.push_back({std::move(id), std::move(text)});
    };
    Engine::ForEachTextPair(Db(), lq.head + lq.condition + lq.order, lq.values, add);
    if (list.rows.empty() && lq.retryWhenEmpty && lq.retryCondition != lq.condition)
        Engine::ForEachTextPair(Db(), lq.head + lq.retryCondition + lq.order, {}, add);
    return list;
}

// The list's row of id, without reading the list: its own query narrowed to the one key.
std::optional<AccountListRow> ListRow(const ListQuery& lq, const QString& id)
{
    // Follows ReadList's choice of rows: an empty ID is never listed; the ID is looked up under
    // the list's own condition first. Only when that fails and the list has a fallback, and only
    // when the own condition yields no rows at all (so the list would show the fallback), is the
    // ID looked up under the fallback. Example: no active project belongs to client C, so the list
    // shows every active project, and ListedProject("P9", "C", true) finds P9 there.
    std::optional<AccountListRow> found;
    const auto find = [&](const QString& condition, QVariantList values) {
        // values is a copy, so appending the ID last matches the "?" after the key without
        // touching the list's own values.
        values << id;
        Engine::ForEachTextPair(Db(), lq.head + condition + QStringLiteral(" AND ") + lq.key + QStringLiteral("=? LIMIT 1"),
                                values, [&](QString key, QString text) {
                                    found = AccountListRow{std::move(key), std::move(text)};
                                });
        return found.has_value();
    };
    if (id.isEmpty())
        return {};
    if (find(lq.condition, lq.values))
        return found;
    if (!lq.retryWhenEmpty || lq.retryCondition == lq.condition)
        return {};
    // The list falls back to every active record only when its own rows are none.
    if (HasRow(lq.head + lq.condition + QStringLiteral(" LIMIT 1"), lq.values))
        return {};
    find(lq.retryCondition, {});
    return found;
}

// Both the base condition of every account list and the fallback of the project and task lists.
const QString kActive = QStringLiteral(" WHERE Active=TRUE");

}  // namespace

// ---------------------------------------------------------------- lookups

bool ClientExists(const QString& clientID)
{
    // Active is selected only to test for a row; an inactive client counts as existing too.
    return HasRow(QStringLiteral("SELECT Active FROM Clients WHERE ClientID=?"), {clientID});
}

bool ProjectExists(const QString& projectID)
{
    return HasRow(QStringLiteral("SELECT Active FROM Projects WHERE ProjectID=?"), {projectID});
}

bool TaskExists(const QString& taskID)
{
    return HasRow(QStringLiteral("SELECT Active FROM Tasks WHERE TaskID=?"), {taskID});
}

QString GetProjectDescription(const QString& projectID)
{
    if (projectID.isEmpty())
        return {};
    return FirstText(QStringLiteral("SELECT Description FROM Projects WHERE ProjectID=?"), {projectID});
}

QString GetProjectID(const QString& chosenText)
{
    if (Config->IDsInFirstColumn)
        return chosenText;
    // With several projects of the same description, the first row the database returns wins;
    // there is no ORDER BY.
    return FirstText(QStringLiteral("SELECT ProjectID FROM Projects WHERE Description=?"), {chosenText});
}

QString GetTaskProject(const QString& taskID)
{
    if (taskID.isEmpty())
        return {};
    return FirstText(QStringLiteral("SELECT ProjectID FROM Tasks WHERE TaskID=?"), {taskID});
}

QString GetItemText(const QString& itemID)
{
    if (Config->IDsInFirstColumn)
        return itemID;
    return FirstText(QStringLiteral("SELECT Description FROM Items WHERE ItemID=?"), {itemID});
}

QString GetTaskDescription(const QString& taskID)
{
    if (taskID.isEmpty())
        return {};
    return FirstText(QStringLiteral("SELECT Description FROM Tasks WHERE TaskID=?"), {taskID});
}

QString GetTaskID(const QString& chosenText)
{
    if (Config->IDsInFirstColumn)
        return chosenText;
    return FirstText(QStringLiteral("SELECT TaskID FROM Tasks WHERE Description=?"), {chosenText});
}

QString GetClientID(const QString& chosenText)
{
    if (Config->IDsInFirstColumn)
        return chosenText;
    return FirstText(QStringLiteral("SELECT ClientID FROM Clients WHERE Name=?"), {chosenText});
}

QString GetClientName(const QString& clientID)
{
    if (clientID.isEmpty())
        return {};
    return FirstText(QStringLiteral("SELECT Name FROM Clients WHERE ClientID=?"), {clientID});
}

QString GetProjectClient(const QString& projectID)
{
    if (projectID.isEmpty())
        return {};
    const QString client = FirstText(QStringLiteral("SELECT ClientID FROM Projects WHERE ProjectID=?"), {projectID});
    // The second read tests that the named client exists: a ClientID without its Clients row gives
    // empty.
    return FirstText(QStringLiteral("SELECT ClientID FROM Clients WHERE ClientID=?"), {client});
}

QString GetProjectClientID(const QString& projectID)
{
    return FirstText(QStringLiteral("SELECT ClientID FROM Projects WHERE ProjectID=?"), {projectID});
}

bool ProjectHasTasks(const QString& projectID)
{
    // Inactive tasks count too.
    return HasRow(QStringLiteral("SELECT Active FROM Tasks WHERE ProjectID=? LIMIT 1"), {projectID});
}

// One assignment row, for any login, turns a table's assignments on for every login.
bool UserClientsAssigned() { return HasRow(QStringLiteral("SELECT Rate FROM UserClients LIMIT 1")); }
bool UserProjectsAssigned() { return HasRow(QStringLiteral("SELECT Rate FROM UserProjects LIMIT 1")); }
bool UserTasksAssigned() { return HasRow(QStringLiteral("SELECT Rate FROM UserTasks LIMIT 1")); }

QString GetWorkGroup(const QString& loginID)
{
    return FirstText(QStringLiteral("SELECT WorkGroup FROM WorkGrp WHERE LoginID=?"), {loginID});
}

// ---------------------------------------------------------------- account lists

namespace {
// A table's active records the login may use: all of them, or only those assigned to the login
// when the table's assignments are in use; in ID or text order as the selectors show them.
ListQuery AccountListQuery(bool assigned, const QString& table, const QString& key, const QString& text,
                           const QString& term, const char* missingText)
{
    ListQuery lq;
    // The first letter serves as alias, e.g. "P" for Projects, so the assigned head reads "SELECT
    // DISTINCT P.ProjectID,Description FROM Projects P JOIN UserProjects U
    // ON(P.ProjectID=U.ProjectID)".
    const QString alias = table.left(1);
    lq.key = assigned ? alias + QLatin1Char('.') + key : key;
    lq.head = assigned ? QStringLiteral("SELECT DISTINCT %1,%2 FROM %3 %4 JOIN User%3 U ON(%1=U.%5)")
                             .arg(lq.key, text, table, alias, key)
                       : QStringLiteral("SELECT %1,%2 FROM %3").arg(key, text, table);
    lq.condition = kActive;
    if (assigned) {
        lq.condition += QStringLiteral(" AND LoginID=?");
        lq.values << Config->LoginID;
    }
    // With the join, the key is qualified here too, as in the head.
    lq.order = QStringLiteral(" ORDER BY ") + (Config->IDsInFirstColumn ? lq.key : text);
    lq.term = term;
    lq.missingText = QString::fromLatin1(missingText);
    return lq;
}

// Whether the assignments of a table apply to a list.
bool Limited(ListFor use, bool (*assigned)())
{
    // The clock always honours assignments; a manager's list does only for a restricted login
    // without administrator rights. In both cases only when the table has assignments at all.
    return (use == ListFor::Clock || RestrictedNotAdmin()) && assigned();
}

ListQuery ProjectListQuery(const QString& clientID, bool limitToClient, ListFor use)
{
    ListQuery lq = AccountListQuery(Limited(use, UserProjectsAssigned), QStringLiteral("Projects"), QStringLiteral("ProjectID"),
                                    QStringLiteral("Description"), Config->ProjectTerm, "has no associated description.");
    // Projects of no client are offered for every client.
    if (limitToClient && !clientID.isEmpty()) {
        // Projects of no client pass this condition too, so they appear under every client.
        lq.condition += QStringLiteral(" AND (ClientID=? OR ClientID IS NULL)");
        lq.values << clientID;
    }
    // An empty project list falls back to every active project, without the assignment limit.
    lq.retryWhenEmpty = true;
    lq.retryCondition = kActive;
    return lq;
}

ListQuery TaskListQuery(const QString& projectID, ListFor use)
{
    ListQuery lq = AccountListQuery(Limited(use, UserTasksAssigned), QStringLiteral("Tasks"), QStringLiteral("TaskID"),
                                    QStringLiteral("Description"), Config->TaskTerm, "has no associated description.");
    // Example: with ShowAllTasksIfUnassigned on and project P without tasks, no project condition
    // is added and every active task (or every assigned one) is listed.
    if (!projectID.isEmpty() && !(Config->ShowAllTasksIfUnassigned && !ProjectHasTasks(projectID))) {
        lq.condition += QStringLiteral(" AND ProjectID=?");
        lq.values << projectID;
    }
    lq.retryWhenEmpty = Config->ShowAllTasksIfUnassigned;
    lq.retryCondition = kActive;
    return lq;
}

ListQuery ClientListQuery(ListFor use)
{
    return AccountListQuery(Limited(use, UserClientsAssigned), QStringLiteral("Clients"), QStringLiteral("ClientID"),
                            QStringLiteral("Name"), Config->ClientTerm, "has no associated name.");
}
}  // namespace

AccountList ReadProjectList(const QString& clientID, bool limitToClient, ListFor use)
{
    return ReadList(ProjectListQuery(clientID, limitToClient, use));
}

std::optional<AccountListRow> ListedProject(const QString& projectID, const QString& clientID, bool limitToClient,
                                            ListFor use)
{
    return ListRow(ProjectListQuery(clientID, limitToClient, use), projectID);
}

AccountList ReadTaskList(const QString& projectID, ListFor use) { return ReadList(TaskListQuery(projectID, use)); }
std::optional<AccountListRow> ListedTask(const QString& taskID, const QString& projectID, ListFor use)
{
    return ListRow(TaskListQuery(projectID, use), taskID);
}

AccountList ReadClientList(ListFor use) { return ReadList(ClientListQuery(use)); }
std::optional<AccountListRow> ListedClient(const QString& clientID, ListFor use)
{
    return ListRow(ClientListQuery(use), clientID);
}

AccountList ReadItemList()
{
    ListQuery lq;
    lq.head = QStringLiteral("SELECT ItemID,Description FROM Items");
    lq.order = QStringLiteral(" ORDER BY ItemID");
    return ReadList(lq);
}

// ---------------------------------------------------------------- login lists

void FillLogins(QStringList& list)
{
    list.clear();
    QSqlQuery q = Run(QStringLiteral("SELECT LoginID FROM Security ORDER BY LoginID"), {});
    while (q.next())
        list << q.value(0).toString();
}


void FillReportLogins(QStringList& list)
{
    list.clear();
    // The first entry is always blank.
    list << QString();
    QSqlQuery q;
    if (SecurityOn() && Config->IsManager()) {
        const QString group = GetWorkGroup(Config->LoginID);
        // The logins sharing the current login's work group, each once through GROUP BY.
        q = Run(QStringLiteral("SELECT S.LoginID FROM Security S JOIN WorkGrp W ON(W.LoginID=S.LoginID) "
                               "WHERE WorkGroup=? GROUP BY S.LoginID"),
                {group});
    } else {
        // The distinct logins of the time table, one index seek each instead of a scan of
        // every record; a NULL login forms its own group first, as GROUP BY would give it.
        if (HasRow(QStringLiteral("SELECT 1 FROM TimeHist WHERE LoginID IS NULL LIMIT 1")))
            list << QString();
        // Steps through the index one login at a time: the smallest LoginID, then the smallest
        // greater than the last, until that subquery gives NULL. Example: logins "ann" and "bob"
        // give "ann", "bob", then NULL, which ends the recursion and is filtered out.
        q = Run(QStringLiteral("WITH RECURSIVE L(LoginID) AS ("
                               "SELECT MIN(LoginID) FROM TimeHist "
                               "UNION ALL "
                               "SELECT (SELECT MIN(LoginID) FROM TimeHist WHERE LoginID > L.LoginID) "
                               "FROM L WHERE L.LoginID IS NOT NULL) "
                               "SELECT LoginID FROM L WHERE LoginID IS NOT NULL"),
                {});
    }
    while (q.next())
        list << q.value(0).toString();
}


// ---------------------------------------------------------------- sums and tests

namespace {
// The closed seconds of a day (of the login when security limits it), with " AND ProjectID=?"
// when project is set; its values are appended to values.
QString DaySecondsSql(bool project, const QDate& day, const QString& projectID, QVariantList& values)
{
    // Values go in placeholder order: day start, day end, then the login and the project when they
    // apply. BETWEEN includes both ends.
    QString sql = QStringLiteral("SELECT SUM(") + Engine::ElapsedSecondsOfRecord() +
                  QStringLiteral(") FROM TimeHist WHERE StartTime BETWEEN ? AND ? AND EndTime IS NOT NULL");
    values << SQLDayStart(day) << SQLDayEnd(day);
    // Without administrator rights under security, only the login's own records count, matched by
    // its 30-character key.
    if (!Config->IsAdmin() && SecurityOn()) {
        sql += QStringLiteral(" AND LoginID=?");
        values << LoginKey();
    }
    if (project) {
        sql += QStringLiteral(" AND ProjectID=?");
        values << projectID;
    }
    return sql;
}

// The deposit test of one project, from its running total (whole seconds, so a deposit reached
// exactly counts without rounding doubt).
const QString kDepositUsedUp = QStringLiteral(
    "SELECT CASE WHEN P.DepositHours > 0 THEN "
    "COALESCE((SELECT R.Seconds FROM ProjectTotals R WHERE R.ProjectID=P.ProjectID),0) >= P.DepositHours*3600 "
    "ELSE FALSE END FROM Projects P WHERE P.ProjectID=? LIMIT 1");
}  // namespace

// Example: 9000 closed seconds give 9000 / 3600 = 2.5 hours, returned as 2.5 / 24 ≈ 0.104. Without
// a connected session the result is 0.
double GetDayHours(bool currentProjectOnly, const QDate& day)
{
    if (!DM || !DM->Connected())
        return 0;
    QVariantList values;
    const QString sql = DaySecondsSql(currentProjectOnly, day, Config->CurrentProject, values);
    PreparedRun q(sql, values);
    // SUM over no rows gives NULL, which toLongLong reads as 0.
    const qint64 seconds = q->next() ? q->value(0).toLongLong() : 0;
    return static_cast<double>(seconds) / 3600.0 / 24.0;
}

// Example: DepositHours 10 needs 36000 seconds; a running total of exactly 36000 makes it true. An
// unknown project gives no row and false.
bool DepositUsedUp(const QString& projectID)
{
    PreparedRun q(kDepositUsedUp, {projectID});
    return q->next() && q->value(0).toInt() != 0;
}

DayTotals ReadDayTotals(const QDate& day, const QString& projectID)
{
    if (!DM || !DM->Connected())
        return {};
    QVariantList values;
    const QString all = DaySecondsSql(false, day, projectID, values);
    // Both calls append to the same list, so values holds the first subquery's values, then the
    // second's, then the ID for the deposit test, the order of the placeholders in the joined
    // statement.
    const QString project = DaySecondsSql(true, day, projectID, values);
    values << projectID;
    PreparedRun q(QStringLiteral("SELECT (%1), (%2), (%3)").arg(all, project, kDepositUsedUp), values);
    // No row gives all zeros and no used-up deposit.
    if (!q->next())
        return {};
    return {q->value(0).toLongLong(), q->value(1).toLongLong(), q->value(2).toInt() != 0};
}

bool HasBillingTypeOnDay(int billingType, const QDate& day)
{
    QString sql = QStringLiteral("SELECT Billable FROM TimeHist WHERE StartTime>=? AND StartTime<? AND BillingType=?");
    // The day runs from its start up to, but not including, the next day's start.
    QVariantList values{SQLDayStart(day), SQLDayStart(day.addDays(1)), billingType};
    if (SecurityOn() && !Config->IsAdmin()) {
        sql += QStringLiteral(" AND LoginID=?");
        values << Config->LoginID;
    }
    PreparedRun q(sql + QStringLiteral(" LIMIT 1"), values);
    return q->next();
}

int FindOpenRecord(const QString& projectID)
{
    // The start found is dropped.
    QDateTime start;
    return FindOpenRecord(projectID, start);
}

int FindOpenRecord(const QString& projectID, QDateTime& start)
{
    // Reset first, so each early return leaves it invalid.
    start = QDateTime();
    if (!DM || !DM->Connected())
        return -1;
    // Engine renders StartTime as text, read back through StoredText and SQLTextToTimestamp.
    QString sql = QStringLiteral("SELECT ID, %1 FROM TimeHist WHERE EndTime IS NULL AND LoginID=?")
                      .arg(Engine::TimestampText(Db(), QStringLiteral("StartTime")));
    QVariantList values{LoginKey()};
    // "All" stands for any project, so no project condition is added.
    if (Config->SimultaneousBilling && projectID != QLatin1String("All")) {
        sql += QStringLiteral(" AND ProjectID=?");
        values << (projectID.isNull() ? QStringLiteral("") : projectID);  // no project is stored as ''
    }
    // With several open records, the one with the lowest ID is taken.
    PreparedRun q(sql + QStringLiteral(" ORDER BY ID LIMIT 1"), values);
    if (!q->next())
        return -1;
    start = SQLTextToTimestamp(Engine::StoredText(q->value(1)));
    return q->value(0).toInt();
}

bool ReopenLostSession(const DbError& e)
{
    // Only a lost-connection error on the registered session connection qualifies; the reopen is
    // tried only for a server (Postgres) connection that no longer answers.
    if (!e.isConnectionLost() || !DM || !QSqlDatabase::contains(QLatin1String(TDM::ConnectionName)))
        return false;
    const QSqlDatabase db = DM->Db();
    return Engine::IsPostgres(db) && !Engine::Alive(db) && Engine::Reopen(db);
}

// ---------------------------------------------------------------- SQL text builders

QString AddAnd(const QString& a, const QString& b)
{
    // An empty side is dropped: ("A=1", "") gives "A=1"; ("A=1", "B=2") gives "A=1 AND B=2".
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return a + QStringLiteral(" AND ") + b;
}

// The first occurrence of each keyword anywhere in the text counts, case-insensitively, including
// one inside a subquery. The condition goes before GROUP BY, else HAVING, else ORDER BY, else at
// the end, joined by AND when WHERE is found. Example: "SELECT * FROM T WHERE X=1 ORDER BY Y" with
// "Z=2" gives "SELECT * FROM T WHERE X=1  AND Z=2 ORDER BY Y".
QString AddWhere(const QString& statement, const QString& condition)
{
    if (condition.isEmpty())
        return statement;
    const auto find = [&](const char* word) {
        return static_cast<int>(statement.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive));
    };
    const int where = find("WHERE ");
    const int groupBy = find("GROUP BY ");
    const int having = find("HAVING ");
    const int orderBy = find("ORDER BY ");
    if (where < 0 && groupBy < 0 && having < 0 && orderBy < 0)
        return statement + QStringLiteral(" WHERE ") + condition;
    int at = static_cast<int>(statement.size());
    if (groupBy >= 0)
        at = groupBy;
    else if (having >= 0)
        at = having;
    else if (orderBy >= 0)
        at = orderBy;
    const QString joiner = where >= 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
    return statement.left(at) + joiner + condition + QStringLiteral(" ") + statement.mid(at);
}

// The text between the first "SELECT " and the next "FROM": "SELECT A.X, B.Y FROM A" gives "A.X,
// B.Y ". Without FROM the rest of the statement is returned; without SELECT, empty.
QString GetSelectList(const QString& statement)
{
    const qsizetype start = statement.indexOf(QLatin1String("SELECT "), 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    qsizetype i = start + 7;
    const qsizetype from = statement.indexOf(QLatin1String("FROM"), i, Qt::CaseInsensitive);
    return from < 0 ? statement.mid(i) : statement.mid(i, from - i);
}

// Works in lower case: finds ".column" in the select list and walks back to a space or comma.
// Example: "SELECT T.ProjectID, P.Description FROM …" with "Description" gives "p.". The prefix
// keeps its dot.
QString GetColumnPrefix(const QString& statement, const QString& column)
{
    const QString list = GetSelectList(statement).toLower();
    const qsizetype dot = list.indexOf(QLatin1Char('.') + column.toLower());
    if (dot < 0)
        return {};
    qsizetype start = dot;
    while (start > 0 && list[start - 1] != QLatin1Char(' ') && list[start - 1] != QLatin1Char(','))
        --start;
    return list.mid(start, dot - start + 1);
}

// Line breaks become spaces and the text is lower-cased; without " join " there is no prefix. For
// the first listed table name found anywhere in the statement, the word after it is taken as its
// alias: "… FROM TimeHist h JOIN Projects p ON …" with "Projects" gives "p.".
QString GetJoinPrefix(const QString& statement, const QString& tableList)
{
    QString s = statement;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    s = s.toLower();
    if (!s.contains(QLatin1String(" join ")))
        return {};
    const QStringList names = tableList.toLower().split(QLatin1Char(','));
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const qsizetype at = s.indexOf(name);
        if (at < 0)
            continue;
        qsizetype i = at + name.size();
        while (i < s.size() && s[i] == QLatin1Char(' '))
            ++i;
        qsizetype end = i;
        while (end < s.size() && s[end] != QLatin1Char(' '))
            ++end;
        return s.mid(i, end - i) + QLatin1Char('.');
    }
    return {};
}
