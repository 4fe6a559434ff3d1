/*
 * Describes the four account tables (clients, projects, tasks, items) as static AccountMember
 * records and reads, checks, stores and deletes their rows for the shared manager window. Member()
 * builds these descriptions once and indexes them by ManagerKind, so ReadAccount, SaveAccount and
 * DeleteAccount all take their table, key and columns from it. SaveAccount runs its checks and
 * questions in a fixed order and rewrites the number boxes in place. It then hands the values to
 * the Accounts store, through the referential rules or, for items, through SaveItem. Every
 * successful save or delete ends with NotifyDataChanged on the member's table.
 */
#include "records/AccountManager.h"

#include <QLocale>
#include <QSqlRecord>

#include "base/Prompt.h"
#include "base/TextNumbers.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Referential.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/Accounts.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// Builds a text field limited to maxLength characters; text fields are never rewritten when the
// focus leaves them.
AccountField Text(const char* column, const char* label, int maxLength)
{
    return {QString::fromLatin1(column), QString::fromLatin1(label), FieldKind::Text, maxLength, false};
}
// Builds a non-text field with no length limit; formatOnLeave decides whether the box is rewritten
// when the focus leaves it.
AccountField Field(const char* column, const char* label, FieldKind kind, bool formatOnLeave = false)
{
    return {QString::fromLatin1(column), QString::fromLatin1(label), kind, 0, formatOnLeave};
}

// The columns a changed ID is carried into come from the table's parent rule; a table without one
// gets an empty list.
std::vector<LinkedColumn> RenamesOf(const QString& table)
{
    const ParentRule* rule = FindParentRule(table);
    return rule ? rule->renames : std::vector<LinkedColumn>{};
}

// The vector's order must match the ManagerKind enum (Clients, Projects, Tasks, Items), because
// Member indexes it by the enum's value. By the member's layout, the two numbers after the nouns
// are the help topic and the design width of the list's second column.
std::vector<AccountMember> MakeMembers()
{
    std::vector<AccountMember> m(4);
    m[0] = {ManagerKind::Clients, QStringLiteral("frmManageClient"), QStringLiteral("Manage Clients"),
            QStringLiteral("Clients"), QStringLiteral("ClientID"),
            {Text("Name", "N&ame:", 50), Text("Contact", "&Contact:", 50), Text("Address1", "Address &1:", 40),
             Text("Address2", "Address &2:", 40), Text("City", "C&ity:", 15), Text("State", "S&tate:", 15),
             Text("Country", "Co&untry:", 15), Text("Postal", "&Postal:", 15), Text("Email", "E-&Mail:", 50),
             Text("Web", "&Web:", 50), Text("Phone", "Phone:", 20), Text("Fax", "&Fax:", 20),
             Field("Rate", "&Rate:", FieldKind::Rate, true), Field("DepositHours", "Deposit hours:", FieldKind::Whole, true),
             Field("Active", "Acti&ve", FieldKind::Check)},
            QStringLiteral("client"), QStringLiteral("Client"), 140, 175, RenamesOf(QStringLiteral("Clients"))};
    m[1] = {ManagerKind::Projects, QStringLiteral("frmManageProjects"), QStringLiteral("Manage Projects"),
            QStringLiteral("Projects"), QStringLiteral("ProjectID"),
            {Text("Description", "Descr&iption:", 40), Field("Rate", "&Rate:", FieldKind::Rate, true),
             Field("ClientID", "Client ID:", FieldKind::Parent), Field("DepositHours", "Deposit Ho&urs:", FieldKind::Whole),
             Field("Active", "Acti&ve", FieldKind::Check)},
            QStringLiteral("project"), QStringLiteral("Project"), 190, 100, RenamesOf(QStringLiteral("Projects"))};
    m[2] = {ManagerKind::Tasks, QStringLiteral("frmManageTasks"), QStringLiteral("Manage Tasks"),
            QStringLiteral("Tasks"), QStringLiteral("TaskID"),
            {Text("Description", "Descr&iption:", 40), Field("Rate", "&Rate:", FieldKind::Rate, true),
             Field("ProjectID", "Project ID:", FieldKind::Parent), Field("Priority", "&Priority:", FieldKind::Whole, true),
             Field("IssueDate", "Iss&ue date:", FieldKind::Date), Field("CompleteDate", "&Complete date:", FieldKind::Date),
             Field("Active", "Acti&ve", FieldKind::Check)},
            QStringLiteral("task"), QStringLiteral("Task"), 210, 100, RenamesOf(QStringLiteral("Tasks"))};
    m[3] = {ManagerKind::Items, QStringLiteral("frmManageItems"), QStringLiteral("Manage Items"),
            QStringLiteral("Items"), QStringLiteral("ItemID"),
            {Text("Description", "Descr&iption:", 40), Field("Cost", "&Cost:", FieldKind::Cost)},
            QStringLiteral("Item"), QStringLiteral("Item"), 170, 100, RenamesOf(QStringLiteral("Items"))};
    return m;
}

QSqlDatabase Db() { return DM->Db(); }

QLocale NumberLocale()
{
    // Group separators would end the lenient reading of the box at its first thousand.
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// Existence is read as a valid first value of SELECT 1 for this key.
bool KeyExists(const AccountMember& m, const QString& id)
{
    // Table and column come from the member description, never from input.
    return ScalarSql(Db(), QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(m.table, m.key), {id}).isValid();
}

// Items, and any value the switch does not name, fall through to the item question.
QString RenameQuestion(ManagerKind kind)
{
    switch (kind) {
    case ManagerKind::Clients: return Translate(QStringLiteral("Update all linked tables with this changed Client?"));
    case ManagerKind::Projects: return Translate(QStringLiteral("Update all linked tables with this changed Project?"));
    case ManagerKind::Tasks: return Translate(QStringLiteral("Update all linked tables with this changed Task?"));
    case ManagerKind::Items: break;
    }
    return Translate(QStringLiteral("Update all linked tables with this changed Item?"));
}

QString Value(const AccountValues& v, const QString& column) { return v.value(column).toString(); }

// What a box holds as the column stores it.
QVariant StoredValue(const AccountField& f, const AccountValues& values)
{
    const QVariant v = values.value(f.column);
    switch (f.kind) {
    // Rates and whole numbers are read leniently, as the boxes' own formatting reads them. A cost
    // uses the locale's strict reading, which yields 0 for text it cannot parse.
    case FieldKind::Rate: return StrToFloatLenient(v.toString(), NumberLocale());
    case FieldKind::Whole: return StrToIntLenient(v.toString());
    case FieldKind::Cost: return NumberLocale().toDouble(v.toString());
    case FieldKind::Check: return v.toBool();
    case FieldKind::Date: {
        const QDate d = v.toDate();
        // An empty or invalid day is stored as a null value typed as QDate, not as an invalid
        // date.
        return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
    }
    case FieldKind::Text:
    case FieldKind::Parent: break;
    }
    // Text and parent IDs are stored as their text.
    return v.toString();
}

// Null gives an empty box. A value that converts to a number is shown in its shortest form without
// group separators, so a stored 12.50 shows as 12.5 under a dot locale. Anything else shows as its
// own text.
QString NumberText(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? NumberLocale().toString(d, 'g', QLocale::FloatingPointShortest) : v.toString();
}

// Projects, and any value outside the switch, map to AccountKind::Project.
AccountKind KindOf(ManagerKind kind)
{
    switch (kind) {
    case ManagerKind::Clients: return AccountKind::Client;
    case ManagerKind::Tasks: return AccountKind::Task;
    case ManagerKind::Items: return AccountKind::Item;
    case ManagerKind::Projects: break;
    }
    return AccountKind::Project;
}

// Collects the stored value of every described column and lets the Accounts store apply the
// referential rules. key is the row being replaced and edit.id the ID it ends with, so the two
// differ on a rename.
bool StoreThroughTable(ManagerKind kind, const AccountMember& m, const AccountSave& edit, const QString& key, bool carry)
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const AccountField& f : m.fields)
        values.emplace_back(f.column, StoredValue(f, edit.values));
    return Accounts::SaveThroughRules(KindOf(kind), key, edit.id, values, carry);
}

// Items go through their own store call, which takes only description and cost. It returns the
// tables a changed ID was carried into, and each of those is announced as changed.
void StoreItem(const AccountMember& m, const AccountSave& edit, const QString& key, bool exists, bool carry)
{
    // The item description always holds a Cost field, so this lookup finds one.
    const AccountField& cost = *m.Field(QStringLiteral("Cost"));
    const QStringList carried = Accounts::SaveItem(key, exists, edit.id, Value(edit.values, QStringLiteral("Description")),
                                                   StoredValue(cost, edit.values), carry);
    for (const QString& table : carried)
        NotifyDataChanged(table);
}

}  // namespace

// Linear search by column name; null when the member has no such column.
const AccountField* AccountMember::Field(const QString& column) const
{
    for (const AccountField& f : fields)
        if (f.column == column)
            return &f;
    return nullptr;
}

// The first Parent field; clients and items have none, so they get null.
const AccountField* AccountMember::ParentField() const
{
    for (const AccountField& f : fields)
        if (f.kind == FieldKind::Parent)
            return &f;
    return nullptr;
}

// Built on first use and kept for the program's life, so the returned references stay valid.
const AccountMember& Member(ManagerKind kind)
{
    static const std::vector<AccountMember> members = MakeMembers();
    return members[static_cast<size_t>(kind)];
}

// Viewing only, when a restricted non-administrator login meets the DataReadOnly setting.
bool ItemsReadOnly() { return RestrictedNotAdmin() && Config->DataReadOnly; }

// Items always open; the other three open only while ItemsReadOnly is false.
bool MayOpenAccountManager(ManagerKind kind) { return kind == ManagerKind::Items || !ItemsReadOnly(); }

bool QuickAddressOk(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return false;
    static const QStringList refused = {QStringLiteral(" "), QStringLiteral("ä"), QStringLiteral("ö"), QStringLiteral("ü"),
                                        QStringLiteral("ß"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("),
                                        QStringLiteral(")"), QStringLiteral(":"), QStringLiteral("..")};
    for (const QString& r : refused)
        if (address.contains(r))
            return false;
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == a.size() - 1 || a.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    const QString domain = a.mid(at + 1);
    if (domain.size() < 2)
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot > 0 && dot != domain.size() - 1;
}

// Reads the text leniently and writes it with exactly two decimals and no group separator, so
// 1234.5 comes back as 1234.50 under a dot locale.
QString FormatRateText(const QString& text)
{
    const QLocale loc = NumberLocale();
    return loc.toString(StrToFloatLenient(text, loc), 'f', 2);
}

// Whole numbers are written by QString::number, without any locale separators.
QString FormatWholeText(const QString& text) { return QString::number(StrToIntLenient(text)); }

// Text, date, check, cost and parent boxes keep their text as typed.
QString FormatFieldText(const AccountField& field, const QString& text)
{
    switch (field.kind) {
    case FieldKind::Rate: return FormatRateText(text);
    case FieldKind::Whole: return FormatWholeText(text);
    default: return text;
    }
}

// Returns nothing when the key matches no row. Each described column is converted to the form its
// box shows: checks to bool, dates to QDate from the stored text, rates and costs to short number
// text, and everything else to text, with NULL as empty.
std::optional<AccountValues> ReadAccount(ManagerKind kind, const QString& id)
{
    const AccountMember& m = Member(kind);
    QSqlQuery q = ExecSql(Db(), QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(m.table, m.key), {id});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord rec = q.record();
    AccountValues values;
    for (const AccountField& f : m.fields) {
        const QVariant v = rec.value(f.column);
        switch (f.kind) {
        case FieldKind::Check: values.insert(f.column, v.toBool()); break;
        case FieldKind::Date: values.insert(f.column, SQLTextToDate(Engine::StoredText(v))); break;
        case FieldKind::Rate:
        case FieldKind::Cost: values.insert(f.column, NumberText(v)); break;
        default: values.insert(f.column, v.isNull() ? QString() : v.toString()); break;
        }
    }
    return values;
}

SaveResult SaveAccount(ManagerKind kind, AccountSave& edit)
{
    const AccountMember& m = Member(kind);
    const QString kDescription = QStringLiteral("Description");
    // An empty item cost becomes 0 before the checks, so it passes the cost test below.
    if (kind == ManagerKind::Items && Value(edit.values, QStringLiteral("Cost")).isEmpty())
        edit.values.insert(QStringLiteral("Cost"), QStringLiteral("0"));
    // An ID of blanks alone could not be told from none in the lists.
    if (edit.id.trimmed().isEmpty()) {
        Warn(QStringLiteral("You must enter an ID."));
        return {false, m.key};
    }
    if (kind == ManagerKind::Clients) {
        const QString mail = Value(edit.values, QStringLiteral("Email"));
        if (!mail.isEmpty() && !QuickAddressOk(mail)) {
            Warn(QStringLiteral("This is not a valid email address."));
            return {false, QStringLiteral("Email")};
        }
    }
    // With names first, a record without its description would show as a blank row.
    const bool needsDescription = kind == ManagerKind::Items ||
                                  ((kind == ManagerKind::Projects || kind == ManagerKind::Tasks) && !Config->IDsInFirstColumn);
    if (needsDescription && Value(edit.values, kDescription).trimmed().isEmpty()) {
        Warn(QStringLiteral("You must enter a description."));
        return {false, kDescription};
    }
    if (kind == ManagerKind::Items) {
        const QString cost = Value(edit.values, QStringLiteral("Cost"));
        bool ok = false;
        // A cost must parse strictly under the locale and be at least 0; '-1' or '12abc' is
        // refused and its box selected.
        const double value = NumberLocale().toDouble(cost, &ok);
        if (!ok || value < 0) {
            ShowMessageBox(cost + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid cost.")), MsgIcon::Warning);
            return {false, QStringLiteral("Cost")};
        }
    }
    // Rates and whole numbers are rewritten into their display form here. Because edit is a
    // reference, the window gets the rewritten texts back even if a later step refuses.
    for (const AccountField& f : m.fields)
        if (f.kind == FieldKind::Rate || f.kind == FieldKind::Whole)
            edit.values.insert(f.column, FormatFieldText(f, Value(edit.values, f.column)));

    // A rename is an edit whose ID box differs from the ID it was opened with. For example, oldID
    // 'C1' and id 'C2' give rename true and key 'C1', the row to be rewritten.
    const bool rename = !edit.oldID.isEmpty() && edit.oldID != edit.id;
    const QString key = edit.oldID.isEmpty() ? edit.id : edit.oldID;
    if (rename) {
        // Renaming onto another record would merge their time before the store failed.
        if (KeyExists(m, edit.id)) {
            Warn(QStringLiteral("Another record already has this ID."));
            return {false, m.key};
        }
    }
    // Asked once; the linked rows then move in the transaction that stores the record.
    const bool carry = rename && AskConfirmation(RenameQuestion(kind)) == Btn::Yes;
    // A safety backup is made only when linked rows are about to be moved.
    if (carry)
        MakeSafetyBackup();
    // For a new record the key is the typed ID, so an existing row means a replace, which is asked
    // about below; for an edit that question is skipped.
    const bool exists = KeyExists(m, key);
    if (exists && edit.oldID.isEmpty() &&
        AskConfirmation(Translate(QStringLiteral("This record already exists. Do you want to replace it?"))) != Btn::Yes)
        return {};
    if (kind == ManagerKind::Items)
        StoreItem(m, edit, key, exists, carry);
    else if (!StoreThroughTable(kind, m, edit, key, carry))
        return {};
    NotifyDataChanged(m.table);
    return {true, {}};
}

bool DeleteAccount(ManagerKind kind, const QString& id)
{
    const AccountMember& m = Member(kind);
    // Nothing is deleted for an empty ID.
    if (id.isEmpty())
        return false;
    switch (kind) {
    case ManagerKind::Projects:
        // Projects go through the referential rules, which may refuse; that refusal returns false
        // without notifying.
        if (!Accounts::DeleteThroughRules(AccountKind::Project, id))
            return false;
        break;
    case ManagerKind::Tasks:
        // A task still referenced elsewhere makes the store throw; the DbError becomes a message
        // and false instead of reaching the caller.
        try {
            Accounts::Delete(KindOf(kind), id);
        } catch (const DbError&) {
            ShowMessageBox(QStringLiteral("This record cannot be deleted due to links to other tables. You must delete all "
                                          "records in the other tables that reference this ID field first."),
                           MsgIcon::Warning);
            return false;
        }
        break;
    case ManagerKind::Clients:
    // Clients and items are deleted directly; a DbError here reaches the caller.
    case ManagerKind::Items: Accounts::Delete(KindOf(kind), id); break;
    }
    NotifyDataChanged(m.table);
    return true;
}
