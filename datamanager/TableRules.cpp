/*
 * Decides what each login may see and change in the data manager and carries out the edits the
 * window asks for. Row edits (paste, delete, cell update) open a private TTable over just the rows
 * a condition selects, with the table's rules attached, so each change passes the same rules as
 * the program's own edits; whole-table work (delete all, replace all, export) instead works on the
 * rows VisibleRows gives. Every change first checks IsReadOnly, which reads the flags
 * ApplyReadOnly set on the shared DM table objects, and a successful change ends with
 * NotifyDataChanged. Refusals are thrown as std::runtime_error carrying the translated message.
 */
#include "datamanager/TableRules.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

#include "data/CsvWriter.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/ReadOnlySql.h"
#include "data/Referential.h"
#include "data/Sql.h"
#include "data/SqlScriptText.h"
#include "data/Table.h"
#include "data/TableUpkeep.h"
#include "datamanager/DataQuestions.h"
#include "security/Passwords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/LangFile.h"
#include "settings/Localizer.h"

namespace TableRules {

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// The window catches this and shows the message; the exception carries the text already
// translated.
[[noreturn]] void Refuse(const QString& message) { throw std::runtime_error(message.toStdString()); }

std::vector<ColumnInfo> Columns(const QString& table) { return TableColumns(table); }

// Only the Password column of Security counts, in any letter case; values there are stored as
// hashes.
bool IsPassword(const QString& table, const QString& column)
{
    return table == QLatin1String("Security") && column.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// What a table column is given for a typed or pasted text; invalid (NULL) for an empty text.
QVariant Typed(const QString& table, const ColumnInfo& c, const QString& text)
{
    // An empty text becomes NULL rather than an empty string or zero.
    if (text.isEmpty())
        return {};
    switch (c.kind) {
    case ColumnKind::Boolean: {
        // Any text other than true, 1, yes, y or t (any case, blanks trimmed) is false, so "no"
        // and "2" both give false.
        const QString t = text.trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes") ||
               t == QLatin1String("y") || t == QLatin1String("t");
    }
    case ColumnKind::Integer: {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        // A text that is not a whole number, such as "12x", is passed on as text for the database
        // to take or refuse.
        return ok ? QVariant(n) : QVariant(text);
    }
    case ColumnKind::Float: {
        bool ok = false;
        double x = text.trimmed().toDouble(&ok);
        // Tried first with a dot, then with the current locale, so "1,5" can give 1.5 where the
        // locale's decimal symbol is a comma.
        if (!ok)
            x = QLocale().toDouble(text.trimmed(), &ok);
        return ok ? QVariant(x) : QVariant(text);
    }
    default:
        // A value that is already a hash is kept as it is, so copying a Security row and pasting
        // it back does not hash the hash.
        if (IsPassword(table, c.name) && !IsPasswordHash(text))
            return HashPassword(text);
        return text;
    }
}

// A table object of its own over the rows a condition selects, with the table's rules.
struct RowObject {
    TTable table;
    RowObject(const QString& name, const QString& condition, const QVariantList& values)
        : table(name, DM->Db())
    {
        AttachTableRules(&table);
        table.SetFilterText(condition, values);
        table.SetFiltered(true);
        table.Open();
    }
};

// Builds the WHERE text and its bound values that pick out one row: the key alone when the table
// has one, else every column.
void Condition(const QString& table, const RowRef& row, QString* condition, QVariantList* values)
{
    const QString key = TableKey(table);
    const QSqlDatabase db = DM->Db();
    // With a key only the first value of the row is used, e.g. Clients gives "ClientID = ?" bound
    // to values[0].
    if (!key.isEmpty()) {
        *condition = key + QStringLiteral(" = ?");
        *values = {Engine::Bindable(db, row.values.value(0))};
        return;
    }
    // Without a key each column is matched, e.g. values [5, NULL] give "A = ? AND B IS NULL" bound
    // to [5]; a row holding fewer values than the table has columns matches NULL in the rest.
    QStringList parts;
    const std::vector<ColumnInfo> cols = Columns(table);
    for (size_t i = 0; i < cols.size(); ++i) {
        const QVariant v = row.values.value(int(i));
        if (v.isNull() || !v.isValid()) {
            parts << cols[i].name + QStringLiteral(" IS NULL");
        } else {
            parts << cols[i].name + QStringLiteral(" = ?");
            *values << Engine::Bindable(db, v);
        }
    }
    *condition = parts.join(QStringLiteral(" AND "));
}
}  // namespace

// The order is the list's index, which kSqlFile (18), kTimeHistory (8) and kArchive (9) depend on;
// the third field says whether a non-administrator may view the entry.
const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = {
        {"Clients", QStringLiteral("Clients"), false},
        {"Currencies", QStringLiteral("Currencies"), true},
        {"Estimates", QStringLiteral("Estimate"), false},
        {"Expenses", QStringLiteral("Expenses"), true},
        {"Invoices", QStringLiteral("Invoices"), true},
        {"Items", QStringLiteral("Items"), true},
        {"Projects", QStringLiteral("Projects"), false},
        {"Tasks", QStringLiteral("Tasks"), false},
        {"Time History", QStringLiteral("TimeHist"), true},
        {"Time History Archive", QStringLiteral("Archive"), true},
        {"Programs", QStringLiteral("Programs"), false},
        {"Program Time", QStringLiteral("ProgramTime"), true},
        {"Work Groups", QStringLiteral("WorkGrp"), true},
        {"User Clients", QStringLiteral("UserClients"), false},
        {"User Projects", QStringLiteral("UserProjects"), false},
        {"Users", QStringLiteral("Users"), false},
        {"User Tasks", QStringLiteral("UserTasks"), false},
        {"Security", QStringLiteral("Security"), false},
        {"SQL File", QString(), false},
    };
    return entries;
}

// Letter case is ignored; an empty name, such as the SQL file's, never matches.
int EntryOf(const QString& table)
{
    for (size_t i = 0; i < Entries().size(); ++i)
        if (!table.isEmpty() && Entries()[i].table.compare(table, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString ShortTableListTranslation()
{
    // Nothing is said with no language file, no settings, or English in use.
    if (!Localizer || Localizer->LanguageFile.isEmpty() || !Config ||
        Config->Language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0)
        return {};
    const std::optional<QString> items =
        LangFiles::Value(Localizer->LanguageFile, QStringLiteral("Translations"), QStringLiteral("frmTables.RadioGroup1.Items"));
    // A missing key counts as no translation; a list with at least as many items as Entries (19)
    // is complete.
    if (!items || SplitDelimitedItems(*items).size() >= int(Entries().size()))
        return {};
    return Tr("Your translation of the table list is missing some tables. Please re-do.");
}

QString Refusal(int entry)
{
    // Empty for an index outside the list, for an administrator or with security off, and for
    // entries marked forUsers.
    if (entry < 0 || entry >= int(Entries().size()) || !RestrictedNotAdmin() || Entries()[size_t(entry)].forUsers)
        return {};
    return entry == kSqlFile ? Tr("Only administrators may view SQL queries.") : Tr("Only administrators may view this table.");
}

int StartEntry(int lastTable)
{
    // Index 17 is Security and 18 the SQL file, so both, like negative or larger values, fall back
    // to entry 0.
    if (lastTable < 0 || lastTable >= 17)
        return 0;
    return lastTable;
}

QStringList ReadOnlyTables()
{
    if (!RestrictedNotAdmin())
        return {};
    QStringList tables = {"Projects", "Tasks",       "Clients",  "Currencies",  "Estimate",     "Expenses",
                          "Invoices", "Items",       "Programs", "ProgramTime", "WorkGrp",      "Users",
                          "UserClients", "UserProjects", "UserTasks"};
    // The time tables are added only when the settings make the data read-only.
    if (Config->DataReadOnly)
        tables << QStringLiteral("TimeHist") << QStringLiteral("Archive");
    return tables;
}

void ApplyReadOnly()
{
    // Each table object is closed before it is marked read-only.
    for (const QString& t : ReadOnlyTables()) {
        TTable* table = DM->Table(t);
        table->Close();
        table->ReadOnly = true;
    }
}

void ClearReadOnly()
{
    // Clears every table in the list, not only those ApplyReadOnly marked, so it is harmless to
    // call after a settings change.
    for (const Entry& e : Entries())
        if (!e.table.isEmpty())
            DM->Table(e.table)->ReadOnly = false;
}

bool IsReadOnly(const QString& table) { return !table.isEmpty() && DM->Table(table)->ReadOnly; }

QString LoginSource()
{
    // Limiting to work groups takes precedence over forced login; with security off the Users
    // table is always read.
    if (SecurityOn() && Config->LimitToWkgrp)
        return QStringLiteral("WorkGrp");
    if (SecurityOn() && Config->ForceLogin)
        return QStringLiteral("Security");
    return QStringLiteral("Users");
}

QStringList LoginIDs()
{
    // The table name comes only from LoginSource's three fixed names; NULL logins are left out and
    // duplicates merged.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT DISTINCT LoginID FROM %1 WHERE LoginID IS NOT NULL ORDER BY LoginID")
                                        .arg(LoginSource()));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString TableKey(const QString& table)
{
    static const QStringList keyed = {"Clients:ClientID", "Projects:ProjectID", "Tasks:TaskID",   "Items:ItemID",
                                      "Currencies:Currency", "Invoices:Invoice", "Security:LoginID", "Users:LoginID",
                                      "Programs:Program"};
    // A counting key column found in the schema wins over the fixed list below.
    for (const ColumnInfo& c : Columns(table))
        if (c.autoKey)
            return c.name;
    for (const QString& k : keyed)
        if (k.section(u':', 0, 0) == table)
            return k.section(u':', 1);
    return {};
}

TableRows VisibleRows(const QString& table)
{
    const TTable* t = DM->Table(table);
    // An empty condition means every row; a filter flag with no filter text counts as unfiltered.
    if (t->Filtered() && !t->FilterText().isEmpty())
        return {t->FilterText(), t->FilterValues()};
    return {};
}

std::vector<GridColumn> ReadGridLayout(const QString& iniFile, const QString& table, int columnCount)
{
    IniFile ini(iniFile);
    ini.Load();
    const QString section = QStringLiteral("Grid-") + table;
    // A kept layout whose count differs from the table's columns, or no count at all, is ignored
    // so the grid falls back to its defaults.
    if (ini.ReadInteger(section, QStringLiteral("Count"), 0) != columnCount || columnCount <= 0)
        return {};
    std::vector<GridColumn> out;
    for (int i = 0; i < columnCount; ++i) {
        const QStringList parts = ini.ReadString(section, QString::number(i), {}).split(u',');
        // One short entry discards the whole layout, not only that column.
        if (parts.size() < 4)
            return {};
        GridColumn c;
        c.field = parts.first();
        c.width = parts.at(1).toInt();
        // The title is every part between width and flag, so "Name,120,Last, first,R" gives the
        // title "Last, first" and a read-only column.
        c.title = parts.mid(2, parts.size() - 3).join(u',');
        // An empty last part, as SaveGridLayout writes for an editable column, leaves readOnly
        // false.
        c.readOnly = parts.last() == QLatin1String("R");
        out.push_back(c);
    }
    return out;
}

void SaveGridLayout(const QString& iniFile, const QString& table, const std::vector<GridColumn>& columns)
{
    IniFile ini(iniFile);
    ini.Load();
    const QString section = QStringLiteral("Grid-") + table;
    ini.WriteInteger(section, QStringLiteral("Count"), int(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumn& c = columns[i];
        ini.WriteString(section, QString::number(i),
                        QStringLiteral("%1,%2,%3,%4")
                            .arg(c.field)
                            .arg(c.width)
                            .arg(c.title, c.readOnly ? QStringLiteral("R") : QString()));
    }
    ini.Save();
}

QString CopyLine(const QStringList& values)
{
    QStringList quoted;
    // Each value is a copy, so replacing quotes does not touch the caller's list; He said "hi"
    // becomes "He said ""hi""".
    for (QString v : values)
        quoted << u'"' + v.replace(u'"', QLatin1String("\"\"")) + u'"';
    return quoted.join(u',');
}

QStringList ParsePastedLine(const QString& line)
{
    QStringList out;
    QString value;
    bool inQuotes = false, quoted = false;
    const auto end = [&] {
        // A quoted value keeps its inner blanks; an unquoted one is trimmed.
        out << (quoted ? value : value.trimmed());
        value.clear();
        quoted = false;
    };
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside quotes a comma belongs to the value, and two quotes in a row give one quote.
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                    value += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                value += c;
            }
        } else if (c == u'"') {
            // Blanks before the opening quote are not part of the value.
            if (value.trimmed().isEmpty())
                value.clear();
            inQuotes = quoted = true;
        } else if (c == u',') {
            end();
        } else if (!(quoted && c.isSpace())) {
            value += c;
        }
    }
    // The last value is ended here, so a line ending in a comma gives a trailing empty value and
    // an empty line gives one empty value.
    end();
    return out;
}

QString ClipboardText(ColumnKind kind, const QVariant& stored)
{
    // NULL and invalid values both copy as an empty text, which Typed turns back into NULL on
    // paste.
    if (!stored.isValid() || stored.isNull())
        return {};
    if (kind == ColumnKind::Boolean)
        return stored.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return Engine::StoredText(stored);
}

QVariant TypedValue(const QString& table, const QString& column, const QString& text)
{
    for (const ColumnInfo& c : Columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return Typed(table, c, text);
    // A column the table does not have keeps the text as given, NULL when empty.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

int PasteRows(const QString& table, const QString& text)
{
    if (IsReadOnly(table))
        Refuse(Tr("Read only tables cannot be changed by non-admins."));
    const std::vector<ColumnInfo> cols = Columns(table);
    // The condition 1 = 0 opens the object with no rows, only to append through the table's rules.
    RowObject obj(table, QStringLiteral("1 = 0"), {});
    TTable& t = obj.table;
    int added = 0;
    // Lines are split on any of the three line endings, so a paste from any platform gives one row
    // per line.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList values = ParsePastedLine(line);
        try {
            const int row = t.Append();
            // Values past the table's last column are ignored, and missing ones leave the column
            // to its default.
            for (int i = 0; i < values.size() && i < int(cols.size()); ++i) {
                const ColumnInfo& c = cols[size_t(i)];
                const QVariant v = Typed(table, c, values.at(i));
                // A counting key is left for the database to fill; empty values are not set at
                // all.
                if (c.autoKey || !v.isValid())
                    continue;
                t.SetValue(row, c.name, Engine::Bindable(DM->Db(), v));
            }
            // A row the table refuses to post is cancelled so the next line starts from a clean
            // append.
            if (t.Post())
                ++added;
            else
                t.Cancel();
        } catch (const DbError&) {
            // A row the table will not take is skipped, as the paste always did.
            t.Cancel();
        }
    }
    // Listeners hear of the change only when at least one row went in.
    if (added)
        NotifyDataChanged(table);
    return added;
}

int DeleteRows(const QString& table, const std::vector<RowRef>& rows)
{
    if (IsReadOnly(table))
        Refuse(Tr("Read only tables cannot be changed by non-admins."));
    int deleted = 0;
    for (const RowRef& r : rows) {
        QString condition;
        QVariantList values;
        Condition(table, r, &condition, &values);
        // In a keyless table identical rows match the same condition, so all of them are deleted
        // and counted.
        RowObject obj(table, condition, values);
        // Rows are deleted from the last to the first so removing one does not shift the index of
        // those still to go.
        for (int i = obj.table.rowCount() - 1; i >= 0; --i)
            if (obj.table.DeleteRow(i))
                ++deleted;
    }
    if (deleted)
        NotifyDataChanged(table);
    return deleted;
}

bool UpdateCell(const QString& table, const RowRef& row, const QString& column, const QVariant& value)
{
    if (IsReadOnly(table))
        Refuse(Tr("Read only tables cannot be changed by non-admins."));
    QString condition;
    QVariantList values;
    Condition(table, row, &condition, &values);
    RowObject obj(table, condition, values);
    // Only the first matched row is edited; false when no row matches.
    if (obj.table.rowCount() < 1)
        return false;
    QVariant v = value;
    // Only a string value is converted through Typed, so text from the grid is read as a number,
    // boolean or password hash; other values are written as given.
    for (const ColumnInfo& c : Columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0 && value.typeId() == QMetaType::QString)
            v = Typed(table, c, value.toString());
    if (!obj.table.Edit(0) || !obj.table.SetValue(0, column, Engine::Bindable(DM->Db(), v)))
        return false;
    if (!obj.table.Post())
        return false;
    NotifyDataChanged(table);
    return true;
}

int DeleteAll(const QString& table)
{
    if (RestrictedNotAdmin())
        Refuse(Tr("Only Administrators may empty tables."));
    if (IsReadOnly(table))
        Refuse(Tr("Read only tables cannot be changed by non-admins."));
    // The silent backup runs before the delete; its returned name is not checked, so the delete
    // goes ahead either way.
    BackupData(true);
    return DeleteAllRows(table, VisibleRows(table));
}

int ReplaceAll(const QString& table, const QString& column, const QString& search, const QString& replacement)
{
    if (IsReadOnly(table))
        Refuse(Tr("Read only tables cannot be changed by non-admins."));
    // The password check comes after the read-only check, so a read-only table gives the read-only
    // message first.
    CheckReplaceable(table, column);
    return ReplaceInColumn(table, column, search, replacement, VisibleRows(table));
}

void CheckReplaceable(const QString& table, const QString& column)
{
    // A replace inside a hash would leave a password no one can type.
    if (IsPassword(table, column))
        Refuse(Tr("Passwords cannot be replaced here."));
}

QString ReplaceFirst(const QString& text, const QString& search, const QString& replacement)
{
    // Letter case is ignored; e.g. ReplaceFirst("Abcabc", "ABC", "x") gives "xabc".
    const int at = text.indexOf(search, 0, Qt::CaseInsensitive);
    // An empty search would match at position 0, so it is caught here and the text returned
    // unchanged.
    if (at < 0 || search.isEmpty())
        return text;
    return text.left(at) + replacement + text.mid(at + search.size());
}

bool Matches(const QString& text, const QString& search, bool matchCase)
{
    return matchCase ? text.contains(search) : text.toUpper().contains(search.toUpper());
}

QString SqlRefusal(SqlUse use, const QString& text)
{
    const QString upper = text.trimmed().toUpper();
    // These are substring tests on the upper-cased text, so a name such as UPDATED also counts as
    // a write.
    const bool writes = upper.contains(QLatin1String("INSERT")) || upper.contains(QLatin1String("UPDATE")) ||
                        upper.contains(QLatin1String("DELETE"));
    switch (use) {
    case SqlUse::Open:
        // Only administrators may open queries at all; they may still not open a statement that
        // writes.
        if (RestrictedNotAdmin())
            return Tr("Only administrators may view SQL queries.");
        if (writes)
            return Tr("Execute queries can only be executed not opened.");
        return {};
    case SqlUse::Execute:
        // Execute refuses any SELECT, then falls through to the same write check as a script.
        if (upper.contains(QLatin1String("SELECT")))
            return Tr("SELECT Queries cannot be executed only opened.");
        [[fallthrough]];
    case SqlUse::Script:
        // A non-administrator may run writes, except ones whose text names the projects, clients
        // or tasks tables.
        if (RestrictedNotAdmin() && writes &&
            (upper.contains(QLatin1String("PROJECTS")) || upper.contains(QLatin1String("CLIENTS")) ||
             upper.contains(QLatin1String("TASKS"))))
            return Tr("Read only tables cannot be changed by non-admins.");
        return {};
    }
    return {};
}

void ExecuteSql(SqlUse use, const QString& text)
{
    if (const QString refused = SqlRefusal(use, text); !refused.isEmpty())
        throw std::runtime_error(refused.toStdString());
    const QStringList statements =
        use == SqlUse::Script ? SplitSqlScript(text) : QStringList{Engine::SingleStatement(text)};
    TransactionGuard tx(DM->Db());
    // Blank statements, such as the text after a script's final semicolon, are skipped.
    for (const QString& s : statements) {
        if (s.trimmed().isEmpty())
            continue;
        QSqlQuery q(DM->Db());
        if (!q.exec(s))
            ThrowSqlError(q.lastError());
    }
    // Commit is reached only when every statement ran.
    tx.Commit();
    // Any table may have changed, so every table in the list is reported.
    for (const Entry& e : Entries())
        if (!e.table.isEmpty())
            NotifyDataChanged(e.table);
}

QueryResult OpenSql(const QString& text)
{
    if (const QString refused = SqlRefusal(SqlUse::Open, text); !refused.isEmpty())
        throw std::runtime_error(refused.toStdString());
    const QString statement = Engine::SingleStatement(text);
    QueryResult out;
    // The statement runs on a connection that cannot write, so an opened file cannot change data
    // even if SqlRefusal lets it through.
    Engine::RunReadOnly(DM->Db(), [&](const QSqlDatabase& db) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(statement))
            ThrowSqlError(q.lastError());
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            out.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            out.rows.push_back(std::move(row));
        }
        // A read that fails midway ends next() with false, so the error is checked after the loop
        // as well as after exec.
        if (q.lastError().isValid())
            ThrowSqlError(q.lastError());
    });
    return out;
}

AtomicFile::Result ExportTable(const QString& table, const QString& fileName)
{
    const TableRows rows = VisibleRows(table);
    QSqlQuery q(DM->Db());
    q.setForwardOnly(false);
    // The object's own table name is used, and the login's filter condition appended with its
    // values bound in order.
    if (!q.prepare(QStringLiteral("SELECT * FROM %1").arg(DM->Table(table)->Name()) +
                   (rows.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rows.condition)))
        ThrowSqlError(q.lastError());
    for (const QVariant& v : rows.values)
        q.addBindValue(v);
    if (!q.exec())
        ThrowSqlError(q.lastError());
    return SaveDataSetAsCSV(fileName, q, Config->UseFieldNamesInCSVExport, Config->CSVFieldSeparator);
}

QString Reindex(const QString& table)
{
    if (RestrictedNotAdmin())
        Refuse(Tr("Only Administrators may repair tables."));
    if (table.isEmpty())
        Refuse(Tr("Cannot re-index this dataset."));
    // The table object is closed first so the rebuild does not find it open.
    DM->Table(table)->Close();
    try {
        ReindexTable(DM->Db(), table);
    } catch (const DbError& e) {
        // A table open elsewhere gets the window's explanation; any other database error is passed
        // on unchanged.
        if (TableInUse(e))
            Refuse(Tr("Re-index failed: To re-index this table no one else can have it open. You must also have write "
                   "access to the data folder."));
        throw;
    }
    return Tr("Re-Indexing successful for table:") + QLatin1Char(' ') + table;
}

}  // namespace TableRules
