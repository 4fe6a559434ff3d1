/*
 * Turns each seed call into one parameterised INSERT. AddRow drops columns with no given value,
 * turns dates and stamps into the program's literals and binds the rest. On tables that number
 * their rows it asks the insert itself for the new key. The typed helpers only map their arguments
 * and More structs onto column names. The target is a file-level pointer that a SeedInto sets for
 * its lifetime and restores when destroyed; with none alive, rows go to DM's database.
 */
#include "Seed.h"

#include <QSqlQuery>
#include <QStringList>

#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "security/Passwords.h"

namespace {
// Null while no SeedInto lives. Otherwise it points at the m_db member of the most recently
// constructed live SeedInto.
const QSqlDatabase* g_into = nullptr;

// Returns a handle copy, which uses the same connection as the one it was copied from.
QSqlDatabase Target() { return g_into ? *g_into : DM->Db(); }

// An invalid QVariant or a null QString means "not given". An empty but non-null QString is
// written, as are null values of other types. Example: a defaulted name = {} is skipped, while ""
// stores an empty text.
bool Given(const QVariant& v)
{
    if (!v.isValid())
        return false;
    return v.typeId() != QMetaType::QString || !v.toString().isNull();
}

// Dates and stamps become the text that SQLDateLiteral and SQLDateTimeLiteral produce, so seeded
// rows match rows the program wrote. Other values are bound unchanged.
QVariant Written(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return SQLDateTimeLiteral(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return SQLDateLiteral(v.toDate());
    return v;
}

// The tables that number their rows, and the name of that key.
const char* Key(const QString& table)
{
    // Any table not named here gets no RETURNING clause, so AddRow returns -1 for it.
    if (table == QLatin1String("TimeHist") || table == QLatin1String("Archive") || table == QLatin1String("ProgramTime"))
        return "ID";
    if (table == QLatin1String("Estimate"))
        return "EstID";
    if (table == QLatin1String("Expenses"))
        return "ExpenseID";
    return nullptr;
}
}  // namespace

// Saves the previous target before pointing at its own copy. Copying is deleted, so the pointer
// always refers to this object's member.
SeedInto::SeedInto(const QSqlDatabase& db) : m_previous(g_into), m_db(db) { g_into = &m_db; }

// Restores the target that was active before this object, so nested scopes unwind one level at a
// time.
SeedInto::~SeedInto() { g_into = m_previous; }

qint64 AddRow(const QString& table, const SeedColumns& columns)
{
    QStringList names, marks;
    QVariantList values;
    // Column order follows the caller's list. A skipped column adds neither a name nor a mark,
    // which keeps names, marks and values aligned.
    for (const auto& [name, value] : columns) {
        if (!Given(value))
            continue;
        names << name;
        marks << QStringLiteral("?");
        values << Written(value);
    }
    // Table and column names come from the tests themselves, never from data.
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const char* key = Key(table);
    // RETURNING makes the INSERT itself yield the new key, so no second query or last-insert
    // lookup is needed.
    if (key)
        sql += QStringLiteral(" RETURNING ") + QLatin1String(key);
    QSqlQuery q = ExecSqlList(Target(), sql, values);
    // Gives -1 both for a keyless table and when the insert returned no row.
    return key && q.next() ? q.value(0).toLongLong() : -1;
}

void AddClient(const QString& id, const QString& name, const ClientMore& more)
{
    // Active is a bool, which is always a valid QVariant, so it is written on every call, even at
    // its default of true.
    AddRow("Clients", {{"ClientID", id},
                       {"Name", name},
                       {"Contact", more.contact},
                       {"Address1", more.address1},
                       {"City", more.city},
                       {"Email", more.email},
                       {"Rate", more.rate},
                       {"Active", more.active},
                       {"DepositHours", more.depositHours}});
}

void AddProject(const QString& id, const QString& description, const QString& client, const ProjectMore& more)
{
    AddRow("Projects", {{"ProjectID", id},
                        {"Description", description},
                        {"ClientID", client},
                        {"Rate", more.rate},
                        {"Active", more.active},
                        {"DepositHours", more.depositHours}});
}

void AddTask(const QString& id, const QString& description, const QString& project, const TaskMore& more)
{
    AddRow("Tasks", {{"TaskID", id},
                     {"Description", description},
                     {"ProjectID", project},
                     {"Rate", more.rate},
                     {"Priority", more.priority},
                     {"IssueDate", more.issueDate},
                     {"Active", more.active}});
}

void AddItem(const QString& id, const QString& description, const QVariant& cost)
{
    AddRow("Items", {{"ItemID", id}, {"Description", description}, {"Cost", cost}});
}

qint64 AddTime(const QString& login, const QString& project, const QVariant& start, const QVariant& end,
               const TimeMore& more)
{
    // When more.id is not given the ID column is left out and the database numbers the row. A
    // given id is written and comes back through RETURNING.
    return AddRow("TimeHist", {{"ID", more.id},
                               {"LoginID", login},
                               {"ClientID", more.client},
                               {"ProjectID", project},
                               {"TaskID", more.task},
                               {"StartTime", start},
                               {"EndTime", end},
                               {"Comments", more.comments},
                               {"Synch", more.synch},
                               {"Invoice", more.invoice},
                               {"Printed", more.printed},
                               {"Billable", more.billable},
                               {"Item", more.item},
                               {"NumItems", more.numItems},
                               {"BillingType", more.billingType}});
}

void AddLogin(const QString& login, const QString& password, const QString& level)
{
    // A null or empty password stores an empty non-null text rather than a hash, so Password is
    // written even when none was passed.
    AddRow("Security", {{"LoginID", login},
                        {"Password", password.isEmpty() ? QStringLiteral("") : HashPassword(password)},
                        {"Level", level}});
}

void AddUser(const QString& login, const UserMore& more)
{
    // Every column after LoginID is optional. A default UserMore writes LoginID alone.
    AddRow("Users", {{"LoginID", login},
                     {"LastIn", more.lastIn},
                     {"LastOut", more.lastOut},
                     {"Rate", more.rate},
                     {"VacationTime", more.vacationTime}});
}

void AddToWorkGroup(const QString& group, const QString& login)
{
    AddRow("WorkGrp", {{"WorkGroup", group}, {"LoginID", login}});
}

void AssignClient(const QString& login, const QString& client, const QVariant& rate)
{
    AddRow("UserClients", {{"LoginID", login}, {"ClientID", client}, {"Rate", rate}});
}

void AssignProject(const QString& login, const QString& project, const QVariant& rate)
{
    AddRow("UserProjects", {{"LoginID", login}, {"ProjectID", project}, {"Rate", rate}});
}

void AssignTask(const QString& login, const QString& task, const QVariant& rate)
{
    AddRow("UserTasks", {{"LoginID", login}, {"TaskID", task}, {"Rate", rate}});
}

void AddInvoice(const QString& number, const InvoiceMore& more)
{
    AddRow("Invoices", {{"Invoice", number},
                        {"Client", more.client},
                        {"InvoiceDate", more.date},
                        {"PaidDate", more.paidDate},
                        {"Paid", more.paid}});
}

qint64 AddExpense(const QString& login, const ExpenseMore& more)
{
    // Expenses is numbered by ExpenseID, so the key returned is that column.
    return AddRow("Expenses", {{"LoginID", login},
                               {"ClientID", more.client},
                               {"ProjectID", more.project},
                               {"TaskID", more.task},
                               {"Invoice", more.invoice},
                               {"Description", more.description},
                               {"Amount", more.amount},
                               {"ExpenseDate", more.date},
                               {"Currency", more.currency}});
}

qint64 AddEstimate(const QString& login, const QString& project, const EstimateMore& more)
{
    // Estimate is keyed by EstID. The returned value comes from that column, not from a column
    // called ID.
    return AddRow("Estimate", {{"Description", more.description},
                               {"LoginID", login},
                               {"ClientID", more.client},
                               {"ProjectID", project},
                               {"TaskID", more.task},
                               {"EstHrs", more.hours},
                               {"ActHrs", more.actualHours},
                               {"EstCost", more.cost},
                               {"ActCost", more.actualCost},
                               {"EstStart", more.start},
                               {"EstFinish", more.finish},
                               {"Priority", more.priority},
                               {"Status", more.status},
                               {"EMail", more.email},
                               {"Notified", more.notified}});
}
