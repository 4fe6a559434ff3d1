/*
 * Reads and rewrites one login's week of time records for the timesheet grid. ReadWeekCharges
 * lists the week's records. PlanWeek keys the grid's cells and the stored closed records alike by
 * accounts, comment and start day. From that it decides which records go and which come, and
 * refuses when printed time would be replaced. InvoicedInWeek runs that plan to count the invoiced
 * records a save would replace. ReplaceWeek runs it again inside TimeRecords::ReplaceRows and
 * turns each add into a row carrying the unshown fields of the first replaced record.
 */
#include "data/store/WeekQuery.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>

#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"

namespace {
QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

QVariantList WeekValues(const QString& login, const QDate& firstDay)
{
    // The range runs from the first day's start to the seventh day's end, bound in the order of
    // kInWeek's three marks.
    return {login, SQLDayStart(firstDay), SQLDayEnd(firstDay.addDays(6))};
}

// No account or comment is stored as '', never NULL: lookups compare with "=".
QString NotNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// A record belongs to the week by its start time only; one that ends in the following week still
// counts here.
const QString kInWeek = QStringLiteral(" FROM TimeHist WHERE LoginID=? AND StartTime BETWEEN ? AND ?");
}  // namespace

std::vector<WeekCharge> ReadWeekCharges(const QString& login, const QDate& firstDay)
{
    const QSqlDatabase db = Db();
    // Served by the (LoginID, StartTime) index; a week is a few dozen rows, so the sort is cheap.
    const QString sql = QStringLiteral("SELECT ClientID,ProjectID,TaskID,COALESCE(Comments,''),") +
                        Engine::TimestampText(db, QStringLiteral("StartTime")) + QLatin1Char(',') +
                        Engine::ElapsedSecondsOfRecord() + QStringLiteral(",COALESCE(Printed,FALSE)") + kInWeek +
                        QStringLiteral(" ORDER BY ClientID,ProjectID,TaskID,COALESCE(Comments,''),StartTime");
    QSqlQuery q = ExecSqlList(db, sql, WeekValues(login, firstDay));
    std::vector<WeekCharge> charges;
    while (q.next()) {
        WeekCharge c;
        c.client = q.value(0).toString();
        c.project = q.value(1).toString();
        c.task = q.value(2).toString();
        c.comments = q.value(3).toString();
        // The day is the start's date, read back from the engine's timestamp text.
        c.day = SQLTextToTimestamp(Engine::StoredText(q.value(4))).date();
        // An open record has no elapsed seconds and counts 0.
        c.seconds = q.value(5).isNull() ? 0 : q.value(5).toLongLong();
        c.printed = q.value(6).toBool();
        charges.push_back(std::move(c));
    }
    return charges;
}

namespace {
// A day cell of the grid: its accounts, comment and day.
QString CellKey(const QString& client, const QString& project, const QString& task, const QString& comments,
                const QDate& day)
{
    // NotNull makes a NULL account or comment and "" the same key, as COALESCE does for stored
    // comments, so a grid cell and its stored records meet.
    return QStringList{NotNull(client), NotNull(project), NotNull(task), NotNull(comments), day.toString(Qt::ISODate)}
        .join(QChar(0x1f));
}

// The fields the grid does not show; a replaced cell's new record keeps them.
const QStringList kUnshown = {QStringLiteral("Synch"),    QStringLiteral("Invoice"), QStringLiteral("Printed"),
                              QStringLiteral("Billable"), QStringLiteral("Item"),    QStringLiteral("NumItems"),
                              QStringLiteral("BillingType")};

// What a save does to the stored week: the records that go, and the records that come, each
// with the record whose unshown fields it keeps (or -1).
struct WeekPlan {
    struct Add {
        const WeekRecord* record;
        // ms is the cell's summed time in milliseconds; like is the ID whose unshown fields the
        // new record keeps.
        qint64 ms;
        qint64 like;
    };
    QList<qint64> gone;  // in ID order
    std::vector<Add> adds;
};

WeekPlan PlanWeek(const QSqlDatabase& db, const QString& login, const QDate& firstDay,
                  const std::vector<WeekRecord>& records)
{
    struct Wanted {
        qint64 ms = 0;
        const WeekRecord* record = nullptr;
    };
    std::map<QString, Wanted> wanted;
    for (const WeekRecord& r : records) {
        // Records of one cell add up: an hour and a half hour on the same day give one Wanted of
        // 5400000 ms, whose record is the first of the two.
        Wanted& w = wanted[CellKey(r.client, r.project, r.task, r.comments, r.start.date())];
        w.ms += r.start.msecsTo(r.end);
        if (!w.record)
            w.record = &r;
    }
    // The closed records only: a running charge is no cell of the grid.
    struct Stored {
        QList<qint64> ids, printed;
        qint64 seconds = 0;
    };
    std::map<QString, Stored> stored;
    QSqlQuery q = ExecSqlList(db,
                              QStringLiteral("SELECT ID,ClientID,ProjectID,TaskID,COALESCE(Comments,''),") +
                                  Engine::TimestampText(db, QStringLiteral("StartTime")) + QLatin1Char(',') +
                                  Engine::ElapsedSecondsOfRecord() + QStringLiteral(",COALESCE(Printed,FALSE)") +
                                  kInWeek + QStringLiteral(" AND EndTime IS NOT NULL ORDER BY ID"),
                              WeekValues(login, firstDay));
    while (q.next()) {
        const QDate day = SQLTextToTimestamp(Engine::StoredText(q.value(5))).date();
        Stored& st = stored[CellKey(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                    q.value(4).toString(), day)];
        st.ids << q.value(0).toLongLong();
        st.seconds += q.value(6).isNull() ? 0 : q.value(6).toLongLong();
        if (q.value(7).toBool())
            st.printed << q.value(0).toLongLong();
    }

    WeekPlan plan;
    QList<qint64> printed;
    // A stored cell whose grid time equals its stored seconds is left alone, for example stored
    // 3600 s and 1800 s against a cell of 5400000 ms. Any other sum, say 7200000 ms, sends all its
    // IDs to gone. It then adds one record of 7200000 ms like the lowest of those IDs, since the
    // query reads them in ID order.
    for (const auto& [key, st] : stored) {
        const auto w = wanted.find(key);
        // Only whole seconds can match, so a cell whose ms is not a multiple of 1000 always
        // replaces its records.
        if (w != wanted.end() && w->second.ms == st.seconds * 1000) {
            wanted.erase(w);
            continue;
        }
        plan.gone << st.ids;
        printed << st.printed;
        if (w != wanted.end()) {
            // A cell cleared to 0 ms loses its records without getting a new one.
            if (w->second.ms > 0)
                plan.adds.push_back({w->second.record, w->second.ms, st.ids.front()});
            wanted.erase(w);
        }
    }
    // Cells with no stored records become new records with no model; empty ones are dropped.
    for (const auto& [key, w] : wanted)
        if (w.ms > 0)
            plan.adds.push_back({w.record, w.ms, -1});
    // gone is collected per cell in key order, so it is sorted here to give the ID order WeekPlan
    // keeps.
    std::sort(plan.gone.begin(), plan.gone.end());
    // Printed time stays as billed: a save that would replace any of it changes nothing.
    if (!printed.isEmpty() && TimeRecords::PrintedLockHolds()) {
        std::sort(printed.begin(), printed.end());
        throw PrintedRecordsLocked(printed);
    }
    return plan;
}

QString Marks(qsizetype n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); }
}  // namespace

WeekInvoices InvoicedInWeek(const QString& login, const QDate& firstDay, const std::vector<WeekRecord>& records)
{
    const QSqlDatabase db = Db();
    const WeekPlan plan = PlanWeek(db, login, firstDay, records);
    WeekInvoices found;
    // A plan that removes nothing can touch no invoice, and an empty IN list would have no marks
    // to bind.
    if (plan.gone.isEmpty())
        return found;
    QVariantList ids;
    for (const qint64 id : plan.gone)
        ids << id;
    QSqlQuery q = ExecSqlList(db,
                              QStringLiteral("SELECT Invoice,COUNT(*) FROM TimeHist WHERE ID IN (%1) AND Invoice IS NOT "
                                             "NULL AND Invoice<>'' GROUP BY Invoice ORDER BY Invoice")
                                  .arg(Marks(ids.size())),
                              ids);
    while (q.next()) {
        found.invoices << q.value(0).toString();
        found.records += q.value(1).toInt();
    }
    return found;
}

void ReplaceWeek(const QString& login, const QDate& firstDay, const std::vector<WeekRecord>& records)
{
    TimeRecords::ReplaceRows(login, [&](const QSqlDatabase& db) {
        // Planned under the login's lock: what another workstation wrote meanwhile is seen here.
        const WeekPlan plan = PlanWeek(db, login, firstDay, records);
        TimeRecords::WeekChanges changes;
        for (const auto& [r, ms, like] : plan.adds) {
            // The new record starts where the cell's first record starts and runs for the cell's
            // summed time, so separate spans of a day merge: 9:00–10:00 plus 13:00–13:30 gives
            // 9:00–10:30.
            TimeRecords::WeekRow row{QStringLiteral("LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,Comments"),
                                     {login, NotNull(r->client), NotNull(r->project), NotNull(r->task),
                                      SQLDateTimeLiteral(r->start), SQLDateTimeLiteral(r->start.addMSecs(ms)),
                                      NotNull(r->comments)}};
            if (like >= 0) {
                QSqlQuery kept = ExecSql(db, QStringLiteral("SELECT ") + kUnshown.join(QLatin1Char(',')) +
                                                 QStringLiteral(" FROM TimeHist WHERE ID=?"),
                                         {like});
                // If the model record is gone by now, the new row carries only the shown columns.
                if (kept.next()) {
                    row.columns += QLatin1Char(',') + kUnshown.join(QLatin1Char(','));
                    for (int i = 0; i < kUnshown.size(); ++i)
                        row.values << kept.value(i);
                }
            }
            changes.adds.push_back(std::move(row));
        }
        changes.gone = plan.gone;
        return changes;
    });
}
