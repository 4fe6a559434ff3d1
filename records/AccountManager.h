#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "data/Referential.h"

// The rules of the client, project, task and item managers. One description per table tells
// the shared window what the table has; the windows only show what these rules decide.

enum class ManagerKind { Clients, Projects, Tasks, Items };

enum class FieldKind {
    Text,    // stored as typed
    Rate,    // a lenient number shown with 2 decimals
    Whole,   // a lenient whole number
    Cost,    // a number under the locale's rules, not below 0
    Date,    // a day or none
    Check,   // the Active flag
    Parent,  // the client of a project, the project of a task, picked from a list
};

struct AccountField {
    QString column;
    QString label;  // English, with its accelerator
    FieldKind kind = FieldKind::Text;
    int maxLength = 0;           // 0: no limit beyond the column's
    bool formatOnLeave = false;  // the box is rewritten when the focus leaves it
};

struct AccountMember {
    ManagerKind kind;
    QString windowName;  // "frmManageClient", the name language files know
    QString caption;     // "Manage Clients"
    QString table, key;
    std::vector<AccountField> fields;
    QString noun;        // as the delete questions say it: "client", "Item"
    QString renameNoun;  // as the rename question says it: "Client"
    int helpTopic = 0;
    int listWidth2 = 100;  // the design width of the list's second column
    // Where a changed ID is carried when the user agrees.
    std::vector<LinkedColumn> renames;

    const AccountField* Field(const QString& column) const;
    const AccountField* ParentField() const;
    bool HasActive() const { return Field(QStringLiteral("Active")) != nullptr; }
};

const AccountMember& Member(ManagerKind kind);

// Clients, projects and tasks are closed to a non-administrator while security and
// DataReadOnly are on; the items window opens and then lets such a login only look.
bool MayOpenAccountManager(ManagerKind kind);
bool ItemsReadOnly();

// The quick address test of an e-mail address; blanks around it count against it.
bool QuickAddressOk(const QString& address);

// What a box shows after the focus leaves it, or after the save rewrote it.
QString FormatRateText(const QString& text);
QString FormatWholeText(const QString& text);
QString FormatFieldText(const AccountField& field, const QString& text);

// The boxes of one record, by column: texts as QString, the Active flag as bool, dates as
// QDate (a null QDate for none).
using AccountValues = QHash<QString, QVariant>;

// The stored record of an ID as the boxes show it; nothing when there is no such row.
// Throws DbError.
std::optional<AccountValues> ReadAccount(ManagerKind kind, const QString& id);

struct AccountSave {
    QString oldID;  // the ID of the record being edited; empty for a new one
    QString id;     // the ID box
    AccountValues values;
};

struct SaveResult {
    bool saved = false;
    QString badColumn;  // the box whose text the window selects after a refusal
};

// Checks, asks (carry a changed ID into the linked tables, replace an existing record) and
// stores. The rewritten number boxes come back in edit.values. A refusal has been said; a
// failed write throws DbError after rolling back, leaving the record as it was.
SaveResult SaveAccount(ManagerKind kind, AccountSave& edit);

// Deletes the record: clients, tasks and items alone, projects through the table object so
// the linked time may go too (after its question). False when nothing was deleted; the
// reason has been said, except a failed write, which throws DbError.
bool DeleteAccount(ManagerKind kind, const QString& id);
