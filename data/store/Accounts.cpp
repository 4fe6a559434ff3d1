/*
 * Writes the Clients, Projects, Tasks and Items tables and maps each AccountKind to its table and
 * key column, from which every statement here builds its SQL. The quick-add path checks fields
 * with CheckNewAccountFields, then Insert writes under one transaction with the existence check
 * inside it; Rename and Deactivate work the same way and announce only when a row changed. The
 * account managers save through SaveItem, SaveThroughRules or DeleteThroughRules, the latter two
 * via a TTable opened on the key's row, and leave announcing to their callers. Delete issues a
 * bare statement.
 */
#include "data/store/Accounts.h"

#include <QLocale>
#include <cmath>

#include "base/TextNumbers.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Referential.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "settings/Localizer.h"

namespace {
QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

// Any row found yields a valid value, so the key's presence alone decides.
bool Exists(const QSqlDatabase& db, AccountKind kind, const QString& id)
{
    // Table and column come from the kind, never from input.
    return ScalarSql(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(AccountTable(kind), AccountKeyColumn(kind)),
                     {id})
        .isValid();
}
}  // namespace

QString AccountTable(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Client: return QStringLiteral("Clients");
    case AccountKind::Task: return QStringLiteral("Tasks");
    case AccountKind::Item: return QStringLiteral("Items");
    // Project breaks out to the return below, as would any value outside the listed cases.
    case AccountKind::Project: break;
    }
    return QStringLiteral("Projects");
}

QString AccountKeyColumn(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Client: return QStringLiteral("ClientID");
    case AccountKind::Task: return QStringLiteral("TaskID");
    case AccountKind::Item: return QStringLiteral("ItemID");
    case AccountKind::Project: break;
    }
    return QStringLiteral("ProjectID");
}

QString CheckNewAccountFields(const NewAccount& account)
{
    if (account.id.isEmpty())
        return Translate(QStringLiteral("You must enter an ID."));
    if (account.id.size() > kMaxAccountID)
        return Translate(QStringLiteral("The ID field can only be 15 characters or less."));
    if (account.text.isEmpty())
        return Translate(QStringLiteral("You must enter a Description."));
    // Clients get 50 characters, the others 30: a 40-character task description is refused with
    // "The name field can only be 30 characters or less."
    const int limit = account.kind == AccountKind::Client ? kMaxClientName : kMaxAccountDescription;
    if (account.text.size() > limit)
        return Translate(QStringLiteral("The name field can only be")) + QLatin1Char(' ') + QString::number(limit) +
               QLatin1Char(' ') + Translate(QStringLiteral("characters or less."));
    return {};
}

QString AccountExistsText(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Client: return Translate(QStringLiteral("This client already exists."));
    case AccountKind::Task: return Translate(QStringLiteral("This task already exists."));
    case AccountKind::Project: return Translate(QStringLiteral("This project already exists."));
    case AccountKind::Item: break;
    }
    return {};
}

// Text read as 7.125 becomes 712.5, rounds away from zero to 713, and is stored as 7.13.
double ReadAccountRate(const QString& text) { return std::round(StrToFloatLenient(text) * 100.0) / 100.0; }

namespace Accounts {

bool Insert(const NewAccount& a)
{
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    // A taken ID returns before anything is written; the guard is left uncommitted.
    if (Exists(db, a.kind, a.id))
        return false;
    switch (a.kind) {
    case AccountKind::Task:
        ExecSql(db, QStringLiteral("INSERT INTO Tasks (TaskID, Description, Rate, ProjectID) VALUES (?, ?, ?, ?)"),
                {a.id, a.text, a.rate, a.parent});
        break;
    case AccountKind::Client:
        // The address columns start empty rather than NULL, as the client manager keeps them.
        ExecSql(db,
                QStringLiteral("INSERT INTO Clients (ClientID, Name, Contact, Address1, Address2, City, State, "
                               "Country, Postal, Email, Web, Phone, Fax, Rate) "
                               "VALUES (?, ?, '', '', '', '', '', '', '', '', '', '', '', ?)"),
                {a.id, a.text, a.rate});
        break;
    case AccountKind::Item:
        // An item has no parent; its rate is written to Cost.
        ExecSql(db, QStringLiteral("INSERT INTO Items (ItemID, Description, Cost) VALUES (?, ?, ?)"), {a.id, a.text, a.rate});
        break;
    case AccountKind::Project:
        ExecSql(db, QStringLiteral("INSERT INTO Projects (ProjectID, Description, Rate, ClientID) VALUES (?, ?, ?, ?)"),
                {a.id, a.text, a.rate, a.parent});
        break;
    }
    tx.Commit();
    NotifyDataChanged(AccountTable(a.kind));
    return true;
}

bool Rename(AccountKind kind, const QString& oldID, const QString& newID)
{
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    // With the same ID there is nothing to write: true only when the account exists, and nothing
    // is announced.
    if (oldID == newID)
        return Exists(db, kind, oldID);
    if (Exists(db, kind, newID))
        return false;
    const int changed =
        ExecSql(db, QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(AccountTable(kind), AccountKeyColumn(kind)),
                {newID, oldID})
            .numRowsAffected();
    tx.Commit();
    // No row matched oldID; the committed transaction changed nothing.
    if (changed == 0)
        return false;
    NotifyDataChanged(AccountTable(kind));
    return true;
}

bool Deactivate(AccountKind kind, const QString& id)
{
    // Refused before the database is touched.
    if (kind == AccountKind::Item)
        return false;
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    const int changed =
        ExecSql(db, QStringLiteral("UPDATE %1 SET Active=FALSE WHERE %2=?").arg(AccountTable(kind), AccountKeyColumn(kind)),
                {id})
            .numRowsAffected();
    tx.Commit();
    if (changed == 0)
        return false;
    NotifyDataChanged(AccountTable(kind));
    return true;
}

QStringList SaveItem(const QString& key, bool exists, const QString& id, const QVariant& description,
                     const QVariant& cost, bool carry)
{
    const QSqlDatabase db = Db();
    QStringList carried;
    TransactionGuard tx(db);
    if (carry)
        carried = CarryRenameRule(*FindParentRule(QStringLiteral("Items")), key, id);
    // With exists false, key is unused and a new row is inserted under id.
    if (exists)
        ExecSql(db, QStringLiteral("UPDATE Items SET ItemID=?, Description=?, Cost=? WHERE ItemID=?"),
                {id, description, cost, key});
    else
        ExecSql(db, QStringLiteral("INSERT INTO Items (ItemID,Description,Cost) VALUES(?,?,?)"), {id, description, cost});
    tx.Commit();
    return carried;
}

namespace {
// The one row of the key in a table object of its own, with the rename and delete rules on it.
void OpenKeyRow(TTable& t, AccountKind kind, const QString& key)
{
    AttachTableRules(&t);
    // The key is bound as a parameter, so the table object holds only the rows stored under that
    // key.
    t.SetFilterText(AccountKeyColumn(kind) + QStringLiteral(" = ?"), {key});
    t.SetFiltered(true);
    OpenTable(&t);
}
}  // namespace

bool SaveThroughRules(AccountKind kind, const QString& key, const QString& id,
                      const std::vector<std::pair<QString, QVariant>>& values, bool carry)
{
    TTable t(AccountTable(kind), Db());
    OpenKeyRow(t, kind, key);
    if (!t.Active())
        return false;
    // The caller asked already: the linked rows follow that answer, in the post's transaction.
    t.KeyChanged = [carry](const QVariant&, const QVariant&) { return carry; };
    // A key with no stored row gets a newly appended row, so a missing key inserts.
    const int row = t.rowCount() > 0 ? 0 : t.Append();
    t.SetValue(row, AccountKeyColumn(kind), id);
    for (const auto& [column, value] : values)
        t.SetValue(row, column, value);
    return t.Post();
}

bool DeleteThroughRules(AccountKind kind, const QString& id)
{
    TTable t(AccountTable(kind), Db());
    OpenKeyRow(t, kind, id);
    // Short-circuits: with no open table or no row, false is returned without calling DeleteRow.
    return t.Active() && t.rowCount() > 0 && t.DeleteRow(0);
}

void Delete(AccountKind kind, const QString& id)
{
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    // Unlike the writes above, nothing is announced after committing.
    ExecSql(db, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(AccountTable(kind), AccountKeyColumn(kind)), {id});
    tx.Commit();
}

}  // namespace Accounts
