#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

class DbError;

// Time records brought back from a handheld device: the one place that inserts them, all in one
// transaction (an error inserts none). Failures throw DbError.

struct HandheldRecord {
    QString loginID, clientID, projectID, taskID, comments;
    QDateTime start, end;
};

namespace HandheldRecords {

void Insert(const std::vector<HandheldRecord>& records);
// The engine refused a row for one of the table's keys or constraints.
bool IsKeyViolation(const DbError& e);

}  // namespace HandheldRecords
