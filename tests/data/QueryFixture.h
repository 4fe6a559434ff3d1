#pragma once
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "Seed.h"
#include "data/DM.h"
#include "data/Sql.h"

// A time record as the query tests count it; an empty end leaves it open. Returns its ID.
inline int AddHist(const QString& login, const QString& project, const QString& start, const QString& end,
                   int billingType = 0)
{
    return int(AddTime(login, project, start, end.isEmpty() ? QVariant() : QVariant(end),
                       {.billingType = billingType, .printed = false}));
}

inline QVariant Scalar(const QString& sql, std::initializer_list<QVariant> v = {})
{
    return ScalarSql(DM->Db(), sql, v);
}
