/*
 * Applies the Add Hours window's account rules to an AccountRowsView: filling its lists on
 * opening, and refilling the task list when a project or client is chosen.
 */
#include "entry/HoursAccounts.h"

#include "settings/Config.h"

void FillHoursLists(AccountRowsView& rows)
{
    rows.FillProjectList(QString(), false);
    rows.FillTaskList(QString());
    rows.FillClientList();
    rows.SelectClient(Config->CurrentClient);
    rows.SelectProject(Config->CurrentProject);
    rows.SelectTask(Config->CurrentTask);
}

bool HoursProjectChosen(AccountRowsView& rows)
{
    const bool clear = Config->ClearFieldsOnNewProject;
    if (clear) {
        rows.SelectTask(QString());
        rows.SelectClient(QString());
    }
    RefillTasksKeepingTask(rows, rows.SelectedProjectID());
    return clear;
}

void HoursClientChosen(AccountRowsView& rows)
{
    // Read before the project list is limited to the client, so the tasks follow the project
    // selected beforehand.
    const QString project = rows.SelectedProjectID();
    LimitProjectsToClient(rows);
    RefillTasksKeepingTask(rows, project);
}
