#pragma once
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "data/DM.h"
#include "data/Sql.h"

// Small writers for the rows the query tests need; every value is bound.
inline void AddClient(const QString& id, const QString& name, bool active = true)
{
    ExecSql(DM->Db(), "INSERT INTO Clients (ClientID, Name, Active) VALUES (?, ?, ?)", {id, name, active ? 1 : 0});
}

inline void AddProject(const QString& id, const QString& description, const QVariant& client = {},
                       bool active = true, int deposit = 0)
{
    ExecSql(DM->Db(), "INSERT INTO Projects (ProjectID, Description, ClientID, Active, DepositHours) VALUES (?, ?, ?, ?, ?)",
            {id, description, client, active ? 1 : 0, deposit});
}

inline void AddTask(const QString& id, const QString& description, const QString& project, bool active = true)
{
    ExecSql(DM->Db(), "INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES (?, ?, ?, ?)",
            {id, description, project, active ? 1 : 0});
}

inline void AddItem(const QString& id, const QString& description)
{
    ExecSql(DM->Db(), "INSERT INTO Items (ItemID, Description) VALUES (?, ?)", {id, description});
}

inline void Assign(const QString& table, const QString& column, const QString& login, const QString& id)
{
    // Table and column names come from the test itself, never from data.
    ExecSql(DM->Db(), QString("INSERT INTO %1 (LoginID, %2) VALUES (?, ?)").arg(table, column), {login, id});
}

// A time record; an empty end leaves it open. Returns its ID.
inline int AddHist(const QString& login, const QString& project, const QString& start, const QString& end,
                   int billingType = 0)
{
    QSqlQuery q = ExecSql(DM->Db(),
                          "INSERT INTO TimeHist (LoginID, ProjectID, StartTime, EndTime, BillingType, Printed) "
                          "VALUES (?, ?, ?, ?, ?, FALSE)",
                          {login, project, start, end.isEmpty() ? QVariant() : QVariant(end), billingType});
    return q.lastInsertId().toInt();
}

inline QVariant Scalar(const QString& sql, std::initializer_list<QVariant> v = {})
{
    return ScalarSql(DM->Db(), sql, v);
}
