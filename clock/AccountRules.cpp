/*
 * Holds the account-row rules shared by every window that picks a client, project and task. It
 * maps each kind to its quick-add number, its table and the firm's word for it, and orders and
 * shows the rows by Config's ranks and visibility flags. It also applies the effects a choice in
 * one selector has on the others, through the AccountRowsView interface.
 */
#include "clock/AccountRules.h"

#include <algorithm>

#include "settings/Access.h"
#include "settings/Config.h"

// Client breaks out to the shared return, as would any value outside the three cases.
int AccountTerm(TAccountKind kind)
{
    switch (kind) {
    case TAccountKind::Project: return 1;
    case TAccountKind::Task: return 2;
    case TAccountKind::Client: break;
    }
    return 3;
}

QString AccountTable(TAccountKind kind)
{
    switch (kind) {
    case TAccountKind::Project: return QStringLiteral("Projects");
    case TAccountKind::Task: return QStringLiteral("Tasks");
    case TAccountKind::Client: break;
    }
    return QStringLiteral("Clients");
}

std::array<TAccountKind, 3> RankedAccountRows()
{
    std::array<TAccountKind, 3> rows{TAccountKind::Client, TAccountKind::Project, TAccountKind::Task};
    auto rank = [](TAccountKind k) {
        return k == TAccountKind::Client ? Config->ClientRank : k == TAccountKind::Project ? Config->ProjRank : Config->TaskRank;
    };
    // stable_sort keeps the design order on ties. With ClientRank 2, ProjRank 1 and TaskRank 2,
    // the order is project, client, task.
    std::stable_sort(rows.begin(), rows.end(), [&](TAccountKind a, TAccountKind b) { return rank(a) < rank(b); });
    return rows;
}

bool AccountRowShown(TAccountKind kind)
{
    switch (kind) {
    case TAccountKind::Client: return Config->ClientVis;
    case TAccountKind::Task: return Config->TaskVis;
    case TAccountKind::Project: break;
    }
    return true;
}

// The comparison ignores case, so "english" also uses the firm's words.
bool RowsUseFirmTerms() { return Config->Language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0; }

QString FirmTerm(TAccountKind kind)
{
    switch (kind) {
    case TAccountKind::Client: return Config->ClientTerm;
    case TAccountKind::Task: return Config->TaskTerm;
    case TAccountKind::Project: break;
    }
    return Config->ProjectTerm;
}

QString NewAccountRefusal(TAccountKind kind, TTaskWording wording)
{
    // Only restricted logins are refused; every other login gets the empty string.
    if (!RestrictedAsUser())
        return {};
    switch (kind) {
    case TAccountKind::Project: return QStringLiteral("You lack permission to add projects.");
    case TAccountKind::Task:
        return wording == TTaskWording::Singular ? QStringLiteral("You lack permission to add task.")
                                                 : QStringLiteral("You lack permission to add tasks.");
    case TAccountKind::Client: break;
    }
    return QStringLiteral("You lack permission to add clients.");
}

bool LimitProjectsToClient(AccountRowsView& rows)
{
    // The project is read before the refill, because a refill leaves nothing selected.
    const QString project = rows.SelectedProjectID();
    rows.FillProjectList(rows.SelectedClientID(), true);
    const bool kept = rows.Lists(TAccountKind::Project, project);
    // When the project is no longer listed, the empty ID selects no row.
    rows.SelectProject(kept ? project : QString());
    if (!kept)
        Config->CurrentProject.clear();
    return kept;
}

void RefillTasksKeepingTask(AccountRowsView& rows, const QString& projectID)
{
    // Read before FillTaskList, which leaves no task selected.
    const QString task = rows.SelectedTaskID();
    rows.FillTaskList(projectID);
    rows.SelectTask(task);
}
