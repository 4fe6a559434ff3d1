/*
 * Holds the checks and texts behind the login manager and the assignment managers. SaveLogin trims
 * and validates an edit, then looks up the stored spelling of the name without letter case to
 * decide between refusing a clash, replacing a row after confirmation, or renaming the edited row,
 * and finally hashes and stores. The assignment helpers build captions, labels and help topics
 * from the configured account terms, choose where the user tree gets its logins, and build the
 * tree nodes and the accounts a drop adds.
 */
#include "security/Managers.h"

#include <QHash>
#include <QSet>

#include "base/Prompt.h"
#include "data/store/Logins.h"
#include "security/Passwords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

void WarnAdminsOnly() { Warn(QStringLiteral("Only administrators may view this table.")); }

bool MayManageLogins() { return GateAdmin(); }

// A non-administrator under security with DataReadOnly on gets false; every other case gets true.
bool MayManageAssignments() { return !(RestrictedNotAdmin() && Config->DataReadOnly); }

QString SaveLogin(const LoginEdit& edit)
{
    // A name with blanks around it could not be told from one without in the login list.
    const QString login = edit.loginID.trimmed();
    if (login.isEmpty()) {
        Warn(QStringLiteral("You must enter an ID."));
        return {};
    }
    // Levels are matched exactly, so "a" is refused while "A" and an empty level pass.
    if (!edit.level.isEmpty() && !kSecurityLevels.contains(edit.level)) {
        ShowMessageBox(edit.level + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid security level.")),
                       MsgIcon::Warning);
        return {};
    }
    // Logins compare the typed password without its outer blanks, so such a password could never be used.
    if (HasOuterBlanks(edit.password)) {
        Warn(QStringLiteral("Passwords cannot begin or end with a blank."));
        return {};
    }
    // Names are looked up without letter case, as the login dialog matches them.
    const QString other = Logins::SpellingOf(login);
    QString key;
    // Editing "Ann" into "ANN" passes, since the clash found is the edited row itself; any other
    // match is refused.
    if (!edit.oldLoginID.isEmpty()) {
        if (!other.isEmpty() && other != edit.oldLoginID) {
            Warn(QStringLiteral("Another login already has this ID."));
            return {};
        }
        key = edit.oldLoginID;
    } else {
        if (!other.isEmpty() &&
            AskConfirmation(Translate(QStringLiteral("This record already exists. Do you want to replace it?"))) != Btn::Yes)
            return {};
        // Replacing keeps the stored spelling as the key, so the existing row is overwritten and
        // takes the newly typed name.
        key = other.isEmpty() ? login : other;
    }
    const bool stored = Logins::Find(key).has_value();
    // A new login always gets a hash, so its password is never kept as typed, even when empty.
    const QString hash = edit.password.isEmpty() && stored ? QString() : HashPassword(edit.password);
    // key selects the row to write; login is the name it gets.
    Logins::Save(key, login, hash, edit.level);
    return login;
}

QString AccountTerm(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Client: return Config->ClientTerm;
    case AccountKind::Task: return Config->TaskTerm;
    case AccountKind::Project:
    // Project and Item both use the project term and the project help topic.
    case AccountKind::Item: break;
    }
    return Config->ProjectTerm;
}

QString AssignmentCaption(AccountKind kind)
{
    return Translate(QStringLiteral("Manage User")) + QLatin1Char(' ') + AccountTerm(kind) + Translate(QStringLiteral("s"));
}

QString AssignmentListLabel(AccountKind kind) { return AccountTerm(kind) + QLatin1Char('s'); }

QString AssignmentHint(AccountKind kind)
{
    if (kind == AccountKind::Task)
        return Translate(QStringLiteral("Drag task to a user"));
    return Translate(QStringLiteral("Drag")) + QLatin1Char(' ') + AccountTerm(kind) + QLatin1Char(' ') +
           Translate(QStringLiteral("to a user"));
}

int AssignmentHelpTopic(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Client: return 230;
    case AccountKind::Task: return 250;
    case AccountKind::Project:
    case AccountKind::Item: break;
    }
    return 240;
}

Assignments::LoginSource AssignmentLoginSource()
{
    // Work groups win when LimitToWkgrp and ForceLogin are both on.
    if (SecurityOn() && Config->LimitToWkgrp)
        return Assignments::LoginSource::WorkGroups;
    if (SecurityOn() && Config->ForceLogin)
        return Assignments::LoginSource::Logins;
    return Assignments::LoginSource::Users;
}

std::vector<UserNode> BuildUserNodes(const QStringList& logins,
                                     const std::vector<std::pair<QString, QString>>& assignments)
{
    std::vector<UserNode> nodes;
    nodes.reserve(logins.size());
    QHash<QString, size_t> first;
    for (const QString& login : logins) {
        // value() returns the earlier index on a repeat, so logins {"a", "b", "a"} map "a" to 0
        // and assignment ("a", "X") lands under node 0 while node 2 stays empty. Names match with
        // letter case.
        first.insert(login, first.value(login, nodes.size()));
        nodes.push_back({login, {}});
    }
    for (const auto& [login, account] : assignments) {
        const auto it = first.constFind(login);
        if (it != first.constEnd())
            nodes[*it].accounts << account;
    }
    return nodes;
}

// Shown {"Acme"} and dropped {"ACME", "Beta", "beta"} give {"Beta"}: the first is already shown,
// the last repeats the second.
QStringList AccountsToAdd(const QStringList& shown, const QStringList& dropped)
{
    QSet<QString> seen;
    for (const QString& a : shown)
        seen.insert(a.toUpper());
    QStringList out;
    for (const QString& a : dropped)
        if (!seen.contains(a.toUpper())) {
            seen.insert(a.toUpper());
            out << a;
        }
    return out;
}
