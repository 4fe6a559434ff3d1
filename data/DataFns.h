#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DbError;

// Lookups between IDs and display texts. A missing row gives an empty text (or false);
// a failing statement throws DbError to the caller.
bool ClientExists(const QString& clientID);
bool ProjectExists(const QString& projectID);
bool TaskExists(const QString& taskID);
QString GetProjectDescription(const QString& projectID);
QString GetProjectID(const QString& chosenText);  // the text itself when IDs come first
QString GetTaskProject(const QString& taskID);
QString GetItemText(const QString& itemID);       // the ID itself when IDs come first
QString GetTaskDescription(const QString& taskID);
QString GetTaskID(const QString& chosenText);
QString GetClientID(const QString& chosenText);
QString GetClientName(const QString& clientID);
// The project's client when that client exists, else empty.
QString GetProjectClient(const QString& projectID);
// The client the project row names, whether or not that client exists.
QString GetProjectClientID(const QString& projectID);
bool ProjectHasTasks(const QString& projectID);
bool UserClientsAssigned();
bool UserProjectsAssigned();
bool UserTasksAssigned();
QString GetWorkGroup(const QString& loginID);

// Account lists: the active records the login may use, ID and text, in the order the
// selectors show them. A record without its text is listed and named in missingTexts.
struct AccountListRow {
    QString id;
    QString text;
};
struct AccountList {
    std::vector<AccountListRow> rows;
    QStringList missingTexts;
};
// Who a list is for: the clock, where assignments limit a login to its own accounts, or an
// account manager, where they limit only a login without an administrator's rights.
enum class ListFor { Clock, Manager };
AccountList ReadClientList(ListFor use = ListFor::Clock);
AccountList ReadProjectList(const QString& clientID = {}, bool limitToClient = false, ListFor use = ListFor::Clock);
AccountList ReadTaskList(const QString& projectID, ListFor use = ListFor::Clock);
AccountList ReadItemList();
// The row those lists hold for an ID, its text as the list reads it, read with the ID as one
// more condition instead of reading the list; none when the ID is not listed.
std::optional<AccountListRow> ListedClient(const QString& clientID, ListFor use = ListFor::Clock);
std::optional<AccountListRow> ListedProject(const QString& projectID, const QString& clientID = {},
                                            bool limitToClient = false, ListFor use = ListFor::Clock);
std::optional<AccountListRow> ListedTask(const QString& taskID, const QString& projectID, ListFor use = ListFor::Clock);

// Login lists.
void FillLogins(QStringList& list);
// A blank entry, then a manager's work group, or for everyone else each login with time records.
void FillReportLogins(QStringList& list);

// Hours charged on a day, as a fraction of a day (hours / 24); open records do not count.
double GetDayHours(bool currentProjectOnly, const QDate& day);
// The project's charged hours reach its deposit (false without a positive deposit). Reads the
// project's running total, so it costs the same whatever the length of the history.
bool DepositUsedUp(const QString& projectID);
// What the clock shows under its In and Out fields, read in one statement: the day's closed
// seconds (as GetDayHours counts them), those of the project alone, and DepositUsedUp of it.
struct DayTotals {
    qint64 daySeconds = 0, projectSeconds = 0;
    bool depositUsedUp = false;
};
DayTotals ReadDayTotals(const QDate& day, const QString& projectID);
// A time record of this billing type starts on the day.
bool HasBillingTypeOnDay(int billingType, const QDate& day);

// ID of the login's open time record (for one project when simultaneous billing is on and
// projectID is not "All"), or -1.
int FindOpenRecord(const QString& projectID);
// The same with the record's start, in the same look-up (invalid when it has none).
int FindOpenRecord(const QString& projectID, QDateTime& start);
// After a statement failed on a lost server connection: the session is opened afresh, so the
// caller may try once more. False when the error was another or the server is still away.
bool ReopenLostSession(const DbError& e);

// SQL text builders for the report, billing and expense windows.
QString AddAnd(const QString& a, const QString& b);
QString AddWhere(const QString& statement, const QString& condition);
QString GetSelectList(const QString& statement);
QString GetColumnPrefix(const QString& statement, const QString& column);
QString GetJoinPrefix(const QString& statement, const QString& tableList);
