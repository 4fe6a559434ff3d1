#pragma once
#include <QString>
#include <array>

// The client, project and task rows that every window picking an account shows, as rules: their
// order, their words, who may add to them, and what a choice in one does to the others.

enum class TAccountKind { Client, Project, Task };

// The kind number of the quick-add dialog (1 project, 2 task, 3 client) and the table it writes.
int AccountTerm(TAccountKind kind);
QString AccountTable(TAccountKind kind);

// Top to bottom by the firm's ranks; equal ranks keep the design order client, project, task.
std::array<TAccountKind, 3> RankedAccountRows();
// The project row always shows; the client and task rows can be switched off.
bool AccountRowShown(TAccountKind kind);
// In English the rows carry the firm's own words (ClientTerm ...); another language labels
// them from its language file.
bool RowsUseFirmTerms();
QString FirmTerm(TAccountKind kind);

// Add Hours words its task refusal in the singular.
enum class TTaskWording { Plural, Singular };
// Why this login may not add an account from a row's "+" button; empty when it may.
QString NewAccountRefusal(TAccountKind kind, TTaskWording wording = TTaskWording::Plural);

// The three selectors as the rules see them: the account-rows widget, a window that shows
// one, or a test's plain fields. IDs are the ID-column texts ("" = none).
class AccountRowsView {
public:
    virtual ~AccountRowsView() = default;
    virtual QString SelectedClientID() const = 0;
    virtual QString SelectedProjectID() const = 0;
    virtual QString SelectedTaskID() const = 0;
    // Each selects the row of the ID; an empty ID selects none. False when the ID is not listed.
    virtual bool SelectClient(const QString& id) = 0;
    virtual bool SelectProject(const QString& id) = 0;
    virtual bool SelectTask(const QString& id) = 0;
    // The selector of that kind lists the ID (never an empty one).
    virtual bool Lists(TAccountKind kind, const QString& id) const = 0;
    // Refills (FillClients, FillProjects, FillTasks); nothing is selected afterwards.
    virtual void FillClientList() = 0;
    virtual void FillProjectList(const QString& clientID, bool limitToClient) = 0;
    virtual void FillTaskList(const QString& projectID) = 0;
};

// A client was chosen: the project list is limited to the client's projects and those of no
// client. The selected project stays when it is still listed; otherwise none is selected and
// Config->CurrentProject is emptied. True when it stayed.
bool LimitProjectsToClient(AccountRowsView& rows);
// The task list becomes the project's tasks; the selected task stays when it is still listed.
void RefillTasksKeepingTask(AccountRowsView& rows, const QString& projectID);
