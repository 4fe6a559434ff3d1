#pragma once
#include <QSqlDatabase>
#include <QString>

// What a person can take back of the time records changed in this session: the last edit,
// delete, timesheet save or cancelled charge. A window opens a TUndoChange around its call to
// the store; the time-record writers note each row they are about to change or delete and
// each row they add; once the call has succeeded the window keeps the change. Undo puts the
// rows back as they were, in one transaction, unless another workstation has changed one of
// them since. Only the rows' own values are kept, in memory, for this login's session.

class TUndoChange {
public:
    // name: the change as the Undo entry names it, translated.
    explicit TUndoChange(const QString& name);
    // Not kept: a failed or refused change leaves nothing to undo.
    ~TUndoChange();
    TUndoChange(const TUndoChange&) = delete;
    TUndoChange& operator=(const TUndoChange&) = delete;
    // The change was written: what the rows hold now is what an undo expects to find.
    void Keep();
};

namespace UndoJournal {

// The writers' notes, inside their transaction; nothing happens without an open TUndoChange.
void NoteBefore(const QSqlDatabase& db, qint64 id);
void NoteAdded(qint64 id);

bool CanUndo();
// The name of the change an undo would take back, or an empty text.
QString NextName();

enum class Outcome { Undone, Nothing, ChangedElsewhere };
// Takes the last kept change back in one transaction, or (ChangedElsewhere) changes nothing
// when one of its rows is no longer as the change left it; that change is then forgotten.
// Throws DbError.
Outcome Undo();
// The message for ChangedElsewhere, translated.
QString ChangedElsewhereText();
// Forgets every change (a new login, another database).
void Clear();

}  // namespace UndoJournal
