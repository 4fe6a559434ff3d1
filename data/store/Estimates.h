#pragma once
#include <QDate>
#include <QString>

// The estimates (table Estimate): the one place that writes them. Every write is one
// transaction and is announced through DataChanged("Estimate", ids) once committed. Failures
// throw DbError.

struct EstimateRow {
    qint64 id = -1;  // -1 for one not stored yet
    QString description, loginID, clientID, projectID, taskID;
    double estHrs = 0, actHrs = 0, estCost = 0, actCost = 0;
    QDate estStart, estFinish, actStart, actFinish;
    int priority = 0, status = 0;
    QString eMail;
    bool notified = false;
};

namespace Estimates {

// The table the family is stored in.
inline constexpr const char* kTableName = "Estimate";

// Writes row id, or appends a row when id is -1 or no longer stored; the stored ID.
qint64 Save(const EstimateRow& row);
// False when there was no such row.
bool Delete(qint64 id);
// Marks the estimate's completion notice as sent, unless another workstation marked it first;
// true when this call marked it.
bool MarkNotified(qint64 id);

}  // namespace Estimates
