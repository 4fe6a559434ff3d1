#pragma once
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <vector>

// The time records and presence rows read back as the tests compare them: texts exactly as
// stored. A NULL text column reads as a null QString, an empty text as an empty non-null one.
struct TimeRow {
    qint64 id = -1;
    QString login, client, project, task, start, end, item;
    QVariant numItems, comments, printed;
    int billingType = 0;
    bool open() const { return end.isNull(); }
};

enum class TimeRowOrder { ById, ByStart };  // ByStart: StartTime, then ID

std::vector<TimeRow> ReadTimeRows(TimeRowOrder order = TimeRowOrder::ById);
// The open (closed) records by ID; only a login's when one is given.
std::vector<TimeRow> OpenTimeRows(const QString& login = {});
std::vector<TimeRow> ClosedTimeRows(const QString& login = {});
// Record id; a test failure and an empty row when there is none.
TimeRow ReadTimeRow(qint64 id);
// Passes when exactly one record is open (of the login when given); otherwise names them.
::testing::AssertionResult OneOpenRecord(const QString& login = {});

struct UserRow {
    QString login;
    QVariant lastIn, lastOut;
};
// Users by LoginID.
std::vector<UserRow> ReadUserRows();
