#include "records/TimeHistory.h"

#include <QLocale>
#include <algorithm>
#include <iterator>
#include <utility>
#include <QRegularExpression>
#include <QSqlQuery>
#include <limits>

#include "base/Prompt.h"
#include "base/TextNumbers.h"
#include "data/AuditLog.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

QString NotNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The login condition of every read and write: the held login, else the filter's.
void AddLoginCondition(QStringList& conditions, QVariantList& values, const QString& filterLogin)
{
    const QString held = RestrictedLogin();
    const QString login = held.isNull() ? filterLogin : held;
    if (login.isEmpty())
        return;
    conditions << QStringLiteral("LoginID=?");
    values << login;
}

// A LIKE pattern that finds the text anywhere, its own wildcards taken literally.
QString ContainsPattern(const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

TimeHistoryRow RowOf(const QSqlQuery& q)
{
    const auto stamp = [&q](int i) { return q.value(i).isNull() ? QString() : Engine::StoredText(q.value(i)); };
    TimeHistoryRow r;
    r.id = q.value(0).toLongLong();
    r.login = q.value(1).toString();
    r.client = q.value(2).toString();
    r.project = q.value(3).toString();
    r.task = q.value(4).toString();
    r.start = stamp(5);
    r.end = stamp(6);
    r.comments = q.value(7).toString();
    r.synch = q.value(8).toBool();
    r.invoice = q.value(9).toString();
    r.printed = q.value(10).toBool();
    r.billable = q.value(11).toBool();
    r.item = q.value(12).toString();
    if (!q.value(13).isNull())
        r.numItems = q.value(13).toLongLong();
    r.billingType = q.value(14).toInt();
    return r;
}

// The user's short date with the year in four digits: a two-digit year would read back a century off.
QString FieldDateFormat()
{
    QString f = Config && !Config->ShortDateFormat.isEmpty() ? Config->ShortDateFormat
                                                             : QLocale().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    f.replace(shortYear, QStringLiteral("yyyy"));
    return f;
}

bool TwelveHour() { return Config && !Config->b24Hour; }

// The record is there and the held login may see it.
bool Visible(qint64 id)
{
    QStringList conditions{QStringLiteral("ID=?")};
    QVariantList values{id};
    AddLoginCondition(conditions, values, {});
    QSqlQuery q = ExecSqlList(Db(), QStringLiteral("SELECT 1 FROM TimeHist WHERE ") + conditions.join(QStringLiteral(" AND ")),
                              values);
    return q.next();
}
}  // namespace

const QStringList& BillingTypeNames()
{
    static const QStringList names = {QStringLiteral("normal hours"), QStringLiteral("holiday hours"),
                                      QStringLiteral("sick day hours"), QStringLiteral("overtime hours")};
    return names;
}

QString RestrictedLogin()
{
    if (!Config || !SecurityOn() || Config->IsAdmin() || Config->LoginID.isEmpty())
        return {};
    return Config->LoginID.left(30);
}

// ---------------------------------------------------------------- the list

std::vector<TimeHistoryRow> ReadTimeHistoryPage(const TimeHistoryFilter& filter, const std::optional<TimeHistoryKey>& after,
                                                int limit)
{
    const QSqlDatabase db = Db();
    QStringList conditions;
    QVariantList values;
    AddLoginCondition(conditions, values, filter.login);
    for (const auto& [column, id] : {std::pair{"ClientID", &filter.client}, std::pair{"ProjectID", &filter.project},
                                     std::pair{"TaskID", &filter.task}})
        if (!id->isEmpty()) {
            conditions << QLatin1String(column) + QStringLiteral("=?");
            values << *id;
        }
    if (filter.from.isValid()) {
        conditions << QStringLiteral("StartTime>=?");
        values << SQLDayStart(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << QStringLiteral("StartTime<=?");
        values << SQLDayEnd(filter.to);
    }
    if (!filter.text.isEmpty()) {
        // Both sides lowered by the engine itself, so its own idea of letter case holds on both.
        conditions << QStringLiteral("lower(Comments) LIKE lower(?) ESCAPE '!'");
        values << ContainsPattern(filter.text);
    }

    const QString select = QStringLiteral("SELECT ID,LoginID,ClientID,ProjectID,TaskID,") +
                           Engine::TimestampText(db, QStringLiteral("StartTime")) + QLatin1Char(',') +
                           Engine::TimestampText(db, QStringLiteral("EndTime")) +
                           QStringLiteral(",Comments,Synch,Invoice,Printed,Billable,Item,NumItems,BillingType FROM TimeHist");
    std::vector<TimeHistoryRow> rows;
    const auto run = [&](QStringList cond, QVariantList vals, const QString& order) {
        vals << static_cast<qlonglong>(limit - static_cast<int>(rows.size()));
        QSqlQuery q = ExecSqlList(db, select + QStringLiteral(" WHERE ") + cond.join(QStringLiteral(" AND ")) + order +
                                          QStringLiteral(" LIMIT ?"),
                                  vals);
        while (q.next())
            rows.push_back(RowOf(q));
    };

    // Keyset pages over (StartTime, ID), which the start indexes serve: no page counts the
    // rows before it. Records without a start follow, by ID.
    const bool inStarted = !after || !after->start.isNull();
    if (inStarted) {
        QStringList cond = conditions;
        QVariantList vals = values;
        if (after) {
            cond << QStringLiteral("StartTime<=?") << QStringLiteral("(StartTime<? OR ID<?)");
            vals << after->start << after->start << after->id;
        } else {
            cond << QStringLiteral("StartTime IS NOT NULL");
        }
        run(cond, vals, QStringLiteral(" ORDER BY StartTime DESC, ID DESC"));
    }
    const bool datesFilter = filter.from.isValid() || filter.to.isValid();
    if (static_cast<int>(rows.size()) < limit && !datesFilter) {
        QStringList cond = conditions;
        QVariantList vals = values;
        cond << QStringLiteral("StartTime IS NULL");
        if (after && !inStarted) {
            cond << QStringLiteral("ID<?");
            vals << after->id;
        }
        run(cond, vals, QStringLiteral(" ORDER BY ID DESC"));
    }
    return rows;
}

// ---------------------------------------------------------------- the date-time fields

QString DateTimeFieldText(const QString& storedStamp)
{
    if (storedStamp.isEmpty())
        return {};
    const QDateTime dt = SQLTextToTimestamp(storedStamp);
    if (!dt.isValid())
        return storedStamp;
    QString time = TwelveHour() ? QStringLiteral("h:mm:ss") : QStringLiteral("HH:mm:ss");
    // Split records end at 23:59:59.999: shown whole, so a save does not move them.
    if (dt.time().msec() != 0)
        time += QStringLiteral(".zzz");
    if (TwelveHour())
        time += QStringLiteral(" AP");
    return QLocale().toString(dt, FieldDateFormat() + QLatin1Char(' ') + time);
}

QDateTime ReadDateTimeField(const QString& text)
{
    const QString t = text.simplified();
    if (t.isEmpty())
        return {};
    const QLocale loc;
    const QString date = FieldDateFormat();
    for (const char* time : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss.zzz", "H:mm:ss", "H:mm", "h:mm:ss.zzz AP",
                             "h:mm:ss AP", "h:mm AP"}) {
        const QDateTime dt = loc.toDateTime(t, date + QLatin1Char(' ') + QLatin1String(time));
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time());
    }
    const QDate day = loc.toDate(t, date);
    if (day.isValid())
        return QDateTime(day, QTime(0, 0));
    return SQLTextToTimestamp(t);
}

// ---------------------------------------------------------------- save and delete

TimeHistorySave SaveTimeHistoryRecord(const TimeHistoryEdit& edit)
{
    using Field = TimeHistorySave::Field;
    TimeHistorySave result;
    const auto refuse = [&result](const QString& message, Field field) {
        Warn(message);
        result.refused = field;
        return result;
    };

    const QString quantity = edit.quantity.trimmed();
    const bool digitsOnly = std::all_of(quantity.cbegin(), quantity.cend(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Too many digits for the column is no count either (the lenient reader would give 0).
    bool fits = true;
    if (!quantity.isEmpty() && digitsOnly)
        quantity.toInt(&fits);
    if (!digitsOnly || !fits)
        return refuse(QStringLiteral("Item Quantity must be an unsigned integer."), Field::Quantity);

    const auto notADate = [](const QString& text) {
        return Translate(QStringLiteral("'%1' is not a valid date and time.")).arg(text.trimmed());
    };
    const QDateTime start = ReadDateTimeField(edit.start);
    const bool open = edit.end.trimmed().isEmpty();
    const QDateTime end = open ? QDateTime() : ReadDateTimeField(edit.end);
    if (!start.isValid())
        return refuse(notADate(edit.start), Field::Start);
    if (!open && !end.isValid())
        return refuse(notADate(edit.end), Field::End);
    if (!open && start > end)
        return refuse(QStringLiteral("Your billing end time cannot be sooner that the billing start time."), Field::Start);

    const int count = StrToIntLenient(quantity);
    result.quantity = QString::number(count);

    const QString held = RestrictedLogin();
    TimeRecordFields f;
    f.login = held.isNull() ? NotNull(edit.login.left(30)) : held;
    f.client = NotNull(edit.client);
    f.project = NotNull(edit.project);
    f.task = NotNull(edit.task);
    f.item = NotNull(edit.item);
    f.start = start;
    f.end = end;  // invalid: NULL, the record stays (or becomes) open
    f.comments = NotNull(edit.comments);
    f.invoice = NotNull(edit.invoice.left(15));
    f.synch = edit.synch.value_or(false);
    f.printed = edit.printed.value_or(false);
    f.billable = edit.billable.value_or(false);
    f.numItems = count;
    f.billingType = std::clamp(edit.billingType, 0, static_cast<int>(BillingTypeNames().size()) - 1);

    try {
        bool ok = false;
        const qint64 id = edit.id.trimmed().toLongLong(&ok);
        if (ok && Visible(id) && TimeRecords::Update(id, f))
            result.id = id;
        else
            result.id = TimeRecords::Insert(f);
    } catch (const std::exception& e) {
        Warn(QString::fromUtf8(e.what()));
        return result;
    }
    result.saved = true;
    return result;
}

bool DeleteTimeHistoryRecord(qint64 id)
{
    if (!Visible(id))
        return false;
    return TimeRecords::Delete(id);
}

// ---------------------------------------------------------------- the model

TTimeHistoryModel::TTimeHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& TTimeHistoryModel::ColumnNames()
{
    static const QStringList names = {
        QStringLiteral("ID"),       QStringLiteral("LoginID"),   QStringLiteral("ClientID"), QStringLiteral("ProjectID"),
        QStringLiteral("TaskID"),   QStringLiteral("StartTime"), QStringLiteral("EndTime"),  QStringLiteral("Comments"),
        QStringLiteral("Synch"),    QStringLiteral("Invoice"),   QStringLiteral("Printed"),  QStringLiteral("Billable"),
        QStringLiteral("Item"),     QStringLiteral("NumItems"),  QStringLiteral("BillingType")};
    return names;
}

void TTimeHistoryModel::SetFilter(const TimeHistoryFilter& filter)
{
    m_filter = filter;
    ReadFirst(PageSize);
}

void TTimeHistoryModel::Reload() { ReadFirst(std::max(PageSize, static_cast<int>(m_rows.size()))); }

void TTimeHistoryModel::ReadFirst(int atLeast)
{
    beginResetModel();
    m_rows.clear();
    m_atEnd = true;
    try {
        m_rows = ReadTimeHistoryPage(m_filter, std::nullopt, atLeast);
        m_atEnd = static_cast<int>(m_rows.size()) < atLeast;
        m_error.clear();
    } catch (const std::exception& e) {
        m_error = QString::fromUtf8(e.what());
    }
    endResetModel();
    if (!m_error.isEmpty())
        emit readFailed(m_error);
}

int TTimeHistoryModel::RowOfID(qint64 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int TTimeHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TTimeHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ColumnNames().size());
}

QVariant TTimeHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TimeHistoryRow& r = RowAt(index.row());
    const auto flag = [role](bool on) -> QVariant {
        return role == Qt::CheckStateRole ? QVariant(on ? Qt::Checked : Qt::Unchecked) : QVariant();
    };
    switch (index.column()) {
    case 8: return flag(r.synch);
    case 10: return flag(r.printed);
    case 11: return flag(r.billable);
    default: break;
    }
    if (role == Qt::ToolTipRole && index.column() == 7)
        return r.comments;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return r.id;
    case 1: return r.login;
    case 2: return r.client;
    case 3: return r.project;
    case 4: return r.task;
    case 5: return DateTimeFieldText(r.start);
    case 6: return DateTimeFieldText(r.end);
    case 7: return CommentDisplayText(r.comments);
    case 9: return r.invoice;
    case 12: return r.item;
    case 13: return r.numItems;
    case 14:
        return r.billingType >= 0 && r.billingType < BillingTypeNames().size()
                   ? Translate(BillingTypeNames().at(r.billingType))
                   : QString::number(r.billingType);
    default: return {};
    }
}

QVariant TTimeHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnNames().size())
        return ColumnNames().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TTimeHistoryModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_atEnd; }

void TTimeHistoryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    std::vector<TimeHistoryRow> page;
    try {
        std::optional<TimeHistoryKey> after;
        if (!m_rows.empty())
            after = TimeHistoryKey{m_rows.back().start, m_rows.back().id};
        page = ReadTimeHistoryPage(m_filter, after, PageSize);
        m_error.clear();
    } catch (const std::exception& e) {
        m_atEnd = true;
        m_error = QString::fromUtf8(e.what());
        emit readFailed(m_error);
        return;
    }
    m_atEnd = static_cast<int>(page.size()) < PageSize;
    if (page.empty())
        return;
    beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(page.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}
