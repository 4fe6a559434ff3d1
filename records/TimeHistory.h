#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

// The time history manager as rules: the list of time records a login may see, read a page at
// a time, the quick filter over it, and the checks and writes of one record.

// The billing types in the order the window offers them, the index being the stored type: the
// clock's normal, holiday and sick-day hours, and overtime hours (3), which only editors set.
const QStringList& BillingTypeNames();

// The login the list and every save are held to: the own login of a user who is no
// administrator while security is on. Empty (null) when nobody is held.
QString RestrictedLogin();

// The quick filter. Empty texts and invalid dates do not filter.
struct TimeHistoryFilter {
    QString login;
    QString client, project, task;
    QDate from, to;  // by the day the record starts, both included
    QString text;    // a part of the comment, letter case ignored
    bool operator==(const TimeHistoryFilter&) const = default;
};

// One record as the list holds it. Stamps are the stored texts ("yyyy-MM-dd hh:mm:ss.zzz");
// a NULL stamp is a null text.
struct TimeHistoryRow {
    qint64 id = -1;
    QString login, client, project, task, start, end, comments, invoice, item;
    bool synch = false, printed = false, billable = false;
    QVariant numItems;  // NULL stays invalid
    int billingType = 0;
};

// Where a page ends; the next page starts after it.
struct TimeHistoryKey {
    QString start;  // null when the row has no start
    qint64 id = -1;
};

// Up to limit records after `after` (from the newest when none), newest start first, records
// without a start last. Throws DbError.
std::vector<TimeHistoryRow> ReadTimeHistoryPage(const TimeHistoryFilter& filter,
                                                const std::optional<TimeHistoryKey>& after, int limit);

// The date-time texts of the record fields: the user's short date with a four-digit year and
// the time with seconds (milliseconds only when there are any), 12- or 24-hour as the clock shows.
QString DateTimeFieldText(const QString& storedStamp);
QDateTime ReadDateTimeField(const QString& text);  // invalid when it is not such a text

// The record panel as typed.
struct TimeHistoryEdit {
    QString id;  // empty for a new record
    QString login, client, project, task;
    QString start, end;  // as typed; an empty end keeps the record open
    QString invoice, item, quantity, comments;
    std::optional<bool> synch, printed, billable;  // undetermined is saved as false
    int billingType = 0;
};

struct TimeHistorySave {
    enum class Field { None, Quantity, Start, End };
    bool saved = false;
    Field refused = Field::None;  // the field to put the cursor in after a refusal
    QString quantity;             // the quantity as read, for the field to show
    qint64 id = -1;               // the record written
};

// Checks the record (a quantity of digits only, readable stamps, start not after end), warns
// about the first fault, then updates the record when it exists (and the restricted login may
// see it) or adds it. A restricted login is always the one saved. A database error is warned
// about and nothing is written.
TimeHistorySave SaveTimeHistoryRecord(const TimeHistoryEdit& edit);
// Deletes the record (one the restricted login may see); false when there was none. Throws DbError.
bool DeleteTimeHistoryRecord(qint64 id);

// The list as a table model over every column of the time table. Rows are read a page at a
// time as a view asks for more (canFetchMore / fetchMore), never the whole table.
class TTimeHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DefaultPageSize = 200;
    explicit TTimeHistoryModel(QObject* parent = nullptr);

    // Column order of the list: the table's.
    static const QStringList& ColumnNames();

    int PageSize = DefaultPageSize;
    // Sets the filter and reads the first page again.
    void SetFilter(const TimeHistoryFilter& filter);
    const TimeHistoryFilter& Filter() const { return m_filter; }
    // Reads from the start again, at least as many rows as were there (so a view keeps its place).
    void Reload();
    const TimeHistoryRow& RowAt(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // The row of a record among those read; -1 when it is not (yet) read.
    int RowOfID(qint64 id) const;
    // A failed read: the message of the last one, empty after a good one.
    const QString& ReadError() const { return m_error; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

signals:
    void readFailed(const QString& message);

private:
    void ReadFirst(int atLeast);
    TimeHistoryFilter m_filter;
    std::vector<TimeHistoryRow> m_rows;
    bool m_atEnd = true;
    QString m_error;
};
