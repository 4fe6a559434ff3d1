#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

// The accounts time is charged to (tables Clients, Projects, Tasks and Items): the one place
// that writes them. Every write is one transaction and is announced through
// DataChanged(table, {}) once committed. Failures throw DbError.

enum class AccountKind { Client, Project, Task, Item };

// What the quick-add accepts: IDs of up to 15 characters, client names of up to 50 and
// other descriptions of up to 30.
constexpr int kMaxAccountID = 15;
constexpr int kMaxClientName = 50;
constexpr int kMaxAccountDescription = 30;

// A new account as the quick-add dialog collects it.
struct NewAccount {
    AccountKind kind = AccountKind::Project;
    QString id;
    QString text;    // a client's name, the description of the others
    double rate = 0;  // an item's cost
    QString parent;   // the client of a project, the project of a task
};

// The table and key column of a kind ("Clients", "ClientID" ...).
QString AccountTable(AccountKind kind);
QString AccountKeyColumn(AccountKind kind);

// The quick-add checks of the ID and text, in the order they run (an ID, not too long, a
// text, not too long); the refusal translated, or empty when the account may be written.
QString CheckNewAccountFields(const NewAccount& account);
// "This client already exists." and the like, translated; empty for an item (the quick-add
// makes none).
QString AccountExistsText(AccountKind kind);
// The typed rate as the quick-add stores it: read leniently, rounded to cents.
double ReadAccountRate(const QString& text);

namespace Accounts {

// Adds an active account. False, with nothing written, when its ID is taken (looked up
// under the write lock).
bool Insert(const NewAccount& account);
// Gives account oldID the ID newID. False, with nothing written, when there is no oldID or
// newID is taken. Rows of other tables keep the old ID.
bool Rename(AccountKind kind, const QString& oldID, const QString& newID);
// Marks the account inactive: the selectors stop offering it, its time records stay.
// False when there is no such account. Items have no active flag and are refused.
bool Deactivate(AccountKind kind, const QString& id);

// The account managers' writes. Their callers announce the change.

// Writes the item stored under key (renamed to id) or, when !exists, appends it; with carry the
// rows linked to a changed key follow it in the same transaction. The tables those rows were in.
QStringList SaveItem(const QString& key, bool exists, const QString& id, const QVariant& description,
                     const QVariant& cost, bool carry);
// A client, project or task, through its table object with the rename and delete rules on it:
// the row stored under key takes the ID and the columns' values, set in the order given, or a
// row is appended; with carry the linked rows follow a changed key in the post's transaction.
// False when the table could not be opened (its error has been told) or a rule refused.
bool SaveThroughRules(AccountKind kind, const QString& key, const QString& id,
                      const std::vector<std::pair<QString, QVariant>>& values, bool carry);
// Deletes the row through its table object, its delete rule first; false when there is none,
// the table could not be opened or a rule refused.
bool DeleteThroughRules(AccountKind kind, const QString& id);
// Deletes the row by a statement; the database's refusal (linked rows) throws DbError.
void Delete(AccountKind kind, const QString& id);

}  // namespace Accounts
