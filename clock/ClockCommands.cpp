/*
 * Implements the main clock's caption and menu permissions, and TClockCommands, which turns
 * selector, field, picker and menu events into calls on TClockLogic, TTotals and ClockView. The
 * commands share Config->CurrentClient, CurrentProject and CurrentTask with the logic. They keep
 * sLastProject so Previous Account can swap back. Date edit mode is not a flag: it is detected by
 * comparing the window caption with its translated text.
 */
#include "clock/ClockCommands.h"

#include "base/Clock.h"
#include "base/Prompt.h"
#include "clock/CommentHistory.h"
#include "clock/LastCharge.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

QString NormalCaption()
{
    QString caption = QStringLiteral("Hourvane");
    if (Config->ForceLogin)
        caption += QStringLiteral(" - ") + Config->LoginID;
    return caption;
}

QString DateEditModeCaption() { return Translate(QStringLiteral("* Date Edit Mode *")); }

// The mode lives only in the caption, so it is compared with the same translated text that
// DateEditModeCaption sets.
bool InDateEditMode(const ClockView& view) { return view.CaptionText() == DateEditModeCaption(); }

TClockMenuRules ClockMenuRules()
{
    const bool sec = SecurityOn();
    const bool loggedIn = !Config->LoginID.isEmpty();
    TClockMenuRules r;
    // Login is offered only with security on, logins not forced and nobody logged in; logout and
    // password change need a login.
    r.login = sec && !Config->ForceLogin && !loggedIn;
    r.logout = r.changePassword = sec && loggedIn;
    r.managePrograms = Config->TrackPrograms;
    r.reports = GateReports();
    r.manualTime = Config->AllowManualTimeEdits;
    return r;
}

void TClockCommands::PunchIn()
{
    if (!InTimeChargeEditMode(m_view))
        m_logic.PunchIn(false);
}

void TClockCommands::PunchOut()
{
    if (!InTimeChargeEditMode(m_view))
        m_logic.PunchOut(m_view.SelectedProjectID(), false, false, btNormal);
}

void TClockCommands::ClientChosen()
{
    // The client is stored before the project list is limited. ProjectChosen then calls
    // ChangeProject with whatever project stayed selected, which does nothing when that project is
    // already current.
    Config->CurrentClient = m_view.SelectedClientID();
    LimitProjectsToClient(m_view);
    ProjectChosen();
}

void TClockCommands::TaskChosen()
{
    // The running charge is closed under the current project before CurrentTask changes.
    if (m_logic.IsPunchedIn() && Config->PunchOutOnNewTask && !InTimeChargeEditMode(m_view))
        m_logic.PunchOut(Config->CurrentProject, false, false, btNormal);
    Config->CurrentTask = m_view.SelectedTaskID();
    // The task's project, then that project's client, are selected only when their selectors list
    // them; otherwise those selections stay as they were.
    const QString project = GetTaskProject(Config->CurrentTask);
    if (m_view.Lists(TAccountKind::Project, project))
        m_view.SelectProject(project);
    const QString client = GetProjectClient(project);
    if (m_view.Lists(TAccountKind::Client, client))
        m_view.SelectClient(client);
}

void TClockCommands::ChangeProject(const QString& projectID)
{
    // Totals are redrawn only when the logic actually made another project current.
    if (m_logic.ChangeProject(projectID, sLastProject))
        m_totals.UpdateTime(false);
}

void TClockCommands::ApplyProjectLock() { m_view.SetProjectSelectorEnabled(m_logic.ProjectSelectorEnabled()); }

bool TClockCommands::ProjectLockRefuses()
{
    if (m_logic.ProjectSelectorEnabled())
        return false;
    Warn(QStringLiteral("You have not punched out of the current project."));
    // Puts the current project back, undoing the choice the person just made.
    m_view.SelectProject(Config->CurrentProject);
    return true;
}

void TClockCommands::PreviousAccount(bool fromMenu)
{
    if (InTimeChargeEditMode(m_view))
        return;
    // Only the menu entry is blocked by a running charge; Ctrl+minus skips this check.
    if (fromMenu && m_logic.IsPunchedIn() && !Config->PunchOutOnNewProject && !Config->SimultaneousBilling) {
        Warn(QStringLiteral("You have not punched out of the current project."));
        return;
    }
    // Nothing happens while the previous project is not listed, for example while sLastProject is
    // still empty.
    if (!m_view.Lists(TAccountKind::Project, sLastProject))
        return;
    // Swapping makes a second use return: current A with last B becomes current B with last A.
    // SwitchProject loads the fields before the selector shows the project.
    std::swap(Config->CurrentProject, sLastProject);
    m_logic.SwitchProject(Config->CurrentProject);
    m_view.SelectProject(Config->CurrentProject);
}

void TClockCommands::ClearFields()
{
    m_view.ClearAccountFields();
    m_view.SetAmountText(QStringLiteral("0"));
    m_view.SetInText(QString());
    m_view.SetOutText(QString());
}

void TClockCommands::QuickPunch(TAccountKind kind, const QString& caption)
{
    // When the running charge cannot be closed, nothing is selected or punched in.
    if (m_logic.IsPunchedIn() && !m_logic.PunchOut(m_view.SelectedProjectID(), false, false, btNormal))
        return;  // the charge is still running: do not start a second one behind it
    QString text = caption;
    // Menu captions carry '&' mnemonic markers, so "&Acme" is matched as "Acme".
    text.remove(QLatin1Char('&'));
    m_view.SelectShownRow(kind, text);
    // Only project rows go through ChangeProject; for other kinds, selecting the row is all that
    // happens before the punch.
    if (kind == TAccountKind::Project)
        ChangeProject(m_view.SelectedProjectID());
    PunchIn();
}

bool TClockCommands::TimeTyped(bool inField)
{
    if (!Config->AllowManualTimeEdits) {
        Warn(QStringLiteral("Cannot manually enter time."));
        // Empties just the field that was typed into.
        inField ? m_view.SetInText(QString()) : m_view.SetOutText(QString());
        return false;
    }
    // A corrected start counts the automatic punch-out from now, also while editing the last charge.
    if (inField)
        m_totals.RestartAutoPunchOut();
    if (InTimeChargeEditMode(m_view))
        return false;
    return inField ? m_logic.PunchIn(true) : m_logic.PunchOut(m_view.SelectedProjectID(), false, true, btNormal);
}

void TClockCommands::DateEditDone()
{
    // Editing the last charge owns the caption until it ends.
    if (!InTimeChargeEditMode(m_view)) {
        // Today restores the normal caption and runs the totals timer. Any other day shows the
        // date-edit caption and stops the timer.
        const bool today = m_view.WorkingDay() == Today();
        if (today)
            RestoreCaption();
        else
            m_view.SetCaptionText(DateEditModeCaption());
        m_view.SetTotalsTimerRunning(today);
    }
    m_view.RefreshTotals();
    m_view.SetTimeSpentText(QString());
}

void TClockCommands::RestoreCaption() { m_view.SetCaptionText(NormalCaption()); }

void TClockCommands::CommentsExit()
{
    const QString text = m_view.CommentText();
    // The open record takes the comment only while connected, and a failure is shown as a warning.
    // The history gets the text either way.
    if (DM && DM->Connected()) {
        try {
            SetOpenRecordComment(m_view.SelectedProjectID(), text);
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromStdString(e.what()), MsgIcon::Warning);
        }
    }
    CommentHistory::Append(text);
}

TSelectedAccount TClockCommands::Selection() const
{
    return {m_view.SelectedClientID(), m_view.SelectedProjectID(), m_view.SelectedTaskID(), m_view.SelectedItemID()};
}

void TClockCommands::UpdateAccounts(const TSelectedAccount& keep)
{
    // Clients are filled first, then every project (no client limit), then the kept project's
    // tasks and the items. An item-list error is only shown, so the item selection and the
    // quick-punch menus still follow.
    m_view.FillClientList();
    m_view.SelectClient(keep.client);
    m_view.FillProjectList(QString(), false);
    m_view.SelectProject(keep.project);
    m_view.FillTaskList(keep.project);
    m_view.SelectTask(keep.task);
    try {
        m_view.FillItemList();
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromStdString(e.what()), MsgIcon::Warning);
    }
    m_view.SelectItem(keep.item);
    m_view.BuildQuickPunchMenus();
}

void TClockCommands::DataChanged(const QString& table)
{
    // TimeHist changes redraw the totals; the three account tables and Items refill the selectors;
    // any other table is ignored.
    if (table == QLatin1String("TimeHist"))
        m_view.RefreshTotals();
    else if (table == AccountTable(TAccountKind::Client) || table == AccountTable(TAccountKind::Project) ||
             table == AccountTable(TAccountKind::Task) || table == QLatin1String("Items"))
        UpdateAccounts();
}
