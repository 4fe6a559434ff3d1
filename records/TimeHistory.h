#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "data/PagedList.h"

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

// The list of the filter's records as the window shows it: every column of the time table,
// newest start first, records without a start last, read a page at a time.
TPagedList* NewTimeHistoryList(QObject* parent = nullptr);
// The records the filter selects (and the held login may see). Throws DbError.
SqlCondition TimeHistoryCondition(const TimeHistoryFilter& filter);
// One listed record.
TimeHistoryRow TimeHistoryRowAt(const TPagedList& list, int row);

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
