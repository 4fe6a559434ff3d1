#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "data/store/Accounts.h"
#include "data/store/Assignments.h"

// The rules of the login manager and the assignment manager; the windows only show them.

// The refusal of the Tools menu commands.
void WarnAdminsOnly();
// "Manage &Security": with security on, administrators only.
bool MayManageLogins();
// The assignment managers: refused only to a non-administrator while security and
// DataReadOnly are on (the rule that guards every table of accounts).
bool MayManageAssignments();

// --- Login manager ---

inline const QStringList kSecurityLevels = {QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("U")};

struct LoginEdit {
    QString oldLoginID;  // the login being edited; empty for a new one
    QString loginID;     // as typed
    QString password;    // as typed; empty keeps the stored password of an existing row
    QString level;       // as typed; empty is allowed (counts as 'U' at login)
};

// Checks, asks (replace an existing login) and writes. The saved login's name, or empty
// when the save was refused or declined (the reason has been said). Throws DbError.
QString SaveLogin(const LoginEdit& edit);

// --- Assignment manager ---

// The term of the kind as the firm calls it (ClientTerm ...).
QString AccountTerm(AccountKind kind);
QString AssignmentCaption(AccountKind kind);    // "Manage User Projects"
QString AssignmentListLabel(AccountKind kind);  // "Projects"
QString AssignmentHint(AccountKind kind);       // "Drag Project to a user"
int AssignmentHelpTopic(AccountKind kind);

// Where the user tree takes its logins from: work groups when security and LimitToWkgrp are
// on, else the logins when security and ForceLogin are on, else everyone who started the program.
Assignments::LoginSource AssignmentLoginSource();

// A top-level node of the tree and the accounts shown under it.
struct UserNode {
    QString loginID;
    QStringList accounts;
};
// A node per listed login (a login listed twice gets two); each assignment goes under the
// first node of its login, assignments of logins without a node are left out.
std::vector<UserNode> BuildUserNodes(const QStringList& logins,
                                     const std::vector<std::pair<QString, QString>>& assignments);
// The dropped accounts the node does not show yet (letter case ignored), each once.
QStringList AccountsToAdd(const QStringList& shown, const QStringList& dropped);
