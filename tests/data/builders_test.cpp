/*
 * Tests the SQL-text helpers: joining conditions with AND, putting a condition into a statement's
 * WHERE part, taking the select list, finding a column's qualifier and finding a joined table's
 * alias; the expected strings fix the exact spacing each helper produces.
 */
#include <gtest/gtest.h>

#include "data/DataFns.h"

TEST(AddAnd, JoinsOnlyNonEmptyParts)
{
    EXPECT_EQ(AddAnd("", "b=1"), "b=1");
    EXPECT_EQ(AddAnd("a=1", ""), "a=1");
    EXPECT_EQ(AddAnd("", ""), "");
    EXPECT_EQ(AddAnd("a=1", "b=1"), "a=1 AND b=1");
}

struct AddWhereCase {
    const char* statement;
    const char* condition;
    const char* expected;
};

TEST(AddWhere, PutsConditionIntoTheWherePart)
{
    // An existing WHERE gets the condition joined with AND, and a missing one is inserted before
    // ORDER BY, GROUP BY or HAVING; the last case shows the trailing blank left when nothing
    // follows.
    const AddWhereCase cases[] = {
        {"SELECT * FROM T", "", "SELECT * FROM T"},
        {"SELECT * FROM T", "a=1", "SELECT * FROM T WHERE a=1"},
        // The blank before ORDER BY stays, so two blanks precede WHERE.
        {"SELECT * FROM T ORDER BY X", "a=1", "SELECT * FROM T  WHERE a=1 ORDER BY X"},
        {"select * from T order by X", "a=1", "select * from T  WHERE a=1 order by X"},
        {"SELECT a FROM T WHERE b=2 GROUP BY a ORDER BY a", "c=3", "SELECT a FROM T WHERE b=2  AND c=3 GROUP BY a ORDER BY a"},
        {"SELECT a FROM T HAVING COUNT(*)>1", "c=3", "SELECT a FROM T  WHERE c=3 HAVING COUNT(*)>1"},
        {"SELECT a FROM T WHERE b=2", "c=3", "SELECT a FROM T WHERE b=2 AND c=3 "},
    };
    // Streaming the statement names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(AddWhere(c.statement, c.condition), QString(c.expected)) << c.statement;
}

TEST(GetSelectList, TextBetweenSelectAndFrom)
{
    // The keywords match in any letter case, and the blank before From stays in the result.
    EXPECT_EQ(GetSelectList("select T.ProjectID, Sum(Hours) From TimeHist T"), "T.ProjectID, Sum(Hours) ");
    EXPECT_EQ(GetSelectList("UPDATE T SET a=1"), "");
    // Without FROM, everything after SELECT is returned.
    EXPECT_EQ(GetSelectList("SELECT a, b"), "a, b");
}

TEST(GetColumnPrefix, QualifierOfTheColumnInLowerCase)
{
    EXPECT_EQ(GetColumnPrefix("SELECT TH.ProjectID, Description FROM TimeHist TH", "ProjectID"), "th.");
    // The column name matches in any letter case; the prefix comes back lowered, with its dot.
    EXPECT_EQ(GetColumnPrefix("SELECT a,t.TaskID FROM Tasks t", "taskid"), "t.");
    EXPECT_EQ(GetColumnPrefix("SELECT ProjectID FROM Projects", "ProjectID"), "");
    // Only the select list counts, not a qualified column further on.
    EXPECT_EQ(GetColumnPrefix("SELECT ProjectID FROM Projects P WHERE P.ProjectID='x'", "ProjectID"), "");
}

TEST(GetJoinPrefix, AliasOfTheFirstListedTableThatIsJoined)
{
    const QString loginTables = "TimeHist,Expenses,Estimate,Archive,ProgramTime,UserClients,UserProjects,UserTasks,Security,Users,WorkGrp";
    EXPECT_EQ(GetJoinPrefix("SELECT * FROM TimeHist T JOIN Projects P ON (T.ProjectID=P.ProjectID)", loginTables), "t.");
    // CRLF, lone LF and runs of blanks between the words still match.
    EXPECT_EQ(GetJoinPrefix("SELECT *\r\nFROM Projects p\r\nJOIN   TimeHist   th\nON p.ProjectID=th.ProjectID",
                            "TimeHist,Expenses,Estimate,Archive,UserProjects,Projects,Tasks"),
              "th.");
    // Without " join " nothing is returned, even when a listed table is present.
    EXPECT_EQ(GetJoinPrefix("SELECT * FROM TimeHist T WHERE T.LoginID='a'", loginTables), "");
    // None of the listed tables appears here, so the join yields no prefix.
    EXPECT_EQ(GetJoinPrefix("SELECT * FROM Clients C JOIN Invoices I ON (C.ClientID=I.Client)", loginTables), "");
}
