/*
 * Keeps an in-memory stack of undoable time-record changes. A TUndoChange sets the one open
 * Change. NoteBefore and NoteAdded fill it with each row's first state, or none for an added row.
 * Keep reads every noted row again as its after-state and pushes the change, dropping the oldest
 * beyond kMostKept and dropping all changes when the newest belongs to another login. Undo takes
 * the newest change. Inside one transaction under the login's lock, it compares each row's current
 * state with its after-state. Only when all of them match does it delete each noted row and
 * reinsert the rows that existed before.
 */
#include "data/store/UndoJournal.h"

#include <QSqlQuery>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
const QStringList& Columns()
{
    // The order is shared: ReadRow selects in it and Undo's INSERT binds a row's values in it, so
    // a change here moves both together.
    static const QStringList c{QStringLiteral("ID"),        QStringLiteral("LoginID"),   QStringLiteral("ClientID"),
                               QStringLiteral("ProjectID"), QStringLiteral("TaskID"),    QStringLiteral("StartTime"),
                               QStringLiteral("EndTime"),   QStringLiteral("Comments"),  QStringLiteral("Synch"),
                               QStringLiteral("Invoice"),   QStringLiteral("Printed"),   QStringLiteral("Billable"),
                               QStringLiteral("Item"),      QStringLiteral("NumItems"),  QStringLiteral("BillingType")};
    return c;
}

using Row = QVariantList;  // the values in Columns() order; stamps as their stored text

// The row as stored, or none when it is gone.
std::optional<Row> ReadRow(const QSqlDatabase& db, qint64 id)
{
    QStringList select;
    // Columns ending in "Time" (StartTime, EndTime) are read as the engine's timestamp text, so
    // Same can compare them as text and Undo can bind them back.
    for (const QString& c : Columns())
        select << (c.endsWith(QLatin1String("Time")) ? Engine::TimestampText(db, c) : c);
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT %1 FROM TimeHist WHERE ID=?").arg(select.join(QLatin1Char(','))), {id});
    // No row with this ID gives nullopt: the row was deleted, or never existed.
    if (!q.next())
        return std::nullopt;
    Row r;
    for (int i = 0; i < Columns().size(); ++i)
        r << q.value(i);
    return r;
}

// Equal as stored: NULL only equals NULL, the rest compares as text on the one engine.
bool Same(const std::optional<Row>& a, const std::optional<Row>& b)
{
    // One present and one absent differs; two absent, the row gone both times, count as equal.
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    for (int i = 0; i < a->size(); ++i) {
        const QVariant &x = a->at(i), &y = b->at(i);
        if (x.isNull() != y.isNull() || (!x.isNull() && x.toString() != y.toString()))
            return false;
    }
    return true;
}

struct Change {
    QString name, login;
    std::map<qint64, std::optional<Row>> before;  // absent: added by the change
    // Filled by Keep: each noted ID's row as the change left it, or nullopt for a row it deleted.
    std::map<qint64, std::optional<Row>> after;
};

std::vector<Change>& Kept()
{
    static std::vector<Change> kept;
    return kept;
}
std::optional<Change>& Open()
{
    static std::optional<Change> open;
    return open;
}

QString Login() { return Config ? Config->LoginID : QString(); }
// A change is this login's: another login on this program does not take it back.
void ForgetOtherLogins()
{
    std::vector<Change>& kept = Kept();
    // Only the newest kept change's login is compared; if it differs from the current login, the
    // whole stack is dropped.
    if (!kept.empty() && kept.back().login != Login())
        kept.clear();
}
// Keep drops the oldest change when a push brings the count to 51.
constexpr size_t kMostKept = 50;
}  // namespace

// Replaces any open change: only one can be filled at a time, and the notes go to the newest
// TUndoChange.
TUndoChange::TUndoChange(const QString& name) { Open() = Change{name, Login(), {}, {}}; }

// Also runs after Keep, where the open change has already been moved out and reset.
TUndoChange::~TUndoChange() { Open().reset(); }

void TUndoChange::Keep()
{
    std::optional<Change>& open = Open();
    // A change that noted no row, or has no data manager to read from, is not kept and stays open
    // until the destructor.
    if (!open || open->before.empty() || !DM)
        return;
    // Reads the rows once the change is written; these are what Undo must later find unchanged.
    for (const auto& [id, row] : open->before)
        open->after[id] = ReadRow(DM->Db(), id);
    ForgetOtherLogins();
    Kept().push_back(std::move(*open));
    if (Kept().size() > kMostKept)
        Kept().erase(Kept().begin());
    open.reset();
}

namespace UndoJournal {

void NoteBefore(const QSqlDatabase& db, qint64 id)
{
    // Only the first note of an ID counts: a row edited and then deleted in one change keeps its
    // state from before the edit.
    if (Open() && !Open()->before.count(id))
        Open()->before[id] = ReadRow(db, id);
}

void NoteAdded(qint64 id)
{
    // An ID already noted keeps its earlier state; a new one with nullopt makes Undo delete the
    // row without reinserting it.
    if (Open() && !Open()->before.count(id))
        Open()->before[id] = std::nullopt;
}

bool CanUndo()
{
    // Drops another login's changes first, so the answer, and NextName with it, is for the current
    // login.
    ForgetOtherLogins();
    return !Kept().empty();
}

QString NextName() { return CanUndo() ? Kept().back().name : QString(); }

QString ChangedElsewhereText()
{
    return Translate(QStringLiteral(
        "The time record was changed on another workstation since; it was left as it is and nothing was undone."));
}

Outcome Undo()
{
    if (!CanUndo() || !DM)
        return Outcome::Nothing;
    const Change& change = Kept().back();
    const QSqlDatabase db = DM->Db();
    QList<qint64> ids;
    {
        TransactionGuard tx(db);
        // The login's write lock: a punch of the same login elsewhere waits for the check and the writes.
        Engine::LockLogin(db, change.login.left(30));
        bool changedElsewhere = false;
        // Every row is read and compared before any write, so a mismatch on any one row leaves all
        // of them untouched.
        for (const auto& [id, after] : change.after)
            changedElsewhere = changedElsewhere || !Same(ReadRow(db, id), after);
        if (changedElsewhere) {
            // It never can be taken back: its rows would overwrite the other workstation's change.
            Kept().pop_back();
            // Returns before tx.Commit(), with nothing written.
            return Outcome::ChangedElsewhere;
        }
        const QString names = Columns().join(QLatin1Char(','));
        const QString marks = QStringList(Columns().size(), QStringLiteral("?")).join(QLatin1Char(','));
        for (const auto& [id, before] : change.before) {
            // Delete then insert puts the row back under its own ID; for an added row (nullopt)
            // the delete alone takes it back.
            ExecSql(db, QStringLiteral("DELETE FROM TimeHist WHERE ID=?"), {id});
            if (before) {
                QVariantList values;
                for (const QVariant& v : *before)
                    values << Engine::Bindable(db, v);
                ExecSqlList(db, QStringLiteral("INSERT INTO TimeHist (%1) VALUES(%2)").arg(names, marks), values);
            }
            ids << id;
        }
        tx.Commit();
    }
    // Popped only after the commit: a DbError thrown above leaves the change kept for another try.
    Kept().pop_back();
    // Listeners hear of every noted ID, deleted ones included, once committed.
    NotifyDataChanged(QStringLiteral("TimeHist"), ids);
    return Outcome::Undone;
}

void Clear()
{
    Kept().clear();
    // Also drops a change being filled, so notes made after Clear go nowhere until a new
    // TUndoChange opens one.
    Open().reset();
}

}  // namespace UndoJournal
