/*
 * Drives the program's exchanges end to end against a test database. These are invoice request
 * documents and a pipe-separated UTF-16 file built from a user-editable SQL statement, and project
 * plans exported to and imported from XML. Each test opens a TestEnv for a fresh database and home
 * directory, seeds rows through the Seed helpers, and writes any statement file atomically.
 * Results are read back with SQL or an independent XML reader. The refusal tests compare row
 * counts before and after, so a rejected statement or plan must leave every table as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "base/AtomicFile.h"
#include "billing/ProjectPlan.h"
#include "billing/QuickbooksExport.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {

// Returns the path, so a test can write a file and pass its name on in one expression. A failed
// write is recorded as a failure but does not stop the test.
QString Write(const QString& path, const QByteArray& data)
{
    EXPECT_TRUE(AtomicFile::Write(path, data));
    return path;
}

// Runs a bound query on the shared connection and converts its single result to an int.
int Count(const QString& sql, std::initializer_list<QVariant> values = {}) { return ScalarSql(DM->Db(), sql, values).toInt(); }

// Every table an exchange may write, as row counts.
QList<int> TableCounts()
{
    // The list order is fixed, so two snapshots compare element by element.
    QList<int> out;
    for (const char* t : {"Projects", "Tasks", "Estimate", "Expenses", "Items", "Users"})
        out << Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
    return out;
}

// A user's statement over the time records: its customers' names, items and quantities.
const char* const kInvoiceStatement =
    "SELECT C.Name AS Customer, 'Accounts Receivable' AS AR_Account, I.Description AS ItemName,\n"
    "       T.Comments AS Description, T.NumItems AS Quantity, I.Cost AS Rate, '2026-03-02' AS QBDate\n"
    "FROM TimeHist T JOIN Clients C ON C.ClientID = T.ClientID JOIN Items I ON I.ItemID = T.Item\n"
    "ORDER BY C.Name, T.ID;\n";

// Two clients, two items and five one-hour records: three for the first client and two for the
// second. Quantity times item cost gives 75, 10 and 112.50 for C1, and 150 and 20 for C2.
void SeedInvoiceRows()
{
    AddClient("C1", "Smith & Sons");
    AddClient("C2", "Zeta Ltd");
    AddItem("CONS", "Consulting", 37.5);
    AddItem("TRVL", "Travel", 10);
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 0));
    AddTime("ann", "P1", at, at.addSecs(3600), {.client = "C1", .comments = "Kick-off <day 1>", .item = "CONS", .numItems = 2});
    AddTime("ann", "P1", at, at.addSecs(3600), {.client = "C1", .comments = "Trip", .item = "TRVL", .numItems = 1});
    AddTime("ann", "P1", at, at.addSecs(3600), {.client = "C1", .comments = "Review", .item = "CONS", .numItems = 3});
    AddTime("bob", "P2", at, at.addSecs(3600), {.client = "C2", .comments = "Audit", .item = "CONS", .numItems = 4});
    AddTime("bob", "P2", at, at.addSecs(3600), {.client = "C2", .comments = "Trip", .item = "TRVL", .numItems = 2});
}

struct Request {
    // One invoice request as the reader finds it. Each line holds its values as text, in document
    // order.
    QString id, customer, account, txnDate, dueDate;
    QList<QStringList> lines;  // item, description, quantity, rate, amount, date
};

QList<Request> ReadRequests(const QString& document)
{
    QList<Request> out;
    QXmlStreamReader x(document);
    // Remembers which reference element was opened last, because every reference carries its name
    // in the same FullName child.
    QString path;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString n = x.name().toString();
            // Values are only expected inside a request and one of its lines, and these two
            // branches open those before anything is stored.
            if (n == QLatin1String("InvoiceAddRq"))
                out.append(Request{x.attributes().value(QLatin1String("requestID")).toString(), {}, {}, {}, {}, {}});
            else if (n == QLatin1String("InvoiceLineAdd"))
                out.last().lines.append(QStringList());
            else if (n == QLatin1String("CustomerRef") || n == QLatin1String("ARAccountRef") || n == QLatin1String("ItemRef"))
                path = n;
            else if (n == QLatin1String("FullName")) {
                // A customer or account reference fills its own field. Any other reference, here
                // ItemRef, becomes the first value of the current line.
                const QString v = x.readElementText();
                if (path == QLatin1String("CustomerRef"))
                    out.last().customer = v;
                else if (path == QLatin1String("ARAccountRef"))
                    out.last().account = v;
                else
                    out.last().lines.last() << v;
            } else if (n == QLatin1String("TxnDate"))
                out.last().txnDate = x.readElementText();
            else if (n == QLatin1String("DueDate"))
                out.last().dueDate = x.readElementText();
            else if (n == QLatin1String("Desc") || n == QLatin1String("Quantity") || n == QLatin1String("Rate") ||
                     n == QLatin1String("Amount") || n == QLatin1String("ServiceDate"))
                out.last().lines.last() << x.readElementText();
        }
    }
    // A parse error here means the exported text was not well formed.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

}  // namespace

TEST(QbxmlExport, OneNumberedRequestPerCustomerWithItsLines)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
    SeedInvoiceRows();
    const QString sql = Write(env.home() + "/invoices.sql", kInvoiceStatement);
    // The statement's rows are fetched first, then turned into one document for the transaction
    // day passed here.
    const QString document = QbxmlRequest(RunExchangeStatementFile(sql), QDate(2026, 3, 31));

    // One text, its fragments joined without line breaks.
    EXPECT_FALSE(document.contains(QLatin1Char('\n')));
    // The header is compared literally, so the exact spacing of the prolog matters.
    EXPECT_TRUE(document.startsWith(QStringLiteral("<?xml version=\"1.0\" ?><?qbxml version=\"2.0\"?><QBXML>")));
    // The ampersand and the angle brackets of the values are escaped, so the document is well formed.
    EXPECT_TRUE(document.contains(QStringLiteral("<FullName>Smith &amp; Sons</FullName>")));
    EXPECT_TRUE(document.contains(QStringLiteral("<Desc>Kick-off &lt;day 1&gt;</Desc>")));

    const QList<Request> requests = ReadRequests(document);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].id, "1");
    EXPECT_EQ(requests[0].customer, "Smith & Sons");
    EXPECT_EQ(requests[0].account, "Accounts Receivable");
    EXPECT_EQ(requests[0].txnDate, "2026-03-31");
    // The due date is 30 days after the transaction date given to QbxmlRequest.
    EXPECT_EQ(requests[0].dueDate, "2026-04-30");
    ASSERT_EQ(requests[0].lines.size(), 3);
    // Quantity, rate and amount are written with two decimals. The amount is quantity times rate,
    // 2 × 37.50 = 75.00, and the line's date comes from the statement's QBDate column.
    EXPECT_EQ(requests[0].lines[0], (QStringList{"Consulting", "Kick-off <day 1>", "2.00", "37.50", "75.00", "2026-03-02"}));
    EXPECT_EQ(requests[0].lines[1], (QStringList{"Travel", "Trip", "1.00", "10.00", "10.00", "2026-03-02"}));
    EXPECT_EQ(requests[1].id, "2");
    EXPECT_EQ(requests[1].customer, "Zeta Ltd");
    ASSERT_EQ(requests[1].lines.size(), 2);
    // 4 × 37.50 = 150.00 and 2 × 10 = 20.00 for the second customer's lines.
    EXPECT_EQ(requests[1].lines[0][4], "150.00");
    EXPECT_EQ(requests[1].lines[1][4], "20.00");
}

TEST(QbxmlExport, AStatementOutsideTheContractIsRefused)
{
    TestEnv env;
    SeedInvoiceRows();
    // A column of the contract missing: the message names it.
    const QString missing = Write(env.home() + "/missing.sql", "SELECT C.Name AS Customer FROM Clients C ORDER BY C.Name");
    try {
        QbxmlRequest(RunExchangeStatementFile(missing), QDate(2026, 3, 31));
        ADD_FAILURE() << "a statement without the contract's columns was taken";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("AR_Account")) << e.message().toStdString();
    }
    // The file is anyone's to edit: a statement that writes is refused and changes nothing.
    const QString writing = Write(env.home() + "/writing.sql", "DELETE FROM TimeHist");
    // A count of 5 is exactly the seeded records, so the delete did not run even in part.
    EXPECT_THROW(RunExchangeStatementFile(writing), DbError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist"), 5);
    // A second statement after the first is refused before anything runs.
    const QString two = Write(env.home() + "/two.sql", "SELECT 1; DELETE FROM TimeHist");
    EXPECT_THROW(RunExchangeStatementFile(two), DbError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist"), 5);
}

TEST(IifExport, WritesTheLinesInUtf16WithAByteOrderMark)
{
    TestEnv env;
    // The dates in the written file must follow this short format, day first with dots.
    Config->ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    SeedInvoiceRows();
    const QString sql = Write(env.home() + "/iif.sql",
                              "SELECT StartTime, LoginID, Comments, NumItems FROM TimeHist WHERE LoginID = 'bob' ORDER BY ID");
    // The statement picks four columns of bob's two records. Each row becomes one line of fields
    // joined by a pipe.
    WriteIif(RunExchangeStatementFile(sql));
    EXPECT_EQ(IifFilePath(), Config->DataPath + "quickbooks.iff");
    QFile f(IifFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // FF FE is the little-endian byte-order mark; the rest is decoded as UTF-16LE without it.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QStringDecoder utf16(QStringConverter::Utf16LE);
    const QString text = utf16(bytes.mid(2));
    // The rows sit between a BEGTRNS and an ENDTRNS line, every line ends in CR LF, and StartTime
    // is written as a date only.
    EXPECT_EQ(text, QStringLiteral("BEGTRNS\r\n02.03.2026|bob|Audit|4\r\n02.03.2026|bob|Trip|2\r\nENDTRNS\r\n"));
    // A statement that fails leaves the earlier file as it was.
    const QString bad = Write(env.home() + "/bad.sql", "SELECT NoSuchColumn FROM TimeHist");
    // Whichever call throws, the file from the first export must still be byte-identical
    // afterwards.
    EXPECT_THROW(WriteIif(RunExchangeStatementFile(bad)), DbError);
    QFile again(IifFilePath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
}

TEST(ProjectPlanRules, ResourceItemIDFollowsTheCrcRule)
{
    // Expected values from an independent CRC-32 (Python's zlib, its inversions undone).
    const struct {
        int id;
        const char* name;
        const char* expected;
    } cases[] = {{2, "Cement", "414173970"}, {3, "Lumber", "1924988413"}, {0, "", "0"}, {7, "Ölfass", "1691006192"}};
    // The result is compared as text, so it must be a plain decimal string: 0 for an ID of 0 with
    // an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(ResourceItemID(c.id, QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(ProjectPlanRules, TheTitleNamesTheProjectUnlessItIsTheFileName)
{
    const struct {
        const char *title, *file, *expected;
    } cases[] = {
        {"Alpha.mpp", "Alpha.mpp", "Alpha"},           // MS Project's default title: the file name
        {"Website", "Alpha.mpp", "Website"},           // a title of its own wins
        {"alpha.MPP", "/plans/Alpha.mpp", "alpha"},    // compared without regard to case
        {"", "/plans/Alpha.xml", "Alpha"},             // no title: the file's name
        {"Release 2.0", "Alpha.xml", "Release 2.0"},   // a dot in a title is no extension
    };
    // When the title matches the file's name, ignoring directory and case, the title without its
    // extension is used. That is why the third case keeps the lower-case alpha.
    for (const auto& c : cases)
        EXPECT_EQ(PlanProjectID(c.title, c.file), c.expected) << c.title << " / " << c.file;
}

TEST(ProjectPlanExport, TasksByEstimateOrRecordedTimeReadBackByAnIndependentReader)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2026, 3, 20), QTime(8, 0)));
    AddClient("C1", "Client One", {.rate = 50});
    // The project's rate is 0, so recorded hours are priced at the client's 50.
    AddProject("P1", "Alpha", "C1", {.rate = 0});
    AddTask("T1", "Estimated task", "P1");
    AddTask("T2", "Worked task", "P1");
    AddTask("T3", "Idle task", "P1");
    // T3 has neither an estimate nor time, and T4 belongs to another project, so neither is
    // exported.
    AddTask("T4", "Other project's", "P2");
    AddItem("CONS", "Consulting", 37.5);
    // T1: an estimate not costed yet uses its estimated cost.
    AddRow("Estimate", {{"ClientID", "C1"}, {"ProjectID", "P1"}, {"TaskID", "T1"}, {"EstCost", 300.0},
                        {"ActCost", 0.0}, {"ActStart", QDate(2026, 3, 2)}, {"ActFinish", QDate(2026, 3, 6)}});
    // T2: 1.5 h and 0.5 h at the client's rate, 2 items at 37.50, an expense of 10.
    const QDateTime a(QDate(2026, 3, 9), QTime(9, 0));
    const QDateTime b(QDate(2026, 3, 11), QTime(14, 0));
    // T2's cost: 1.5 h + 0.5 h = 2 h at 50 is 100, plus 2 items at 37.50 is 75, plus the expense
    // of 10, giving 185. Its span runs from the first record's start to the last record's end at
    // 14:30.
    AddTime("ann", "P1", a, a.addSecs(5400), {.client = "C1", .task = "T2", .item = "CONS", .numItems = 2});
    AddTime("ann", "P1", b, b.addSecs(1800), {.client = "C1", .task = "T2"});
    AddExpense("ann", {.client = "C1", .project = "P1", .task = "T2", .amount = 10.0, .date = QDate(2026, 3, 9)});

    const QString path = env.home() + "/Alpha.xml";
    // The return value counts the tasks written, here T1 and T2.
    EXPECT_EQ(ExportProjectPlan("P1", path), 2);

    // Python's XML parser, checking the schema's element order, reads what Planner and the others read.
    QProcess python;
    // The checker script prints one line per task as name, start, finish and cost. A non-zero exit
    // means it rejected the file, with the reason on stderr.
    python.start("python3", {QStringLiteral(HOURVANE_TEST_DATA) + "/plans/mspdi_check.py", path});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"Estimated task|2026-03-02T08:00:00|2026-03-06T17:00:00|300.00",
                                  "Worked task|2026-03-09T09:00:00|2026-03-11T14:30:00|185.00"}));

    // The program's own reader gets the same plan back, titled by the project's ID.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ReadPlanXml parses the same bytes. The title is the project's ID, not its description, and
    // the name is the file's.
    const ProjectPlan plan = ReadPlanXml(f.readAll());
    EXPECT_EQ(plan.title, "P1");
    EXPECT_EQ(plan.name, "Alpha.xml");
    ASSERT_EQ(plan.tasks.size(), 2u);
    EXPECT_DOUBLE_EQ(plan.tasks[1].cost, 185.0);
    // T1 spans its actual start and finish, read back as 40 hours.
    EXPECT_DOUBLE_EQ(plan.tasks[0].durationHours, 40.0);

    // An unknown project throws and leaves no file behind.
    EXPECT_THROW(ExportProjectPlan("NOPE", env.home() + "/nope.xml"), ExchangeError);
    EXPECT_FALSE(QFile::exists(env.home() + "/nope.xml"));
}

namespace {

QString StoredText(const QString& sql, std::initializer_list<QVariant> values = {})
{
    return Engine::StoredText(ScalarSql(DM->Db(), sql, values));
}

}  // namespace

// The fixture is a plan as Microsoft Project and ProjectLibre save it in XML: described in its
// own comment (summary rows, blank rows, a placeholder resource, assignments, money in hundredths).
TEST(ProjectPlanImport, APlanAsAnotherPlanningProgramWritesIt)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    const QString file = QStringLiteral(HOURVANE_TEST_DATA) + "/plans/Alpha.xml";
    // The fixture's title, Website, becomes the project ID because it differs from the file name.
    const PlanImportOutcome done = ImportProjectPlan(file);
    EXPECT_EQ(done.projectID, "Website");
    EXPECT_TRUE(done.projectAdded);
    // Three leaf tasks are added; summary and blank rows add none.
    EXPECT_EQ(done.tasksAdded, 3);

    EXPECT_EQ(StoredText("SELECT Description FROM Projects WHERE ProjectID='Website'"), "Website");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Projects WHERE ProjectID='Website' AND Active=TRUE"), 1);
    // The material is an item under its CRC number, costing its cost per use.
    EXPECT_EQ(StoredText("SELECT ItemID FROM Items WHERE Description='Cement'"), ResourceItemID(2, "Cement"));
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), "SELECT Cost FROM Items WHERE Description='Cement'").toDouble(), 15.0);
    // The person is a user whose rate is what an hour of work costs.
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), "SELECT Rate FROM Users WHERE LoginID='Ana Lopez'").toDouble(), 80.0);
    // Only the person becomes a user; the placeholder resource does not.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Users"), 1);

    // Only the tasks without outline children, active while the plan's day is not past their finish.
    QSqlQuery t = ExecSql(DM->Db(), "SELECT TaskID, Description, ProjectID, Active FROM Tasks ORDER BY TaskID");
    QStringList tasks;
    while (t.next())
        tasks << QStringList{t.value(0).toString(), t.value(1).toString(), t.value(2).toString(),
                             t.value(3).toBool() ? "active" : "done"}
                     .join('|');
    EXPECT_EQ(tasks, (QStringList{"Build|Build|Website|active", "Visual design|Visual design|Website|active",
                                  "Wireframes|Wireframes|Website|done"}));

    // Dates are read through Engine::DateText and compared as year-month-day text.
    QSqlQuery e = ExecSql(DM->Db(), QStringLiteral("SELECT EstHrs, ActHrs, EstCost, ActCost, %1, %2, %3, %4 FROM Estimate "
                                                   "WHERE TaskID=?")
                                        .arg(Engine::DateText(DM->Db(), "EstStart"), Engine::DateText(DM->Db(), "ActStart"),
                                             Engine::DateText(DM->Db(), "EstFinish"), Engine::DateText(DM->Db(), "ActFinish")),
                          {"Visual design"});
    ASSERT_TRUE(e.next());
    // Hours and costs agree with the person's rate: 120 × 80 = 9600 estimated and 48 × 80 = 3840
    // actual.
    EXPECT_DOUBLE_EQ(e.value(0).toDouble(), 120.0);
    EXPECT_DOUBLE_EQ(e.value(1).toDouble(), 48.0);
    EXPECT_DOUBLE_EQ(e.value(2).toDouble(), 9600.0);
    EXPECT_DOUBLE_EQ(e.value(3).toDouble(), 3840.0);
    EXPECT_EQ(e.value(4).toString(), "2026-03-09");
    EXPECT_EQ(e.value(5).toString(), "2026-03-09");
    EXPECT_EQ(e.value(6).toString(), "2026-03-27");
    // No actual finish is stored, and the engine may give it as NULL or as empty text, so both are
    // accepted.
    EXPECT_TRUE(e.value(7).isNull() || e.value(7).toString().isEmpty());
    // finish() tells the driver no more rows will be fetched before the next statements run on the
    // same connection.
    e.finish();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Estimate WHERE ProjectID='Website'"), 3);

    // The material's actual cost and the finished costed task become expenses.
    QSqlQuery x = ExecSql(DM->Db(), "SELECT Description, Amount, TaskID FROM Expenses ORDER BY Description");
    QStringList expenses;
    while (x.next())
        expenses << QStringLiteral("%1|%2|%3").arg(x.value(0).toString()).arg(x.value(1).toDouble()).arg(x.value(2).toString());
    // arg(double) prints the amounts without trailing decimals. The material's expense has no
    // task, while the finished task's expense carries its ID.
    EXPECT_EQ(expenses, (QStringList{"Resource 'Cement'|45|", "Task 'Wireframes'|3200|Wireframes"}));
}

TEST(ProjectPlanImport, ImportingTwiceAddsOnlyTheResourceExpensesAgain)
{
    TestEnv env;
    const QString file = QStringLiteral(HOURVANE_TEST_DATA) + "/plans/Alpha.xml";
    ImportProjectPlan(file);
    // The second run finds the project and its three tasks and adds none of them. The material's
    // expense is written again, hence two.
    const PlanImportOutcome again = ImportProjectPlan(file);
    EXPECT_FALSE(again.projectAdded);
    EXPECT_EQ(again.tasksAdded, 0);
    EXPECT_EQ(again.tasksKnown, 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Tasks"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Estimate"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Items"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Users"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Expenses WHERE Description='Task ''Wireframes'''"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Expenses WHERE Description='Resource ''Cement'''"), 2);
}

TEST(ProjectPlanImport, APlanThatCannotBeMappedChangesNothing)
{
    QFile fixture(QStringLiteral(HOURVANE_TEST_DATA) + "/plans/Alpha.xml");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    const struct {
        const char* what;
        QByteArray data;
        const char* message;  // a part of the refusal
        // Set only for the case that needs an existing task in the way.
        bool clash = false;
    } cases[] = {
        {"a duration outside the format", QByteArray(good).replace("<Work>PT120H0M0S</Work>", "<Work>8 hours</Work>"),
         "8 hours"},
        {"an assignment to a task the plan lacks", QByteArray(good).replace("<TaskUID>3</TaskUID>", "<TaskUID>33</TaskUID>"),
         "33"},
        {"a title longer than a project ID", QByteArray(good).replace("<Title>Website</Title>", "<Title>Website relaunch 2026</Title>"),
         "Website relaunch 2026"},
        {"the planning program's binary form", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(500, '\0'), "XML"},
        {"not a plan", "<html><body>plan</body></html>", "XML"},
        {"broken XML", QByteArray(good).replace("</Tasks>", "</Taskz>"), "line"},
        // The last task's ID is taken by another task: the project, items and users written before roll back.
        {"a task ID another task holds", good, "Old build", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh environment per case keeps one case's rows out of the next case's counts.
        TestEnv env;
        // The existing task Build, in another project, holds the ID the plan's last task would
        // take. Its description, Old build, is what the refusal must name.
        if (c.clash)
            AddTask("Build", "Old build", "P9");
        const QList<int> before = TableCounts();
        const QString path = Write(env.home() + "/Plan.xml", c.data);
        try {
            ImportProjectPlan(path);
            ADD_FAILURE() << "imported";
        } catch (const std::runtime_error& e) {
            // Every refusal is caught as std::runtime_error, so the import's error types must
            // derive from it.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
        // Unchanged counts show the whole import was undone, including the project, items and
        // users written before the failure.
        EXPECT_EQ(TableCounts(), before);
    }
}
