#pragma once
#include <QDate>
#include <QString>
#include <vector>

// A project plan read from a planning program, as it goes into the tables: the project, the
// material resources as items, the people as users with their hourly rate, and the plan's
// tasks with their estimates and expenses. Written here and only here, in one transaction:
// an error leaves every table as it was. Failures throw DbError.

struct PlanImportItem {
    QString newItemID;  // the ID a new item gets
    QString description;
    double cost = 0;        // cost per use
    double actualCost = 0;  // above 0: booked as an expense of the project
    QString expenseText;
};

struct PlanImportUser {
    QString login;
    double rate = 0;
};

struct PlanImportTask {
    QString taskID, description;
    bool active = true;
    double estHrs = 0, actHrs = 0, estCost = 0, actCost = 0;
    QDate estStart, estFinish, actStart, actFinish;
    bool bookExpense = false;  // the plan's day is past the task's finish and it has a cost
    double expenseAmount = 0;
    QString expenseText;
};

struct PlanImport {
    QString projectID, description;
    std::vector<PlanImportItem> items;
    std::vector<PlanImportUser> users;
    std::vector<PlanImportTask> tasks;
};

struct PlanImportOutcome {
    QString projectID;
    bool projectAdded = false;
    int itemsAdded = 0, usersAdded = 0, tasksAdded = 0, tasksKnown = 0, expensesAdded = 0;
};

namespace PlanImports {

// Finds or appends the project, items and users; appends each task whose description no task
// has yet, with its estimate (and its expense). A task ID another task holds is refused.
PlanImportOutcome Apply(const PlanImport& plan);

}  // namespace PlanImports
