/*
 * Punches in and out for the clock window. It reads the view's selections and fields, checks the
 * forced fields, writes through TimeRecords, and only then updates the view. Punched-in state is
 * not stored: it is derived from the In and Out field texts. Times are handled as wall-clock
 * values tagged UTC, so differences ignore daylight-saving shifts, and are turned back into local
 * times when stored. Inside a punch, failures travel as PunchStop or DbError and end in a Warn.
 * PunchOut retries once on a lost session, applies the minimum bill, and CloseTimeRecord splits a
 * charge at midnight. SwitchProject loads a project's open record into the fields.
 */
#include "clock/ClockLogic.h"

#include <cmath>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "clock/LastCharge.h"
#include "base/TextNumbers.h"
#include "clock/TimeClient.h"
#include "base/TimeText.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

// A failed step of a punch whose message the user sees; nothing has been written.
struct PunchStop {
    // Translated where it is thrown; the catching punch passes it to Warn unchanged.
    QString message;
};


// Twelve-hour text is used whenever the 24-hour setting is off.
bool TwelveHour() { return !Config->b24Hour; }

// Date-times of the clock are wall-clock values: differences ignore daylight-saving shifts,
// as the stored timestamps do.
QDateTime Wall(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }
// Keeps the date and time numbers and only retags them, so 09:00 local stays 09:00.
QDateTime Wall(const QDateTime& dt) { return QDateTime(dt.date(), dt.time(), Qt::UTC); }
// The reverse retagging, used for values that are stored.
QDateTime Local(const QDateTime& dt) { return QDateTime(dt.date(), dt.time()); }

QTime ReadFieldTime(const QString& text)
{
    // Text that does not parse stops the punch with the text quoted in the message.
    auto t = ParseClockTime(text, TwelveHour());
    if (!t)
        throw PunchStop{QStringLiteral("'%1' %2").arg(text, Translate(QStringLiteral("is not a valid time")))};
    return *t;
}

QTime PunchTimeOrStop()
{
    try {
        // A time-server failure becomes a PunchStop, so the punch shows it and stops before
        // anything is written.
        return TClockLogic::PunchTime();
    } catch (const TimeServerError& e) {
        throw PunchStop{e.message()};
    }
}

QString MissingText(const QString& term) { return Translate(QStringLiteral("You are missing a")) + QLatin1Char(' ') + term + QLatin1Char('.'); }

// The client a project belongs to.
QString ProjectClientOf(const QString& projectID)
{
    // Without a connection or a project, the lookup is skipped and the result is empty.
    if (!DM || !DM->Connected() || projectID.isEmpty())
        return {};
    return GetProjectClientID(projectID);
}

CompletionCheck& TheCompletionCheck()
{
    // A function-local static: it stays null until SetCompletionCheck is called, and
    // NotifyNearCompletion skips a null check.
    static CompletionCheck check = nullptr;
    return check;
}

// The charge is already closed: a failing notice is said, never the punch-out undone.
void NotifyNearCompletion(ClockView& view, const QString& project, const QString& client, const QString& task)
{
    try {
        if (TheCompletionCheck() && TheCompletionCheck()(client, project, task))
            view.ShowCompletionNotice();
    } catch (const DbError& e) {
        ShowMessageBox(e.message(), MsgIcon::Warning);
    }
}
}  // namespace

void SetCompletionCheck(CompletionCheck check) { TheCompletionCheck() = check; }

// Cut to 30 characters; every lookup and write here uses this same form of the login.
QString LookupLoginID() { return Config->LoginID.left(30); }

// Checked in the order project, task, client; only the first missing field is reported.
QString MissingForcedField(const QString& project, const QString& task, const QString& client)
{
    if (project.isEmpty() && Config->ForceProject)
        return MissingText(Config->ProjectTerm);
    if (task.isEmpty() && Config->ForceTask)
        return MissingText(Config->TaskTerm);
    if (client.isEmpty() && Config->ForceClient)
        return MissingText(Config->ClientTerm);
    return {};
}

QDateTime GetRecordStartTime(qint64 id)
{
    if (!DM || !DM->Connected())
        return {};
    // Invalid when not connected or when no record has the ID.
    const std::optional<TimeRecord> r = TimeRecords::Read(id);
    return r ? r->start : QDateTime();
}

QString GetOpenProject()
{
    if (!DM || !DM->Connected())
        return {};
    return TimeRecords::OpenProject(LookupLoginID());
}

bool TClockLogic::ChangeProject(const QString& projectID, QString& lastProject)
{
    // Returns false without changes when the project is unchanged or the last charge is being
    // edited, so no totals are redrawn.
    if (projectID == Config->CurrentProject || InTimeChargeEditMode(m_view))
        return false;
    // The old project's charge is closed before CurrentProject changes, so the punch-out finds it.
    if (IsPunchedIn() && Config->PunchOutOnNewProject)
        PunchOut(Config->CurrentProject, false, false, btNormal);
    if (Config->ClearFieldsOnNewProject) {
        m_view.SelectTask(QString());
        m_view.SelectClient(QString());
        m_view.SelectItem(QString());
        m_view.SelectAmount(QString());
        m_view.SelectComment(QString());
    }
    // The caller's lastProject receives the old project, which Previous Account swaps back to.
    lastProject = Config->CurrentProject;
    Config->CurrentProject = projectID;
    SwitchProject(Config->CurrentProject);
    m_view.SetTimeSpentText(QString());
    return true;
}

QTime TClockLogic::PunchTime()
{
    // The time server is used only with security on and a non-blank server; GetTimeServerTime
    // failures reach the caller as TimeServerError.
    if (SecurityOn() && !Config->TimeServer.trimmed().isEmpty())
        return GetTimeServerTime(Config->TimeServer).time();
    return Now().time();
}

// Derived from the field texts alone, with no database read.
bool TClockLogic::IsPunchedIn() const { return !m_view.InText().isEmpty() && m_view.OutText().isEmpty(); }

bool TClockLogic::ProjectSelectorEnabled() const
{
    // The selector is locked only while punched in and none of the three settings allows a change.
    return Config->AllowProjectChangeAfterPunchIn || !IsPunchedIn() || Config->PunchOutOnNewProject
           || Config->SimultaneousBilling;
}

bool TClockLogic::AdoptOpenProject()
{
    try {
        // A database error is shown and treated as no open project.
        const QString p = GetOpenProject();
        if (p.isEmpty())
            return false;
        Config->CurrentProject = p;
        return true;
    } catch (const DbError& e) {
        Warn(e.message());
        return false;
    }
}

bool TClockLogic::QuietPunchOut()
{
    if (!IsPunchedIn())
        return false;
    return PunchOut(m_view.SelectedProjectID(), true, false, btNormal);
}

bool TClockLogic::PunchIn(bool bManual)
{
    // A manual punch-in needs a typed start.
    if (bManual && m_view.InText().isEmpty())
        return false;
    const QString project = m_view.SelectedProjectID();
    const QString task = m_view.SelectedTaskID();
    const QString client = m_view.SelectedClientID();
    const QString item = m_view.SelectedItemID();
    if (const QString missing = MissingForcedField(project, task, client); !missing.isEmpty()) {
        Warn(missing);
        return false;
    }
    const bool punchedIn = IsPunchedIn();
    // Only the button and menu punch are refused here; a typed start may still replace the start
    // of the running charge.
    if (!bManual && !Config->AllowMultPunchIn && punchedIn) {
        Warn(QStringLiteral("Cannot punch in more than once."));
        return false;
    }

    QString inText;
    QDateTime start;
    try {
        // Either text is parsed back into the start on the working day, so the stored start
        // matches what the field will show.
        inText = bManual ? NormalizeTimeText(m_view.InText(), TwelveHour())
                         : FormatClockTime(PunchTimeOrStop(), TwelveHour());
        start = Local(Wall(m_view.WorkingDay(), ReadFieldTime(inText)));
        const int amount = StrToIntLenient(m_view.AmountText());
        // Punched in already: the open record takes the new start and account.
        TimeRecords::WriteOpen(project, punchedIn,
                               {.login = LookupLoginID(), .client = client, .project = project, .task = task,
                                .item = item, .start = start, .numItems = amount});
    } catch (const PunchStop& s) {
        Warn(s.message);
        return false;
    } catch (const DbError& e) {
        Warn(e.message());
        return false;
    }

    // Written: now the window follows.
    m_view.AddRecentAccount(client, project, task);
    m_view.SetInText(inText);
    Config->StartTime = start;
    // Resuming from a pause keeps the comment; a fresh punch-in clears it.
    if (m_view.PauseInProgress())
        m_view.EndPause();
    else
        m_view.SetCommentText(QString());
    m_view.SetOutText(QString());
    m_view.SetOutEnabled(Config->AllowManualTimeEdits);
    m_view.SetTimeSpentText(NormalizeTimeText(QStringLiteral("0"), false));
    m_view.SetTrayState(true, QStringLiteral("Hourvane - ") + m_view.ProjectDescription(project) + QLatin1Char(' '));
    m_view.SetCommentsEnabled(true);
    m_view.SetProjectSelectorEnabled(ProjectSelectorEnabled());
    // A setting of 0 hours means no automatic punch-out.
    if (Config->PunchOutAfterXHours != 0)
        m_view.StartAutoPunchOutTimer();
    m_view.SetEditLastEnabled(false);
    m_view.SetCancelChargeEnabled(false);
    m_view.SetPreviousAccountEnabled(false);
    m_view.SetPauseEnabled(true);
    return true;
}

bool TClockLogic::PunchOut(const QString& sProject, bool bQuiet, bool bManual, TBillingType wBillingType)
{
    // The timer stops first, even when the punch-out is then refused.
    m_view.StopAutoPunchOutTimer();
    // For a non-manual punch, a filled Out field means the charge is already closed.
    if (!bManual && !m_view.OutText().isEmpty())
        return false;
    if (m_view.InText().isEmpty()) {
        if (!bQuiet)
            Warn(QStringLiteral("You have not punched in."));
        return false;
    }
    const QString noRecord = Translate(QStringLiteral("Could not punch out. No valid record."));
    QString outText;
    QDateTime start, end;
    qint64 id = -1;
    // A server restarted under the punch loses the session: nothing was written, so the whole
    // punch-out runs once more on a fresh one.
    for (int attempt = 0;; ++attempt) try {
        // While the server is still away the open record cannot be looked for: that is said.
        if (DM && !DM->Connected())
            throw DbError(Translate(QStringLiteral("The database server cannot be reached. Nothing was changed.")), {},
                          true);
        // The record and its start in one look-up: the punch's one read.
        id = FindOpenRecord(sProject, start);
        if (id == -1) {
            if (!bQuiet)
                Warn(noRecord);
            return false;
        }
        // The forced comment is checked only after an open record was found.
        if (m_view.CommentText().isEmpty() && Config->ForceComments) {
            Warn(QStringLiteral("You are missing a comment."));
            return false;
        }
        if (!start.isValid())
            throw PunchStop{noRecord};
        start = Wall(start);
        // A time given to PunchOutAt replaces both the working day and the punch time.
        const QDate day = m_outAt ? m_outAt->date() : m_view.WorkingDay();
        QTime t = m_outAt ? m_outAt->time() : PunchTimeOrStop();
        QDateTime minimumEnd;
        // The minimum is in milliseconds: MinBill 0.25 gives 900000. With In 23:55 and out at
        // 23:58, minimumEnd is 00:10 the next day and t becomes 00:10.
        if (const qint64 minimum = std::llround(Config->MinBill * 3600000.0);
            minimum > 0 && start.msecsTo(Wall(day, t)) < minimum) {
            // The charge is billed for the minimum from the time the In field shows, past
            // midnight when it ends there: the split at midnight then applies as for any charge.
            minimumEnd = Wall(start.date(), ReadFieldTime(m_view.InText())).addMSecs(minimum);
            t = minimumEnd.time();
        }
        // The typed Out time borrows its AM/PM designator from the In text when it has none.
        if (bManual)
            outText = NormalizeTimeText(CompleteOutDesignator(m_view.InText(), m_view.OutText()), TwelveHour());
        else
            outText = FormatClockTime(t, TwelveHour());
        end = Wall(day, ReadFieldTime(outText));
        // Continuing the example: end was built as 00:10 on the start's day and is moved to the
        // next day, so the midnight split applies.
        if (!bManual && minimumEnd.isValid() && minimumEnd.date() > end.date())
            end = Wall(minimumEnd.date(), end.time());
        // The Out field is cleared so that a bad end time does not stay shown.
        if (start > end) {
            if (!bQuiet)
                Warn(QStringLiteral("You cannot have a negative bill time."));
            m_view.SetOutText(QString());
            return false;
        }
        const qint64 ms = start.msecsTo(end);
        // Over 18 hours needs a Yes unless quiet; 19.5 hours is asked as "19.50".
        if (ms > 18LL * 3600 * 1000 && !bQuiet) {
            const QString q = Translate(QStringLiteral("Are you sure you want to bill")) + QLatin1Char(' ')
                              + QString::number(ms / 3600000.0, 'f', 2) + QLatin1Char(' ')
                              + Translate(QStringLiteral("hours?"));
            if (AskConfirmation(q) != Btn::Yes) {
                m_view.SetOutText(QString());
                return false;
            }
        }
        // Start and end are passed as local times; CloseTimeRecord retags them itself.
        CloseTimeRecord(id, sProject, wBillingType, Local(end), Local(start), t);
        break;
    } catch (const PunchStop& s) {
        Warn(s.message);
        return false;
    } catch (const DbError& e) {
        // The retry happens only when ReopenLostSession accepts the error.
        if (attempt == 0 && ReopenLostSession(e))
            continue;
        Warn(e.message());
        return false;
    }

    // Stored as a 32-bit value in Config.
    Config->LastTimeRecordID = qint32(id);
    m_view.SetOutText(outText);
    const QString comment = m_view.CommentText();
    // A comment goes to the top of the history only when it is not already there.
    if (!comment.isEmpty() && !m_view.CommentHistoryContains(comment))
        m_view.InsertCommentHistoryTop(comment);
    const qint64 spent = start.msecsTo(end);
    m_view.SetTimeSpentText(FormatDuration(spent));
    // The day and project totals grow by this charge in their shown text, without a database read.
    m_view.SetDayTotalText(FormatDuration(ParseDuration(m_view.DayTotalText()) + spent));
    m_view.SetProjTotalText(FormatDuration(ParseDuration(m_view.ProjTotalText()) + spent));
    m_view.SetOutEnabled(false);
    m_view.SetTrayState(false, QStringLiteral("Hourvane"));
    m_view.SetCommentsEnabled(false);
    m_view.SetProjectSelectorEnabled(true);
    m_view.SetEditLastEnabled(true);
    m_view.SetCancelChargeEnabled(true);
    m_view.SetPreviousAccountEnabled(true);
    m_view.SetPauseEnabled(false);
    // m_lastClient and m_lastTask are set by CloseTimeRecord, so the notice uses the closed
    // charge's account even when ClearFieldsOnPunchOut has emptied the selectors.
    if (Config->NotifyOnNearProjectCompletion && m_view.ShowsCompletionNotices())
        NotifyNearCompletion(m_view, sProject, m_lastClient, m_lastTask);
    return true;
}

bool TClockLogic::PunchOutAt(const QString& sProject, const QDateTime& when)
{
    // The override lasts for this one call and is reset afterwards.
    m_outAt = when;
    const bool done = PunchOut(sProject, false, false, btNormal);
    m_outAt.reset();
    return done;
}

void TClockLogic::CloseTimeRecord(qint64 id, const QString& project, TBillingType billingType, QDateTime end,
                                  QDateTime start, const QTime& /*t*/)
{
    end = Wall(end);
    start = Wall(start);
    // One span per calendar day: a charge from 22:00 to 02:00 gives two spans, and the first
    // span's end closes the open record.
    const std::vector<DaySpan> days = TimeRecords::SplitAtMidnight(start, end);

    const QString client = m_view.SelectedClientID();
    const QString task = m_view.SelectedTaskID();
    const QString item = m_view.SelectedItemID();
    const QString amountText = m_view.AmountText().trimmed();
    // The comment is stored with at most 200 characters.
    const QString comment = m_view.CommentText().left(200);

    TimeRecordFields closing{.client = client, .project = project, .task = task, .end = days.front().end,
                             .billingType = int(billingType)};
    // An empty selection leaves the item out of the update.
    if (!item.isEmpty())
        closing.item = item;
    if (!amountText.isEmpty()) {
        // The amount must be a whole number. "2.5" throws DbError to PunchOut before anything is
        // written.
        bool ok = false;
        const qlonglong amount = amountText.toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' %2").arg(amountText, Translate(QStringLiteral("is not a valid integer value"))));
        closing.numItems = amount;
    }
    if (!comment.isEmpty())
        closing.comments = comment;

    // One row for every following day the charge covered; item and amount stay on the first.
    std::vector<TimeRecordFields> following;
    // Rows for the following days carry the login, account and comment, but no item or amount.
    for (size_t i = 1; i < days.size(); ++i)
        following.push_back({.login = LookupLoginID(), .client = client, .project = project, .task = task,
                             .comments = comment.isEmpty() ? QString() : comment, .start = days[i].start,
                             .end = days[i].end, .billingType = int(billingType)});
    // A false result is turned into the same no-valid-record message as PunchOut's.
    if (!TimeRecords::Close(id, closing, following))
        throw DbError(Translate(QStringLiteral("Could not punch out. No valid record.")));

    // Remembered only after the close succeeded, for the completion notice.
    m_lastClient = client;
    m_lastTask = task;
    if (Config->ClearFieldsOnPunchOut)
        m_view.ClearAccountFields();
}

void TClockLogic::SwitchProject(const QString& sProjectID)
{
    QString clientToSelect, taskToSelect;
    bool dropTask = false;
    try {
        // While the last charge is edited the fields are left alone; only the task list and totals
        // below are refreshed.
        if (m_view.CaptionText() != Translate(QStringLiteral("* Time Charge Edit Mode *"))) {
            m_view.SetInText(QString());
            m_view.SetCommentText(QString());
            const qint64 n = FindOpenRecord(sProjectID);
            if (n == -1) {
                m_view.SetTrayState(false, QStringLiteral("Hourvane"));
                clientToSelect = ProjectClientOf(sProjectID);
                // A task of another project never moves along, even where every task is listed.
                taskToSelect = m_view.SelectedTaskID();
                // The task is dropped when it belongs to another project; dropTask makes the
                // selection below select no task.
                if (!taskToSelect.isEmpty() && !sProjectID.isEmpty() && GetTaskProject(taskToSelect) != sProjectID) {
                    taskToSelect.clear();
                    dropTask = true;
                }
            } else {
                if (const std::optional<TimeRecord> r = TimeRecords::Read(n)) {
                    Config->StartTime = r->start;
                    m_view.SetInText(FormatClockTime(r->start.time(), TwelveHour()));
                    clientToSelect = r->client;
                    taskToSelect = r->task;
                    if (!r->item.isEmpty())
                        m_view.SelectItem(r->item);
                    // "%.2d" pads to at least two digits, so 5 shows as "05".
                    m_view.SelectAmount(QString::asprintf("%.2d", r->numItems));
                    m_view.SelectComment(r->comments);
                    m_view.SetOutText(QString());
                    m_view.SetProjectSelectorEnabled(ProjectSelectorEnabled());
                    m_view.SetTrayState(true, QStringLiteral("Hourvane - ") + m_view.ProjectDescription(sProjectID)
                                                  + QLatin1Char(' '));
                    m_view.SetCommentsEnabled(true);
                    m_view.SetOutEnabled(true);
                    m_view.SetPauseEnabled(true);
                    m_view.SetCancelChargeEnabled(false);
                    m_view.SetPreviousAccountEnabled(false);
                }
            }
            m_view.SetOutText(QString());
        }
    } catch (const DbError& e) {
        Warn(e.message());
    }
    // Runs after the try, so the task list and selections are still refreshed after a database
    // error. The list is refilled before selecting, because a refill leaves nothing selected.
    m_view.FillTaskList(sProjectID);
    if (!clientToSelect.isEmpty())
        m_view.SelectClient(clientToSelect);
    if (!taskToSelect.isEmpty() || dropTask)
        m_view.SelectTask(taskToSelect);
    m_view.RefreshTotals();
}
