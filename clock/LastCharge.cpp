/*
 * Cancels or edits the last closed charge, the row Config->LastTimeRecordID names. The edit mode
 * exists only as the window caption: BeginEdit sets it, LeaveEditMode restores the plain name, and
 * InTimeChargeEditMode compares the caption text, which lets EditLastTimeCharge switch between
 * entering the mode and saving. Each database change runs inside a TUndoChange that is kept only
 * when a row really changed.
 */
#include "clock/LastCharge.h"

#include "base/Prompt.h"
#include "clock/SpecialPunches.h"
#include "base/TimeText.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "data/store/UndoJournal.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

QString NotFound() { return Translate(QStringLiteral("Could not find current record.")); }
}  // namespace

QString TimeChargeEditModeCaption() { return Translate(QStringLiteral("* Time Charge Edit Mode *")); }

bool InTimeChargeEditMode(const ClockView& view) { return view.CaptionText() == TimeChargeEditModeCaption(); }

bool TLastCharge::CancelTimeCharge()
{
    // -1 means no closed charge is known; a cancel, or a save that finds no row, sets it back to
    // -1.
    const qint64 id = Config->LastTimeRecordID;
    if (id == -1) {
        Warn(NotFound());
        return false;
    }
    try {
        TUndoChange undo(Translate(QStringLiteral("Cancel time charge")));
        // A false result (the row was already gone) still goes on to reset the ID and the fields
        // below.
        if (TimeRecords::Delete(id))
            undo.Keep();
    } catch (const DbError& e) {
        Warn(e.message());
        return false;
    }
    Config->LastTimeRecordID = -1;
    // The charge being edited is gone: a save would have nothing to write to.
    if (InTimeChargeEditMode(m_view))
        LeaveEditMode();
    // The window takes the punched-out look: empty times and comment, Out and comments disabled,
    // tray stopped, project selector free.
    m_view.SetInText(QString());
    m_view.SetOutText(QString());
    m_view.SetCommentText(QString());
    m_view.SetOutEnabled(false);
    m_view.SetTrayState(false, QStringLiteral("Hourvane"));
    m_view.SetCommentsEnabled(false);
    m_view.SetProjectSelectorEnabled(true);
    m_view.RefreshTotals();
    return true;
}

bool TLastCharge::EditLastTimeCharge() { return InTimeChargeEditMode(m_view) ? SaveEdits() : BeginEdit(); }

bool TLastCharge::BeginEdit()
{
    // Without a closed charge of this run the save would silently change nothing.
    if (Config->LastTimeRecordID == -1) {
        Warn(NotFound());
        return false;
    }
    m_view.SetCaptionText(TimeChargeEditModeCaption());
    m_view.SetCommentsEnabled(true);
    m_view.SetEditLastCaption(Translate(QStringLiteral("Save last time charge &edits")));
    m_view.SetOutEnabled(Config->AllowManualTimeEdits);
    // With neither clearing setting on, the punch-out left the account in the fields, so nothing
    // needs restoring.
    if (!Config->ClearFieldsOnNewProject && !Config->ClearFieldsOnPunchOut)
        return true;
    try {
        if (const std::optional<TimeRecord> r = TimeRecords::Read(Config->LastTimeRecordID)) {
            m_view.SelectClient(r->client);
            m_view.SelectProject(r->project);
            // The task list belongs to the project; the record's task must be in it to be chosen.
            m_view.FillTaskList(r->project);
            m_view.SelectTask(r->task);
            m_view.SelectAmount(QString::asprintf("%.2d", r->numItems));
            m_view.SelectComment(r->comments);
        }
    } catch (const DbError& e) {
        // A read failure only warns: the edit mode stays entered and true is returned.
        Warn(e.message());
    }
    return true;
}

bool TLastCharge::SaveEdits()
{
    const qint64 id = Config->LastTimeRecordID;
    const QDate day = m_view.WorkingDay();
    const auto in = ReadTypedTime(m_view.InText());
    if (!in) {
        Warn(InvalidTimeMessage(m_view.InText()));
        return false;
    }
    // An Out text without AM/PM takes it from the In text, as the punch-out completes it.
    const auto out = ReadTypedTime(CompleteOutDesignator(m_view.InText(), m_view.OutText()));
    if (!out) {
        Warn(InvalidTimeMessage(m_view.OutText()));
        return false;
    }
    const QDateTime start(day, *in), end(day, *out);
    // Both times fall on the working day; equal times save a zero-length charge, and only an end
    // before the start is refused.
    if (end < start) {
        Warn(QStringLiteral("You cannot have a negative bill time."));
        return false;
    }

    TimeRecordFields edits{.client = m_view.SelectedClientID(), .project = m_view.SelectedProjectID(),
                           .task = m_view.SelectedTaskID(), .start = start, .end = end, .billingType = 0};
    const QString item = m_view.SelectedItemID();
    if (!item.isEmpty())
        edits.item = item;
    // An empty amount leaves numItems unset, while any non-integer text such as "2.5" is refused.
    const QString amount = m_view.AmountText().trimmed();
    if (!amount.isEmpty()) {
        bool ok = false;
        const qlonglong n = amount.toLongLong(&ok);
        if (!ok) {
            Warn(QStringLiteral("'%1' %2").arg(amount, Translate(QStringLiteral("is not a valid integer value"))));
            return false;
        }
        edits.numItems = n;
    }
    // The comment is cut to its first 200 characters.
    const QString comment = m_view.CommentText().left(200);
    if (!comment.isEmpty())
        edits.comments = comment;

    bool changed = false;
    try {
        TUndoChange undo(Translate(QStringLiteral("Edit time charge")));
        changed = TimeRecords::Update(id, edits);
        if (changed)
            undo.Keep();
    } catch (const DbError& e) {
        Warn(e.message());
        return false;
    }
    // Edit mode ends after any save that reached the database, also when no row matched; a DbError
    // returns above and keeps it.
    LeaveEditMode();
    if (!changed) {
        // Deleted meanwhile (the time history, another workstation): nothing was saved.
        Config->LastTimeRecordID = -1;
        Warn(NotFound());
        return false;
    }
    m_view.RefreshTotals();
    return true;
}

void TLastCharge::LeaveEditMode()
{
    // The plain name, also when logins are forced.
    m_view.SetCaptionText(QStringLiteral("Hourvane"));
    m_view.SetCommentsEnabled(false);
    m_view.SetEditLastCaption(Translate(QStringLiteral("&Edit last time charge")));
    // Out stays disabled outside the edit mode; BeginEdit enables it only when
    // AllowManualTimeEdits is set.
    m_view.SetOutEnabled(false);
}
