/*
 * Loads, lists, saves and deletes expense records for the expense window, asking the person
 * through the prompt helpers and writing through the Expenses store. A save first rewrites the
 * Amount and Currency boxes into their stored form. It then updates the row the ID box names, or
 * inserts a new one when the box shows NewExpenseText. StoredID is the single step from the ID box
 * to a row key, so every save and delete treats "New" and unreadable text alike as no stored row.
 */
#include "records/Expenses.h"

#include <QLocale>
#include <cmath>

#include "base/Prompt.h"
#include "base/TextNumbers.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/store/Logins.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// The user's locale without group separators, so AmountBoxText writes "1234.50" rather than
// "1,234.50" and SaveExpense can read its own text back with the same locale.
QLocale NumberLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// The select list of Find, in the order whose indices RowOf reads, so a column added here must be
// added to RowOf at the same place. The date is selected through Engine::DateText for the
// connection and read back as text by SQLTextToDate.
QString Columns(const QSqlDatabase& db)
{
    // The order the window reads them in.
    return QStringLiteral("ExpenseID, Description, ClientID, ProjectID, TaskID, LoginID, Invoice, Amount, Currency, ") +
           Engine::DateText(db, QStringLiteral("ExpenseDate"));
}

ExpenseRow RowOf(const QSqlQuery& q)
{
    ExpenseRow r;
    r.id = q.value(0).toLongLong();
    r.description = q.value(1).toString();
    r.clientID = q.value(2).toString();
    r.projectID = q.value(3).toString();
    r.taskID = q.value(4).toString();
    r.loginID = q.value(5).toString();
    r.invoice = q.value(6).toString();
    r.amount = q.value(7).toDouble();
    r.currency = q.value(8).toInt();
    r.date = SQLTextToDate(q.value(9).toString());
    return r;
}

void WarnNotFound(const QString& idText)
{
    ShowMessageBox(Translate(QStringLiteral("Expense record with ID:")) + QLatin1Char(' ') + idText + QLatin1Char(' ') +
                       Translate(QStringLiteral("could not be found.")),
                   MsgIcon::Warning);
}

// Gives nullopt for the "New" text and for any text that is not a whole number after trimming: "
// 17 " gives 17, but "17a" gives none. Callers treat none as an expense that is not stored.
std::optional<qint64> StoredID(const QString& idText)
{
    if (idText == NewExpenseText())
        return std::nullopt;
    bool ok = false;
    const qint64 id = idText.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}
}  // namespace

// A login is added only when one is configured and RestrictedNotAdmin holds, cut to kMaxLoginID
// characters. With no configured login the filter's login stays empty, so the list is not narrowed
// by login.
ExpenseFilter ExpenseFilterFor(const QDate& day, const QString& projectID, const QString& taskID, const QString& clientID)
{
    ExpenseFilter f{day, {}, projectID, taskID, clientID};
    if (!Config->LoginID.isEmpty() && RestrictedNotAdmin())
        f.loginID = Config->LoginID.left(kMaxLoginID);
    return f;
}

namespace Expenses {

TPagedList* NewList(QObject* parent)
{
    static const char* const columns[][2] = {
        {"ExpenseID", "ID"},     {"Description", "Description"}, {"ClientID", "Client"},    {"ProjectID", "Project"},
        {"TaskID", "Task"},      {"LoginID", "Login ID"},        {"Invoice", "Invoice"},    {"Amount", "Amount"},
        {"Currency", "Currency"}, {"ExpenseDate", "Date"}};
    std::vector<TPagedList::Column> list;
    for (const auto& [name, caption] : columns)
        list.push_back({QLatin1String(name), Translate(QLatin1String(caption))});
    return new TPagedList(QString::fromLatin1(kTableName), QStringLiteral("ExpenseID"), std::move(list), parent);
}

// The day is always a condition. Each non-empty ID adds an AND term in the order LoginID,
// ProjectID, TaskID, ClientID, and its value is appended in step so placeholders and values line
// up. For example, only projectID "P1" gives "ExpenseDate=? AND ProjectID=?" with the day literal
// and "P1".
SqlCondition ListCondition(const ExpenseFilter& f)
{
    SqlCondition c{QStringLiteral("ExpenseDate=?"), {SQLDateLiteral(f.day)}};
    for (const auto& [column, value] : {std::pair{"LoginID", f.loginID}, std::pair{"ProjectID", f.projectID},
                                        std::pair{"TaskID", f.taskID}, std::pair{"ClientID", f.clientID}}) {
        if (value.isEmpty())
            continue;
        c.text += QStringLiteral(" AND %1=?").arg(QLatin1String(column));
        c.values << value;
    }
    return c;
}

std::optional<ExpenseRow> Find(qint64 id)
{
    const QSqlDatabase db = DM->Db();
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT ") + Columns(db) + QStringLiteral(" FROM Expenses WHERE ExpenseID=?"), {id});
    // No row for the ID gives nullopt rather than an error.
    if (!q.next())
        return std::nullopt;
    return RowOf(q);
}

}  // namespace Expenses

QString NewExpenseText() { return Translate(QStringLiteral("New")); }

QString AmountBoxText(const QString& text)
{
    const QLocale loc = NumberLocale();
    return loc.toString(StrToFloatLenient(text, loc), 'f', 2);
}

QString CurrencyBoxText(const QString& text) { return QString::number(StrToIntLenient(text)); }

ExpenseSave SaveExpense(const ExpenseEdit& e)
{
    ExpenseSave s;
    // Only Amount, Description and Invoice count as blank; the account IDs and the currency do
    // not. Any answer but Yes ends the save with nothing written.
    if (e.amount.isEmpty() && e.description.isEmpty() && e.invoice.isEmpty() &&
        AskConfirmation(Translate(QStringLiteral("Are you sure you want to add a blank expense record?"))) != Btn::Yes) {
        s.declined = true;
        return s;
    }
    s.amount = AmountBoxText(e.amount);
    s.currency = CurrencyBoxText(e.currency);
    // Read back with the same locale that wrote the box, so no locale leaves the amount unsaved.
    const double amount = std::round(StrToFloatLenient(s.amount, NumberLocale()) * 100.0) / 100.0;
    // Description and Invoice are cut to their column widths. The row ID stays -1 until the ID box
    // is found to name a stored row.
    ExpenseRow row{-1, e.description.left(kMaxExpenseDescription), e.clientID, e.projectID, e.taskID, e.loginID,
                   e.invoice.left(kMaxExpenseInvoice), amount, s.currency.toInt(), e.date};
    const std::optional<qint64> id = StoredID(e.idText);
    // A box that is not "New" must name a stored row. Text that does not read as a number, or an
    // Update that finds no row, both end in the not-found warning with missing set and no ID.
    if (e.idText != NewExpenseText()) {
        row.id = id.value_or(-1);
        if (!id || !Expenses::Update(row)) {
            WarnNotFound(e.idText);
            s.missing = true;
            return s;
        }
        s.id = row.id;
        return s;
    }
    // Insert returns the new row's ID, which Saved then sees as non-negative.
    s.id = Expenses::Insert(row);
    s.isNew = true;
    return s;
}

bool DeleteShownExpense(const QString& idText)
{
    const std::optional<qint64> id = StoredID(idText);
    if (id && Expenses::Delete(*id))
        return true;
    WarnNotFound(idText);
    return false;
}

bool DeleteListedExpense(const QString& idText)
{
    // A "New" or unreadable ID returns false with no question and no warning, unlike
    // DeleteShownExpense.
    const std::optional<qint64> id = StoredID(idText);
    if (!id)
        return false;
    if (AskConfirmation(Translate(QStringLiteral("Are you sure you want to delete record")) + QLatin1Char(' ') + idText +
                        QLatin1Char('?')) != Btn::Yes)
        return false;
    return Expenses::Delete(*id);
}
