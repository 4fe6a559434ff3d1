#pragma once
#include "clock/AccountRules.h"

// Add Hours' account rows as rules.

// On opening, and after an account was added: every project, every task (no project is selected
// yet when the tasks are filled), every client; then the clock's current accounts are selected.
void FillHoursLists(AccountRowsView& rows);
// A project was chosen: with ClearFieldsOnNewProject the task and client are deselected, and
// true tells the window to empty its comment box too. The task list follows the project.
bool HoursProjectChosen(AccountRowsView& rows);
// A client was chosen: the project list is limited to it (LimitProjectsToClient); the task list
// follows the project that was selected before.
void HoursClientChosen(AccountRowsView& rows);
