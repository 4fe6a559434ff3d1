/*
 * Reads and rewrites one login's time records for a seven-day week in TimeHist. Every statement
 * shares the kInWeek condition, which WeekValues binds to the login and to the span from the first
 * day's start to the sixth following day's end. ReadWeekCharges and InvoicedInWeek only read.
 * ReplaceWeek deletes the week and inserts the given records in one transaction, then logs and
 * announces the change.
 */
#include "data/WeekQuery.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "data/AuditLog.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/TimeRecords.h"
#include "settings/Config.h"

namespace {
// Without a data manager the result is a default, unopened connection.
QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

QVariantList WeekValues(const QString& login, const QDate& firstDay)
{
    // Seven days inclusive: a first day of the 3rd covers the 3rd's start through the 9th's end.
    return {login, SQLDayStart(firstDay), SQLDayEnd(firstDay.addDays(6))};
}

// No account or comment is stored as '', never NULL: lookups compare with "=".
QString NotNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Its three placeholders take WeekValues' login, start and end, in that order.
const QString kInWeek = QStringLiteral(" FROM TimeHist WHERE LoginID=? AND StartTime BETWEEN ? AND ?");
}  // namespace

std::vector<WeekCharge> ReadWeekCharges(const QString& login, const QDate& firstDay)
{
    const QSqlDatabase db = Db();
    // Served by the (LoginID, StartTime) index; a week is a few dozen rows, so the sort is cheap.
    const QString sql = QStringLiteral("SELECT ClientID,ProjectID,TaskID,COALESCE(Comments,''),") +
                        Engine::TimestampText(db, QStringLiteral("StartTime")) + QLatin1Char(',') +
                        Engine::ElapsedSecondsOfRecord() + kInWeek +
                        QStringLiteral(" ORDER BY ClientID,ProjectID,TaskID,COALESCE(Comments,''),StartTime");
    QSqlQuery q = ExecSqlList(db, sql, WeekValues(login, firstDay));
    std::vector<WeekCharge> charges;
    while (q.next()) {
        WeekCharge c;
        c.client = q.value(0).toString();
        c.project = q.value(1).toString();
        c.task = q.value(2).toString();
        c.comments = q.value(3).toString();
        c.day = SQLTextToTimestamp(Engine::StoredText(q.value(4))).date();
        // A record with no elapsed seconds counts as 0.
        c.seconds = q.value(5).isNull() ? 0 : q.value(5).toLongLong();
        charges.push_back(std::move(c));
    }
    return charges;
}

WeekInvoices InvoicedInWeek(const QString& login, const QDate& firstDay)
{
    // Empty and NULL invoices are left out; invoices lists each one once, in order, and records
    // sums their rows.
    QSqlQuery q = ExecSqlList(Db(),
                              QStringLiteral("SELECT Invoice,COUNT(*)") + kInWeek +
                                  QStringLiteral(" AND Invoice IS NOT NULL AND Invoice<>'' GROUP BY Invoice ORDER BY Invoice"),
                              WeekValues(login, firstDay));
    WeekInvoices found;
    while (q.next()) {
        found.invoices << q.value(0).toString();
        found.records += q.value(1).toInt();
    }
    return found;
}

void ReplaceWeek(const QString& login, const QDate& firstDay, const std::vector<WeekRecord>& records)
{
    const QSqlDatabase db = Db();
    const bool logged = Config && Config->LogTimeHistoryChanges;
    QList<std::pair<QString, QSqlRecord>> lines;
    QList<qint64> ids;

    TransactionGuard tx(db);
    // The login is locked after the transaction opens and before any row of the week is read or
    // deleted.
    Engine::LockLogin(db, login);
    if (logged) {
        QSqlQuery old = ExecSqlList(db, QStringLiteral("SELECT *") + kInWeek + QStringLiteral(" ORDER BY ID"),
                                    WeekValues(login, firstDay));
        while (old.next())
            lines.append({AuditKind::Deleted, old.record()});
    }
    // Every record of the week goes. The given records then replace them as given, and their times
    // are not checked against the week.
    ExecSqlList(db, QStringLiteral("DELETE") + kInWeek, WeekValues(login, firstDay));
    for (const WeekRecord& r : records) {
        QSqlQuery ins = ExecSql(db,
                                QStringLiteral("INSERT INTO TimeHist (LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,"
                                               "Comments) VALUES(?,?,?,?,?,?,?) RETURNING ID"),
                                {login, NotNull(r.client), NotNull(r.project), NotNull(r.task), SQLDateTimeLiteral(r.start),
                                 SQLDateTimeLiteral(r.end), NotNull(r.comments)});
        // -1 is recorded when no ID came back; the audit lookup below then finds no row for it.
        ids << (ins.next() ? ins.value(0).toLongLong() : -1);
        if (logged) {
            // Re-read so that the log holds the row as stored, with its ID and defaults.
            QSqlQuery added = ExecSql(db, QStringLiteral("SELECT * FROM TimeHist WHERE ID=?"), {ids.last()});
            if (added.next())
                lines.append({AuditKind::Added, added.record()});
        }
    }
    tx.Commit();
    // Logged once committed, as every time-record write does: a failed write logs nothing.
    for (const auto& [kind, record] : lines)
        LogTimeHistoryChange(kind, record);
    NotifyDataChanged(QStringLiteral("TimeHist"));
}
