/*
 * Applies an imported project plan in one transaction. First it adds or updates the project. It
 * then brings in items by description, users by login and tasks by description. Each new task gets
 * an Estimate row and may book an expense. An ID clash throws a translated DbError before Commit,
 * so nothing of the plan is kept. Counts of what was added or already known are returned in
 * PlanImportOutcome. The six touched tables are announced only after the commit.
 */
#include "data/store/PlanImports.h"

#include <QSqlQuery>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "settings/Localizer.h"

namespace {

// An invalid date becomes SQL NULL through a null string variant.
QVariant DateValue(const QDate& d) { return d.isValid() ? QVariant(SQLDateLiteral(d)) : QVariant(QMetaType(QMetaType::QString)); }
QVariant NullText() { return QVariant(QMetaType(QMetaType::QString)); }

void AddExpense(const QSqlDatabase& db, const QString& project, const QVariant& task, double amount, const QString& text)
{
    ExecSql(db, QStringLiteral("INSERT INTO Expenses (ProjectID, TaskID, Amount, Description) VALUES (?, ?, ?, ?)"),
            {project, task, amount, text});
}

}  // namespace

namespace PlanImports {

PlanImportOutcome Apply(const PlanImport& plan)
{
    const QSqlDatabase db = DM->Db();
    PlanImportOutcome out;
    out.projectID = plan.projectID;
    TransactionGuard tx(db);

    // The client is read before a new project is inserted, so a new project yields no client. Its
    // estimates then get a NULL ClientID.
    const QVariant client = ScalarSql(db, QStringLiteral("SELECT ClientID FROM Projects WHERE ProjectID=?"), {plan.projectID});
    if (ScalarSql(db, QStringLiteral("SELECT 1 FROM Projects WHERE ProjectID=?"), {plan.projectID}).isValid()) {
        ExecSql(db, QStringLiteral("UPDATE Projects SET Description=?, Active=TRUE WHERE ProjectID=?"),
                {plan.description, plan.projectID});
    } else {
        ExecSql(db, QStringLiteral("INSERT INTO Projects (ProjectID, Description, Active) VALUES (?, ?, TRUE)"),
                {plan.projectID, plan.description});
        out.projectAdded = true;
    }
    const QVariant clientID = client.isNull() || !client.isValid() ? NullText() : client;

    for (const PlanImportItem& item : plan.items) {
        // Items are matched by description. With several matches, ORDER BY ItemID puts the lowest
        // ID first.
        const QVariant id = ScalarSql(db, QStringLiteral("SELECT ItemID FROM Items WHERE Description=? ORDER BY ItemID"),
                                      {item.description});
        if (id.isValid()) {
            ExecSql(db, QStringLiteral("UPDATE Items SET Cost=? WHERE ItemID=?"), {item.cost, id});
        } else {
            // The new ID must be free, because the item is new by description only. A clash throws
            // and undoes the whole plan.
            if (ScalarSql(db, QStringLiteral("SELECT 1 FROM Items WHERE ItemID=?"), {item.newItemID}).isValid())
                throw DbError(Translate(QStringLiteral("The item ID %1 for the resource \"%2\" belongs to another item."))
                                  .arg(item.newItemID, item.description));
            ExecSql(db, QStringLiteral("INSERT INTO Items (ItemID, Description, Cost) VALUES (?, ?, ?)"),
                    {item.newItemID, item.description, item.cost});
            ++out.itemsAdded;
        }
        if (item.actualCost > 0) {
            // An item's actual cost is booked as an expense on the project with no task. A cost of
            // 0 or less books none.
            AddExpense(db, plan.projectID, NullText(), item.actualCost, item.expenseText);
            ++out.expensesAdded;
        }
    }

    for (const PlanImportUser& user : plan.users) {
        if (ScalarSql(db, QStringLiteral("SELECT 1 FROM Users WHERE LoginID=?"), {user.login}).isValid()) {
            ExecSql(db, QStringLiteral("UPDATE Users SET Rate=? WHERE LoginID=?"), {user.rate, user.login});
        } else {
            ExecSql(db, QStringLiteral("INSERT INTO Users (LoginID, Rate) VALUES (?, ?)"), {user.login, user.rate});
            ++out.usersAdded;
        }
    }

    for (const PlanImportTask& t : plan.tasks) {
        // A task is known by its description, wherever it is.
        if (ScalarSql(db, QStringLiteral("SELECT 1 FROM Tasks WHERE Description=?"), {t.description}).isValid()) {
            ++out.tasksKnown;
            continue;
        }
        const QVariant holder = ScalarSql(db, QStringLiteral("SELECT Description FROM Tasks WHERE TaskID=?"), {t.taskID});
        if (holder.isValid())
            throw DbError(Translate(QStringLiteral("The plan's task \"%1\" would get the task ID %2, which the task \"%3\" has."))
                              .arg(t.description, t.taskID, holder.toString()));
        ExecSql(db, QStringLiteral("INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES (?, ?, ?, ?)"),
                {t.taskID, t.description, plan.projectID, Engine::Bindable(db, QVariant(t.active ? 1 : 0))});
        // The column list puts EstStart, ActStart, EstFinish and ActFinish in that order, and the
        // values follow the same order.
        ExecSql(db,
                QStringLiteral("INSERT INTO Estimate (ClientID, ProjectID, TaskID, EstHrs, ActHrs, EstCost, ActCost, "
                               "EstStart, ActStart, EstFinish, ActFinish) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {clientID, plan.projectID, t.taskID, t.estHrs, t.actHrs, t.estCost, t.actCost, DateValue(t.estStart),
                 DateValue(t.actStart), DateValue(t.estFinish), DateValue(t.actFinish)});
        ++out.tasksAdded;
        if (t.bookExpense) {
            AddExpense(db, plan.projectID, t.taskID, t.expenseAmount, t.expenseText);
            ++out.expensesAdded;
        }
    }
    tx.Commit();
    // Every table that may have changed is announced, even those a given plan left untouched.
    for (const char* table : {"Projects", "Items", "Users", "Tasks", "Estimate", "Expenses"})
        NotifyDataChanged(QString::fromLatin1(table));
    return out;
}

}  // namespace PlanImports
