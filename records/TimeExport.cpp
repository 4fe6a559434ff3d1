/*
 * Writes the time records of a filter, from TimeHist or Archive, to a JSON array, an iCalendar
 * file or an XLSX workbook. RecordReader runs one query ordered by start and hands rows to the
 * chosen writer one at a time, so no writer holds the whole export in memory. Each writer counts
 * the records it writes. libxlsxwriter and libical are reached through function tables resolved on
 * first use. WriteTimeRecords picks the writer and turns library and database failures into a
 * message, and ExportTimeRecords writes into a scratch directory and then copies the result over
 * the target.
 */
#include "records/TimeExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <libical/ical.h>
#include <xlsxwriter.h>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/LazyLibrary.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/PagedList.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// The writers' libraries are opened on the first export: a start never needs them.
#define XLSX_FUNCTIONS(X) \
    X(workbook_new_opt, workbook_new_opt, libxlsx) \
    X(workbook_add_worksheet, workbook_add_worksheet, libxlsx) \
    X(workbook_add_format, workbook_add_format, libxlsx) \
    X(workbook_close, workbook_close, libxlsx) \
    X(format_set_num_format, format_set_num_format, libxlsx) \
    X(format_set_bold, format_set_bold, libxlsx) \
    X(worksheet_write_string, worksheet_write_string, libxlsx) \
    X(worksheet_write_number, worksheet_write_number, libxlsx) \
    X(worksheet_write_datetime, worksheet_write_datetime, libxlsx) \
    X(worksheet_write_boolean, worksheet_write_boolean, libxlsx) \
    X(worksheet_set_column, worksheet_set_column, libxlsx) \
    X(worksheet_freeze_panes, worksheet_freeze_panes, libxlsx) \
    X(lxw_strerror, lxw_strerror, libxlsx)
// Holds one member per function that XLSX_FUNCTIONS lists, filled by LAZY_RESOLVE from libxlsx.
// The calls below go through this table instead of calling the library directly.
struct XlsxLib {
    XLSX_FUNCTIONS(LAZY_MEMBER)
};
const XlsxLib& Xlsx()
{
    // These are function-local statics, so the library is opened and the table resolved once, on
    // the first spreadsheet export. The library is declared before the table because the resolving
    // lambda refers to it.
    static LazyLibrary libxlsx("libxlsxwriter.so.4");
    static const XlsxLib api = [] {
        XlsxLib table;
        XLSX_FUNCTIONS(LAZY_RESOLVE)
        return table;
    }();
    return api;
}

#define ICAL_FUNCTIONS(X) \
    X(component_new, icalcomponent_new, libical) \
    X(component_new_vevent, icalcomponent_new_vevent, libical) \
    X(component_add_property, icalcomponent_add_property, libical) \
    X(component_as_string, icalcomponent_as_ical_string_r, libical) \
    X(component_free, icalcomponent_free, libical) \
    X(property_new_uid, icalproperty_new_uid, libical) \
    X(property_new_dtstamp, icalproperty_new_dtstamp, libical) \
    X(property_new_dtstart, icalproperty_new_dtstart, libical) \
    X(property_new_dtend, icalproperty_new_dtend, libical) \
    X(property_new_summary, icalproperty_new_summary, libical) \
    X(property_new_description, icalproperty_new_description, libical) \
    X(property_new_categories, icalproperty_new_categories, libical) \
    X(property_new_version, icalproperty_new_version, libical) \
    X(property_new_prodid, icalproperty_new_prodid, libical) \
    X(property_add_parameter, icalproperty_add_parameter, libical) \
    X(parameter_new_tzid, icalparameter_new_tzid, libical) \
    X(component_clone, icalcomponent_new_clone, libical) \
    X(component_first_property, icalcomponent_get_first_property, libical) \
    X(property_set_tzid, icalproperty_set_tzid, libical) \
    X(timezone_builtin, icaltimezone_get_builtin_timezone, libical) \
    X(timezone_utc, icaltimezone_get_utc_timezone, libical) \
    X(timezone_component, icaltimezone_get_component, libical) \
    X(time_null, icaltime_null_time, libical) \
    X(free_buffer, icalmemory_free_buffer, libical)
struct IcalLib {
    ICAL_FUNCTIONS(LAZY_MEMBER)
};
// Follows the same pattern as Xlsx for libical; the table is filled on the first calendar export.
const IcalLib& Ical()
{
    static LazyLibrary libical("libical.so.3");
    static const IcalLib api = [] {
        IcalLib table;
        ICAL_FUNCTIONS(LAZY_RESOLVE)
        return table;
    }();
    return api;
}

// A stored stamp's digits, read without a time zone: a wall-clock time the local clock skips
// still reads.
struct Stamp {
    // False when the date digits are missing or do not name a real date and time. Every writer
    // then leaves the time out.
    bool valid = false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    QDate date() const { return QDate(y, mo, d); }
    QTime time() const { return QTime(h, mi, s, ms); }
    // Counts milliseconds from a day number with no zone, so a difference is wall-clock time. For
    // example, 23:00 to 01:00 the next day is 86,400,000 + 3,600,000 − 82,800,000 = 7,200,000 ms,
    // two hours, even across a clock change.
    qint64 msecs() const { return date().toJulianDay() * 86400000LL + time().msecsSinceStartOfDay(); }
};

// Reads digits at fixed places of the yyyy-MM-dd hh:mm:ss.zzz layout without checking the
// separators. The date must be present. Hours and minutes are read only when the text is at least
// 16 characters long, so a 10-character date reads as midnight. Bad seconds or milliseconds digits
// leave 0 instead of failing.
Stamp ReadStamp(const QString& text)
{
    Stamp st;
    const auto num = [&](int at, int len, int* out) {
        if (at + len > text.size())
            return false;
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            const QChar c = text.at(i);
            if (!c.isDigit())
                return false;
            v = v * 10 + c.digitValue();
        }
        *out = v;
        return true;
    };
    // Without three readable date fields the stamp stays invalid.
    if (!num(0, 4, &st.y) || !num(5, 2, &st.mo) || !num(8, 2, &st.d))
        return st;
    if (text.size() >= 16 && (!num(11, 2, &st.h) || !num(14, 2, &st.mi)))
        return st;
    if (text.size() >= 19)
        num(17, 2, &st.s);
    if (text.size() >= 23)
        num(20, 3, &st.ms);
    // Field ranges are checked only here, so month 13 or minute 61 leaves the stamp invalid.
    st.valid = QDate::isValid(st.y, st.mo, st.d) && QTime::isValid(st.h, st.mi, st.s, st.ms);
    return st;
}

struct Record {
    qint64 id = 0;
    QString login, client, project, task, comments, invoice, item;
    QString projectName, taskName;
    Stamp start, end;
    bool billable = false, printed = false;
    QVariant numItems;
    int billingType = 0;
    // Whole milliseconds between the wall-clock times, as every total of the program counts them.
    std::optional<double> hours() const
    {
        if (!start.valid || !end.valid)
            return std::nullopt;
        // For example, 09:00 to 17:30 is 30,600,000 ms, and dividing by 3,600,000 gives 8.5. An
        // end before the start gives a negative number.
        return double(end.msecs() - start.msecs()) / 3600000.0;
    }
};

// Reads the filter's records one at a time, oldest start first.
class RecordReader {
public:
    explicit RecordReader(const TimeExportRequest& r)
    {
        // Only the word Archive, in any case, reads the archive; any other table text reads
        // TimeHist. The request's text therefore never reaches the SQL.
        const QString table = r.table.compare(QLatin1String("Archive"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("Archive")
                                  : QStringLiteral("TimeHist");
        const SqlCondition where = TimeHistoryCondition(r.filter);
        const QSqlDatabase db = DM->Db();
        // The two subselects add the project and task descriptions. LIMIT 1 keeps a duplicated ID
        // from failing the query, and a missing description reads as an empty string.
        QString sql = QStringLiteral(
                          "SELECT ID, LoginID, ClientID, ProjectID, TaskID, %1, %2, Comments, Invoice, Item, Billable, "
                          "Printed, NumItems, BillingType, "
                          "(SELECT Description FROM Projects p WHERE p.ProjectID = %3.ProjectID LIMIT 1), "
                          "(SELECT Description FROM Tasks k WHERE k.TaskID = %3.TaskID LIMIT 1) FROM %3")
                          .arg(Engine::TimestampText(db, QStringLiteral("StartTime")),
                               Engine::TimestampText(db, QStringLiteral("EndTime")), table);
        if (!where.text.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.text;
        // ID breaks ties between equal starts, so the row order is the same on each export.
        sql += QStringLiteral(" ORDER BY StartTime, ID");
        m_query = ExecSqlList(db, sql, where.values);
    }
    bool Next(Record& r)
    {
        // next() is false both at the end and on a failed fetch. The error check tells them apart,
        // so a broken read is not written out as a short but complete export.
        if (!m_query.next()) {
            if (m_query.lastError().isValid())
                ThrowSqlError(m_query.lastError());
            return false;
        }
        // The indices follow the SELECT list built in the constructor. Engine::StoredText turns
        // the timestamp value into the text that ReadStamp reads.
        const auto text = [&](int i) { return m_query.value(i).toString(); };
        r.id = m_query.value(0).toLongLong();
        r.login = text(1);
        r.client = text(2);
        r.project = text(3);
        r.task = text(4);
        r.start = ReadStamp(Engine::StoredText(m_query.value(5)));
        r.end = ReadStamp(Engine::StoredText(m_query.value(6)));
        r.comments = text(7);
        r.invoice = text(8);
        r.item = text(9);
        r.billable = m_query.value(10).toBool();
        r.printed = m_query.value(11).toBool();
        r.numItems = m_query.value(12);
        r.billingType = m_query.value(13).toInt();
        r.projectName = text(14);
        r.taskName = text(15);
        return true;
    }

private:
    QSqlQuery m_query;
};

QString Failed(const QString& path, const QString& why)
{
    return Translate(QStringLiteral("Could not write %1: %2")).arg(QDir::toNativeSeparators(path), why);
}

// ---------------------------------------------------------------- JSON

QJsonValue OrNull(const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); }

// Gives null for an unreadable stamp. Otherwise it places the wall-clock time in the request's
// zone and writes it as ISO text with that zone's offset.
QJsonValue StampJson(const Stamp& st, const QTimeZone& zone)
{
    if (!st.valid)
        return QJsonValue();
    const QDateTime dt(st.date(), st.time(), zone);
    // A time the zone skips has no offset: it is written as the wall clock showed it.
    if (!dt.isValid())
        return QDateTime(st.date(), st.time()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return dt.toString(Qt::ISODateWithMs);
}

// Writes "[" and then each record on its own line, with a comma before every record but the first,
// then "]". *count doubles as the first-record test, so it must be 0 on entry. Any short write
// returns false at once and leaves the rest unwritten.
bool WriteJson(RecordReader& reader, const TimeExportRequest& req, QIODevice& out, qint64* count)
{
    if (out.write("[") < 0)
        return false;
    Record r;
    while (reader.Next(r)) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), r.id);
        o.insert(QStringLiteral("login"), OrNull(r.login));
        o.insert(QStringLiteral("client"), OrNull(r.client));
        o.insert(QStringLiteral("project"), OrNull(r.project));
        o.insert(QStringLiteral("task"), OrNull(r.task));
        o.insert(QStringLiteral("start"), StampJson(r.start, req.zone));
        o.insert(QStringLiteral("end"), StampJson(r.end, req.zone));
        const std::optional<double> hours = r.hours();
        o.insert(QStringLiteral("hours"), hours ? QJsonValue(*hours) : QJsonValue());
        o.insert(QStringLiteral("comments"), OrNull(r.comments));
        o.insert(QStringLiteral("billable"), r.billable);
        o.insert(QStringLiteral("printed"), r.printed);
        o.insert(QStringLiteral("invoice"), OrNull(r.invoice));
        o.insert(QStringLiteral("item"), OrNull(r.item));
        // Quantity is null when NumItems is NULL in the table, not 0.
        o.insert(QStringLiteral("quantity"), r.numItems.isNull() ? QJsonValue() : QJsonValue(r.numItems.toLongLong()));
        o.insert(QStringLiteral("billingType"), r.billingType);
        // One record a line, so a script may also read it line by line.
        const QByteArray line = (*count ? ",\n" : "\n") + QJsonDocument(o).toJson(QJsonDocument::Compact);
        if (out.write(line) != line.size())
            return false;
        ++*count;
    }
    // The closing text is three bytes: a newline, a bracket and a newline.
    return out.write("\n]\n") == 3;
}

// ---------------------------------------------------------------- iCalendar

QString Summary(const Record& r)
{
    // Descriptions are preferred to IDs. Project "Site" with task "Paint" gives "Site: Paint", a
    // project alone gives "Site", and with neither project nor task the client ID is the summary.
    const QString project = r.projectName.isEmpty() ? r.project : r.projectName;
    const QString task = r.taskName.isEmpty() ? r.task : r.taskName;
    if (task.isEmpty())
        return project.isEmpty() ? r.client : project;
    return project.isEmpty() ? task : project + QStringLiteral(": ") + task;
}

// Writes the calendar head, then an optional VTIMEZONE, then one VEVENT for each record with a
// start, then the closing line. Each component is serialized by libical and written as soon as it
// is made.
bool WriteCalendar(RecordReader& reader, const TimeExportRequest& req, QIODevice& out, qint64* count)
{
    const IcalLib& ical = Ical();
    // The zone the records were taken in, as the calendar names it; UTC when libical has none of
    // that name (the times are then converted).
    icaltimezone* utc = ical.timezone_utc();
    const QByteArray zoneId = req.zone.id();
    // A zone with no daylight time and offset 0 now, or no valid zone, is written as UTC. So is a
    // zone libical does not know, because timezone_builtin then gives null.
    const bool utcLike = !req.zone.isValid() || (!req.zone.hasDaylightTime() && req.zone.offsetFromUtc(Now()) == 0);
    icaltimezone* zone = zoneId.isEmpty() || utcLike ? nullptr : ical.timezone_builtin(zoneId.constData());
    // Serializes one component with the reentrant call, whose buffer the caller owns, writes it,
    // and frees the buffer even when the write failed.
    const auto put = [&](icalcomponent* c) {
        char* text = ical.component_as_string(c);
        const qint64 n = text ? qint64(qstrlen(text)) : -1;
        const bool ok = text && out.write(text, n) == n;
        if (text)
            ical.free_buffer(text);
        return ok;
    };
    QByteArray head;
    {
        // The calendar's own lines, written by libical; its events follow one at a time.
        icalcomponent* cal = ical.component_new(ICAL_VCALENDAR_COMPONENT);
        ical.component_add_property(cal, ical.property_new_version("2.0"));
        ical.component_add_property(cal, ical.property_new_prodid("-//Zandrel//Hourvane//EN"));
        char* text = ical.component_as_string(cal);
        head = text;
        ical.free_buffer(text);
        ical.component_free(cal);
        // libical writes the calendar whole, so its text is cut before END:VCALENDAR and the
        // events follow it. The closing line is written separately once every event is out.
        head.truncate(head.lastIndexOf("END:VCALENDAR"));
    }
    if (out.write(head) != head.size())
        return false;
    if (zone) {
        // The zone under its plain name ("Europe/Berlin"), as calendar programs know it, instead
        // of libical's own prefixed one.
        icalcomponent* vtz = ical.component_clone(ical.timezone_component(zone));
        if (icalproperty* id = ical.component_first_property(vtz, ICAL_TZID_PROPERTY))
            ical.property_set_tzid(id, zoneId.constData());
        const bool ok = put(vtz);
        ical.component_free(vtz);
        if (!ok)
            return false;
    }

    // DTSTAMP is the moment of the export in UTC, the same for every event.
    const QDateTime now = Now().toUTC();
    icaltimetype stamp = ical.time_null();
    stamp.year = now.date().year();
    stamp.month = now.date().month();
    stamp.day = now.date().day();
    stamp.hour = now.time().hour();
    stamp.minute = now.time().minute();
    stamp.second = now.time().second();
    stamp.zone = utc;
    // The same record keeps its UID from one export to the next, so a calendar updates it.
    const QByteArray host = QByteArrayLiteral("@hourvane");
    // Archive IDs get a prefix, so a TimeHist record and an Archive record with the same ID do not
    // share a UID. For example, archive record 42 gets archive-42 followed by the host suffix.
    const QByteArray uidPrefix =
        req.table.compare(QLatin1String("Archive"), Qt::CaseInsensitive) == 0 ? "archive-" : "";
    // With a known zone the wall-clock time is written as is under its TZID. Otherwise it is taken
    // in the request's zone and converted to UTC. Milliseconds are dropped, because only whole
    // seconds are copied.
    const auto timeOf = [&](const Stamp& st) {
        icaltimetype t = ical.time_null();
        QDate d = st.date();
        QTime tm = st.time();
        if (!zone) {
            const QDateTime u = QDateTime(d, tm, req.zone).toUTC();
            d = u.date();
            tm = u.time();
        }
        t.year = d.year();
        t.month = d.month();
        t.day = d.day();
        t.hour = tm.hour();
        t.minute = tm.minute();
        t.second = tm.second();
        t.zone = zone ? zone : utc;
        return t;
    };
    // Adds the TZID parameter only when a zone was found, matching the VTIMEZONE written above.
    const auto zoned = [&](icalproperty* p) {
        if (zone)
            ical.property_add_parameter(p, ical.parameter_new_tzid(zoneId.constData()));
        return p;
    };
    Record r;
    while (reader.Next(r)) {
        // A record without a start has no place in a calendar.
        if (!r.start.valid)
            continue;
        icalcomponent* ev = ical.component_new_vevent();
        ical.component_add_property(ev, ical.property_new_uid((uidPrefix + QByteArray::number(r.id) + host).constData()));
        ical.component_add_property(ev, ical.property_new_dtstamp(stamp));
        ical.component_add_property(ev, zoned(ical.property_new_dtstart(timeOf(r.start))));
        // A running charge has no end yet: the event is the moment it started.
        if (r.end.valid)
            ical.component_add_property(ev, zoned(ical.property_new_dtend(timeOf(r.end))));
        ical.component_add_property(ev, ical.property_new_summary(Summary(r).toUtf8().constData()));
        if (!r.comments.isEmpty())
            ical.component_add_property(ev, ical.property_new_description(r.comments.toUtf8().constData()));
        if (!r.client.isEmpty())
            ical.component_add_property(ev, ical.property_new_categories(r.client.toUtf8().constData()));
        const bool ok = put(ev);
        ical.component_free(ev);
        if (!ok)
            return false;
        // Only written events are counted; records skipped for lack of a start are not.
        ++*count;
    }
    // The closing line is 13 characters plus CRLF, 15 bytes.
    return out.write("END:VCALENDAR\r\n") == 15;
}

// ---------------------------------------------------------------- XLSX

// A sheet holds 1,048,576 rows; a longer export goes on on the next sheet, under the same titles.
constexpr lxw_row_t kSheetRows = 1048576;

// Streams the records into a workbook in a scratch directory, then copies it over path with
// AtomicFile. Returns false with why set when the workbook cannot be started, closed or copied.
bool WriteSpreadsheet(const TimeExportRequest& req, const QString& path, qint64* count, QString* why)
{
    const XlsxLib& x = Xlsx();
    QTemporaryDir scratch;
    // options.tmpdir points into this array, so it must live until workbook_close; it does,
    // because it is a local of the whole function.
    QByteArray scratchDir = QFile::encodeName(scratch.path());
    // Rows go to a temporary file as they come instead of staying in memory.
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row out as the next one starts, so cells
    // must be written row by row, as the loop does. zip64 lets a large file pass the plain zip
    // size limits.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchDir.data();
    options.use_zip64 = LXW_TRUE;
    // The workbook is made beside its scratch rows and then put in place by the atomic writer, so a
    // full disk keeps an earlier file whole.
    const QString made = scratch.filePath(QStringLiteral("export.xlsx"));
    lxw_workbook* book = x.workbook_new_opt(QFile::encodeName(made).constData(), &options);
    if (!book) {
        *why = Translate(QStringLiteral("the workbook could not be started"));
        return false;
    }
    lxw_format* bold = x.workbook_add_format(book);
    x.format_set_bold(bold);
    lxw_format* stampFormat = x.workbook_add_format(book);
    x.format_set_num_format(stampFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format* hoursFormat = x.workbook_add_format(book);
    x.format_set_num_format(hoursFormat, "0.00");

    const QStringList titles = TimeExportTitles();
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    int sheets = 0;
    // Adds a sheet named "Time records", then "Time records 2" and so on, cut to 31 bytes. It sets
    // the column widths, writes the bold titles in row 0, freezes that row, and starts the records
    // at row 1.
    const auto newSheet = [&] {
        const QByteArray name = Translate(QStringLiteral("Time records")).toUtf8() +
                                (sheets ? QByteArray(" ") + QByteArray::number(sheets + 1) : QByteArray());
        sheet = x.workbook_add_worksheet(book, name.left(31).constData());
        ++sheets;
        // One width for each title. The array has 13 entries, as TimeExportTitles has, and the
        // loop indexes it by the number of titles.
        const double widths[] = {14, 12, 14, 14, 20, 20, 8, 40, 9, 10, 10, 9, 16};
        for (int c = 0; c < titles.size(); ++c) {
            x.worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
            x.worksheet_write_string(sheet, 0, lxw_col_t(c), titles.at(c).toUtf8().constData(), bold);
        }
        x.worksheet_freeze_panes(sheet, 1, 0);
        row = 1;
    };
    newSheet();
    // An empty text leaves the cell blank instead of writing an empty string.
    const auto text = [&](lxw_col_t c, const QString& s) {
        if (!s.isEmpty())
            x.worksheet_write_string(sheet, row, c, s.toUtf8().constData(), nullptr);
    };
    const auto stamp = [&](lxw_col_t c, const Stamp& st) {
        if (!st.valid)
            return;
        // Milliseconds go into fractional seconds: 5 s and 250 ms give 5.25.
        lxw_datetime dt{st.y, st.mo, st.d, st.h, st.mi, st.s + st.ms / 1000.0};
        x.worksheet_write_datetime(sheet, row, c, &dt, stampFormat);
    };
    RecordReader reader(req);
    Record r;
    while (reader.Next(r)) {
        // Row indices 0 to 1,048,575 fit on a sheet, so each sheet holds the title row and
        // 1,048,575 records.
        if (row >= kSheetRows)
            newSheet();
        text(0, r.login);
        text(1, r.client);
        text(2, r.project);
        text(3, r.task);
        stamp(4, r.start);
        stamp(5, r.end);
        if (const std::optional<double> h = r.hours())
            x.worksheet_write_number(sheet, row, 6, *h, hoursFormat);
        text(7, r.comments);
        x.worksheet_write_boolean(sheet, row, 8, r.billable, nullptr);
        text(9, r.invoice);
        text(10, r.item);
        if (!r.numItems.isNull())
            x.worksheet_write_number(sheet, row, 11, r.numItems.toDouble(), nullptr);
        const int type = r.billingType;
        // A billing type with a name shows its translated name; any other number is written as
        // digits.
        text(12, type >= 0 && type < BillingTypeNames().size() ? Translate(BillingTypeNames().at(type))
                                                               : QString::number(type));
        ++row;
        ++*count;
    }
    // workbook_close writes the file and frees the book. A failure code is turned into text by
    // lxw_strerror.
    const lxw_error e = x.workbook_close(book);
    if (e != LXW_NO_ERROR) {
        *why = QString::fromUtf8(x.lxw_strerror(e));
        return false;
    }
    if (const AtomicFile::Result r = AtomicFile::Copy(made, path); !r) {
        *why = r.error;
        return false;
    }
    return true;
}
}  // namespace

// Gives the spreadsheet titles in column order; WriteSpreadsheet's column indices and width array
// follow this order. Without a Config, the default words are used for client, project and task.
QStringList TimeExportTitles()
{
    return {Translate(QStringLiteral("Login ID")),
            Config ? Config->ClientTerm : Translate(QStringLiteral("Client")),
            Config ? Config->ProjectTerm : Translate(QStringLiteral("Project")),
            Config ? Config->TaskTerm : Translate(QStringLiteral("Task")),
            Translate(QStringLiteral("Start")),
            Translate(QStringLiteral("End")),
            Translate(QStringLiteral("Hours")),
            Translate(QStringLiteral("Comments")),
            Translate(QStringLiteral("Billable")),
            Translate(QStringLiteral("Invoice")),
            Translate(QStringLiteral("Item")),
            Translate(QStringLiteral("Quantity")),
            Translate(QStringLiteral("Billing Type"))};
}

// Spreadsheet builds its own reader and file. JSON and iCalendar stream through
// AtomicFile::WriteStreamed, whose error message is returned unchanged. A database error also
// returns its own message. A library that fails to load, or a spreadsheet failure, gets the "Could
// not write" form naming path.
TimeExportResult WriteTimeRecords(const TimeExportRequest& request, TimeExportFormat format, const QString& path)
{
    TimeExportResult result;
    QString why;
    try {
        if (format == TimeExportFormat::Spreadsheet) {
            result.ok = WriteSpreadsheet(request, path, &result.records, &why);
        } else {
            RecordReader reader(request);
            const AtomicFile::Result written = AtomicFile::WriteStreamed(path, [&](QIODevice& out) {
                return format == TimeExportFormat::Json ? WriteJson(reader, request, out, &result.records)
                                                        : WriteCalendar(reader, request, out, &result.records);
            });
            result.ok = bool(written);
            if (!written) {
                result.error = written.error;
                return result;
            }
        }
    } catch (const LazyLibraryError& e) {
        result.ok = false;
        why = e.message();
    } catch (const DbError& e) {
        result.ok = false;
        result.error = e.message();
        return result;
    }
    if (!result.ok)
        result.error = Failed(path, why);
    return result;
}

// Writes to a file in a fresh scratch directory and copies it over file only when the whole write
// succeeded, so a failed export leaves an earlier file as it was.
TimeExportResult ExportTimeRecords(const TimeExportRequest& request, TimeExportFormat format, const QString& file)
{
    // Written beside, then put in place as one replacement.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        TimeExportResult r;
        r.error = Failed(file, scratch.errorString());
        return r;
    }
    const QString temp = scratch.filePath(QStringLiteral("export"));
    TimeExportResult r = WriteTimeRecords(request, format, temp);
    if (!r) {
        // The message names the scratch path, so it is swapped for the target and the person sees
        // the file they chose.
        r.error.replace(QDir::toNativeSeparators(temp), QDir::toNativeSeparators(file));
        return r;
    }
    if (const AtomicFile::Result copied = AtomicFile::Copy(temp, file); !copied) {
        r.ok = false;
        r.error = copied.error;
    }
    return r;
}
