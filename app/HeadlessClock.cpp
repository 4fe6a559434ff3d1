/*
 * Gives the windowless clock view its selectors as plain strings, checked against account lists
 * that are read from the database only on demand and cached in mutable optionals until a Fill call
 * drops them. Every client, project and task selection goes through Pick, which clears on an empty
 * id and otherwise accepts only an id that Lists confirms. Lists reads a single row when no full
 * list is cached. THeadlessClock wires view, logic, totals and commands together, and Restore
 * replays the start-up steps in a fixed order.
 */
#include "app/HeadlessClock.h"

#include <algorithm>

#include "base/Clock.h"
#include "clock/CommentHistory.h"
#include "clock/RecentAccounts.h"
#include "data/DM.h"
#include "settings/Config.h"

namespace {
// True when some row carries the id; an empty list never holds it.
bool Holds(const AccountList& list, const QString& id)
{
    return std::any_of(list.rows.begin(), list.rows.end(), [&](const AccountListRow& r) { return r.id == id; });
}
}  // namespace

// Reads each list on first use and keeps it; Project breaks out of the switch, so the project list
// is read with the client filter and limit that FillProjectList last stored.
const AccountList& THeadlessClockView::List(TAccountKind kind) const
{
    switch (kind) {
    case TAccountKind::Client:
        if (!m_clients)
            m_clients = ReadClientList();
        return *m_clients;
    case TAccountKind::Task:
        if (!m_tasks)
            m_tasks = ReadTaskList(m_tasksProject);
        return *m_tasks;
    case TAccountKind::Project: break;
    }
    if (!m_projects)
        m_projects = ReadProjectList(m_projectsClient, m_projectsLimited);
    return *m_projects;
}

bool THeadlessClockView::Lists(TAccountKind kind, const QString& id) const
{
    // An empty id is never listed; Pick treats it as a request to clear instead.
    if (id.isEmpty())
        return false;
    // A command checks one saved or typed account: one row is read, not the whole list.
    switch (kind) {
    case TAccountKind::Client:
        // A cached list is searched when present, otherwise only that one row is asked for, with
        // the same filter the full list would use.
        return m_clients ? Holds(*m_clients, id) : ListedClient(id).has_value();
    case TAccountKind::Task:
        return m_tasks ? Holds(*m_tasks, id) : ListedTask(id, m_tasksProject).has_value();
    case TAccountKind::Project: break;
    }
    return m_projects ? Holds(*m_projects, id) : ListedProject(id, m_projectsClient, m_projectsLimited).has_value();
}

bool THeadlessClockView::Pick(TAccountKind kind, QString& selection, const QString& id)
{
    // Clearing always succeeds; an unlisted id returns false and leaves the old selection in
    // place.
    if (id.isEmpty()) {
        selection.clear();
        return true;
    }
    if (!Lists(kind, id))
        return false;
    selection = id;
    return true;
}

void THeadlessClockView::FillClientList()
{
    m_clients.reset();
    m_client.clear();
}

// Storing the filter before dropping the cache makes the next check read projects under the new
// client and limit; the project selection is cleared as well.
void THeadlessClockView::FillProjectList(const QString& clientID, bool limitToClient)
{
    m_projectsClient = clientID;
    m_projectsLimited = limitToClient;
    m_projects.reset();
    m_project.clear();
}

void THeadlessClockView::FillTaskList(const QString& projectID)
{
    // The task list is kept only when it was already read for this same project.
    if (m_tasksProject != projectID || !m_tasks)
        m_tasks.reset();
    m_tasksProject = projectID;
    m_task.clear();
}

bool THeadlessClockView::SelectItem(const QString& id)
{
    if (id.isEmpty()) {
        m_item.clear();
        return true;
    }
    if (!m_items)
        m_items = ReadItemList();
    if (!Holds(*m_items, id))
        return false;
    m_item = id;
    return true;
}

bool THeadlessClockView::SelectAmount(const QString& text)
{
    // The amount box lists 01 to 10.
    bool ok = false;
    const int n = text.toInt(&ok);
    // Exactly two characters: "07" passes, while "7" and "010" read as numbers but fail the size
    // test. A failed pick clears the amount instead of keeping the old one.
    const bool listed = ok && text.size() == 2 && n >= 1 && n <= 10;
    m_amount = listed ? text : QString();
    return listed;
}

void THeadlessClockView::ClearAccountFields()
{
    m_client.clear();
    m_project.clear();
    m_task.clear();
    m_item.clear();
    m_amount.clear();
    m_comment.clear();
}

void THeadlessClockView::SelectShownRow(TAccountKind kind, const QString& text)
{
    // Any kind other than Project selects a task; the result of the check is dropped.
    kind == TAccountKind::Project ? (void)SelectProject(text) : (void)SelectTask(text);
}

QString THeadlessClockView::ProjectDescription(const QString& projectID) const { return GetProjectDescription(projectID); }

bool THeadlessClockView::CommentHistoryContains(const QString& text) const
{
    // The comment history is loaded once, then searched and prepended to in memory.
    if (!m_comments)
        m_comments = CommentHistory::Load();
    return m_comments->contains(text);
}

void THeadlessClockView::InsertCommentHistoryTop(const QString& text)
{
    if (!m_comments)
        m_comments = CommentHistory::Load();
    m_comments->prepend(text);
}

void THeadlessClockView::RefreshTotals()
{
    // Totals are read only when the command shows them, the owner has set the routine and a
    // connected database exists.
    if (showsTotals && totals && DM && DM->Connected())
        totals->UpdateDayTotal();
}

void THeadlessClockView::AddRecentAccount(const QString& clientID, const QString& projectID, const QString& taskID)
{
    TRecentAccounts(Config->RecentAccountsFile()).Add(clientID, projectID, taskID);
}

// The view is declared before totals, so the pointer can be set only once both exist.
THeadlessClock::THeadlessClock() { view.totals = &totals; }

void THeadlessClock::Restore()
{
    view.SetWorkingDay(Today());
    TClockLogic::AdoptOpenProject();
    commands.sLastProject = Config->CurrentProject;
    // The project filter is set, unfiltered, before SelectProject checks the saved project against
    // it.
    view.FillProjectList({}, false);
    view.SelectProject(Config->CurrentProject);
    view.SelectTask(Config->CurrentTask);
    view.SelectClient(Config->CurrentClient);
    logic.SwitchProject(Config->CurrentProject);
    totals.UpdateTime(false);
    commands.RestoreCaption();
}

void THeadlessClock::SaveSelection()
{
    Config->CurrentProject = view.SelectedProjectID();
    Config->CurrentTask = view.SelectedTaskID();
    Config->CurrentClient = view.SelectedClientID();
}
