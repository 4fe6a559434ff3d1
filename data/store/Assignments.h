#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "data/store/Accounts.h"

// Which clients, projects or tasks a login may charge (tables UserClients, UserProjects,
// UserTasks): the one place that writes their rows. The Rate column is left alone. Every
// write is one transaction and is announced through DataChanged(table) once committed.
// Failures throw DbError. The kind is a client, project or task (items are not assigned).

namespace Assignments {

QString Table(AccountKind kind);  // "UserClients" ...

// The IDs of the active accounts of the kind, in order.
QStringList ActiveAccounts(AccountKind kind);
// Every (login, account) row, in login order.
std::vector<std::pair<QString, QString>> All(AccountKind kind);

// Where the names of the people come from.
enum class LoginSource { WorkGroups, Logins, Users };
// The LoginID column of the source's table in order, a login once per row.
QStringList LoginsOf(LoginSource source);

// Appends a row for each account the login does not have yet (compared exactly), all in one
// transaction; the number of rows written.
int Add(AccountKind kind, const QString& loginID, const QStringList& accountIDs);
// Removes the login's rows of that account; the number removed.
int Remove(AccountKind kind, const QString& loginID, const QString& accountID);

}  // namespace Assignments
