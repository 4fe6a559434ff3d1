#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TTable;

// The rename and delete rules of the seven parent tables: the database declares no links, so
// the program offers to carry a changed or deleted key into the tables that name it.

// A table and column that name a parent's key.
struct LinkedColumn {
    QString table, column;
};

struct ParentRule {
    QString table, key;
    LinkedColumn probe;             // a row here is what makes the rule ask
    QString deleteQuestion;
    std::vector<LinkedColumn> deletes;  // in the order they run
    QString renameQuestion;
    std::vector<LinkedColumn> renames;
    bool numericKey = false;        // the currency number is bound as a number
};

// What the rules need from above: the program asks their questions and makes their safety
// backup. Without it every question is answered No.
struct ParentRuleHost {
    std::function<bool(const QString& question)> agrees;  // the question, translated; true on Yes
    std::function<void()> safetyBackup;                   // a silent backup before linked rows change
};
void SetParentRuleHost(ParentRuleHost host);
// The host's silent backup, made before linked rows change.
void MakeSafetyBackup();

const std::vector<ParentRule>& ParentRules();
// The rule of a parent table, or null for any other table.
const ParentRule* FindParentRule(const QString& table);

// Whether a time record (program time for programs, expenses for currencies) the login may
// see names the key: the probe table object's per-login filter applies.
bool KeyIsReferenced(const ParentRule& rule, const QVariant& key);
// Before a parent row is deleted: when the key is referenced, has the host ask, and on Yes makes
// the safety backup and deletes the linked rows in one transaction. Throws DbError (after rolling back)
// when a statement fails, so the parent row stays.
void RunDeleteRule(const ParentRule& rule, const QVariant& key);
// When a stored parent row's key changes: has the host ask the rename question; on Yes makes the
// safety backup and answers true. Nothing is moved yet.
bool AgreeRenameRule(const ParentRule& rule);
// Moves the linked rows from the old key to the new one. Runs inside the caller's transaction,
// the one that writes the parent row, so both commit or neither; the tables it changed.
QStringList CarryRenameRule(const ParentRule& rule, const QVariant& oldKey, const QVariant& newKey);

// Hooks the rules onto a table object: the parent rules, and on TimeHist the printed-record
// lock, the audit log and the short comment.
void AttachTableRules(TTable* table);
