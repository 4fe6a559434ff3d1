// Templates run against the database: filters bound into the statements, datasets, printed marks.
#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "Seed.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "reports/ReportRunner.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// Wraps the seed's AddTime so the client is its own argument, leaving task, billing type and
// printed mark empty. An empty end becomes a null QVariant, which is how SetUp makes m_open a
// running record.
qint64 AddTime(const QString& login, const QString& client, const QString& project, const QString& start,
               const QString& end)
{
    return AddTime(login, project, start, end.isEmpty() ? QVariant() : QVariant(end),
                   {.client = client, .task = "", .billingType = 0, .printed = false});
}

// Creates the reports folder before writing. A failed write is only recorded by EXPECT_TRUE, and
// the path is still returned so the test goes on to its own checks.
QString WriteTemplate(const QString& name, const QString& text)
{
    const QString path = Config->ReportsPath + name;
    QDir().mkpath(Config->ReportsPath);
    EXPECT_TRUE(AtomicFile::Write(path, text.toUtf8()));
    return path;
}

// The filter week runs from Monday 2024-03-04 to Sunday 2024-03-10. Against SetUp's rows it keeps
// m_inside, m_lastDay, m_open and m_quoted, and leaves out m_before, which falls on 2024-03-03.
ReportFilters Week(const QString& sql)
{
    ReportFilters f;
    f.enabled = EnableFilters(sql, true);
    f.from = QDate(2024, 3, 4);
    f.to = QDate(2024, 3, 10);
    return f;
}

class ReportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the global Secure at this fixture's member. TearDown sets it back to null because
        // m_secure is destroyed with the fixture.
        Secure = &m_secure;
        AddClient("C1", "Acme");
        // The client ID contains an apostrophe, so the client filter has to cope with a quote
        // inside the value.
        AddClient("O'Brien", "Quote");
        AddProject("P1", "Website", "C1");
        AddProject("P2", "Support", "O'Brien");
        // Five records around the filter week: one inside it, one late on its last day, one still
        // running on that day, one the day before it starts, and one for the other client and
        // login.
        m_inside = AddTime("ann", "C1", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:30:00.000");
        m_lastDay = AddTime("ann", "C1", "P1", "2024-03-10 22:00:00.000", "2024-03-10 23:00:00.000");
        m_open = AddTime("ann", "C1", "P1", "2024-03-10 23:30:00.000", "");
        m_before = AddTime("ann", "C1", "P1", "2024-03-03 09:00:00.000", "2024-03-03 10:00:00.000");
        m_quoted = AddTime("bob", "O'Brien", "P2", "2024-03-05 08:00:00.000", "2024-03-05 12:00:00.000");
    }
    void TearDown() override { Secure = nullptr; }

    TestEnv m_env;
    TSecure m_secure;
    qint64 m_inside = 0, m_lastDay = 0, m_open = 0, m_before = 0, m_quoted = 0;
};

}  // namespace

// Both tables have a ClientID column, so the client condition inside the joined statement must
// carry the alias. Config->strWhere keeps the plain column form.
TEST_F(ReportRun, JoinedTemplateGetsQualifiedBoundFilters)
{
    const QString sql = "SELECT T.ID, T.ClientID, P.Description FROM TimeHist T JOIN Projects P ON P.ProjectID = T.ProjectID "
                        "ORDER BY T.ID";
    const QString file = WriteTemplate("Joined.hvr", "[var SQL]\n" + sql + "\n[body]\n"
                                       "<% for (var r of frxDBDataset1) { %><%= r.ClientID %>/<%= r.Description %>;<% } %>");
    // With no client set, only the dates filter, giving the four in-week rows in ID order. The
    // quoted value is bound as :Client, so it matches no ID and the output is empty.
    const struct {
        const char* client;
        const char* html;
    } cases[] = {{"", "C1/Website;C1/Website;C1/Website;O'Brien/Support;"},  // the open one too: no null rule here
                 {"C1", "C1/Website;C1/Website;C1/Website;"},
                 {"O'Brien", "O'Brien/Support;"},
                 {"x' OR '1'='1", ""}};
    for (const auto& c : cases) {
        ReportFilters f = Week(sql);
        f.client = c.client;
        const auto r = PrepareReport(file, f, {});
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(m_env.messages.empty()) << m_env.messageTexts().join("\n").toStdString();
        // An empty client string starts with '\0', so the statement checks run only for cases that
        // set a client.
        if (*c.client) {
            EXPECT_TRUE(r->statement.contains("t.ClientID = :Client")) << r->statement.toStdString();
            EXPECT_TRUE(Config->strWhere.startsWith("ClientID = :Client AND StartTime BETWEEN")) << Config->strWhere.toStdString();
        }
        const ScriptResult s = RenderReport(*r);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
        EXPECT_EQ(s.html, c.html) << c.client;
    }
}

// Preparing twice with the same filters must give the same sub statement, so nothing left by the
// first run changes the second. Two clients and projects P1 and P2 give "2:P1,P2" both times.
TEST_F(ReportRun, SubStatementIsTheSameOnEveryRun)
{
    const QString file = WriteTemplate("Sub.hvr", "[var SQL]\nSELECT ClientID, Name FROM Clients ORDER BY ClientID\n"
                                                  "[var SubSQL]\nSELECT ProjectID, ClientID FROM Projects ORDER BY ProjectID\n"
                                                  "[body]\n<%= frxDBDataset1.length %>:<%= frxDBDataset2.map(function(r) { return r.ProjectID; }).join(',') %>");
    ReportFilters f = Week("SELECT ClientID FROM Clients");
    const auto first = PrepareReport(file, f, {});
    const auto second = PrepareReport(file, f, {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->subStatement, second->subStatement);
    EXPECT_EQ(RenderReport(*first).html, "2:P1,P2");
    EXPECT_EQ(RenderReport(*second).html, "2:P1,P2");
}

TEST_F(ReportRun, PrintedMarksCoverTheWholeToDay)
{
    const QString sql = "SELECT * FROM TimeHist";
    const QString file = WriteTemplate("Detail.hvr", "[var SQL]\n" + sql + "\n[body]\n<%= frxDBDataset1.length %>");
    ReportFilters f = Week(sql);
    f.client = "C1";
    auto r = PrepareReport(file, f, {});
    ASSERT_TRUE(r.has_value());
    // ReportDocumentEnded sets the printed mark on the selected rows that have an end time:
    // m_inside and m_lastDay, but not the running m_open.
    EXPECT_EQ(RenderReport(*r).html, "3");  // the open record is selected, but not marked
    ReportDocumentEnded(*r);
    EXPECT_EQ(ReadTimeRow(m_inside).printed.toInt(), 1);
    EXPECT_EQ(ReadTimeRow(m_lastDay).printed.toInt(), 1);  // the To day up to 23:59:59.999
    EXPECT_EQ(ReadTimeRow(m_open).printed.toInt(), 0);
    EXPECT_EQ(ReadTimeRow(m_before).printed.toInt(), 0);
    EXPECT_EQ(ReadTimeRow(m_quoted).printed.toInt(), 0);

    // A statement speaking of null itself: running records are marked as well.
    const QString nullSql = "SELECT * FROM TimeHist WHERE EndTime IS null OR EndTime IS NOT null";
    const QString nullFile = WriteTemplate("Running.hvr", "[var SQL]\n" + nullSql + "\n[body]\n");
    // This run has no client filter and the statement names null itself. As a result m_open and
    // m_quoted get marked too, while m_before stays outside the dates.
    r = PrepareReport(nullFile, Week(nullSql), {});
    ASSERT_TRUE(r.has_value());
    ReportDocumentEnded(*r);
    EXPECT_EQ(ReadTimeRow(m_open).printed.toInt(), 1);
    EXPECT_EQ(ReadTimeRow(m_quoted).printed.toInt(), 1);
    EXPECT_EQ(ReadTimeRow(m_before).printed.toInt(), 0);
}

// Column names keep the statement's spelling, and date columns reach the script as Date objects.
// m_inside starts on a Monday and ends at 10:30, and varLogin renders empty here.
TEST_F(ReportRun, DatasetsSpeakTheStatementsNamesAndDates)
{
    const QString sql = "SELECT ID, ProjectID, StartTime, EndTime FROM TimeHist WHERE ID = " + QString::number(m_inside);
    const QString file = WriteTemplate(
        "Names.hvr", "[var SQL]\n" + sql + "\n[body]\n<% var r = frxDBDataset1[0]; %><%= r.ProjectID %> "
                     "<%= WeekDayName(r.StartTime) %> <%= r.EndTime.getHours() %>:<%= r.EndTime.getMinutes() %> <%= varLogin %>|");
    const auto r = PrepareReport(file, Week(sql), {});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->main.columns, QStringList({"ID", "ProjectID", "StartTime", "EndTime"}));
    EXPECT_EQ(RenderReport(*r).html, "P1 Monday 10:30 |");
}

// A missing file gives no report and a warning. A template whose statement fails still prepares
// with an empty dataset and warns about both the Timesheet variable and the unknown table. The
// table name is matched in either case, since the database's error text decides its spelling.
TEST_F(ReportRun, FailuresWarnAndNothingBreaks)
{
    ReportFilters f = Week("SELECT * FROM TimeHist");
    EXPECT_FALSE(PrepareReport(Config->ReportsPath + "Missing.hvr", f, {}).has_value());
    EXPECT_TRUE(m_env.messageTexts().join("|").contains("Could not find report file:"));
    m_env.messages.clear();

    const QString file = WriteTemplate("Broken.hvr", "[var SQL]\nSELECT Nope FROM NoSuchTable\n[var Timesheet]\ntrue\n"
                                                     "[body]\n<%= frxDBDataset1.length %>");
    const auto r = PrepareReport(file, f, {});
    ASSERT_TRUE(r.has_value());  // the run goes on with an empty dataset
    EXPECT_EQ(RenderReport(*r).html, "0");
    const QString said = m_env.messageTexts().join("|");
    EXPECT_TRUE(said.contains("does not support timesheet variable reports")) << said.toStdString();
    EXPECT_TRUE(said.contains("NoSuchTable", Qt::CaseInsensitive) || said.contains("nosuchtable")) << said.toStdString();
}

// Semicolons inside literals, quoted identifiers and comments do not split a statement, and one
// closing ';' is dropped. Any second statement makes RunReportStatement throw DbError.
TEST_F(ReportRun, OneStatementEachWithItsSemicolonsInQuotesAndComments)
{
    const struct {
        const char* sql;
        bool runs;
    } cases[] = {
        {"SELECT ClientID FROM Clients WHERE Name <> 'a;b' ORDER BY ClientID;", true},  // a closing ';' is dropped
        {"SELECT ClientID AS \"x;y\" FROM Clients /* one; two */ ORDER BY 1 -- last; word\n", true},
        {"SELECT ClientID FROM Clients WHERE Name <> 'it''s; fine' ORDER BY ClientID", true},
        {"SELECT ClientID FROM Clients; SELECT 1", false},
        {"SELECT ClientID FROM Clients WHERE Name <> 'x'; UPDATE Clients SET Name = 'y'", false},
        {"SELECT ClientID FROM Clients /* a */; DELETE FROM Clients", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.runs) {
            const ReportDataset d = RunReportStatement(c.sql, {});
            EXPECT_EQ(d.rows.size(), 2u);
        } else {
            EXPECT_THROW(RunReportStatement(c.sql, {}), DbError);
        }
    }
    // Both client names are unchanged, so neither the UPDATE nor the DELETE from a rejected case
    // ran.
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Clients WHERE Name IN ('Acme', 'Quote')").toInt(), 2);
}
