#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "data/Sql.h"
#include "data/StampText.h"

// The time records (table TimeHist): the one place that writes them. Callers decide what a
// record holds; these functions decide how it is stored. Every write is one transaction and
// is announced through DataChanged("TimeHist", ids) once committed. Failures throw DbError.

// The columns a write sets. A column left out (nullopt) is not written: an insert leaves it
// NULL, an update leaves it as it was. A null text is written as NULL, an empty one as "";
// the account IDs (client, project, task) are never NULL: no account is "".
struct TimeRecordFields {
    std::optional<QString> login, client, project, task, item, comments;
    std::optional<QDateTime> start, end;
    std::optional<qlonglong> numItems;
    std::optional<int> billingType;
    // The billing marks: an invoice number ("" for none) and the three flags.
    std::optional<QString> invoice;
    std::optional<bool> synch, printed, billable;
};

// One stored record as read back.
struct TimeRecord {
    qint64 id = -1;
    QString login, client, project, task, item, comments;
    QDateTime start, end;  // invalid when NULL
    int numItems = 0;      // 0 when NULL
    int billingType = 0;
};

// One piece of a charge that runs past midnight.
struct DaySpan {
    QDateTime start, end;
};

// An update or delete refused because the records are printed and the firm locks printed time
// (security on, "Allow record edits after print" off). Nothing of the write was done.
class PrintedRecordsLocked : public DbError {
public:
    explicit PrintedRecordsLocked(QList<qint64> ids);
    const QList<qint64>& ids() const { return m_ids; }

private:
    QList<qint64> m_ids;
};

namespace TimeRecords {

// Security on and AllowPrintedEdits off: printed records may not change, whoever asks.
bool PrintedLockHolds();

// Adds a record; its ID.
qint64 Insert(const TimeRecordFields& fields);
// The punch-in: with replaceOpen, under the write lock, looks up the login's open record for the
// project choice (FindOpenRecord) and, when there is one, that record takes the fields; otherwise
// a new open record is added (without replaceOpen in one statement, its own transaction on the
// server). The ID written.
qint64 WriteOpen(const QString& projectChoice, bool replaceOpen, const TimeRecordFields& fields);
// Sets the fields of record id; false when there is no such record. Update, Delete and the
// replacing WriteOpen throw PrintedRecordsLocked for a printed record while the lock holds.
bool Update(qint64 id, const TimeRecordFields& fields);
// Closes open record id with the fields given (its end among them) and adds the rows of the
// following days, all in one transaction (a lone update when there are none). False, with nothing written, when the record is not
// open any more (closed or deleted elsewhere).
bool Close(qint64 id, const TimeRecordFields& closing, const std::vector<TimeRecordFields>& followingDays = {});
// Deletes record id; false when there was none.
bool Delete(qint64 id);

// The week save: one row to add, its columns ("LoginID,ClientID,...") and their values in order.
struct WeekRow {
    QString columns;
    QVariantList values;
};
struct WeekChanges {
    std::vector<WeekRow> adds;
    QList<qint64> gone;  // records to delete
};
// Runs plan under the login's write lock, inside the transaction, so what another workstation
// wrote meanwhile is seen, then adds and deletes the rows it names, all in one transaction.
void ReplaceRows(const QString& login, const std::function<WeekChanges(const QSqlDatabase&)>& plan);

// Inside the caller's transaction (the invoice's): puts the records the condition selects
// (every record when it is empty) that are on no invoice yet on the invoice.
void SetInvoice(const QSqlDatabase& db, const QString& invoice, const QString& condition, const QVariantList& values);

// Moves the records the condition selects from the time records into the archive (toArchive)
// or back, copy and delete in one transaction; how many moved.
int MoveArchived(bool toArchive, const QString& condition, const QVariantList& values);

// Rows written before empty account IDs were always stored as '': their NULL client, project
// and task become '' once, so every lookup by ID finds them. True when any row changed.
bool FillNullAccountIDs();

// Record id, or nullopt when there is none.
std::optional<TimeRecord> Read(qint64 id);
// Project of the login's first open record; empty when it has none.
QString OpenProject(const QString& login);

// The day pieces of a charge from start to end, as wall-clock values (UTC date-times holding
// the local digits, so no daylight-saving shift moves them): the first ends at
// 23:59:59.999 of its day unless end is the midnight right after it, each following day runs
// from 00:00 to 23:59:59.999 and the last of them to end. No piece is of zero length.
std::vector<DaySpan> SplitAtMidnight(const QDateTime& start, const QDateTime& end);

}  // namespace TimeRecords

// Writes the comment into the login's open record (for one project with simultaneous
// billing); true when it did.
bool SetOpenRecordComment(const QString& projectChoice, const QString& comment);
// Marks the time records the last printed report selected (Config->strWhere).
void MarkPrinted(const QDate& fromDate, const QDate& toDate);
