/*
 * Holds a fixed list of seven parent-table rules and hooks them onto table objects, or hooks the
 * audit handlers onto TimeHist. A rule's probe decides whether a key is in use. A delete then asks
 * the host, makes the safety backup and removes the linked rows in one transaction. A rename is
 * asked about first by AgreeRenameRule and carried later by CarryRenameRule inside the caller's
 * transaction. The host callbacks live in one static ParentRuleHost; TimeHist hooks move
 * DM->wChangeHistoryRecord through 1 on insert, 2 on edit and 0 after posting.
 */
#include "data/Referential.h"

#include <QSqlQuery>

#include "data/AuditLog.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/Table.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// Builds a ParentRule from positional arguments, so the list below can write each rule as one
// call; of the seven rules, only Currencies passes true for numericKey.
ParentRule Rule(QString table, QString key, LinkedColumn probe, QString deleteQuestion, std::vector<LinkedColumn> deletes,
                QString renameQuestion, std::vector<LinkedColumn> renames, bool numericKey = false)
{
    return ParentRule{std::move(table), std::move(key),     std::move(probe),   std::move(deleteQuestion),
                      std::move(deletes), std::move(renameQuestion), std::move(renames), numericKey};
}

// The host is a function-local static, so it exists before SetParentRuleHost is first called and
// is shared by all rules.
ParentRuleHost& Host()
{
    static ParentRuleHost host;
    return host;
}

// A Yes needs both a set callback and its true answer. With no callback, every rule stops before
// changing anything.
bool Agrees(const QString& question) { return Host().agrees && Host().agrees(question); }

// A numeric key is trimmed and converted, so " 42 " binds as the number 42. Other keys bind as
// their string form.
QVariant Bound(const ParentRule& rule, const QVariant& key)
{
    if (rule.numericKey)
        return QVariant(key.toString().trimmed().toLongLong());
    return QVariant(key.toString());
}

}  // namespace

void SetParentRuleHost(ParentRuleHost host) { Host() = std::move(host); }

void MakeSafetyBackup()
{
    if (Host().safetyBackup)
        Host().safetyBackup();
}

const std::vector<ParentRule>& ParentRules()
{
    // The list is built once. The delete and rename lists match in every rule except Invoices,
    // whose rename moves only TimeHist. Clients reaches Invoices through its Client column.
    static const std::vector<ParentRule> rules = {
        Rule("Projects", "ProjectID", {"TimeHist", "ProjectID"},
             "Do you wish to delete all records containing this project in all linked tables as well?",
             {{"TimeHist", "ProjectID"}, {"UserProjects", "ProjectID"}, {"Estimate", "ProjectID"},
              {"Expenses", "ProjectID"}, {"Tasks", "ProjectID"}},
             "Do you wish to change this project in all linked tables as well?",
             {{"TimeHist", "ProjectID"}, {"UserProjects", "ProjectID"}, {"Estimate", "ProjectID"},
              {"Expenses", "ProjectID"}, {"Tasks", "ProjectID"}}),
        Rule("Tasks", "TaskID", {"TimeHist", "TaskID"},
             "Do you wish to delete all records containing this task in all linked tables as well?",
             {{"TimeHist", "TaskID"}, {"UserTasks", "TaskID"}, {"Estimate", "TaskID"}, {"Expenses", "TaskID"}},
             "Do you wish to change this task in all linked tables as well?",
             {{"TimeHist", "TaskID"}, {"UserTasks", "TaskID"}, {"Estimate", "TaskID"}, {"Expenses", "TaskID"}}),
        Rule("Clients", "ClientID", {"TimeHist", "ClientID"},
             "Do you wish to delete all records containing this client in all linked tables as well?",
             {{"TimeHist", "ClientID"}, {"Estimate", "ClientID"}, {"Expenses", "ClientID"}, {"Invoices", "Client"},
              {"Projects", "ClientID"}},
             "Do you wish to change this client in all linked tables as well?",
             {{"TimeHist", "ClientID"}, {"Estimate", "ClientID"}, {"Expenses", "ClientID"}, {"Invoices", "Client"},
              {"Projects", "ClientID"}}),
        Rule("Currencies", "Currency", {"Expenses", "Currency"},
             "Do you wish to delete all records containing this currency in all linked tables as well?",
             {{"Expenses", "Currency"}}, "Do you wish to update all expense records of this currency as well?",
             {{"Expenses", "Currency"}}, true),
        Rule("Programs", "Program", {"ProgramTime", "Program"},
             "Do you wish to delete all time records of this program as well?", {{"ProgramTime", "Program"}},
             "Do you wish to update all time records of this program as well?", {{"ProgramTime", "Program"}}),
        Rule("Invoices", "Invoice", {"TimeHist", "Invoice"},
             "Do you wish to delete all records containing this invoice in all linked tables as well?",
             {{"TimeHist", "Invoice"}, {"Expenses", "Invoice"}, {"ProgramTime", "Invoice"}},
             "Do you wish to update all time records of this invoice as well?", {{"TimeHist", "Invoice"}}),
        Rule("Items", "ItemID", {"TimeHist", "Item"},
             "Do you wish to delete all records containing this item in all linked tables as well?",
             {{"TimeHist", "Item"}}, "Do you wish to update all time records of this item as well?",
             {{"TimeHist", "Item"}}),
    };
    // FindParentRule and the table hooks keep pointers into this static vector, which lives until
    // the program ends.
    return rules;
}

const ParentRule* FindParentRule(const QString& table)
{
    // Names match without regard to case, and the first matching rule wins.
    for (const ParentRule& r : ParentRules())
        if (r.table.compare(table, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

bool KeyIsReferenced(const ParentRule& rule, const QVariant& key)
{
    // Table and column names come from the fixed rules and are written into the SQL; the key
    // itself is bound.
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(rule.probe.table, rule.probe.column);
    QVariantList values{Bound(rule, key)};
    // The probe table object's login filter: a login restricted to its own rows is asked only
    // about those.
    if (DM) {
        const TTable* probe = DM->Table(rule.probe.table);
        // The filter is added in parentheses, so any OR inside it cannot loosen the key condition.
        // Its values follow the key in the order of the placeholders.
        if (probe->Filtered() && !probe->FilterText().isEmpty()) {
            sql += QStringLiteral(" AND (") + probe->FilterText() + QLatin1Char(')');
            values += probe->FilterValues();
        }
    }
    // Only whether a row exists matters; next() is true when one came back.
    sql += QStringLiteral(" LIMIT 1");
    QSqlQuery q = ExecSqlList(DM->Db(), sql, values);
    return q.next();
}

void RunDeleteRule(const ParentRule& rule, const QVariant& key)
{
    // No question is asked when no visible row names the key, and on No nothing changes.
    if (!KeyIsReferenced(rule, key))
        return;
    if (!Agrees(Translate(rule.deleteQuestion)))
        return;
    MakeSafetyBackup();
    const QVariant value = Bound(rule, key);
    // If any DELETE throws before Commit, the guard rolls back and the exception leaves the hook,
    // so the parent row is not deleted.
    TransactionGuard tx(DM->Db());
    for (const LinkedColumn& link : rule.deletes)
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(link.table, link.column), {value});
    tx.Commit();
    // The flag and the change notices follow the commit, so they are never raised for rolled-back
    // deletes.
    Config->CascadedDeletes = true;
    for (const LinkedColumn& link : rule.deletes)
        NotifyDataChanged(link.table);
}

bool AgreeRenameRule(const ParentRule& rule)
{
    if (!Agrees(Translate(rule.renameQuestion)))
        return false;
    MakeSafetyBackup();
    return true;
}

QStringList CarryRenameRule(const ParentRule& rule, const QVariant& oldKey, const QVariant& newKey)
{
    const QVariant from = Bound(rule, oldKey), to = Bound(rule, newKey);
    QStringList tables;
    for (const LinkedColumn& link : rule.renames) {
        // The same column fills both placeholders, with to in SET and from in WHERE. The list
        // returns each table once in first-seen order; for Projects that is TimeHist,
        // UserProjects, Estimate, Expenses, Tasks.
        ExecSql(DM->Db(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(link.table, link.column), {to, from});
        if (!tables.contains(link.table))
            tables << link.table;
    }
    return tables;
}

void AttachTableRules(TTable* table)
{
    if (const ParentRule* rule = FindParentRule(table->Name())) {
        table->KeyColumn = rule->key;
        // This hook always answers true. On No the linked rows stay and the parent is still
        // deleted; a failed delete throws instead.
        table->BeforeDelete = [table, rule](int row) {
            RunDeleteRule(*rule, table->Value(row, rule->key));
            return true;
        };
        // Both keys are ignored here; the rows are moved only later, through CarryKey.
        table->KeyChanged = [rule](const QVariant&, const QVariant&) { return AgreeRenameRule(*rule); };
        table->CarryKey = [rule](const QVariant& oldKey, const QVariant& newKey) {
            return CarryRenameRule(*rule, oldKey, newKey);
        };
        // A parent table gets only its rule hooks. TimeHist is not a parent, so it reaches the
        // audit hooks below.
        return;
    }
    if (table->Name() != QLatin1String("TimeHist"))
        return;
    table->BeforeEdit = [table](int row) {
        const QSqlRecord rec = table->record(row);
        // A printed record is locked: false refuses the edit before anything is logged.
        if (PrintedRecordLocked(rec))
            return false;
        // The record is logged as it stood before the edit.
        LogTimeHistoryChange(AuditKind::EditedFrom, rec);
        return true;
    };
    table->AfterEdit = [](int) { DM->wChangeHistoryRecord = 2; };
    table->BeforeInsert = [] { DM->wChangeHistoryRecord = 1; };
    table->BeforePost = [table](int row) {
        // wChangeHistoryRecord holds 1 after an insert began or 2 after an edit, and picks the
        // logged kind.
        LogTimeHistoryChange(PostKind(DM->wChangeHistoryRecord), table->record(row));
        return true;
    };
    table->AfterPost = [] { DM->wChangeHistoryRecord = 0; };
    table->BeforeDelete = [table](int row) {
        LogTimeHistoryChange(AuditKind::Deleted, table->record(row));
        return true;
    };
    // Only a non-null Comments value is shown through CommentDisplayText; other columns and nulls
    // pass unchanged.
    table->DisplayText = [table](int column, const QVariant& value) {
        if (column == table->fieldIndex(QStringLiteral("Comments")) && !value.isNull())
            return QVariant(CommentDisplayText(value.toString()));
        return value;
    };
}
