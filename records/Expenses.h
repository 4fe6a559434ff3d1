#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "data/PagedList.h"
#include "data/store/Expenses.h"

// Expenses of a day and account: an amount in a numbered currency. Storage throws DbError;
// the rules say their warnings themselves (base/Prompt.h).

constexpr int kMaxExpenseDescription = 50;
constexpr int kMaxExpenseInvoice = 15;


// Which expenses the window lists: the main window's day and account. An empty ID (or login)
// does not narrow the list.
struct ExpenseFilter {
    QDate day;
    QString loginID, projectID, taskID, clientID;
};
// The filter for the main window's day and account; the login narrows it only when security
// is on and the login is no administrator.
ExpenseFilter ExpenseFilterFor(const QDate& day, const QString& projectID, const QString& taskID,
                               const QString& clientID);

namespace Expenses {

// The list the window shows, in ID order: ID, Description, Client, Project, Task, Login ID,
// Invoice, Amount, Currency and Date.
TPagedList* NewList(QObject* parent = nullptr);
// The filter's expenses.
SqlCondition ListCondition(const ExpenseFilter& filter);
std::optional<ExpenseRow> Find(qint64 id);

}  // namespace Expenses

// The boxes of the window as typed; idText is the ID box (NewExpenseText for a new one).
struct ExpenseEdit {
    QString idText, description, clientID, projectID, taskID, loginID, invoice, amount, currency;
    QDate date;
};
// The ID box of an expense not stored yet: the translated "New".
QString NewExpenseText();
// The Amount box on leaving it: the first number in it, 2 decimals, the locale's form.
QString AmountBoxText(const QString& text);
// The Currency box as a save rewrites it: the whole number in front (0 when none).
QString CurrencyBoxText(const QString& text);

struct ExpenseSave {
    bool declined = false;  // the blank-record question was answered No
    bool missing = false;   // the shown expense is no longer stored (warning shown)
    qint64 id = -1;         // the stored ID on success
    bool isNew = false;     // the save appended a row
    QString amount, currency;  // the boxes as the save rewrote them
    bool Saved() const { return id >= 0; }
};
// The blank-record question, the rewrite of Amount and Currency, then the write. Throws DbError.
ExpenseSave SaveExpense(const ExpenseEdit& edit);
// The "&Delete" button: deletes the shown expense without a question; false (with the
// "could not be found." warning) for a new or vanished one. Throws DbError.
bool DeleteShownExpense(const QString& idText);
// The list menu's delete: asks first; true when a row was deleted. Throws DbError.
bool DeleteListedExpense(const QString& idText);
