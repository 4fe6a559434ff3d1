#pragma once
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

// The rows a test starts from, in short calls. Every value is bound, so a call reads the same on
// SQLite and on the server. A field left out (an invalid QVariant or a null QString) is not
// written at all, so the column keeps the schema's default; a QDateTime or QDate is written as the
// program writes it. Rows go through DM's connection unless a SeedInto says otherwise.

// Sends the seed calls of its lifetime through another connection: a program's own folder, a
// second workstation.
class SeedInto {
public:
    explicit SeedInto(const QSqlDatabase& db);
    ~SeedInto();
    SeedInto(const SeedInto&) = delete;
    SeedInto& operator=(const SeedInto&) = delete;

private:
    const QSqlDatabase* m_previous;
    QSqlDatabase m_db;
};

using SeedColumns = std::vector<std::pair<QString, QVariant>>;
// Any row of any table; returns the new row's key where the table numbers its rows, else -1.
qint64 AddRow(const QString& table, const SeedColumns& columns);

struct ClientMore {
    bool active = true;
    QVariant contact, address1, city, email, rate, depositHours;
};
void AddClient(const QString& id, const QString& name = {}, const ClientMore& more = {});

struct ProjectMore {
    bool active = true;
    QVariant rate, depositHours;
};
void AddProject(const QString& id, const QString& description = {}, const QString& client = {},
                const ProjectMore& more = {});

struct TaskMore {
    bool active = true;
    QVariant rate, priority, issueDate;
};
void AddTask(const QString& id, const QString& description = {}, const QString& project = {}, const TaskMore& more = {});

void AddItem(const QString& id, const QString& description = {}, const QVariant& cost = {});

// The rest of a time record; start and end are given to AddTime, an invalid end leaves it open.
struct TimeMore {
    QVariant client, task, comments, item, numItems, billingType, printed, billable, synch, invoice;
    QVariant id;  // a chosen ID instead of the next one
};
// Returns the record's ID.
qint64 AddTime(const QString& login, const QString& project = {}, const QVariant& start = {}, const QVariant& end = {},
               const TimeMore& more = {});

// A login of the security table; a password is stored hashed, as the program stores it.
void AddLogin(const QString& login, const QString& password = {}, const QString& level = QStringLiteral("U"));
// A row of the users' table (presence and balances).
struct UserMore {
    QVariant lastIn, lastOut, rate, vacationTime;
};
void AddUser(const QString& login, const UserMore& more = {});
void AddToWorkGroup(const QString& group, const QString& login);

// A login's assignment to one client, project or task.
void AssignClient(const QString& login, const QString& client, const QVariant& rate = {});
void AssignProject(const QString& login, const QString& project, const QVariant& rate = {});
void AssignTask(const QString& login, const QString& task, const QVariant& rate = {});

struct InvoiceMore {
    QVariant client, date, paidDate, paid;
};
void AddInvoice(const QString& number, const InvoiceMore& more = {});

struct ExpenseMore {
    QVariant client, project, task, invoice, description, amount, date, currency;
};
// Returns the expense's ID.
qint64 AddExpense(const QString& login, const ExpenseMore& more = {});

struct EstimateMore {
    QVariant description, client, task, hours, actualHours, cost, actualCost, start, finish, priority, status, email,
        notified;
};
// Returns the estimate's ID.
qint64 AddEstimate(const QString& login, const QString& project, const EstimateMore& more = {});
