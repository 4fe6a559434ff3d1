/*
 * Implements the rules behind the time history window: the SQL condition for the filtered list,
 * the paged list with per-column display text, the conversion of stored stamps to the user's
 * date-time text and back, and the checks and writes for one record. The login hold runs through
 * AddLoginCondition into the list condition and into Visible, which gates every update and delete.
 * A restricted login also replaces whatever login an edit carries. All database access goes
 * through Db(), which falls back to a default connection when no data module exists.
 */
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
#include "data/CommentIndex.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
QSqlDatabase Db() { return DM ? DM->Db() : QSqlDatabase(); }

// A null text becomes an empty, non-null one, so every text field handed to TimeRecords is a real
// string.
QString NotNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The login condition of every read and write: the held login, else the filter's.
void AddLoginCondition(QStringList& conditions, QVariantList& values, const QString& filterLogin)
{
    // The held login wins even when the filter names another login. A null result means nobody is
    // held, and only then does the filter's login count.
    const QString held = RestrictedLogin();
    const QString login = held.isNull() ? filterLogin : held;
    // No login on either side adds no condition, so every login's records qualify.
    if (login.isEmpty())
        return;
    conditions << QStringLiteral("LoginID=?");
    values << login;
}

// The user's short date with the year in four digits: a two-digit year would read back a century off.
QString FieldDateFormat()
{
    QString f = Config && !Config->ShortDateFormat.isEmpty() ? Config->ShortDateFormat
                                                             : QLocale().dateFormat(QLocale::ShortFormat);
    // Matches a "yy" with no y on either side. So "dd/MM/yy" becomes "dd/MM/yyyy", while an
    // existing "yyyy" is left as it is. It is static so the pattern is compiled once.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    f.replace(shortYear, QStringLiteral("yyyy"));
    return f;
}

// Without a Config the fields use the 24-hour clock.
bool TwelveHour() { return Config && !Config->b24Hour; }

// The record is there and the held login may see it.
bool Visible(qint64 id)
{
    QStringList conditions{QStringLiteral("ID=?")};
    QVariantList values{id};
    // An empty filter login means only a held login narrows the check. With nobody held this only
    // tests that the ID exists.
    AddLoginCondition(conditions, values, {});
    QSqlQuery q = ExecSqlList(Db(), QStringLiteral("SELECT 1 FROM TimeHist WHERE ") + conditions.join(QStringLiteral(" AND ")),
                              values);
    return q.next();
}
}  // namespace

const QStringList& BillingTypeNames()
{
    // The list index is the stored BillingType, so the order must not change. The list's display
    // and the clamp in SaveTimeHistoryRecord both rely on it.
    static const QStringList names = {QStringLiteral("normal hours"), QStringLiteral("holiday hours"),
                                      QStringLiteral("sick day hours"), QStringLiteral("overtime hours")};
    return names;
}

QString RestrictedLogin()
{
    // Returns a null text, not merely an empty one, when there is no Config, security is off, the
    // user is an administrator, or the login is empty. Callers test isNull to tell "nobody held"
    // apart.
    if (!Config || !SecurityOn() || Config->IsAdmin() || Config->LoginID.isEmpty())
        return {};
    // Cut to 30 characters, the same cut SaveTimeHistoryRecord applies to a typed login.
    return Config->LoginID.left(30);
}

// ---------------------------------------------------------------- the list

SqlCondition TimeHistoryCondition(const TimeHistoryFilter& filter)
{
    QStringList conditions;
    QVariantList values;
    AddLoginCondition(conditions, values, filter.login);
    // Pairs each column with a pointer to the filter field that feeds it. An empty field adds no
    // condition.
    for (const auto& [column, id] : {std::pair{"ClientID", &filter.client}, std::pair{"ProjectID", &filter.project},
                                     std::pair{"TaskID", &filter.task}})
        if (!id->isEmpty()) {
            conditions << QLatin1String(column) + QStringLiteral("=?");
            values << *id;
        }
    if (filter.from.isValid()) {
        conditions << QStringLiteral("StartTime>=?");
        // From the start of the from-day through the end of the to-day. With from equal to to,
        // exactly the records starting on that one day are kept.
        values << SQLDayStart(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << QStringLiteral("StartTime<=?");
        values << SQLDayEnd(filter.to);
    }
    if (!filter.text.isEmpty()) {
        const SqlCondition comment = CommentIndex::Contains(Db(), filter.text);
        conditions << comment.text;
        // The comment condition brings its own placeholders. Appending its values after the
        // earlier ones keeps them in the same order as the joined text.
        values << comment.values;
    }
    // With an empty filter and nobody held, the condition text is empty.
    return {conditions.join(QStringLiteral(" AND ")), values};
}

TPagedList* NewTimeHistoryList(QObject* parent)
{
    const auto stamp = [](const QVariant& v) { return DateTimeFieldText(v.toString()); };
    std::vector<TPagedList::Column> columns;
    // One list column for each table column, in the table's own order. Display text is attached by
    // name below.
    for (const ColumnInfo& c : TableColumns(QStringLiteral("TimeHist")))
        columns.push_back({c.name});
    for (TPagedList::Column& c : columns) {
        if (c.name == QLatin1String("StartTime") || c.name == QLatin1String("EndTime"))
            c.text = stamp;
        else if (c.name == QLatin1String("Comments")) {
            c.text = [](const QVariant& v) { return CommentDisplayText(v.toString()); };
            c.toolTip = true;
        } else if (c.name == QLatin1String("BillingType"))
            c.text = [](const QVariant& v) {
                const int type = v.toInt();
                // A type outside the list shows as its number, for example 7 as "7", rather than
                // failing.
                return type >= 0 && type < BillingTypeNames().size() ? Translate(BillingTypeNames().at(type))
                                                                     : QString::number(type);
            };
    }
    auto* list = new TPagedList(QStringLiteral("TimeHist"), QStringLiteral("ID"), std::move(columns), parent);
    // Keyset pages over (StartTime, ID), which the start indexes serve.
    list->SetSort(QStringLiteral("StartTime"), Qt::DescendingOrder);
    return list;
}

TimeHistoryRow TimeHistoryRowAt(const TPagedList& list, int row)
{
    // Values are read by column name, so the order of columns in the list does not matter here.
    const auto text = [&](const char* column) { return list.Value(row, QLatin1String(column)).toString(); };
    TimeHistoryRow r;
    r.id = list.Value(row, QStringLiteral("ID")).toLongLong();
    r.login = text("LoginID");
    r.client = text("ClientID");
    r.project = text("ProjectID");
    r.task = text("TaskID");
    r.start = text("StartTime");
    r.end = text("EndTime");
    r.comments = text("Comments");
    r.synch = list.Value(row, QStringLiteral("Synch")).toBool();
    r.invoice = text("Invoice");
    r.printed = list.Value(row, QStringLiteral("Printed")).toBool();
    r.billable = list.Value(row, QStringLiteral("Billable")).toBool();
    r.item = text("Item");
    r.numItems = list.Value(row, QStringLiteral("NumItems"));
    r.billingType = list.Value(row, QStringLiteral("BillingType")).toInt();
    return r;
}

// ---------------------------------------------------------------- the date-time fields

QString DateTimeFieldText(const QString& storedStamp)
{
    // An empty stamp gives an empty field. A stamp that cannot be read is shown as stored instead
    // of being lost.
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
    // For example, a configured "dd.MM.yy" on the 24-hour clock gives "dd.MM.yyyy HH:mm:ss". A
    // split record's end with 999 ms gives "dd.MM.yyyy HH:mm:ss.zzz".
    return QLocale().toString(dt, FieldDateFormat() + QLatin1Char(' ') + time);
}

QDateTime ReadDateTimeField(const QString& text)
{
    // Collapses runs of whitespace, so text typed with extra spaces still matches the single-space
    // formats.
    const QString t = text.simplified();
    if (t.isEmpty())
        return {};
    const QLocale loc;
    const QString date = FieldDateFormat();
    // The formats are tried in order: 24-hour with two-digit and then one-digit hours, then
    // 12-hour. Millisecond forms come first, so a shown ".zzz" is read back in full.
    for (const char* time : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss.zzz", "H:mm:ss", "H:mm", "h:mm:ss.zzz AP",
                             "h:mm:ss AP", "h:mm AP"}) {
        const QDateTime dt = loc.toDateTime(t, date + QLatin1Char(' ') + QLatin1String(time));
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time());
    }
    // A date without a time means midnight.
    const QDate day = loc.toDate(t, date);
    if (day.isValid())
        return QDateTime(day, QTime(0, 0));
    // Last, the stored "yyyy-MM-dd hh:mm:ss.zzz" form. If that fails too, the result is invalid.
    return SQLTextToTimestamp(t);
}

// ---------------------------------------------------------------- save and delete

TimeHistorySave SaveTimeHistoryRecord(const TimeHistoryEdit& edit)
{
    using Field = TimeHistorySave::Field;
    TimeHistorySave result;
    // Warns, marks the field for the cursor and returns with saved still false.
    const auto refuse = [&result](const QString& message, Field field) {
        Warn(message);
        result.refused = field;
        return result;
    };

    const QString quantity = edit.quantity.trimmed();
    // all_of is true for an empty text, so an empty quantity passes. A sign, a decimal point or an
    // inner space is refused.
    const bool digitsOnly = std::all_of(quantity.cbegin(), quantity.cend(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Too many digits for the column is no count either (the lenient reader would give 0).
    bool fits = true;
    // For example, "99999999999" is all digits but overflows int, so fits becomes false and the
    // quantity is refused.
    if (!quantity.isEmpty() && digitsOnly)
        quantity.toInt(&fits);
    if (!digitsOnly || !fits)
        return refuse(QStringLiteral("Item Quantity must be an unsigned integer."), Field::Quantity);

    const auto notADate = [](const QString& text) {
        return Translate(QStringLiteral("'%1' is not a valid date and time.")).arg(text.trimmed());
    };
    const QDateTime start = ReadDateTimeField(edit.start);
    // An end that is only spaces counts as empty and keeps the record open.
    const bool open = edit.end.trimmed().isEmpty();
    const QDateTime end = open ? QDateTime() : ReadDateTimeField(edit.end);
    if (!start.isValid())
        return refuse(notADate(edit.start), Field::Start);
    if (!open && !end.isValid())
        return refuse(notADate(edit.end), Field::End);
    // A start equal to the end is accepted.
    if (!open && start > end)
        return refuse(QStringLiteral("Your billing end time cannot be sooner that the billing start time."), Field::Start);

    const int count = StrToIntLenient(quantity);
    // The count as it will be stored. For example, "007" comes back as "7" for the field to show.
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
    // The invoice text is cut to 15 characters.
    f.invoice = NotNull(edit.invoice.left(15));
    f.synch = edit.synch.value_or(false);
    f.printed = edit.printed.value_or(false);
    f.billable = edit.billable.value_or(false);
    f.numItems = count;
    // Out-of-range types are clamped: -1 becomes 0, and 9 becomes 3 with the four names.
    f.billingType = std::clamp(edit.billingType, 0, static_cast<int>(BillingTypeNames().size()) - 1);

    try {
        bool ok = false;
        const qint64 id = edit.id.trimmed().toLongLong(&ok);
        // When the ID is unreadable, the record is not visible to the held login, or Update
        // returns false, the edit is inserted as a new record instead.
        if (ok && Visible(id) && TimeRecords::Update(id, f))
            result.id = id;
        else
            result.id = TimeRecords::Insert(f);
    } catch (const std::exception& e) {
        Warn(QString::fromUtf8(e.what()));
        // The database error is warned about, and the result goes back with saved false.
        return result;
    }
    result.saved = true;
    return result;
}

bool DeleteTimeHistoryRecord(qint64 id)
{
    // A record the held login cannot see, or one that does not exist, is refused before the store
    // is touched.
    if (!Visible(id))
        return false;
    return TimeRecords::Delete(id);
}
