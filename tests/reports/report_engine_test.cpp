// The report runner's core: template files, the script and its functions, the filters.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "reports/ReportFilters.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportScript.h"
#include "reports/ReportTemplate.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// Sets US English as the default locale for the test's scope and puts back the system locale on
// destruction, so number, currency and day texts are fixed.
struct UsLocale {
    UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~UsLocale() { QLocale::setDefault(QLocale::system()); }
};

// Runs a template made only of this body. The failure is an EXPECT, so the test carries on and
// shows the error and line next to the mismatch it causes.
QString RunBody(const QString& body, const ReportDataset& main = {}, const QVariantMap& vars = {})
{
    ReportTemplate t;
    t.body = body;
    const ScriptResult r = RunReportScript(t, main, {}, vars);
    EXPECT_TRUE(r.ok) << r.error.toStdString() << " line " << r.errorLine;
    return r.html;
}

}  // namespace

TEST(ReportFunctions, HoursToTimeCarriesRoundedMinutesIntoTheHour)
{
    UsLocale us;
    const struct {
        double hours;
        const char* text;
    } cases[] = {{1.5, "1:30"}, {2.05, "2:3"}, {0.999, "1:0"}, {0, "0:0"}, {12.25, "12:15"}, {-1.5, "-1:30"},
                 {0.0001, "0:0"}};
    for (const auto& c : cases)
        EXPECT_EQ(HoursToTime(c.hours), c.text) << c.hours;
}

TEST(ReportFunctions, NamesAndNumbers)
{
    UsLocale us;
    TestEnv env(false);
    // The 4th of March 2024 is a Monday, so adding i days walks the names in order.
    const QDateTime monday(QDate(2024, 3, 4), QTime(9, 5));
    const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(WeekDayName(monday.addDays(i)), names[i]);
    EXPECT_EQ(FormatTime(monday), QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
    EXPECT_EQ(FormatDate(monday), ReportShortDate(QDate(2024, 3, 4)));
    EXPECT_FALSE(FormatDate(monday).isEmpty());
    // FormatCurr parses text: text that is not a number gives $0.00, and a minus sign follows the
    // dollar sign.
    EXPECT_EQ(FormatCurr("1234.5"), "$1,234.50");
    EXPECT_EQ(FormatCurr("-3"), "$-3.00");
    EXPECT_EQ(FormatCurr("not a number"), "$0.00");
    EXPECT_EQ(FormatDec(1234.567), "1,234.57");
    EXPECT_EQ(FormatDec(0), "0.00");
}

TEST(ReportFunctions, FracRoundFollowsTheRoundingSettings)
{
    TestEnv env(false);
    const struct {
        bool rounding, up;
        double step, value, result;
    } cases[] = {
        {false, false, 0.25, 1.13, 1.13},  // rounding off: unchanged
        {true, false, 0.25, 1.13, 1.25},   {true, false, 0.25, 1.12, 1.0},
        {true, false, 0.25, 0.125, 0.0},   // a tie goes to the even multiple
        {true, false, 0.25, 0.375, 0.5},   {true, true, 0.25, 1.01, 1.25},
        {true, true, 0.1, 1.1, 1.1},       // 1.1 / 0.1 is not quite 11: still not rounded up
        {true, false, 0, 5.5, 0.0},        // no step: 0
    };
    for (const auto& c : cases) {
        // FracRound reads Rounding, RoundUp and Round from Config, so each case sets all three.
        Config->Rounding = c.rounding;
        Config->RoundUp = c.up;
        Config->Round = c.step;
        EXPECT_NEAR(FracRound(c.value), c.result, 1e-12) << c.value << " step " << c.step;
    }
}

TEST(ReportFunctions, RoundHoursRoundsOnceAtTheShownDecimals)
{
    TestEnv env(false);
    const struct {
        bool rounding, up;
        double step, value, result;
    } cases[] = {
        // A step finer than the two decimals shown: one rounding to hundredths, not 0.001 then 0.01.
        {true, false, 0.001, 1.0046, 1.0},    // 1.005 after a first rounding, 1.01 after a second
        {true, false, 0.001, 2.0049, 2.0},
        {true, false, 0.001, 0.005, 0.0},     // a tie goes to the even hundredth
        {true, false, 0.001, 0.015, 0.02},
        {true, false, 0.001, 18.0 / 3600 + 1, 1.0},  // 18 seconds past the hour: a tie
        {true, true, 0.001, 1.0001, 1.01},    // up stays up
        {false, false, 0.25, 1.0046, 1.0},    // rounding off: the nearest hundredth
        {false, false, 0.25, 1.0051, 1.01},
        {true, false, 0.25, 1.13, 1.25},      // a coarser step is the step
        {true, true, 0.25, 1.01, 1.25},
        {true, false, 0, 5.5, 0.0},           // no step: 0
    };
    for (const auto& c : cases) {
        Config->Rounding = c.rounding;
        Config->RoundUp = c.up;
        Config->Round = c.step;
        EXPECT_NEAR(RoundHours(c.value), c.result, 1e-12) << c.value << " step " << c.step;
    }
    // The script's function is the same.
    UsLocale us;
    // The same settings drive RoundHours inside a script, checked through FormatDec's two
    // decimals.
    Config->Rounding = true;
    Config->RoundUp = false;
    Config->Round = 0.001;
    EXPECT_EQ(RunBody("<%= FormatDec(RoundHours(1.0046)) %> <%= FormatDec(RoundHours(0.015)) %>"), "1.00 0.02");
}

TEST(ReportFunctions, WeekColumnsStartOnTheConfiguredDay)
{
    // wrdDOW 1 is Monday: weekday 0 (Monday) takes the first column at 4.03 cm.
    EXPECT_DOUBLE_EQ(WeekColumnLeft(0, 1), 4.03);
    // Weekdays are numbered Monday 0 to Sunday 6, while the first-day setting counts Sunday 0 and
    // Monday 1.
    EXPECT_DOUBLE_EQ(WeekColumnLeft(6, 1), 15.76);
    // Sunday first: Sunday (6) at 4.03 cm and Monday in the second column.
    EXPECT_DOUBLE_EQ(WeekColumnLeft(6, 0), 4.03);
    EXPECT_DOUBLE_EQ(WeekColumnLeft(0, 0), 5.93);
    // WeekColumnDays(n) lists the weekdays shown in each column. With 3 (Wednesday first) it
    // starts at weekday 2 and wraps past Sunday (6) to Monday (0).
    EXPECT_EQ(WeekColumnDays(0), (std::array<int, 7>{6, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(WeekColumnDays(3), (std::array<int, 7>{2, 3, 4, 5, 6, 0, 1}));
    EXPECT_EQ(WeekStart(QDate(2024, 3, 6), 1), QDate(2024, 3, 4));  // Wednesday -> Monday
    EXPECT_EQ(WeekStart(QDate(2024, 3, 3), 1), QDate(2024, 2, 26));  // Sunday -> the Monday before
    // With Sunday first, a Sunday is already the start of its week.
    EXPECT_EQ(WeekStart(QDate(2024, 3, 3), 0), QDate(2024, 3, 3));
}

TEST(ReportFunctions, DefaultDatesAreThisWeekOrThePreviousInterval)
{
    TestEnv env(false);
    QDate from, to;
    // DefaultReportDates reads the first weekday, DefaultPrevWeek and ReportInterval from Config.
    Config->wrdDOW = 1;
    Config->DefaultPrevWeek = false;
    // This week: from WeekStart, Monday the 4th, to six days later, Sunday the 10th.
    DefaultReportDates(QDate(2024, 3, 6), &from, &to);
    EXPECT_EQ(from, QDate(2024, 3, 4));
    EXPECT_EQ(to, QDate(2024, 3, 10));
    Config->DefaultPrevWeek = true;
    Config->ReportInterval = 7;
    // With an interval of 7 the range is the seven days ending the day before this week starts.
    DefaultReportDates(QDate(2024, 3, 6), &from, &to);
    EXPECT_EQ(from, QDate(2024, 2, 26));
    EXPECT_EQ(to, QDate(2024, 3, 3));
}

TEST(ReportTemplate, ReadsWhatItWrites)
{
    // Sections are [page] with key=value lines, [var Name] with free text, and [body], which runs
    // to the end of the file.
    const QString text =
        "[page]\nsize=Letter\norientation=landscape\nmargins=10,12,10,20\nheader=<b>Hours</b>\nfooter=p {page}\n"
        "[var SQL]\nSELECT *\nFROM TimeHist\n\n[var Invoice]\ntrue\n[var SubSQL]\nnull\n[body]\n<h1>x</h1>\n[var X]\n";
    const ReportTemplate t = ParseReportTemplate(text);
    EXPECT_EQ(t.page.size, "Letter");
    EXPECT_TRUE(t.page.landscape);
    EXPECT_DOUBLE_EQ(t.page.marginBottom, 20);
    EXPECT_EQ(t.page.header, "<b>Hours</b>");
    // A variable's trailing blank line is not part of its statement.
    EXPECT_EQ(t.Statement("SQL"), "SELECT *\nFROM TimeHist");
    // Variables are looked up by name without regard to case.
    EXPECT_EQ(t.Variable("invoice").value_or(""), "true");
    EXPECT_TRUE(t.Statement("SubSQL").isEmpty());  // "null" is no statement
    EXPECT_FALSE(t.Variable("Timesheet").has_value());
    EXPECT_EQ(t.body, "<h1>x</h1>\n[var X]\n");  // nothing is a section inside the body
    EXPECT_EQ(t.bodyLine, 16);

    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath("Hours.hvr");
    ASSERT_TRUE(WriteReportTemplate(path, t, &error)) << error.toStdString();
    const auto back = ReadReportTemplate(path, &error);
    ASSERT_TRUE(back.has_value());
    // Written and read back, the template gives the same text.
    EXPECT_EQ(ReportTemplateText(*back), ReportTemplateText(t));
    EXPECT_FALSE(ReadReportTemplate(dir.filePath("none.hvr"), &error).has_value());
    // A missing file gives no template, and the error names the file.
    EXPECT_TRUE(error.contains("none.hvr"));
}

TEST(ReportScript, WritesTextValuesAndLoops)
{
    UsLocale us;
    ReportDataset rows;
    rows.columns = {"ProjectID", "Hours", "StartTime"};
    rows.rows = {{"P1", 1.5, "2024-03-04 09:00:00.000"}, {"P<2>", 0.999, "2024-03-05 13:30:00.250"}};
    // <% %> runs code, <%= %> writes escaped text, and <%- %> writes raw text. frxDBDataset1 is
    // the main dataset as an array of objects keyed by column name.
    const QString html = RunBody("<ul><% for (var r of frxDBDataset1) { %><li><%= r.ProjectID %> "
                             "<%= HoursToTime(r.Hours) %> <%= WeekDayName(r.StartTime) %> "
                             "<%= r.StartTime.getMilliseconds() %></li><% } %></ul><%- varRaw %>|<%= sum(frxDBDataset1, 'Hours') %>",
                             rows, {{"varRaw", "<b>x</b>"}});
    // "P<2>" is escaped, StartTime strings arrive as Dates (250 ms), and the sum is 1.5 + 0.999 =
    // 2.499.
    EXPECT_EQ(html, "<ul><li>P1 1:30 Monday 0</li><li>P&lt;2&gt; 1:0 Tuesday 250</li></ul><b>x</b>|2.499");
}

TEST(ReportScript, FunctionsAndGroupsInTheScript)
{
    UsLocale us;
    TestEnv env(false);
    ReportDataset rows;
    rows.columns = {"ClientID", "Hours"};
    rows.rows = {{"A", 1.0}, {"B", 2.0}, {"A", 0.5}, {"C", QVariant()}};
    // Groups come in the order their keys first appear, and sum counts a null hour as 0, so C
    // gives 0.
    EXPECT_EQ(RunBody("<% for (var g of groupBy(frxDBDataset1, 'ClientID')) { %><%= g.key %>=<%= sum(g.rows, 'Hours') %>;<% } %>",
                  rows),
              "A=1.5;B=2;C=0;");
    EXPECT_EQ(RunBody("<%= FormatCurr('12.5') %> <%= FormatCurr(3) %> <%= FormatDec(1234.5) %> <%= HoursToTime(2.05) %>"),
              "$12.50 $3.00 1,234.50 2:3");
}

TEST(ReportScript, RowsKeepTheirValuesAndTypes)
{
    // show() prints a Date as its local fields joined by dots; anything else prints as its type
    // and String value.
    const QString show = "<% function show(v) { if (v instanceof Date) return 'D' + [v.getFullYear(), v.getMonth() + 1, "
                         "v.getDate(), v.getHours(), v.getMinutes(), v.getSeconds(), v.getMilliseconds()].join('.'); "
                         "return typeof v + ':' + String(v); } %><%- show(frxDBDataset1[0].V) %>";
    const struct {
        QVariant value;
        const char* seen;
    } cases[] = {
        {QVariant(), "object:null"},
        {42, "number:42"},
        {qint64(9007199254740993LL), "number:9007199254740992"},
        {2.5, "number:2.5"},
        {qQNaN(), "object:null"},
        {true, "boolean:true"},
        {false, "boolean:false"},
        {"a <b> & \"c\"", "string:a <b> & \"c\""},
        {"", "string:"},
        {QString::fromUtf8("Zürich \u2028 line"), "string:Z\u00fcrich \u2028 line"},
        {"2024-03-04", "D2024.3.4.0.0.0.0"},
        {"2024-03-04 09:05:07", "D2024.3.4.9.5.7.0"},
        {"2024-03-04 09:05:07.5", "D2024.3.4.9.5.7.500"},
        {"2024-03-04 09:05:07.12345", "D2024.3.4.9.5.7.123"},
        {"2024-03-04T09:05:07", "string:2024-03-04T09:05:07"},
        {"2024-03-04 09:05:07.", "string:2024-03-04 09:05:07."},
        {"2024-03-04 9:05:07", "string:2024-03-04 9:05:07"},
        {QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7, 250)), "D2024.3.4.9.5.7.250"},
        {QDate(2024, 3, 4), "D2024.3.4.0.0.0.0"},
        {QDateTime(), "string:"},
        {QVariantList{1, "a"}, "object:1,a"},
    };
    for (const auto& c : cases) {
        ReportDataset rows;
        rows.columns = {"V"};
        rows.rows = {{c.value}};
        EXPECT_EQ(RunBody(show, rows), QString::fromUtf8(c.seen)) << c.value.toString().toStdString();
    }

    // Names in order, a repeated name keeps its last value, a short row lacks the missing ones.
    ReportDataset rows;
    // The repeated column b ends up after a and holds its last value, 3. The short row has only
    // b=4, the empty row has no keys, and frxDBDataset2 is empty because no second dataset is
    // given.
    rows.columns = {"b", "a", "b"};
    rows.rows = {{1, 2, 3}, {4}, {}};
    EXPECT_EQ(RunBody("<% for (var r of frxDBDataset1) { for (var k in r) { %><%- k %>=<%- r[k] %> <% } %>|<% } %>"
                      "<%- frxDBDataset2.length %>",
                      rows),
              "a=2 b=3 |b=4 ||0");
}

TEST(ReportScript, TimesInTheScriptAreTheFunctionsTimes)
{
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Finnish, QLocale::Finland), QLocale(QLocale::Korean, QLocale::SouthKorea),
                               QLocale::c()};  // the last shows seconds
    const QTime times[] = {QTime(0, 0), QTime(0, 0, 59, 999), QTime(9, 5, 7), QTime(12, 0), QTime(12, 30, 1),
                           QTime(13, 7, 30), QTime(23, 59, 59, 999)};
    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        ReportDataset rows;
        rows.columns = {"T"};
        QString expected;
        for (const QTime& time : times) {
            const QDateTime at(QDate(2024, 3, 4), time);
            rows.rows.push_back({at});
            // The expected text comes from the C++ FormatTime, so the script must match it in
            // every locale without fixing the texts here.
            expected += FormatTime(at) + "|";
        }
        EXPECT_EQ(RunBody("<% for (var r of frxDBDataset1) { %><%- FormatTime(r.T) %>|<% } %>", rows), expected)
            << locale.name().toStdString();
    }
    QLocale::setDefault(QLocale::system());
}

TEST(ReportScript, HoursInTheScriptAreTheFunctionsHours)
{
    UsLocale us;
    // The script keeps the texts it made: values repeat to read them back.
    const double hours[] = {1.5, 2.05, 0.999, 0, -0.0, 12.25, -1.5, 0.0001, -0.0001, 1.5, -1.5, 99999.99, 123456.5,
                            -123456.5, qQNaN(), qInf(), -qInf()};
    QString expected;
    for (const double h : hours)
        expected += HoursToTime(h) + "|";
    EXPECT_EQ(RunBody("<% for (var v of [1.5, 2.05, 0.999, 0, -0, 12.25, -1.5, 0.0001, -0.0001, 1.5, -1.5, 99999.99, 123456.5,"
                      " -123456.5, NaN, Infinity, -Infinity]) { %><%- HoursToTime(v) %>|<% } %>"),
              expected);
}

TEST(ReportScript, DatesKeepTheirLocalTimeAcrossSummerTime)
{
    // Around the changes of summer time the script builds and reads dates its slower way; every
    // stamp must give the same Date and the same texts as the script's own local-time arithmetic.
    const QByteArray zone = qgetenv("TZ");
    // tzset makes the C library pick up the changed TZ before the script runs.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    ReportDataset rows;
    rows.columns = {"T", "S"};
    for (const char* stamp : {"2024-03-30 23:59:59", "2024-03-31 00:10:00", "2024-03-31 01:59:59", "2024-03-31 02:30:00",
                              "2024-03-31 03:00:00", "2024-03-31 23:30:00", "2024-10-27 00:30:00", "2024-10-27 02:15:00",
                              "2024-10-27 02:45:00", "2024-10-27 03:00:00", "2024-07-01 12:34:56", "2024-07-01 12:59:00"})
        rows.rows.push_back({stamp, QString(stamp).replace(' ', 'T')});
    const QString html = RunBody(
        "<% var days = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];"
        "for (var r of frxDBDataset1) { var s = r.S, e = new Date(Number(s.substr(0, 4)), Number(s.substr(5, 2)) - 1,"
        "Number(s.substr(8, 2)), Number(s.substr(11, 2)), Number(s.substr(14, 2)), Number(s.substr(17, 2))); %>"
        "<%- r.T.getTime() === e.getTime() %><%- WeekDayName(r.T) === days[e.getDay()] %>"
        "<%- FormatTime(r.T) === __hv.formatTime(e) %><%- FormatDate(r.T) === __hv.formatDate(e) %>|<% } %>",
        rows);
    // The original TZ is restored, or unset if there was none, before the comparisons run.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    QString expected;
    for (size_t i = 0; i < rows.rows.size(); ++i)
        expected += "truetruetruetrue|";
    EXPECT_EQ(html, expected);
}

TEST(ReportScript, ReachesNoFilesProcessesOrNetwork)
{
    // The script environment has no module loader, network object, Qt object, console or timers.
    EXPECT_EQ(RunBody("<%= typeof require %>|<%= typeof XMLHttpRequest %>|<%= typeof Qt %>|<%= typeof console %>|"
                  "<%= typeof setTimeout %>"),
              "undefined|undefined|undefined|undefined|undefined");
}

TEST(ReportScript, AnErrorNamesItsLineInTheFile)
{
    const struct {
        const char* file;
        int line;
        const char* message;
    } cases[] = {
        // a run-time error on the body's third line, which is the file's seventh
        {"[var SQL]\nSELECT 1\n[page]\nsize=A4\n[body]\n<p>one</p>\n<p><%= 1 %></p>\n<% var x = null; %><%= x.field %>\n",
         8, "TypeError"},
        {"[body]\n<p>\n<% for (var i = 0; i < 2; i++) { %>\n<% ) %>\n", 4, "SyntaxError"},
        {"[body]\n\n\n<% throw new Error('stop here') %>\n", 4, "stop here"},
    };
    for (const auto& c : cases) {
        const ReportTemplate t = ParseReportTemplate(c.file);
        const ScriptResult r = RunReportScript(t, {}, {}, {});
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_EQ(r.errorLine, c.line) << c.file << " " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.message)) << r.error.toStdString();
    }
}

TEST(ReportScript, AScriptThatNeverEndsIsStopped)
{
    ReportTemplate t;
    t.body = "<% while (true) {} %>";
    // The fifth argument, 200, limits how long the script may run before it is stopped.
    const ScriptResult r = RunReportScript(t, {}, {}, {}, 200);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("too long"));
}

TEST(ReportScript, ChartsBecomePicturesInThePage)
{
    ReportTemplate t;
    t.body = "<%- Chart({type: 'pie', title: 'By project', labels: ['P1', 'P2'], values: [1.5, 2], width: 300}) %>";
    const ScriptResult r = RunReportScript(t, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Chart writes an img tag whose src "chart:0" is the index into r.charts, where the chart's
    // data is kept.
    EXPECT_EQ(r.html, "<img src=\"chart:0\" width=\"300\" height=\"320\">");
    ASSERT_EQ(r.charts.size(), 1u);
    EXPECT_EQ(r.charts[0].type, "pie");
    EXPECT_EQ(r.charts[0].labels, QStringList({"P1", "P2"}));
    EXPECT_EQ(r.charts[0].values, QList<double>({1.5, 2}));
}

TEST(ReportCatalogue, ListsTemplatesButNotSubReports)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath("Billing");
    d.mkpath(".hidden");
    // Names starting with a lower-case r are sub-reports and are left out, while "RSummary" is
    // listed. Hidden files and folders are skipped, and the .hvr extension matches without regard
    // to case.
    for (const char* name : {"rSummary.hvr", "RSummary.hvr", "Detail.hvr", "notes.txt", ".Secret.hvr", "Billing/Invoice Report.hvr",
                             "Billing/rInvoiceLines.hvr", ".hidden/Lost.hvr", "x.HVR"})
        ASSERT_TRUE(AtomicFile::Write(d.filePath(name), "[body]\n"));
    const ReportNode root = ListReports(dir.path() + "/");
    // The root's text is the cleaned folder path, without the trailing slash passed in.
    EXPECT_EQ(root.text, QDir::cleanPath(dir.path()));
    QStringList top;
    for (const ReportNode& n : root.children)
        top << n.text + (n.folder ? "/" : "");
    EXPECT_EQ(top, QStringList({"Billing/", "Detail", "RSummary", "x"}));
    ASSERT_EQ(root.children[0].children.size(), 1u);
    EXPECT_EQ(root.children[0].children[0].text, "Invoice Report");
    EXPECT_TRUE(root.children[0].children[0].path.endsWith("Billing/Invoice Report.hvr"));

    const struct {
        const char* name;
        bool listed;
    } names[] = {{"rSummary.hvr", false}, {"RSummary.hvr", true}, {".hvr", false}, {"a.hvr.bak", true}, {"x.txt", false}};
    for (const auto& n : names)
        EXPECT_EQ(ReportFileListed(n.name), n.listed) << n.name;
}

TEST(ReportCatalogue, FindsTheOldVersionsReports)
{
    QTemporaryDir dir;
    ASSERT_TRUE(AtomicFile::Write(dir.filePath("rInvoice.frf"), "x"));
    ASSERT_TRUE(AtomicFile::Write(dir.filePath("Expenses.frf"), "x"));
    ASSERT_TRUE(AtomicFile::Write(dir.filePath("Mine.frf"), "x"));
    QStringList found = OldReportFiles(dir.path());
    for (QString& f : found)
        f = QFileInfo(f).fileName();
    // Of the three .frf files only these two are expected; Mine.frf is not returned.
    EXPECT_EQ(found, QStringList({"Expenses.frf", "rInvoice.frf"}));
}

TEST(ReportFilters, WhichFiltersAStatementEnables)
{
    const struct {
        const char* statement;
        bool userAllowed;
        FilterEnable e;
    } cases[] = {
        {"SELECT * FROM Clients", true, {false, true, false, false, false}},
        {"SELECT * FROM TimeHist", true, {true, true, true, true, true}},
        {"SELECT * FROM TimeHist", false, {false, true, true, true, true}},
        {"select * from tasks", true, {false, false, true, true, false}},
        {"SELECT * FROM Expenses", true, {true, true, true, true, false}},
        {"SELECT * FROM Users", true, {true, false, false, false, false}},
        {"SELECT 1", true, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        const FilterEnable e = EnableFilters(c.statement, c.userAllowed);
        EXPECT_EQ(e.user, c.e.user) << c.statement;
        EXPECT_EQ(e.client, c.e.client) << c.statement;
        EXPECT_EQ(e.project, c.e.project) << c.statement;
        EXPECT_EQ(e.task, c.e.task) << c.statement;
        EXPECT_EQ(e.dates, c.e.dates) << c.statement;
    }
}

TEST(ReportFilters, JoinAliasQualifiesTheStatementButNotStrWhere)
{
    TestEnv env(false);
    // T is the alias for TimeHist.
    const QString sql = "SELECT * FROM TimeHist T JOIN Projects P ON P.ProjectID = T.ProjectID";
    ReportFilters f;
    f.enabled = EnableFilters(sql, true);
    f.client = "C'1";
    f.project = "P1";
    f.task = "T1";
    f.from = QDate(2024, 3, 4);
    f.to = QDate(2024, 3, 10);
    const FilterConditions c = BuildFilterConditions(sql, f);
    // In the statement form, ProjectID, TaskID and ClientID take the alias in lower case, while
    // StartTime stays bare. Conditions come in the order project, task, client, dates.
    EXPECT_EQ(c.statement, "t.ProjectID = :Project AND t.TaskID = :Task AND t.ClientID = :Client AND "
                           "StartTime BETWEEN :Date1 AND :Date2");
    // strWhere stays unqualified and also leaves out records whose EndTime is still open.
    EXPECT_EQ(c.strWhere, "ProjectID = :Project AND TaskID = :Task AND ClientID = :Client AND "
                          "StartTime BETWEEN :Date1 AND :Date2 AND EndTime IS NOT NULL");
    EXPECT_EQ(c.values.value(":Client").toString(), "C'1");  // bound as it is, never spliced
    // The dates cover whole days, from the first millisecond of from to the last of to.
    EXPECT_EQ(c.values.value(":Date1").toString(), "2024-03-04 00:00:00.000");
    EXPECT_EQ(c.values.value(":Date2").toString(), "2024-03-10 23:59:59.999");
}

TEST(ReportFilters, ConditionsFollowTheFiltersAndTheLogin)
{
    TestEnv env(false);
    TSecure secure;
    // Points the global Secure at this local object; it is set back to nullptr at the end.
    Secure = &secure;
    ReportFilters f;
    f.from = QDate(2024, 3, 4);
    f.to = QDate(2024, 3, 4);
    f.client = "C1";
    f.user = "bob";

    // Clients only: the client filter alone, no dates.
    f.enabled = EnableFilters("SELECT * FROM Clients", true);
    FilterConditions c = BuildFilterConditions("SELECT * FROM Clients", f);
    EXPECT_EQ(c.statement, "ClientID = :Client");
    EXPECT_EQ(c.strWhere, "ClientID = :Client");

    // A statement that deals with nulls itself: running records are not left out of strWhere.
    // Without security the chosen user filters as well.
    const QString withNull = "SELECT * FROM TimeHist WHERE EndTime IS null OR 1=1";
    f.enabled = EnableFilters(withNull, true);
    c = BuildFilterConditions(withNull, f);
    // The lower-case "IS null" in the statement keeps EndTime IS NOT NULL out of strWhere, and the
    // chosen user adds a LoginID condition.
    EXPECT_EQ(c.strWhere, "LoginID = :Login AND ClientID = :Client AND StartTime BETWEEN :Date1 AND :Date2");
    EXPECT_EQ(c.values.value(":Login").toString(), "bob");
    f.user.clear();
    EXPECT_EQ(BuildFilterConditions(withNull, f).strWhere, "ClientID = :Client AND StartTime BETWEEN :Date1 AND :Date2");
    f.user = "bob";
    // Upper-case NULL does not count.
    c = BuildFilterConditions("SELECT * FROM TimeHist WHERE EndTime IS NULL", f);
    EXPECT_TRUE(c.strWhere.endsWith("EndTime IS NOT NULL"));

    // Security on: an administrator's chosen user, anyone else their own login (30 characters).
    Secure->Security = true;
    // With security on, level 'A' filters by the chosen user.
    Config->SecurityLevel = 'A';
    c = BuildFilterConditions("SELECT * FROM TimeHist", f);
    EXPECT_TRUE(c.strWhere.startsWith("LoginID = :Login AND ClientID"));
    EXPECT_EQ(c.values.value(":Login").toString(), "bob");
    EXPECT_EQ(ReportLogin("bob"), "bob");
    // For this level, turning off the user filter drops the LoginID condition.
    f.enabled.user = false;
    EXPECT_FALSE(BuildFilterConditions("SELECT * FROM TimeHist", f).strWhere.contains("LoginID"));
    Config->SecurityLevel = 'U';
    Config->LoginID = QString(35, 'x');
    // At level 'U' the login is bound even though the user filter is still off. The bound value is
    // the own login cut to 30 characters, while ReportLogin returns all 35.
    c = BuildFilterConditions("SELECT * FROM TimeHist", f);
    EXPECT_EQ(c.values.value(":Login").toString(), QString(30, 'x'));
    EXPECT_EQ(ReportLogin("bob"), QString(35, 'x'));
    Secure->Security = false;
    // With security off, ReportLogin gives an empty text whatever user is passed.
    EXPECT_EQ(ReportLogin("bob"), "");
    Secure = nullptr;
}
