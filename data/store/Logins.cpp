/*
 * Reads and writes the Security table's logins and the SecuritySwitch record. The Logins functions
 * take the connection from DM. Writes that a window makes (Save, Delete) announce Security after
 * committing. The password writes (EnsureAdministrator, SetPasswordHash, ReplacePasswordHash)
 * commit without announcing. SwitchRecord works on a connection the caller passes in: Read counts
 * the switch rows and Write updates them, or inserts one when there are none.
 */
#include "data/store/Logins.h"

#include "base/Clock.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/StampText.h"

namespace {
const QString kTable = QStringLiteral("Security");
}

namespace Logins {

QStringList List()
{
    QStringList names;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID FROM Security ORDER BY LoginID"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<LoginRow> Find(const QString& loginID)
{
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID, Level, Password FROM Security WHERE LoginID = ?"),
                          {loginID});
    if (!q.next())
        return std::nullopt;
    // Only whether a password is stored leaves this function; an empty stored value gives
    // hasPassword false.
    return LoginRow{q.value(0).toString(), q.value(1).toString(), !q.value(2).toString().isEmpty()};
}

QString SpellingOf(const QString& loginID)
{
    // Folded here rather than with SQL UPPER(), which folds ASCII letters only.
    const QString wanted = loginID.toUpper();
    QString found;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID FROM Security ORDER BY LoginID"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        // An exact match wins at once. Otherwise the first case-insensitive match in the query's
        // order is kept: given "BOB" with only "bob" stored, the result is "bob".
        if (name == loginID)
            return name;
        if (found.isEmpty() && name.toUpper() == wanted)
            found = name;
    }
    return found;
}

void Save(const QString& key, const QString& loginID, const QString& passwordHash, const QString& level)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    // key is the stored name before any rename. When it is found, the UPDATE also rewrites LoginID
    // to loginID.
    const bool exists = ScalarSql(db, QStringLiteral("SELECT 1 FROM Security WHERE LoginID = ?"), {key}).isValid();
    // A new row takes passwordHash as given, so an empty one stores an empty password.
    if (!exists)
        ExecSql(db, QStringLiteral("INSERT INTO Security (LoginID, Password, Level) VALUES (?, ?, ?)"),
                {loginID, passwordHash, level});
    else if (passwordHash.isEmpty())
        ExecSql(db, QStringLiteral("UPDATE Security SET LoginID = ?, Level = ? WHERE LoginID = ?"), {loginID, level, key});
    else
        ExecSql(db, QStringLiteral("UPDATE Security SET LoginID = ?, Password = ?, Level = ? WHERE LoginID = ?"),
                {loginID, passwordHash, level, key});
    tx.Commit();
    NotifyDataChanged(kTable);
}

bool Delete(const QString& loginID)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    const int removed = ExecSql(db, QStringLiteral("DELETE FROM Security WHERE LoginID = ?"), {loginID}).numRowsAffected();
    tx.Commit();
    if (removed > 0)
        NotifyDataChanged(kTable);
    return removed > 0;
}

void EnsureAdministrator(const QString& loginID, const std::function<QString()>& firstPasswordHash)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT LoginID, Level FROM Security WHERE LoginID = ?"), {loginID});
    if (!q.next()) {
        // The read statement is finished before the write on the same connection.
        q.finish();
        // firstPasswordHash is called only on this path, when the login is missing.
        ExecSql(db, QStringLiteral("INSERT INTO Security (LoginID, Password, Level) VALUES (?, ?, ?)"),
                {loginID, firstPasswordHash(), QStringLiteral("A")});
    } else if (q.value(1).toString() != QLatin1String("A")) {
        q.finish();
        ExecSql(db, QStringLiteral("UPDATE Security SET Level = ? WHERE LoginID = ?"), {QStringLiteral("A"), loginID});
    }
    q.finish();
    tx.Commit();
}

void SetPasswordHash(const QString& loginID, const QString& passwordHash)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    ExecSql(db, QStringLiteral("UPDATE Security SET Password = ? WHERE LoginID = ?"), {passwordHash, loginID});
    tx.Commit();
}

bool ReplacePasswordHash(const QString& loginID,
                         const std::function<std::optional<QString>(const QString& storedHash)>& newHash)
{
    const QSqlDatabase db = DM->Db();
    TransactionGuard tx(db);
    QString stored;
    {
        QSqlQuery q = ExecSql(db, QStringLiteral("SELECT Password FROM Security WHERE LoginID = ?"), {loginID});
        // Returning here leaves the transaction uncommitted, so nothing is written.
        if (!q.next())
            return false;
        stored = q.value(0).toString();
    }
    const std::optional<QString> hash = newHash(stored);
    if (!hash)
        return false;
    ExecSql(db, QStringLiteral("UPDATE Security SET Password = ? WHERE LoginID = ?"), {*hash, loginID});
    tx.Commit();
    return true;
}

}  // namespace Logins

namespace SwitchRecord {

State Read(const QSqlDatabase& db)
{
    // A database of an older version gets the table when it is opened; until then it knows nothing.
    if (!Engine::HasTables(db, {QStringLiteral("SecuritySwitch")}))
        return State::Never;
    // COUNT separates "no rows" from "rows that say off", since SUM over zero rows gives NULL.
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN SecurityOn THEN 1 ELSE 0 END) FROM SecuritySwitch"));
    if (!q.next() || q.value(0).toInt() == 0)
        return State::Never;
    // Rows added by hand cannot switch it off: one that says on is enough.
    return q.value(1).toInt() > 0 ? State::On : State::Off;
}

void Write(const QSqlDatabase& db, bool on, const QString& changedBy)
{
    // The time is taken before the transaction is opened.
    const QString at = SQLDateTimeLiteral(Now());
    TransactionGuard tx(db);
    // The UPDATE has no WHERE, so every row gets the new state. The INSERT below runs only when no
    // row existed. changedBy is cut to kMaxLoginID characters.
    QSqlQuery q = ExecSql(db, QStringLiteral("UPDATE SecuritySwitch SET SecurityOn = ?, ChangedBy = ?, ChangedAt = ?"),
                          {on, changedBy.left(kMaxLoginID), at});
    if (q.numRowsAffected() <= 0)
        ExecSql(db, QStringLiteral("INSERT INTO SecuritySwitch (SecurityOn, ChangedBy, ChangedAt) VALUES (?, ?, ?)"),
                {on, changedBy.left(kMaxLoginID), at});
    tx.Commit();
}

}  // namespace SwitchRecord
