#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Table Security as the login manager keeps it: the one place that writes its rows from a
// window. Passwords arrive already hashed. Every write is one transaction and is announced
// through DataChanged("Security") once committed. Failures throw DbError.

// The widths of the columns a person types into.
constexpr int kMaxLoginID = 30;
constexpr int kMaxLoginLevel = 1;

struct LoginRow {
    QString loginID;
    QString level;
    bool hasPassword = false;  // the stored form itself never leaves this file
};

namespace Logins {

// Every login, in order.
QStringList List();
// The row of a login, its name compared exactly.
std::optional<LoginRow> Find(const QString& loginID);
// The stored spelling of a login whose name differs from the given one in letter case only
// (or is the same); empty when there is none.
QString SpellingOf(const QString& loginID);

// Writes the row stored under key (renaming it to row.loginID), or appends one when there is
// none. An empty passwordHash keeps the stored password; a new row then gets none.
void Save(const QString& key, const QString& loginID, const QString& passwordHash, const QString& level);
// False when there was no such row.
bool Delete(const QString& loginID);

// The password rows the login itself writes; not announced, as no list shows them.
// The built-in login: added, with firstPasswordHash() (asked only then), when it is missing, and
// given level "A" when it has another; one transaction.
void EnsureAdministrator(const QString& loginID, const std::function<QString()>& firstPasswordHash);
// Stores the login's password hash (a stored hash of an older form made anew).
void SetPasswordHash(const QString& loginID, const QString& passwordHash);
// Under the write lock: newHash sees the stored hash and gives the hash to store, or none to
// leave it. False when there is no such login or newHash gave none.
bool ReplacePasswordHash(const QString& loginID,
                         const std::function<std::optional<QString>(const QString& storedHash)>& newHash);

}  // namespace Logins

// The security switch as the database records it (table SecuritySwitch). Anyone who may write
// the data folder can delete the switch file; the record cannot be, so a missing file does not
// turn security off.
namespace SwitchRecord {

enum class State {
    Never,  // security was never switched on here (no record)
    On,
    Off,    // switched off by an administrator
};
// Throws DbError when the record cannot be read.
State Read(const QSqlDatabase& db);
// Records the switch and who changed it, in one transaction. Throws DbError.
void Write(const QSqlDatabase& db, bool on, const QString& changedBy);

}  // namespace SwitchRecord
