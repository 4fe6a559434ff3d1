/*
 * Checks ExportTimeRecords in its three output formats against the same seeded records: ann's
 * three March records, one running and one crossing the spring clock change in Berlin. Bob's
 * record and ann's February one are left out by the filter. Each test writes into a QTemporaryDir
 * and reads the result back with a separate reader: QJsonDocument for JSON, libical and a Python
 * icalendar script for the calendar, and a direct look into the zip entries for the spreadsheet.
 * The last test checks the error text when the target cannot be written.
 */
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include "Seed.h"
#include "TestEnv.h"
#include "data/ZipLib.h"
#include "records/TimeExport.h"
#include "settings/Config.h"

namespace {
// Stamps are exported in this zone, and the seeded times are read as its wall-clock times.
const QTimeZone kBerlin("Europe/Berlin");

// Three records of ann (one running), one of bob, one of ann outside the days asked for.
void SeedRecords()
{
    // Project and task names are needed for the calendar summaries, such as "Website: Design".
    AddProject("P1", "Website", "C1");
    AddTask("T1", "Design", "P1");
    // The comment holds a semicolon, quotes, a comma and a line break, characters each format has
    // to escape or quote.
    AddTime("ann", "P1", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QDateTime(QDate(2026, 3, 5), QTime(10, 30)),
            {.client = "C1", .task = "T1", .comments = "Kick-off; \"agenda\", notes\nsecond line", .numItems = 2,
             .billable = true});
    // On 2026-03-29 Berlin's clocks jump from 02:00 to 03:00, so 01:30 to 03:45 is 2.25 hours on
    // the wall but 1.25 hours elapsed.
    AddTime("ann", "P1", QDateTime(QDate(2026, 3, 29), QTime(1, 30)), QDateTime(QDate(2026, 3, 29), QTime(3, 45)),
            {.comments = "over the clock change"});
    // No end: a running record, which has no end or hours in any format.
    AddTime("ann", "P1", QDateTime(QDate(2026, 3, 30), QTime(8, 0)), {});
    AddTime("bob", "P1", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QDateTime(QDate(2026, 3, 5), QTime(9, 15)));
    AddTime("ann", "P1", QDateTime(QDate(2026, 2, 1), QTime(9, 0)), QDateTime(QDate(2026, 2, 1), QTime(9, 15)));
}

// Filters ann's records from March 1 to 31 inclusive, exported in Berlin time.
TimeExportRequest AnnInMarch()
{
    TimeExportRequest r;
    r.filter.login = "ann";
    r.filter.from = QDate(2026, 3, 1);
    r.filter.to = QDate(2026, 3, 31);
    r.zone = kBerlin;
    return r;
}

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads one zip entry by exact name through the Zip() wrapper. The result is empty if the archive
// does not open or has no such entry, and the archive is discarded without being written back.
QByteArray ZipEntry(const QString& file, const char* name)
{
    int err = 0;
    zip_t* za = Zip().open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    QByteArray data;
    for (zip_int64_t i = 0; i < Zip().get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        Zip().stat_index(za, zip_uint64_t(i), 0, &st);
        if (qstrcmp(st.name, name) != 0)
            continue;
        // Sized from the entry's stat so that one fread fills it.
        data.resize(qsizetype(st.size));
        zip_file_t* zf = Zip().fopen_index(za, zip_uint64_t(i), 0);
        Zip().fread(zf, data.data(), st.size);
        Zip().fclose(zf);
    }
    Zip().discard(za);
    return data;
}
}  // namespace

TEST(TimeExport, JsonHoldsOneObjectPerRecordOfTheFilter)
{
    TestEnv env;
    SeedRecords();
    QTemporaryDir dir;
    const QString file = dir.filePath("ann.json");
    const TimeExportResult r = ExportTimeRecords(AnnInMarch(), TimeExportFormat::Json, file);
    ASSERT_TRUE(r) << r.error.toStdString();
    // 3 of the 5 seeded records pass the filter.
    EXPECT_EQ(r.records, 3);
    QJsonParseError error;
    const QJsonArray records = QJsonDocument::fromJson(ReadAll(file), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject first = records.at(0).toObject();
    EXPECT_EQ(first.value("login").toString(), "ann");
    EXPECT_EQ(first.value("client").toString(), "C1");
    EXPECT_EQ(first.value("task").toString(), "T1");
    // 09:00 in winter in Berlin carries the +01:00 offset.
    EXPECT_EQ(first.value("start").toString(), "2026-03-05T09:00:00.000+01:00");
    EXPECT_EQ(first.value("end").toString(), "2026-03-05T10:30:00.000+01:00");
    EXPECT_DOUBLE_EQ(first.value("hours").toDouble(), 1.5);
    EXPECT_EQ(first.value("comments").toString(), "Kick-off; \"agenda\", notes\nsecond line");
    EXPECT_TRUE(first.value("billable").toBool());
    EXPECT_EQ(first.value("quantity").toInt(), 2);
    // The clock went forward in the night: the offsets say so, the hours count the wall clock.
    const QJsonObject night = records.at(1).toObject();
    EXPECT_EQ(night.value("start").toString(), "2026-03-29T01:30:00.000+01:00");
    EXPECT_EQ(night.value("end").toString(), "2026-03-29T03:45:00.000+02:00");
    EXPECT_DOUBLE_EQ(night.value("hours").toDouble(), 2.25);
    const QJsonObject running = records.at(2).toObject();
    EXPECT_TRUE(running.value("end").isNull());
    EXPECT_TRUE(running.value("hours").isNull());
    // The running record was seeded without a client, and a missing value comes out as JSON null
    // rather than empty text.
    EXPECT_TRUE(running.value("client").isNull());
}

// The calendar read back by libical's own parser and by Python's icalendar, a second reader.
TEST(TimeExport, CalendarReadsBackInTwoReaders)
{
    TestEnv env;
    SeedRecords();
    QTemporaryDir dir;
    const QString file = dir.filePath("ann.ics");
    const TimeExportResult r = ExportTimeRecords(AnnInMarch(), TimeExportFormat::Calendar, file);
    ASSERT_TRUE(r) << r.error.toStdString();
    const QByteArray text = ReadAll(file);
    // Every line ends in CRLF, as the calendar format requires.
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("END:VCALENDAR\r\n"));
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Berlin:20260305T090000")) << text.toStdString();
    // A record keeps its UID from one export to the next.
    EXPECT_TRUE(text.contains("UID:1@hourvane\r\n")) << text.toStdString();

    icalcomponent* cal = icalparser_parse_string(text.constData());
    ASSERT_TRUE(cal);
    EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_errors(cal), 0);
    // One VTIMEZONE carries Berlin's rules, and the events' TZID refers to it.
    EXPECT_EQ(icalcomponent_count_components(cal, ICAL_VTIMEZONE_COMPONENT), 1);
    QStringList events;
    // Each event becomes "summary|start|end|zone|description", with an empty end when DTEND is
    // missing.
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        const bool ends = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY) != nullptr;
        const icaltimetype end = ends ? icalcomponent_get_dtend(ev) : icaltime_null_time();
        events << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(QString::fromUtf8(icalcomponent_get_summary(ev)),
                           QString::fromUtf8(icaltime_as_ical_string(start)),
                           !ends ? QString() : QString::fromUtf8(icaltime_as_ical_string(end)),
                           QString::fromUtf8(icaltimezone_get_tzid(const_cast<icaltimezone*>(start.zone))),
                           QString::fromUtf8(icalcomponent_get_description(ev) ? icalcomponent_get_description(ev) : ""));
    }
    icalcomponent_free(cal);
    // The summary joins project name and task name. The two records without a task show the
    // project alone, and the running record has no DTEND.
    EXPECT_EQ(events, (QStringList{"Website: Design|20260305T090000|20260305T103000|Europe/Berlin|Kick-off; \"agenda\", "
                                   "notes\nsecond line",
                                   "Website|20260329T013000|20260329T034500|Europe/Berlin|over the clock change",
                                   "Website|20260330T080000||Europe/Berlin|"}));

    // The second reader gives each event's moments in UTC: the zone's rules came along.
    QProcess py;
    // The script prints each event's summary, its UTC start, and its UTC end or "-"; the file path
    // arrives as sys.argv[1].
    py.start("/usr/bin/python3", {"-c", R"(
import sys, icalendar, datetime
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for ev in cal.walk('VEVENT'):
    s = ev.decoded('DTSTART').astimezone(datetime.timezone.utc)
    e = ev.decoded('DTEND').astimezone(datetime.timezone.utc).strftime('%H:%M') if 'DTEND' in ev else '-'
    print(str(ev['SUMMARY']), s.strftime('%Y-%m-%d %H:%M'), e, sep='|')
)", file});
    // Allows 30 seconds for the interpreter.
    ASSERT_TRUE(py.waitForFinished(30000));
    // Only a missing icalendar module skips the test; any other failure falls through to the
    // output check.
    if (py.exitCode() != 0 && py.readAllStandardError().contains("No module named 'icalendar'"))
        GTEST_SKIP() << "python3-icalendar is not installed (scripts/deps.sh installs it)";
    // Berlin is one hour ahead of UTC in winter and two in summer: 09:00 becomes 08:00 UTC,
    // 01:30+01 becomes 00:30, 03:45+02 becomes 01:45, and 08:00 on the 30th becomes 06:00.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"Website: Design|2026-03-05 08:00|09:30", "Website|2026-03-29 00:30|01:45",
                           "Website|2026-03-30 06:00|-"}));
}

// The workbook's sheet holds the titles as shown, real date values and hours as numbers.
TEST(TimeExport, SpreadsheetHoldsDateValuesAndHours)
{
    TestEnv env;
    SeedRecords();
    // Renames the project column's title, which the titles check must show.
    Config->ProjectTerm = "Job";
    QTemporaryDir dir;
    const QString file = dir.filePath("ann.xlsx");
    const TimeExportResult r = ExportTimeRecords(AnnInMarch(), TimeExportFormat::Spreadsheet, file);
    ASSERT_TRUE(r) << r.error.toStdString();
    const QString sheet = QString::fromUtf8(ZipEntry(file, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(ZipEntry(file, "xl/styles.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    // Titles: inline strings of the first row, in the grid's order, with the configured terms.
    QStringList titles;
    // Matches the inline-string cells of row 1 only, in the order they appear in the sheet XML.
    const QRegularExpression cellText(R"(<c r="[A-Z]+1"[^>]*t="inlineStr"><is><t[^>]*>([^<]*)</t>)");
    for (auto it = cellText.globalMatch(sheet); it.hasNext();)
        titles << it.next().captured(1);
    EXPECT_EQ(titles, TimeExportTitles());
    EXPECT_EQ(titles.mid(1, 3), (QStringList{"Client", "Job", "Task"}));
    // 2026-03-05 09:00 is day 46086 of the spreadsheet's calendar, and three eighths of it.
    const auto cell = [&](const QString& ref) {
        // Captures the style index (group 2, empty without an s attribute) and the value (group 3)
        // of the cell named by ref; both are empty if the cell is not found.
        const QRegularExpression re(QStringLiteral(R"re(<c r="%1"( s="(\d+)")?[^>]*><v>([^<]*)</v>)re").arg(ref));
        const QRegularExpressionMatch m = re.match(sheet);
        return std::pair{m.captured(2), m.captured(3)};
    };
    // Spreadsheet date serials count days from 1899-12-30, so 2026-03-05 is 46086; 09:00 adds 9/24
    // = 0.375 and 10:30 adds 0.4375.
    const int day = int(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5)));
    EXPECT_EQ(day, 46086);
    EXPECT_DOUBLE_EQ(cell("E2").second.toDouble(), day + 0.375);
    EXPECT_DOUBLE_EQ(cell("F2").second.toDouble(), day + 0.4375);
    EXPECT_DOUBLE_EQ(cell("G2").second.toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(cell("G3").second.toDouble(), 2.25);
    EXPECT_TRUE(cell("G4").second.isEmpty()) << "a running charge has no hours yet";
    // Column L holds the quantity, 2 for the first record.
    EXPECT_DOUBLE_EQ(cell("L2").second.toDouble(), 2);
    // The stamps carry a date format, the hours a number format.
    EXPECT_TRUE(styles.contains(R"(formatCode="yyyy-mm-dd hh:mm:ss")")) << styles.toStdString();
    EXPECT_TRUE(styles.contains(R"(formatCode="0.00")")) << styles.toStdString();
    // Stamps and hours use different styles, and the stamp cell has a style.
    EXPECT_NE(cell("E2").first, cell("G2").first);
    EXPECT_FALSE(cell("E2").first.isEmpty());
    // Bob's record is filtered out of the sheet.
    EXPECT_FALSE(sheet.contains(">bob<"));
}

// A file that cannot be written is named as the user gave it, not by the scratch file behind it.
TEST(TimeExport, AnUnwritableFileIsNamed)
{
    TestEnv env;
    SeedRecords();
    QTemporaryDir dir;
    // The folder does not exist, so the write fails.
    const TimeExportResult missing =
        ExportTimeRecords(AnnInMarch(), TimeExportFormat::Json, dir.filePath("no/such/folder/ann.json"));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.error.contains("ann.json")) << missing.error.toStdString();
}
