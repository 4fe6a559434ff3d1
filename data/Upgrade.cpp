#include "data/Upgrade.h"

#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>
#include <functional>

#include "data/CommentIndex.h"
#include "data/Engine.h"
#include "data/RunningTotals.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "settings/Localizer.h"

namespace {

// Exactly the stamped number: both engines give back the double that was written.
bool SameVersion(double a, double b) { return std::abs(a - b) < 1e-9; }

QString Quoted(const QSqlDatabase& db, const QString& name)
{
    // The server's tables and columns were made unquoted, so they are stored folded to lower case.
    return Engine::IsPostgres(db) ? name.toLower() : QStringLiteral("\"%1\"").arg(name);
}

QStringList ColumnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList cols;
    const QSqlRecord r = db.record(Engine::TableName(db, table));
    for (int i = 0; i < r.count(); ++i)
        cols << r.fieldName(i);
    return cols;
}

// Builds the table afresh with its current columns in their places and copies every row over:
// the only way either engine changes a column's type or inserts columns at a position.
void RebuildTable(const QSqlDatabase& db, const QString& table)
{
    const QString scratch = table + QStringLiteral("_upgrade");
    const QStringList old = ColumnsOf(db, table);
    QStringList common;
    for (const ColumnInfo& c : TableColumns(table))
        for (const QString& o : old)
            if (o.compare(c.name, Qt::CaseInsensitive) == 0)
                common << Quoted(db, c.name);
    ExecSql(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(Quoted(db, scratch)));
    ExecSql(db, CreateTableStatement(db, table, Engine::IsPostgres(db) ? scratch.toLower() : scratch));
    const QString list = common.join(QStringLiteral(", "));
    ExecSql(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(Quoted(db, scratch), list, Quoted(db, table)));
    ExecSql(db, QStringLiteral("DROP TABLE %1").arg(Quoted(db, table)));
    ExecSql(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quoted(db, scratch), Quoted(db, table)));
    for (const QString& sql : IndexStatements(db, table))
        ExecSql(db, sql);
}

struct Step {
    const char* table;
    double at;
    double next;
    std::function<void(const QSqlDatabase&)> change;
};

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = {
        // Comments of the time records become long text.
        {"Archive", 2.2, 2.21, [](const QSqlDatabase& db) { RebuildTable(db, QStringLiteral("Archive")); }},
        {"TimeHist", 2.1, 2.11, [](const QSqlDatabase& db) { RebuildTable(db, QStringLiteral("TimeHist")); }},
        // A person's hour accounts.
        {"Users", 1.1, 1.11,
         [](const QSqlDatabase& db) {
             const QString users = Quoted(db, QStringLiteral("Users"));
             const QString type = Engine::IsPostgres(db) ? QStringLiteral("numeric") : QStringLiteral("FLOAT");
             for (const char* col : {"VacationTime", "SickTime", "BankedTime"})
                 ExecSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 DEFAULT 0 NOT NULL")
                                 .arg(users, Quoted(db, QLatin1String(col)), type));
         }},
        // Priority, IssueDate and CompleteDate as the fifth to seventh columns, and their index.
        {"Tasks", 1.5, 1.51, [](const QSqlDatabase& db) { RebuildTable(db, QStringLiteral("Tasks")); }},
        {"Clients", 1.5, 1.51,
         [](const QSqlDatabase& db) {
             ExecSql(db, QStringLiteral("ALTER TABLE %1 RENAME COLUMN \"E-mail\" TO %2")
                             .arg(Quoted(db, QStringLiteral("Clients")), Quoted(db, QStringLiteral("Email"))));
         }},
    };
    return steps;
}

}  // namespace

double StoredTableVersion(const QSqlDatabase& db, const QString& table)
{
    const QVariant v = ScalarSql(db, QStringLiteral("SELECT Version FROM TableVersions WHERE Name = ?"), {table});
    return v.isValid() && !v.isNull() ? v.toDouble() : 0;
}

void UpgradeSchema(const QSqlDatabase& db)
{
    try {
        if (!Engine::HasTables(db, {QStringLiteral("TableVersions")}))
            return;
        bool changed = false;
        // Every start comes here: the versions are read in one statement, not one per step.
        QHash<QString, double> versions;
        {
            QSqlQuery q = ExecSql(db, QStringLiteral("SELECT Name, Version FROM TableVersions"));
            while (q.next())
                if (!q.value(1).isNull() && !versions.contains(q.value(0).toString()))
                    versions.insert(q.value(0).toString(), q.value(1).toDouble());
        }
        for (const Step& s : Steps()) {
            const QString table = QLatin1String(s.table);
            // A table the database does not know is skipped, as is one at any other version.
            if (!SameVersion(versions.value(table, 0), s.at) || !Engine::HasTables(db, {table}))
                continue;
            TransactionGuard tx(db);
            s.change(db);
            ExecSql(db, QStringLiteral("UPDATE TableVersions SET Version = ? WHERE Name = ?"), {s.next, table});
            tx.Commit();
            versions.insert(table, s.next);
            changed = true;
        }
        // Rows copied with their keys leave the server's counters behind them.
        if (changed)
            ResetCountingKeys(db);
        RunningTotals::Ensure(db, changed);
        CommentIndex::Ensure(db);
    } catch (const DbError& e) {
        TellProblem(e.message(), Translate(QStringLiteral("Error")));
    }
}
