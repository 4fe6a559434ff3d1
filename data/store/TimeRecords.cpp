#include "data/store/TimeRecords.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "data/AuditLog.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/DataFns.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/store/Invoices.h"
#include "data/store/UndoJournal.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
const QString kTable = QStringLiteral("TimeHist");
const QTime kLastMs(23, 59, 59, 999);

QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

// Column names and bound values of the fields a write sets, in the table's column order.
struct Columns {
    QStringList names;
    QVariantList values;
};

Columns ColumnsOf(const TimeRecordFields& f)
{
    Columns c;
    const auto text = [&c](const char* name, const std::optional<QString>& v) {
        if (v) {
            c.names << QLatin1String(name);
            c.values << *v;
        }
    };
    const auto stamp = [&c](const char* name, const std::optional<QDateTime>& v) {
        if (v) {
            c.names << QLatin1String(name);
            c.values << (v->isValid() ? QVariant(SQLDateTimeLiteral(*v)) : QVariant());
        }
    };
    // No account chosen is stored one way, as '': lookups compare IDs with "=", which never matches NULL.
    const auto id = [&c](const char* name, const std::optional<QString>& v) {
        if (v) {
            c.names << QLatin1String(name);
            c.values << (v->isNull() ? QStringLiteral("") : *v);
        }
    };
    text("LoginID", f.login);
    id("ClientID", f.client);
    id("ProjectID", f.project);
    id("TaskID", f.task);
    stamp("StartTime", f.start);
    stamp("EndTime", f.end);
    text("Comments", f.comments);
    text("Item", f.item);
    if (f.numItems) {
        c.names << QStringLiteral("NumItems");
        c.values << *f.numItems;
    }
    if (f.billingType) {
        c.names << QStringLiteral("BillingType");
        c.values << *f.billingType;
    }
    text("Invoice", f.invoice);
    const auto flag = [&c](const char* name, const std::optional<bool>& v) {
        if (v) {
            c.names << QLatin1String(name);
            c.values << *v;
        }
    };
    flag("Synch", f.synch);
    flag("Printed", f.printed);
    flag("Billable", f.billable);
    return c;
}

qint64 InsertRow(const QSqlDatabase& db, const TimeRecordFields& f)
{
    const Columns c = ColumnsOf(f);
    QSqlQuery q = c.names.isEmpty()
                      ? ExecSql(db, QStringLiteral("INSERT INTO TimeHist DEFAULT VALUES RETURNING ID"))
                      : ExecSqlList(db,
                                    QStringLiteral("INSERT INTO TimeHist (%1) VALUES(%2) RETURNING ID")
                                        .arg(c.names.join(QLatin1Char(',')),
                                             QStringList(c.names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                    c.values);
    // RETURNING on both engines: the server's driver has no last-insert id for identity keys.
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Rows changed; condition is appended to "WHERE ID=?".
int UpdateRow(const QSqlDatabase& db, qint64 id, const TimeRecordFields& f, const QString& condition = {})
{
    const Columns c = ColumnsOf(f);
    if (c.names.isEmpty())
        return ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE ID=?") + condition, {id}).toInt();
    QVariantList values = c.values;
    values << id;
    QSqlQuery q = ExecSqlList(db,
                              QStringLiteral("UPDATE TimeHist SET %1 WHERE ID=?").arg(c.names.join(QStringLiteral("=?, ")) +
                                                                                      QStringLiteral("=?")) +
                                  condition,
                              values);
    return q.numRowsAffected();
}

// Audit lines of a write, gathered inside its transaction and appended once it committed, so a
// write that fails logs nothing and the log file is not written under the write lock.
class AuditLines {
public:
    explicit AuditLines(const QSqlDatabase& db) : m_db(db), m_on(Config && Config->LogTimeHistoryChanges) {}
    bool On() const { return m_on; }
    void Add(const QString& kind, qint64 id)
    {
        if (!m_on)
            return;
        QSqlQuery q = ExecSql(m_db, QStringLiteral("SELECT * FROM TimeHist WHERE ID=?"), {id});
        if (q.next())
            m_lines.append({kind, q.record()});
    }
    void Write() const
    {
        for (const auto& [kind, record] : m_lines)
            LogTimeHistoryChange(kind, record);
    }

private:
    QSqlDatabase m_db;
    bool m_on;
    QList<std::pair<QString, QSqlRecord>> m_lines;
};
}  // namespace

// ---------------------------------------------------------------- writes

namespace {

// A write of one statement with nothing read around it commits on its own on the server: one
// round trip instead of BEGIN, the statement and COMMIT. SQLite takes its write lock first, as
// every write there does.
template <typename F>
auto OneStatement(const QSqlDatabase& db, F&& write) -> decltype(write())
{
    if (Engine::IsPostgres(db))
        return write();
    TransactionGuard tx(db);
    auto result = write();
    tx.Commit();
    return result;
}

// Inside the write's transaction, so a record printed meanwhile is seen.
void RefusePrinted(const QSqlDatabase& db, qint64 id)
{
    if (TimeRecords::PrintedLockHolds() &&
        ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE ID=? AND COALESCE(Printed,FALSE)=TRUE"), {id})
                .toInt() > 0)
        throw PrintedRecordsLocked({id});
}

// The open record a write lost with its session may have left after all (the server can go
// between its commit and the answer): the login's, with the same project and start. -1 when none.
qint64 WrittenBefore(const QSqlDatabase& db, const TimeRecordFields& open)
{
    if (!open.login || !open.start)
        return -1;
    const Columns c = ColumnsOf({.login = open.login, .project = open.project.value_or(QString()), .start = open.start});
    const QVariant id = ScalarSql(db,
                                  QStringLiteral("SELECT ID FROM TimeHist WHERE EndTime IS NULL AND LoginID=? AND ProjectID=? "
                                                 "AND StartTime=? ORDER BY ID DESC LIMIT 1"),
                                  {c.values[0], c.values[1], c.values[2]});
    return id.isValid() ? id.toLongLong() : -1;
}

}  // namespace

PrintedRecordsLocked::PrintedRecordsLocked(QList<qint64> ids)
    : DbError([&ids] {
          QStringList shown;
          for (qint64 id : ids)
              shown << QString::number(id);
          return Translate(QStringLiteral("These time records are printed and were left unchanged:")) +
                 QLatin1Char(' ') + shown.join(QStringLiteral(", "));
      }()),
      m_ids(std::move(ids))
{
}

namespace TimeRecords {

bool PrintedLockHolds() { return SecurityOn() && Config && !Config->AllowPrintedEdits; }

qint64 Insert(const TimeRecordFields& fields)
{
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    AuditLines audit(db);
    const qint64 id = InsertRow(db, fields);
    UndoJournal::NoteAdded(id);
    audit.Add(AuditKind::Added, id);
    tx.Commit();
    audit.Write();
    NotifyDataChanged(kTable, {id});
    return id;
}

qint64 WriteOpen(const QString& projectChoice, bool replaceOpen, const TimeRecordFields& fields)
{
    const QSqlDatabase db = Db();
    TimeRecordFields open = fields;
    open.end = QDateTime();
    bool lostAttempt = false;
    // Nothing to replace: the new open record depends on nothing stored, so it needs neither the
    // lock nor the look-up.
    if (!replaceOpen && !AuditLines(db).On()) {
        try {
            const qint64 id = OneStatement(db, [&] { return InsertRow(db, open); });
            NotifyDataChanged(kTable, {id});
            return id;
        } catch (const DbError& e) {
            // A session lost since the last statement, as BEGIN would have found it: opened
            // afresh, the write goes the long way.
            if (!ReopenLostSession(e))
                throw;
            lostAttempt = true;
        }
    }
    TransactionGuard tx(db);
    // Looked up under the write lock, so another copy cannot close or add one in between;
    // on the server that lock is the login's own.
    Engine::LockLogin(db, Config ? Config->LoginID.left(30) : QString());
    qint64 id = FindOpenRecord(projectChoice);
    AuditLines audit(db);
    if (id != -1 && replaceOpen) {
        RefusePrinted(db, id);
        UndoJournal::NoteBefore(db, id);
        audit.Add(AuditKind::EditedFrom, id);
        UpdateRow(db, id, fields);
        audit.Add(AuditKind::EditedTo, id);
    } else if (const qint64 left = lostAttempt ? WrittenBefore(db, open) : -1; left != -1) {
        id = left;
    } else {
        id = InsertRow(db, open);
        UndoJournal::NoteAdded(id);
        audit.Add(AuditKind::Added, id);
    }
    tx.Commit();
    audit.Write();
    NotifyDataChanged(kTable, {id});
    return id;
}

bool Update(qint64 id, const TimeRecordFields& fields)
{
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    RefusePrinted(db, id);
    UndoJournal::NoteBefore(db, id);
    AuditLines audit(db);
    audit.Add(AuditKind::EditedFrom, id);
    const int changed = UpdateRow(db, id, fields);
    audit.Add(AuditKind::EditedTo, id);
    tx.Commit();
    if (changed != 1)
        return false;
    audit.Write();
    NotifyDataChanged(kTable, {id});
    return true;
}

bool Close(qint64 id, const TimeRecordFields& closing, const std::vector<TimeRecordFields>& followingDays)
{
    const QSqlDatabase db = Db();
    // A charge within its day is the one update, guarded as below.
    if (followingDays.empty() && !AuditLines(db).On()) {
        if (OneStatement(db, [&] { return UpdateRow(db, id, closing, QStringLiteral(" AND EndTime IS NULL")); }) != 1)
            return false;
        NotifyDataChanged(kTable, {id});
        return true;
    }
    TransactionGuard tx(db);
    AuditLines audit(db);
    UndoJournal::NoteBefore(db, id);
    audit.Add(AuditKind::EditedFrom, id);
    // A record closed meanwhile (same login elsewhere) is left alone.
    if (UpdateRow(db, id, closing, QStringLiteral(" AND EndTime IS NULL")) != 1)
        return false;
    audit.Add(AuditKind::EditedTo, id);
    QList<qint64> ids{id};
    for (const TimeRecordFields& day : followingDays) {
        ids << InsertRow(db, day);
        UndoJournal::NoteAdded(ids.last());
        audit.Add(AuditKind::Added, ids.last());
    }
    tx.Commit();
    audit.Write();
    NotifyDataChanged(kTable, ids);
    return true;
}

bool Delete(qint64 id)
{
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    RefusePrinted(db, id);
    UndoJournal::NoteBefore(db, id);
    AuditLines audit(db);
    audit.Add(AuditKind::Deleted, id);
    const int deleted = ExecSql(db, QStringLiteral("DELETE FROM TimeHist WHERE ID=?"), {id}).numRowsAffected();
    tx.Commit();
    if (deleted == 0)
        return false;
    audit.Write();
    NotifyDataChanged(kTable, {id});
    return true;
}

void ReplaceRows(const QString& login, const std::function<WeekChanges(const QSqlDatabase&)>& plan)
{
    const QSqlDatabase db = Db();
    const bool logged = Config && Config->LogTimeHistoryChanges;
    QList<std::pair<QString, QSqlRecord>> lines, added;

    TransactionGuard tx(db);
    Engine::LockLogin(db, login);
    const WeekChanges changes = plan(db);
    for (const WeekRow& row : changes.adds) {
        QSqlQuery ins = ExecSqlList(db,
                                    QStringLiteral("INSERT INTO TimeHist (%1) VALUES(%2) RETURNING ID")
                                        .arg(row.columns, QStringList(row.values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                    row.values);
        const qint64 id = ins.next() ? ins.value(0).toLongLong() : -1;
        UndoJournal::NoteAdded(id);
        if (logged) {
            QSqlQuery stored = ExecSql(db, QStringLiteral("SELECT * FROM TimeHist WHERE ID=?"), {id});
            if (stored.next())
                added.append({AuditKind::Added, stored.record()});
        }
    }
    for (const qint64 id : changes.gone) {
        UndoJournal::NoteBefore(db, id);
        if (logged) {
            QSqlQuery old = ExecSql(db, QStringLiteral("SELECT * FROM TimeHist WHERE ID=?"), {id});
            if (old.next())
                lines.append({AuditKind::Deleted, old.record()});
        }
        ExecSql(db, QStringLiteral("DELETE FROM TimeHist WHERE ID=?"), {id});
    }
    tx.Commit();
    lines += added;
    // Logged once committed, as every time-record write does: a failed write logs nothing.
    for (const auto& [kind, record] : lines)
        LogTimeHistoryChange(kind, record);
    NotifyDataChanged(kTable);
}

void SetInvoice(const QSqlDatabase& db, const QString& invoice, const QString& condition, const QVariantList& values)
{
    ExecSqlList(db, QStringLiteral("UPDATE TimeHist SET Invoice = ?\n WHERE ") + Invoices::OnNoInvoice(condition), QVariantList{invoice} + values);
}

int MoveArchived(bool toArchive, const QString& condition, const QVariantList& values)
{
    const QString hist = kTable, archive = QStringLiteral("Archive");
    const QString& source = toArchive ? hist : archive;
    const QString& destination = toArchive ? archive : hist;
    QStringList cols;
    for (const ColumnInfo& c : TableColumns(kTable))
        if (!c.autoKey)
            cols << c.name;
    const QString columns = cols.join(QStringLiteral(", "));
    const QSqlDatabase db = Db();
    TransactionGuard tx(db);
    // SQLite's write lock already covers both tables; the server needs them held against
    // writers, or a row written between the copy and the delete would go without being copied.
    if (Engine::IsPostgres(db))
        ExecSql(db, QStringLiteral("LOCK TABLE TimeHist, Archive IN SHARE ROW EXCLUSIVE MODE"));
    ExecSqlList(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 ORDER BY ID")
                        .arg(destination, columns, source, condition),
                values);
    const int moved = ExecSqlList(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(source, condition), values)
                          .numRowsAffected();
    tx.Commit();
    NotifyDataChanged(source);
    NotifyDataChanged(destination);
    return moved;
}

bool FillNullAccountIDs()
{
    const QSqlDatabase db = Db();
    // Read first: a start with nothing to do takes no write lock and announces nothing.
    if (!ScalarSql(db, QStringLiteral("SELECT 1 FROM TimeHist WHERE ClientID IS NULL OR ProjectID IS NULL "
                                      "OR TaskID IS NULL LIMIT 1"))
             .isValid())
        return false;
    TransactionGuard tx(db);
    int changed = 0;
    for (const char* column : {"ClientID", "ProjectID", "TaskID"})
        changed += ExecSql(db, QStringLiteral("UPDATE TimeHist SET %1='' WHERE %1 IS NULL").arg(QLatin1String(column)))
                       .numRowsAffected();
    tx.Commit();
    if (changed == 0)
        return false;
    NotifyDataChanged(kTable);
    return true;
}

// ---------------------------------------------------------------- reads

std::optional<TimeRecord> Read(qint64 id)
{
    QSqlQuery q = ExecSql(Db(),
                          QStringLiteral("SELECT ID,LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,Item,NumItems,"
                                         "Comments,BillingType FROM TimeHist WHERE ID=?"),
                          {id});
    if (!q.next())
        return std::nullopt;
    TimeRecord r;
    r.id = q.value(0).toLongLong();
    r.login = q.value(1).toString();
    r.client = q.value(2).toString();
    r.project = q.value(3).toString();
    r.task = q.value(4).toString();
    r.start = SQLTextToTimestamp(Engine::StoredText(q.value(5)));
    r.end = SQLTextToTimestamp(Engine::StoredText(q.value(6)));
    r.item = q.value(7).toString();
    r.numItems = q.value(8).toInt();
    r.comments = q.value(9).toString();
    r.billingType = q.value(10).toInt();
    return r;
}

QString OpenProject(const QString& login)
{
    return ScalarSql(Db(), QStringLiteral("SELECT ProjectID FROM TimeHist WHERE EndTime IS NULL AND LoginID=? ORDER BY ID LIMIT 1"),
                     {login})
        .toString();
}

std::vector<DaySpan> SplitAtMidnight(const QDateTime& start, const QDateTime& end)
{
    const auto at = [](const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); };
    std::vector<DaySpan> spans;
    const bool endsAtNextMidnight = end.time() == QTime(0, 0) && end.date() == start.date().addDays(1);
    if (end.date() <= start.date() || endsAtNextMidnight) {
        spans.push_back({start, end});
        return spans;
    }
    spans.push_back({start, at(start.date(), kLastMs)});
    for (QDate day = start.date().addDays(1); day <= end.date(); day = day.addDays(1)) {
        const DaySpan piece{at(day, QTime(0, 0)), day < end.date() ? at(day, kLastMs) : end};
        // A charge ending at a midnight leaves nothing for the day that midnight starts.
        if (piece.end > piece.start)
            spans.push_back(piece);
    }
    return spans;
}

}  // namespace TimeRecords

bool SetOpenRecordComment(const QString& projectChoice, const QString& comment)
{
    const int id = FindOpenRecord(projectChoice);
    if (id == -1)
        return false;
    QString sql = QStringLiteral("UPDATE TimeHist SET Comments=? WHERE ID=? AND EndTime IS NULL AND ") +
                  Engine::HasStamp(QStringLiteral("StartTime"));
    // The printed-record lock of the time table holds here too.
    if (SecurityOn() && !Config->AllowPrintedEdits)
        sql += QStringLiteral(" AND COALESCE(Printed,FALSE)=FALSE");
    TransactionGuard tx(Db());
    QSqlQuery q = ExecSqlList(Db(), sql, {comment, id});
    const bool written = q.numRowsAffected() == 1;
    tx.Commit();
    if (written)
        NotifyDataChanged(kTable, {id});
    return written;
}

void MarkPrinted(const QDate& fromDate, const QDate& toDate)
{
    const QString where = Config->strWhere;
    if (where.isEmpty())
        return;
    TransactionGuard tx(Db());
    QSqlQuery q(Db());
    // The report's own WHERE text: program-built, its values are the two bound dates.
    if (!q.prepare(QStringLiteral("UPDATE TimeHist SET Printed=TRUE WHERE ") + where))
        ThrowSqlError(q.lastError());
    for (auto it = Config->strWhereValues.cbegin(); it != Config->strWhereValues.cend(); ++it)
        if (where.contains(it.key()))
            q.bindValue(it.key(), it.value());
    // The report's own bounds (the To day ends at 23:59:59.999) win over the bare days.
    const auto& values = Config->strWhereValues;
    if (where.contains(QLatin1String(":Date1")) && !values.contains(QStringLiteral(":Date1")))
        q.bindValue(QStringLiteral(":Date1"), SQLDayStart(fromDate));
    if (where.contains(QLatin1String(":Date2")) && !values.contains(QStringLiteral(":Date2")))
        q.bindValue(QStringLiteral(":Date2"), SQLDayStart(toDate));
    if (!q.exec())
        ThrowSqlError(q.lastError());
    tx.Commit();
    NotifyDataChanged(kTable);
}
