/*
 * Exercises CSV import and export against a test database: first the text-to-date and
 * text-to-timestamp converters on their own, then ImportCsvText and ImportCsvFile loading the
 * Tasks, Projects, Items and TimeHist tables, then the writer functions DataSetToCSV,
 * RecordToCSVLine and SaveDataSetAsCSV. Each database test first creates a TestEnv, so DM->Db()
 * points at that test's database, and the Count and Row helpers read results back through the same
 * connection. The import tests check the success path, meaning row counts and stored values. They
 * also check the all-or-nothing rule: after a failure or a cancel the target table is empty. The
 * last tests feed the writer's output back into the importer and compare the rows before and
 * after.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include "base/TextFileCodec.h"
#include "upkeep/CsvImport.h"
#include "data/CsvWriter.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {
// Builds a format whose dates and timestamps match the writer's stamp text, such as 2024-03-04
// 08:05:00.000. Callers then set the delimiter, headers and boolean literals on top of it.
CsvImportFormat IsoFormat()
{
    CsvImportFormat f;
    f.dateFormat = QStringLiteral("yyyy-mm-dd");
    f.timeFormat = QStringLiteral("hh:mm:ss.zzz");
    return f;
}

qint64 Count(const QString& table)
{
    // The table name is pasted into the statement, so only the fixed table names written in these
    // tests are passed in.
    return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

QStringList Row(const QString& sql)
{
    // Reads only the first result row; an empty result gives an empty list.
    QSqlQuery q = ExecSql(DM->Db(), sql);
    QStringList out;
    // Each value is turned into text that can be compared: NULL becomes the marker <null>,
    // booleans become 0 or 1, and every other value goes through Engine::StoredText.
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            out << (q.value(i).isNull()                           ? QStringLiteral("<null>")
                    : q.value(i).metaType().id() == QMetaType::Bool ? QString::number(int(q.value(i).toBool()))
                                                                     : Engine::StoredText(q.value(i)));
    return out;
}
}  // namespace

TEST(CsvConversions, DatesAndStampsFollowTheChosenFormats)
{
    struct Case {
        const char* text;
        const char* dateFormat;
        const char* timeFormat;
        const char* am;
        const char* pm;
        const char* expected;  // "" when it must not convert
    };
    // Worked cases: with mm/dd/y, "12/31/20 08:00 PM" reads the two-digit year as 2020 and PM
    // lifts 08 to 20:00, while "1/2/99" gives 1999. Hour 12 with am becomes 00:15. "13:00 PM"
    // fails because the hour is past 12 yet carries a marker. A trailing "x" or a wrong delimiter
    // fails because the whole text must match the format.
    const Case cases[] = {
        {"3/4/2020", "m/d/y", "hh:mm", "", "", "2020-03-04 00:00:00.000"},
        {"13.04.2024 8:05", "dd.mm.yyyy", "hh:mm", "", "", "2024-04-13 08:05:00.000"},
        {"2024-12-31 23:59:59.5", "yyyy-mm-dd", "hh:mm:ss.zzz", "", "", "2024-12-31 23:59:59.500"},
        {"12/31/20 08:00 PM", "mm/dd/y", "hh:mm ampm", "am", "pm", "2020-12-31 20:00:00.000"},
        {"12/31/1999 12:15 am", "mm/dd/yyyy", "hh:mm ampm", "am", "pm", "1999-12-31 00:15:00.000"},
        {"1/2/99", "m/d/y", "hh:mm", "", "", "1999-01-02 00:00:00.000"},
        {"2024-03-04 13:45", "yyyy-mm-dd", "hh:mm:ss", "", "", "2024-03-04 13:45:00.000"},  // seconds left out
        {"31/02/2020", "dd/mm/yyyy", "hh:mm", "", "", ""},  // no such day
        {"2020-13-01", "yyyy-mm-dd", "hh:mm", "", "", ""},
        {"3/4/2020 25:00", "m/d/y", "hh:mm", "", "", ""},
        {"3/4/2020 13:00 PM", "m/d/y", "hh:mm ampm", "AM", "PM", ""},
        {"3-4-2020", "m/d/y", "hh:mm", "", "", ""},  // wrong delimiter
        {"3/4/2020x", "m/d/y", "hh:mm", "", "", ""},
        {"", "m/d/y", "hh:mm", "", "", ""},
    };
    for (const Case& c : cases) {
        CsvImportFormat f;
        f.dateFormat = QLatin1String(c.dateFormat);
        f.timeFormat = QLatin1String(c.timeFormat);
        f.amLiteral = QLatin1String(c.am);
        f.pmLiteral = QLatin1String(c.pm);
        QString out;
        const bool ok = CsvTextToTimestamp(QString::fromUtf8(c.text), f, &out);
        // The test treats any non-empty expected string as a required success and the empty string
        // as a required failure.
        EXPECT_EQ(ok, *c.expected != 0) << c.text;
        // The converted text is compared only on success; after a failure it is not checked.
        if (ok)
            EXPECT_EQ(out, QLatin1String(c.expected)) << c.text;
    }
    QString date;
    CsvImportFormat dmy;
    dmy.dateFormat = QStringLiteral("dd.mm.yyyy");
    // CsvTextToDate reorders the dd.mm.yyyy text into yyyy-mm-dd. A time after the date makes it
    // fail; the time is not dropped.
    EXPECT_TRUE(CsvTextToDate(u"03.04.2024", dmy, &date));
    EXPECT_EQ(date, QStringLiteral("2024-04-03"));
    EXPECT_FALSE(CsvTextToDate(u"03.04.2024 10:00", dmy, &date));
}

TEST(CsvImport, LoadsEveryKindOfColumnInOneGo)
{
    TestEnv env;
    CsvImportFormat f = IsoFormat();
    f.delimiter = u';';
    f.decimalSymbol = u',';
    f.headers = true;
    // One text covers several edge cases: a byte order mark before the header, a quoted field that
    // holds the delimiter and doubled quotes, a blank line, line ends in CRLF, bare LF and bare
    // CR, and a quoted field with a line break inside it. With the decimal comma, 12,5 becomes
    // 12.5, and both TRUE and false are accepted as booleans.
    const QString text = QStringLiteral(
        "\xFEFF" "TaskID;Description;Rate;ProjectID;Priority;IssueDate;CompleteDate;Active\r\n"
        "T1;\"Design; phase \"\"one\"\"\";12,5;P1;3;2024-01-31;;TRUE\n"
        "\r\n"
        "T2;Build;;P1;;2024-02-01;2024-02-29;false\r"
        "T3;\"two\nlines\";0,25;P2;1;;;\n");
    const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("Tasks"), text, f);
    ASSERT_TRUE(r) << r.message.toStdString();
    // The blank line adds no row, so three data lines give three rows.
    EXPECT_EQ(r.rows, 3);
    const QString sel = QStringLiteral(
        "SELECT TaskID, Description, Rate, ProjectID, Priority, IssueDate, CompleteDate, Active FROM Tasks WHERE TaskID='%1'");
    EXPECT_EQ(Row(sel.arg("T1")),
              (QStringList{"T1", "Design; phase \"one\"", "12.5", "P1", "3", "2024-01-31", "<null>", "1"}));
    // Empty values leave the columns to their defaults (Priority 0, Active on).
    EXPECT_EQ(Row(sel.arg("T2")), (QStringList{"T2", "Build", "<null>", "P1", "0", "2024-02-01", "2024-02-29", "0"}));
    // T3's empty Active field takes the column default of 1, and its empty dates stay NULL.
    EXPECT_EQ(Row(sel.arg("T3")), (QStringList{"T3", "two\nlines", "0.25", "P2", "1", "<null>", "<null>", "1"}));
}

TEST(CsvImport, ABadValueNamesLineColumnAndValueAndImportsNothing)
{
    TestEnv env;
    struct Case {
        const char* line2;
        const char* message;
    };
    const Case cases[] = {
        {"P2,x,cheap,C1,TRUE", "Line 2, column 3 (Rate): \"cheap\" is not a number."},
        {"P2,x,1,C1,maybe", "Line 2, column 5 (Active): \"maybe\" is neither TRUE nor FALSE."},
        {"P2,x,1,C1,TRUE,7.5", "Line 2, column 6 (DepositHours): \"7.5\" is not a whole number."},
        {"P2,x,1,C1,TRUE,%1x", "Line 2, column 6 (DepositHours): \"%1x\" is not a whole number."},
        {"P2-is-far-too-long-for-an-ID,x", "Line 2, column 1 (ProjectID): \"P2-is-far-too-long-for-an-ID\" is longer than the column's 15 characters."},
        {"P2,x,1,C1,TRUE,1,extra", "Line 2 has 7 values, but the table Projects has 6 columns."},
        {"P2,\"never closed,1", "Line 2: a quote opened there is never closed."},
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral("P1,first,1.5,C1,TRUE\n") + QString::fromUtf8(c.line2) +
                             QStringLiteral("\nP3,third\n");
        // The default format reads commas and has no header row, so fields go to the Projects
        // columns by position.
        const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("Projects"), text, CsvImportFormat());
        EXPECT_EQ(r.status, CsvImportResult::Failed) << c.line2;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(Count(QStringLiteral("Projects")), 0) << c.line2;
    }
}

TEST(CsvImport, EmptyTrailingFieldsPastTheTableAreNoError)
{
    TestEnv env;
    // The first line carries empty fields beyond the Items columns and is still accepted. The
    // all-empty second line is dropped, not inserted.
    const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("Items"), QStringLiteral("I1,Pen,2.5,,\n,,,,\n"),
                                            CsvImportFormat());
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(r.rows, 1) << "a row with nothing in it is skipped";
}

TEST(CsvImport, HeaderNamesPlaceTheColumnsAndQualifiersComeOff)
{
    TestEnv env;
    CsvImportFormat f;
    f.headers = true;
    f.qualifier = u'\'';
    // Named columns in another order go by name; a header that names no column goes by place.
    CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("Items"), QStringLiteral("cost,ItemID\n1.5,'I1'\n"), f);
    ASSERT_TRUE(r) << r.message.toStdString();
    // Neither Code nor Text names a column, so the values go by position into ItemID and
    // Description. The doubled qualifier in 'It''s' is read back as one apostrophe.
    r = ImportCsvText(DM->Db(), QStringLiteral("Items"), QStringLiteral("Code,Text\n'I2','It''s'\n"), f);
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(Row(QStringLiteral("SELECT ItemID, Description, Cost FROM Items WHERE ItemID='I1'")),
              (QStringList{"I1", "<null>", "1.5"}));
    EXPECT_EQ(Row(QStringLiteral("SELECT ItemID, Description FROM Items WHERE ItemID='I2'")),
              (QStringList{"I2", "It's"}));
}

TEST(CsvImport, CancelImportsNothing)
{
    TestEnv env;
    QString text;
    // Ten thousand rows give the importer enough work to report progress more than once.
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("I%1,Item %1,1.5\n").arg(i);
    int calls = 0;
    const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("Items"), text, CsvImportFormat(),
                                            [&calls](qint64 done, qint64 total) {
                                                EXPECT_LE(done, total);
                                                return ++calls < 2;
                                            });
    EXPECT_EQ(r.status, CsvImportResult::Cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Count(QStringLiteral("Items")), 0);
}

TEST(CsvImport, UnknownTableAndMissingFileAreNamed)
{
    TestEnv env;
    // A table name that contains SQL is reported word for word as not found.
    CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("Nope; DROP TABLE Items"), QStringLiteral("x"), {});
    EXPECT_EQ(r.message, QStringLiteral("Error: table Nope; DROP TABLE Items not found."));
    const QString missing = env.home() + QStringLiteral("/none.csv");
    // A missing file fails with a message that contains its full path.
    r = ImportCsvFile(DM->Db(), QStringLiteral("Items"), missing, {});
    EXPECT_EQ(r.status, CsvImportResult::Failed);
    EXPECT_TRUE(r.message.contains(missing)) << r.message.toStdString();
}

TEST(CsvWriter, NamesValuesAndQuotingFollowTheFieldTypes)
{
    TestEnv env;
    // T1's description holds quotes and a line break. T2 leaves description, rate and issue date
    // NULL.
    AddTask("T1", "Say \"hi\"\nnow", {}, {.rate = 2.5, .priority = 3, .issueDate = "2024-01-31"});
    AddTask("T2", {}, {}, {.active = false, .priority = 0});
    QSqlQuery q(DM->Db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT TaskID, Description, Rate, Priority, IssueDate, Active FROM Tasks ORDER BY TaskID")));
    const QString csv = DataSetToCSV(q, true);
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4) << csv.toStdString();
    const QString names = lines[0].toLower();
    // The header is lowered before the comparison, so the case of the names does not matter. In
    // the expected text, names such as taskid and issuedate are quoted, while rate, priority and
    // active are not.
    EXPECT_EQ(names, QStringLiteral("\"taskid\",\"description\",rate,priority,\"issuedate\",active"));
    // Every data value is quoted, numbers included, and booleans are written as True or False. In
    // this output the line break inside the description becomes a space.
    EXPECT_EQ(lines[1], QStringLiteral("\"T1\",\"Say \"\"hi\"\" now\",\"2.5\",\"3\",\"2024-01-31\",\"True\""));
    // NULL values are written as empty quoted strings.
    EXPECT_EQ(lines[2], QStringLiteral("\"T2\",\"\",\"\",\"0\",\"\",\"False\""));
    // The output ends with CRLF, so splitting it leaves an empty last piece.
    EXPECT_EQ(lines[3], QString());
    // The query must end up on its first record, and RecordToCSVLine below reads that record.
    EXPECT_EQ(q.at(), 0) << "left on the first record";
    // The audit log's line: quotes doubled, the line break written as an escape.
    EXPECT_EQ(RecordToCSVLine(q), QStringLiteral("\"T1\",\"Say \"\"hi\"\"\\nnow\",\"2.5\",\"3\",\"2024-01-31\",\"True\""));
    // Without headers, the output equals the data lines of the output with headers.
    EXPECT_EQ(DataSetToCSV(q, false), lines.mid(1).join(QStringLiteral("\r\n")));

    const QString file = env.home() + QStringLiteral("/tasks.csv");
    // A non-ASCII description makes the file test show which byte encoding the saved file uses.
    ExecSql(DM->Db(), QStringLiteral("UPDATE Tasks SET Description=? WHERE TaskID='T2'"), {"Café"});
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Description FROM Tasks WHERE TaskID='T2'")));
    ASSERT_TRUE(SaveDataSetAsCSV(file, q, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected bytes hold é as a single byte, not as UTF-8, followed by a CRLF line end.
    EXPECT_EQ(f.readAll(), QByteArray("\"Caf\xE9\"\r\n")) << "the Windows code page";
}

TEST(CsvImport, RoundTripOfATableExportedWithTheWriter)
{
    TestEnv env;
    // Row 1 fills every column. Row 2 leaves the optional columns NULL and has a 10,000-character
    // comment, so both NULLs and long text must survive the export and import.
    const QVariantList rows[] = {
        {1, "ann", "C1", "P1", "T1", "2024-03-04 08:05:00.000", "2024-03-04 12:30:15.250", "Plan, \"draft\"", true, 5, 2},
        {2, "ben", "C2", "P2", QVariant(), "2024-03-05 13:00:00.000", QVariant(), QString(10000, u'x'), false, QVariant(), QVariant()},
    };
    for (const QVariantList& v : rows)
        ExecSqlList(DM->Db(), QStringLiteral("INSERT INTO TimeHist (ID, LoginID, ClientID, ProjectID, TaskID, StartTime, "
                                             "EndTime, Comments, Billable, NumItems, BillingType) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                    v);
    const QString sel = QStringLiteral("SELECT * FROM TimeHist ORDER BY ID");
    QSqlQuery q(DM->Db());
    ASSERT_TRUE(q.exec(sel));
    const QString csv = DataSetToCSV(q, true);
    QStringList before;
    // These record lines, taken before the delete, are the reference that the imported rows are
    // compared with.
    for (q.first(); q.isValid(); q.next())
        before << RecordToCSVLine(q);
    // finish releases the open result set before the rows are deleted.
    q.finish();
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));

    CsvImportFormat f = IsoFormat();
    f.headers = true;
    // The writer produces True and False for booleans, so the import is given the same literals.
    f.trueLiteral = QStringLiteral("True");
    f.falseLiteral = QStringLiteral("False");
    const CsvImportResult r = ImportCsvText(DM->Db(), QStringLiteral("TimeHist"), csv, f);
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(r.rows, 2);
    QStringList after;
    ASSERT_TRUE(q.exec(sel));
    while (q.next())
        after << RecordToCSVLine(q);
    // Comparing whole record lines checks every column, including the IDs, the millisecond stamps,
    // the NULLs and the long comment.
    EXPECT_EQ(after, before);
    // The counting key moved past the imported keys.
    AddTime("cy");
    // The imported IDs were 1 and 2, so the next row added through AddTime must get ID 3.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT ID FROM TimeHist WHERE LoginID='cy'")).toInt(), 3);
}

TEST(CsvImport, FileEncodingsAreRead)
{
    TestEnv env;
    const QString text = QStringLiteral("I1,Überprüfung 日本,1\r\nI2,Café,2\n");
    // The same text is written as UTF-8 without a byte order mark and as UTF-16 in both byte
    // orders with one. Each file must bring the accented and Japanese description back intact.
    for (const auto enc : {QStringConverter::Utf8, QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // Items is emptied on every pass so that ItemID I1 can be inserted again.
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM Items"));
        TextFileEncoding e;
        e.encoding = enc;
        e.bom = enc != QStringConverter::Utf8;
        const QString file = env.home() + QStringLiteral("/items.csv");
        ASSERT_TRUE(AtomicFile::Write(file, EncodeText(text, e, enc != QStringConverter::Utf8)));
        const CsvImportResult r = ImportCsvFile(DM->Db(), QStringLiteral("Items"), file, CsvImportFormat());
        ASSERT_TRUE(r) << r.message.toStdString();
        EXPECT_EQ(Row(QStringLiteral("SELECT Description FROM Items WHERE ItemID='I1'")),
                  QStringList{QStringLiteral("Überprüfung 日本")});
    }
}
