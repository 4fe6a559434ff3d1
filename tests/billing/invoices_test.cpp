/*
 * Tests invoice handling against a fresh database per test. It covers allocating numbers from a
 * configurable year prefix and turning the report runner's conditions into expense and positional
 * conditions. It also covers assigning unbilled time and expense rows, late interest, archiving
 * invoiced time, storing and deleting invoices, and the paged row model behind the grids. Report
 * conditions travel through Config->strWhere and Config->strWhereValues. Many tests fix today with
 * FakeClock, so numbers, invoice dates and interest depend on that day.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QSqlQuery>

#include "billing/Invoices.h"
#include "data/PagedList.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {

// The hour defaults to noon; tests pass one only when the time of day decides whether a row falls
// inside a range.
QDateTime At(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

void AddInvoiceRow(const QString& number)
{
    AddInvoice(number, {.date = "2020-01-01"});
}

// A closed time record of an hour; its ID.
qint64 AddTime(const QString& login, const QString& client, const QString& project, const QDateTime& start,
               const QVariant& invoice = {})
{
    // Every column that a move to the archive carries is given a value here, so TimeRowText can
    // tell whether each one survived.
    return AddTime(login, project, start, start.addSecs(3600),
                   {.client = client, .task = "T1", .comments = QStringLiteral("work on ") + project, .item = "IT",
                    .numItems = 3, .billingType = 2, .printed = true, .billable = true, .synch = false, .invoice = invoice});
}

void AddOpenTime(const QString& login, const QString& client, const QDateTime& start)
{
    // An empty end leaves the record open, so conditions with EndTime IS NOT NULL skip it.
    AddTime(login, "P1", start, {}, {.client = client, .task = "T1"});
}

void AddExpense(const QString& login, const QString& client, const QDate& day, const QVariant& invoice = {})
{
    // Each expense is 12.50, the amount the report test later reads back.
    AddExpense(login, {.client = client, .project = "P1", .task = "T1", .invoice = invoice, .description = "train",
                       .amount = 12.5, .date = day});
}

// The Invoice column of every row, in key order ("" for NULL).
QStringList Invoices(const QString& table)
{
    QStringList out;
    // Expenses are keyed by ExpenseID, the time tables by ID.
    const QString key = table == QLatin1String("Expenses") ? QStringLiteral("ExpenseID") : QStringLiteral("ID");
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT Invoice FROM %1 ORDER BY %2").arg(table, key));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int Count(const QString& sql, std::initializer_list<QVariant> values = {})
{
    return ScalarSql(DM->Db(), sql, values).toInt();
}

// A row of the time table or the archive with every column a move carries, as text.
QStringList TimeRowText(const QString& table, qint64 id)
{
    const QSqlDatabase db = DM->Db();
    QSqlQuery q = ExecSql(db,
                          QStringLiteral("SELECT LoginID, ClientID, ProjectID, TaskID, %1, %2, Comments, Invoice, Synch, "
                                         "Printed, Billable, Item, NumItems, BillingType FROM %3 WHERE ID = ?")
                              .arg(Engine::TimestampText(db, QStringLiteral("StartTime")),
                                   Engine::TimestampText(db, QStringLiteral("EndTime")), table),
                          {id});
    QStringList out;
    if (q.next())
        for (int i = 0; i < 14; ++i)
            out << (i >= 8 && i <= 10 ? QString::number(q.value(i).toBool()) : q.value(i).toString());
    return out;
}

// The report runner's conditions for a login, a client and the days from..to.
void SetReportConditions(const QString& login, const QString& client, const QDate& from, const QDate& to)
{
    // The same shape as the report runner's conditions: named marks whose values the tested
    // functions take from Config->strWhereValues.
    Config->strWhere = QStringLiteral("LoginID = :Login AND ClientID = :Client AND StartTime BETWEEN :Date1 AND :Date2 "
                                      "AND EndTime IS NOT NULL");
    Config->strWhereValues = {{QStringLiteral(":Login"), login},
                              {QStringLiteral(":Client"), client},
                              {QStringLiteral(":Date1"), SQLDayStart(from)},
                              {QStringLiteral(":Date2"), SQLDayEnd(to)}};
}

}  // namespace

TEST(InvoiceNumbers, FollowTheGreatestNumberUnderThePrefix)
{
    struct Case {
        const char* what;
        QString prefix;
        QStringList existing;
        int year;
        QString expected;
    };
    // The greatest stored number, in text order, supplies the counter. 2025000001 continues at 2
    // even under a new year, and 41, too short to hold a prefix, counts whole and gives
    // 2025000042.
    const Case cases[] = {
        {"the first of the default prefix", "yyyy", {}, 2025, "2025000001"},
        {"the counter continues across years", "yyyy", {"2025000001"}, 2026, "2026000002"},
        {"text order, not insertion order", "yyyy", {"2025000007", "2024000031", "2025000002"}, 2025, "2025000008"},
        {"a prefix around the year", "INV-yyyy-", {}, 2025, "INV-2025-000001"},
        {"only the first yyyy becomes the year", "yyyy-yyyy", {}, 2025, "2025-yyyy000001"},
        {"a year in lower case only", "YYYY", {}, 2025, "YYYY000001"},
        {"a counter past six digits gets more", "N", {"N999999"}, 2025, "N1000000"},
        {"a short greatest number counts whole", "yyyy", {"41"}, 2025, "2025000042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh environment, so the invoice rows of earlier cases do not count.
        TestEnv env;
        FakeClock clock(At(c.year, 3, 4));
        Config->InvoicePrefix = c.prefix;
        for (const QString& n : c.existing)
            AddInvoiceRow(n);
        // NextInvoiceNumber also inserts the invoice row, which the query below finds.
        EXPECT_EQ(NextInvoiceNumber(), c.expected);
        // The row is there at once, dated today, without a client.
        QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT InvoiceDate, Client FROM Invoices WHERE Invoice = ?"),
                              {c.expected});
        ASSERT_TRUE(q.next());
        // The invoice date is the fixed clock's day in the case's year.
        EXPECT_EQ(Engine::StoredText(q.value(0)), QStringLiteral("%1-03-04").arg(c.year));
        EXPECT_TRUE(q.value(1).isNull());
    }
}

TEST(InvoiceNumbers, RefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        QString prefix;
        QString existing;
        QString message;
    };
    // CUSTOMER-yyyy- expands to 14 characters, and 14 plus six counter digits is 20, more than the
    // 15 allowed.
    const Case cases[] = {
        {"longer than the column", "CUSTOMER-yyyy-", {}, "longer than 15 characters"},
        {"greatest number not ending in digits", "yyyy", "2025-ABCDEF", "does not end in digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv env;
        FakeClock clock(At(2025, 3, 4));
        Config->InvoicePrefix = c.prefix;
        if (!c.existing.isEmpty())
            AddInvoiceRow(c.existing);
        try {
            NextInvoiceNumber();
            ADD_FAILURE() << "no refusal";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        // The refusal must come before the insert, so only the seeded row, if any, remains.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Invoices")), c.existing.isEmpty() ? 0 : 1);
    }
}

TEST(InvoiceNumbers, ARowWithoutNumberIsNotTheGreatest)
{
    TestEnv env;
    FakeClock clock(At(2025, 3, 4));
    AddInvoiceRow(QStringLiteral("2025000005"));
    // This invoice has a client but no number; the count still continues from 2025000005.
    AddInvoice({}, {.client = "ACME"});
    EXPECT_EQ(NextInvoiceNumber(), QStringLiteral("2025000006"));
}

TEST(ExpenseConditions, MadeFromTheReportConditions)
{
    struct Case {
        QString conditions;
        QString expected;
    };
    // The expense table has no start or end time. So its condition swaps the start-time range for
    // an expense-date range and drops the open-record check.
    const QString dates = QStringLiteral("ExpenseDate BETWEEN :ExpDate1 AND :ExpDate2");
    // Keywords match without regard to case, and the rebuilt condition writes AND in capitals.
    const Case cases[] = {
        {"LoginID = :Login AND ClientID = :Client AND StartTime BETWEEN :Date1 AND :Date2 AND EndTime IS NOT NULL",
         "LoginID = :Login AND ClientID = :Client AND " + dates},
        {"StartTime BETWEEN :Date1 AND :Date2 AND EndTime IS NOT NULL", dates},
        {"ProjectID = :Project AND EndTime IS NOT NULL", "ProjectID = :Project"},
        {"EndTime IS NOT NULL", ""},
        {"", ""},
        // Whatever follows the start-time condition is dropped with it.
        {"StartTime BETWEEN :Date1 AND :Date2 AND TaskID = :Task", dates},
        {"TaskID = :Task and starttime between :Date1 AND :Date2 and endtime is not null", "TaskID = :Task AND " + dates},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpenseCondition(c.conditions), c.expected) << c.conditions.toStdString();
}

TEST(ExpenseConditions, NamedMarksBecomePositionalWithTheirValues)
{
    QVariantList values;
    // Named marks become ? in order of appearance, each adding its value, so :One used twice adds
    // 1 twice. A mark inside quotes and the :: of a cast are left alone.
    const QString sql = PositionalCondition(
        QStringLiteral("A = :One AND B = ':Two' AND C = :Two AND D = x::text AND E = :One"),
        {{QStringLiteral(":One"), 1}, {QStringLiteral(":Two"), QStringLiteral("two")}}, &values);
    EXPECT_EQ(sql, QStringLiteral("A = ? AND B = ':Two' AND C = ? AND D = x::text AND E = ?"));
    EXPECT_EQ(values, (QVariantList{1, QStringLiteral("two"), 1}));
    values.clear();
    EXPECT_THROW(PositionalCondition(QStringLiteral("A = :Missing"), {}, &values), DbError);
}

TEST(AssignInvoice, PutsTheReportRowsOnNoInvoiceOnTheInvoice)
{
    TestEnv env;
    // A client ID with a quote and a login with SQL in it: both are bound, never spliced.
    const QString client = QStringLiteral("O'Brien");
    const QString login = QStringLiteral("ann' OR '1'='1");
    AddTime(login, client, QStringLiteral("P1"), At(2025, 5, 1, 8));                             // taken
    AddTime(login, client, QStringLiteral("P1"), At(2025, 5, 7, 23), QStringLiteral("OLD1"));    // stays on OLD1
    AddTime(login, client, QStringLiteral("P1"), At(2025, 5, 8, 8));                             // after To
    AddTime(QStringLiteral("bob"), client, QStringLiteral("P1"), At(2025, 5, 2));                // other login
    AddTime(login, QStringLiteral("ACME"), QStringLiteral("P1"), At(2025, 5, 2));                // other client
    AddOpenTime(login, client, At(2025, 5, 3));                                                  // still open
    AddExpense(login, client, QDate(2025, 5, 1), QStringLiteral("OLD1"));                        // stays on OLD1
    AddExpense(login, client, QDate(2025, 5, 7));                                                // taken
    AddExpense(login, client, QDate(2025, 5, 8));                                                // after To
    AddExpense(QStringLiteral("bob"), client, QDate(2025, 5, 2));                                // other login
    // Only the first record and the expense of the last day fit all four conditions and have no
    // invoice yet. Each of the others differs in one way, as marked.
    SetReportConditions(login, client, QDate(2025, 5, 1), QDate(2025, 5, 7));

    // The To date comes before the From date in the arguments.
    AssignInvoice(QStringLiteral("INV9"), QDate(2025, 5, 7), QDate(2025, 5, 1));

    // The open record is skipped by EndTime IS NOT NULL, and the one on OLD1 keeps its number.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"INV9", "OLD1", "", "", "", ""}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), (QStringList{"OLD1", "INV9", "", ""}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TimeHist")), 6);
}

TEST(AssignInvoice, WithoutAnyConditionTakesEveryRowOnNoInvoiceAndAnEmptyNumberNothing)
{
    TestEnv env;
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 1), QStringLiteral("OLD"));
    // An empty-string invoice counts as no invoice; this row is taken below just like a NULL one.
    AddTime(QStringLiteral("bob"), QStringLiteral("C2"), QStringLiteral("P1"), At(2001, 5, 1), QStringLiteral(""));
    AddExpense(QStringLiteral("ann"), QStringLiteral("C2"), QDate(2001, 1, 1));
    Config->strWhere.clear();
    Config->strWhereValues.clear();
    // An empty number is refused and writes nothing, as the unchanged list shows.
    EXPECT_THROW(AssignInvoice(QString(), QDate(2025, 5, 7), QDate(2025, 5, 1)), DbError);
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"OLD", ""}));
    // With no conditions, the date arguments restrict nothing: the expense and the record far
    // outside them are still taken.
    AssignInvoice(QStringLiteral("ALL"), QDate(2025, 5, 7), QDate(2025, 5, 1));
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"OLD", "ALL"}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), QStringList{"ALL"});
}

TEST(InvoiceReport, AllocatesAssignsAndGivesBoundQueries)
{
    TestEnv env;
    FakeClock clock(At(2025, 6, 1));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 2));
    AddExpense(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2025, 5, 2));
    SetReportConditions(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2025, 5, 1), QDate(2025, 5, 31));
    QString invoice;
    // PrepareInvoiceReport allocates the next number into invoice and assigns the matching rows to
    // it. It returns the report's condition, the expense sub-report's tail and their values.
    const InvoiceReportQueries q =
        PrepareInvoiceReport(invoice, Config->strWhere, QDate(2025, 5, 31), QDate(2025, 5, 1));
    EXPECT_EQ(invoice, QStringLiteral("2025000001"));
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), QStringList{invoice});
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), QStringList{invoice});
    // The main report selects by invoice number alone, since the rows now carry it.
    EXPECT_EQ(q.reportCondition, QStringLiteral("Invoice = :InvoiceNo"));
    EXPECT_EQ(q.subReportTail, QStringLiteral(" WHERE Invoice = :InvoiceNo AND LoginID = :Login AND ClientID = :Client "
                                              "AND ExpenseDate BETWEEN :ExpDate1 AND :ExpDate2 ORDER BY ProjectID, TaskID"));
    // The expense dates are bound as the text of the From and To days, not as timestamps.
    const QVariantMap expected{{QStringLiteral(":InvoiceNo"), invoice},
                               {QStringLiteral(":Login"), QStringLiteral("ann")},
                               {QStringLiteral(":Client"), QStringLiteral("C1")},
                               {QStringLiteral(":ExpDate1"), QStringLiteral("2025-05-01")},
                               {QStringLiteral(":ExpDate2"), QStringLiteral("2025-05-31")}};
    EXPECT_EQ(q.values, expected);
    // The tail runs as the runner will run it: the expense is found.
    QVariantList values;
    // Converting the tail as the report runner does and running it finds the 12.50 expense, so the
    // marks and values line up.
    const QString tail = PositionalCondition(q.subReportTail, q.values, &values);
    QSqlQuery rows = ExecSqlList(DM->Db(), QStringLiteral("SELECT Amount FROM Expenses") + tail, values);
    ASSERT_TRUE(rows.next());
    EXPECT_DOUBLE_EQ(rows.value(0).toDouble(), 12.5);
}

TEST(InvoiceReport, APreviewShowsTheNextNumberAndWritesNothing)
{
    TestEnv env;
    FakeClock clock(At(2025, 6, 1));
    AddInvoiceRow(QStringLiteral("2025000004"));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 2));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 3), QStringLiteral("2025000004"));
    AddExpense(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2025, 5, 2));
    SetReportConditions(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2025, 5, 1), QDate(2025, 5, 31));
    QString invoice;
    const InvoiceReportQueries q =
        PrepareInvoiceReport(invoice, Config->strWhere, QDate(2025, 5, 31), QDate(2025, 5, 1), false);
    EXPECT_EQ(invoice, QStringLiteral("2025000005"));
    // UpcomingInvoiceNumber agrees, following 2025000004 with 2025000005 without inserting a row.
    EXPECT_EQ(UpcomingInvoiceNumber(), invoice);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Invoices")), 1);
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"", "2025000004"}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), QStringList{""});
    // The queries select what a print would put on the invoice: the rows on none yet.
    QVariantList values;
    const QString condition = PositionalCondition(q.reportCondition, q.values, &values);
    // Only the first value is bound, since the report condition carries one mark. The count of 1
    // is the record on no invoice, not the one on 2025000004.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE ") + condition, {values[0]}).toInt(), 1);
    values.clear();
    const QString tail = PositionalCondition(q.subReportTail, q.values, &values);
    EXPECT_EQ(ExecSqlList(DM->Db(), QStringLiteral("SELECT Amount FROM Expenses") + tail, values).next(), true);
}

TEST(InvoiceReport, LateInterestAfterTheInterestDays)
{
    TestEnv env;
    FakeClock clock(At(2025, 6, 30));
    // The interest is the full rate of 7.5 once an invoice is older than the 30 interest days, and
    // 0 up to and including them.
    Config->InterestDays = 30;
    Config->LateInterestRate = 7.5;
    struct Case {
        const char* invoice;
        QVariant date;
        double interest;
    };
    // The clock's day is 31 days after LATE's date and 30 after DUE's, so only LATE passes the
    // limit. The zero date and a NULL date both mean no date.
    const Case cases[] = {
        {"LATE", QStringLiteral("2025-05-30"), 7.5},   // 31 days
        {"DUE", QStringLiteral("2025-05-31"), 0},      // 30 days
        {"ZERO", QStringLiteral("1899-12-30"), 0},     // no date
        {"NONE", QVariant(), 0},
    };
    for (const Case& c : cases) {
        AddInvoice(QString::fromLatin1(c.invoice), {.date = c.date});
        EXPECT_DOUBLE_EQ(LateInterest(QString::fromLatin1(c.invoice)), c.interest) << c.invoice;
    }
    // A NULL date and an absent invoice both give an invalid QDate.
    EXPECT_FALSE(GetInvoiceDate(QStringLiteral("NONE")).isValid());
    EXPECT_FALSE(GetInvoiceDate(QStringLiteral("ABSENT")).isValid());
    EXPECT_EQ(GetInvoiceDate(QStringLiteral("LATE")), QDate(2025, 5, 30));
}

TEST(ArchiveAfterInvoice, MovesEveryRowOfTheInvoiceAndOnlyThem)
{
    TestEnv env;
    const qint64 a = AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 1), QStringLiteral("INV1"));
    const qint64 b = AddTime(QStringLiteral("bob"), QStringLiteral("C1"), QStringLiteral("P2"), At(2025, 5, 2), QStringLiteral("INV1"));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 3), QStringLiteral("INV2"));
    // Captured before the move so the archive rows can be compared with the originals.
    const QStringList rowA = TimeRowText(QStringLiteral("TimeHist"), a), rowB = TimeRowText(QStringLiteral("TimeHist"), b);

    Config->ArchiveAfterInvoice = false;
    // With the setting off, nothing moves and 0 is returned.
    EXPECT_EQ(ArchiveInvoicedTime(QStringLiteral("INV1")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Archive")), 0);

    Config->ArchiveAfterInvoice = true;
    // The two INV1 records move and are counted; INV2's record stays in TimeHist.
    EXPECT_EQ(ArchiveInvoicedTime(QStringLiteral("INV1")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE Invoice = ?"), {QStringLiteral("INV1")}), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TimeHist")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Archive WHERE Invoice = ?"), {QStringLiteral("INV1")}), 2);
    // Each archived row carries every column of its record.
    QList<qint64> ids;
    for (QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT ID FROM Archive ORDER BY ID")); q.next();)
        ids << q.value(0).toLongLong();
    QList<QStringList> archived;
    for (qint64 id : ids)
        archived << TimeRowText(QStringLiteral("Archive"), id);
    // Each archive row, in ID order, equals the text of its record before the move.
    EXPECT_EQ(archived, (QList<QStringList>{rowA, rowB}));
}

TEST(ArchiveAfterInvoice, AFailedDeleteLeavesBothTablesAsTheyWere)
{
    TestEnv env;
    Config->ArchiveAfterInvoice = true;
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 1), QStringLiteral("INV1"));
    AddTime(QStringLiteral("bob"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 2), QStringLiteral("INV1"));
    // The copy into the archive succeeds; the delete that follows fails.
    if (TestOnPostgres()) {
        ExecSql(DM->Db(), QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql "
                                         "AS $$BEGIN RAISE EXCEPTION 'deletes refused'; END$$"));
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON TimeHist "
                                         "FOR EACH ROW EXECUTE FUNCTION refuse_delete()"));
    } else {
        ExecSql(DM->Db(), QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON TimeHist "
                                         "BEGIN SELECT RAISE(ABORT, 'deletes refused'); END"));
    }
    // The trigger lets the copy into the archive through and fails the delete. The unchanged
    // counts show both steps are undone together.
    EXPECT_THROW(ArchiveInvoicedTime(QStringLiteral("INV1")), DbError);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE Invoice = ?"), {QStringLiteral("INV1")}), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Archive")), 0);
}

TEST(StoreInvoice, AllOutstandingForAClientTakesItsRowsOnNoInvoice)
{
    TestEnv env;
    FakeClock clock(At(2025, 6, 1));
    AddInvoiceRow(QStringLiteral("2019000001"));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2019, 1, 1), QStringLiteral("2019000001"));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 1));
    AddTime(QStringLiteral("ann"), QStringLiteral("C2"), QStringLiteral("P1"), At(2025, 5, 1));
    AddExpense(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2018, 1, 1), QStringLiteral("2019000001"));
    AddExpense(QStringLiteral("ann"), QStringLiteral("C2"), QDate(2025, 5, 1));
    // Allocating first gives a stored invoice row that StoreInvoice then fills in.
    const QString number = NextInvoiceNumber();

    // The zero paid date and false leave the invoice unpaid, as the stored columns below show.
    InvoiceDetails d{number, number, QStringLiteral("C1"), QDate(2025, 6, 1), ZeroDate(), false};
    // The filter names client C1 and asks for all its outstanding rows; its empty dates play no
    // part.
    EXPECT_EQ(StoreInvoice(d, BillingFilter{QStringLiteral("C1"), true, {}, {}}), number);

    // Only C1's record on no invoice is taken. The one already on 2019000001, and C2's, keep
    // theirs.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"2019000001", number, ""}));
    // C1's only expense is already invoiced, so neither expense changes.
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), (QStringList{"2019000001", ""}));
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT Client, InvoiceDate, PaidDate, Paid FROM Invoices WHERE Invoice = ?"),
                          {number});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C1"));
    EXPECT_EQ(Engine::StoredText(q.value(1)), QStringLiteral("2025-06-01"));
    // The zero paid date is stored as it is.
    EXPECT_EQ(Engine::StoredText(q.value(2)), QStringLiteral("1899-12-30"));
    EXPECT_FALSE(q.value(3).toBool());
}

TEST(StoreInvoice, DatesOfTheFilterCountTheWholeToDay)
{
    TestEnv env;
    FakeClock clock(At(2025, 6, 1));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 4, 23));  // before From
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 5, 0));
    AddTime(QStringLiteral("ann"), QStringLiteral("C2"), QStringLiteral("P1"), At(2025, 5, 11, 22));  // the To day's evening
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 12, 0));   // after To
    AddExpense(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2025, 5, 11));
    AddExpense(QStringLiteral("ann"), QStringLiteral("C1"), QDate(2025, 5, 12));
    // No stored row for the number shown: a new one is made.
    InvoiceDetails d{QString(), QString(), QString(), QDate(2025, 6, 1), QDate(2025, 6, 20), true};
    // With no client, every client's rows within the dates are taken.
    const QString number = StoreInvoice(d, BillingFilter{QString(), false, QDate(2025, 5, 5), QDate(2025, 5, 11)});
    EXPECT_EQ(number, QStringLiteral("2025000001"));
    // The From day's midnight and the To day's evening are inside, and the hours just outside
    // either end are not, so the To day counts whole.
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), (QStringList{"", number, number, ""}));
    EXPECT_EQ(Invoices(QStringLiteral("Expenses")), (QStringList{number, ""}));
    // The last field, true, is stored as Paid and found here as 1.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Paid = ?"), {1}), 1);
}

TEST(StoreInvoice, PaidDateBeforeInvoiceDate)
{
    const QDate invoiced(2025, 6, 10);
    // Only a strictly earlier paid date counts; the same day does not.
    EXPECT_TRUE(PaidBeforeInvoiced(QDate(2025, 6, 9), invoiced));
    EXPECT_FALSE(PaidBeforeInvoiced(invoiced, invoiced));
    EXPECT_FALSE(PaidBeforeInvoiced(QDate(2025, 6, 11), invoiced));
    // The zero date, and the day after it, count as no paid date and are never before.
    EXPECT_FALSE(PaidBeforeInvoiced(ZeroDate(), invoiced));
    EXPECT_FALSE(PaidBeforeInvoiced(QDate(1899, 12, 31), invoiced));
}

TEST(StoreInvoice, DeleteKeepsTheNumberOnItsRows)
{
    TestEnv env;
    AddInvoiceRow(QStringLiteral("INV1"));
    AddTime(QStringLiteral("ann"), QStringLiteral("C1"), QStringLiteral("P1"), At(2025, 5, 1), QStringLiteral("INV1"));
    // Deleting removes only the invoice row; its records keep the number.
    DeleteInvoice(QStringLiteral("INV1"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Invoices")), 0);
    EXPECT_EQ(Invoices(QStringLiteral("TimeHist")), QStringList{"INV1"});
}

TEST(PagedRows, LoadsAPageAtATimeInKeyOrder)
{
    TestEnv env;
    {
        // The 450 inserts run in one transaction, committed before the list reads.
        TransactionGuard tx(DM->Db());
        for (int i = 0; i < 450; ++i)
            AddTime("ann", {}, At(2025, 1, 1).addSecs(i), {}, {.client = i % 3 ? "C1" : "C2"});
        tx.Commit();
    }
    TPagedList rows(QStringLiteral("TimeHist"), QStringLiteral("ID"));
    rows.Show(QStringLiteral("ClientID = ?"), {QStringLiteral("C1")});
    // Show reads one page only; later pages come with fetchMore.
    EXPECT_EQ(rows.rowCount(), TPagedList::DefaultPageSize);
    EXPECT_TRUE(rows.canFetchMore());
    while (rows.canFetchMore())
        rows.fetchMore();
    ASSERT_EQ(rows.rowCount(), 300);
    qlonglong last = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        EXPECT_EQ(rows.Value(r, QStringLiteral("ClientID")).toString(), QStringLiteral("C1"));
        EXPECT_GT(rows.Value(r, QStringLiteral("ID")).toLongLong(), last);
        last = rows.Value(r, QStringLiteral("ID")).toLongLong();
    }
    // The first C1 record is i = 1, one second after noon, returned as stored text with
    // milliseconds.
    EXPECT_EQ(rows.Value(0, QStringLiteral("StartTime")).toString(), QStringLiteral("2025-01-01 12:00:01.000"));

    // Finding a row past the first page loads the pages before it.
    rows.Show(QString());
    // The last C1 record is i = 449, the table's final row, so finding it loads every page.
    const int found = rows.FindRow(QStringLiteral("ID"), last);
    EXPECT_GT(found, TPagedList::DefaultPageSize);
    EXPECT_EQ(rows.Value(found, QStringLiteral("ID")).toLongLong(), last);
    // An absent ID returns -1, and by then every page is loaded, hence 450 rows.
    EXPECT_EQ(rows.FindRow(QStringLiteral("ID"), qlonglong(999999)), -1);
    EXPECT_EQ(rows.rowCount(), 450);
}

TEST(PagedRows, GridsShowDatesInTheUsersFormatYesAndNoAsChecksAndAmountsAsMoney)
{
    TestEnv env;
    Config->ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    AddInvoice("2026000001", {.client = "C1", .date = "2026-12-14", .paid = false});
    TPagedList rows(QStringLiteral("Invoices"), QStringLiteral("Invoice"));
    rows.Show(QString());
    ASSERT_EQ(rows.rowCount(), 1);
    // Finds the cell in row 0 by its header text, since the column order is the table's.
    const auto at = [&rows](const char* column) {
        for (int c = 0; c < rows.columnCount(); ++c)
            if (rows.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String(column))
                return rows.index(0, c);
        return QModelIndex();
    };
    EXPECT_EQ(at("InvoiceDate").data().toString(), "14.12.2026");
    // A boolean column gives no display text, only a check state.
    EXPECT_FALSE(at("Paid").data().isValid()) << "no \"false\" in the cell";
    EXPECT_EQ(at("Paid").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(at("PaidDate").data().toString().isEmpty());
    // Value returns the stored text, while the model's display role formats it.
    EXPECT_EQ(rows.Value(0, QStringLiteral("InvoiceDate")).toString(), "2026-12-14") << "the stored value stays";

    const QLocale saved;
    // DisplayText follows the default locale, so the locale is switched to German here and
    // restored at the end for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TPagedList::DisplayText(ColumnKind::Float, 1234.5), "1.234,50");
    // Timestamps show to the minute; the seconds and milliseconds are dropped.
    EXPECT_EQ(TPagedList::DisplayText(ColumnKind::Timestamp, QStringLiteral("2026-12-14 17:05:09.250")),
              "14.12.2026 17:05");
    EXPECT_EQ(TPagedList::DisplayText(ColumnKind::Date, QStringLiteral("1899-12-30")), "") << "the zero date";
    EXPECT_EQ(TPagedList::DisplayText(ColumnKind::Text, QStringLiteral("C1")), "C1");
    QLocale::setDefault(saved);
}

TEST(PagedList, SortsByAColumnInPagesWithEmptyValuesLast)
{
    TestEnv env;
    // Equal values, empty ones and inserts out of order: the column's order, ties by ID in the
    // same direction, rows without a value after the others.
    const char* const invoices[] = {"B", nullptr, "A", "C", "A", nullptr, "B", "A", "C", nullptr, "B"};
    std::vector<std::pair<QString, qlonglong>> rows;
    for (const char* invoice : invoices) {
        // A null variant of string type binds SQL NULL for the missing invoices.
        const QVariant value = invoice ? QVariant(QString::fromLatin1(invoice)) : QVariant(QMetaType(QMetaType::QString));
        QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("INSERT INTO TimeHist (LoginID, Invoice) VALUES ('ann', ?) RETURNING ID"),
                              {value});
        ASSERT_TRUE(q.next());
        rows.push_back({invoice ? QString::fromLatin1(invoice) : QString(), q.value(0).toLongLong()});
    }
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        const bool down = order == Qt::DescendingOrder;
        auto expected = rows;
        // Expected order: NULLs after all values in both directions, then by value, with ties by
        // ID in the sort's own direction.
        std::sort(expected.begin(), expected.end(), [down](const auto& a, const auto& b) {
            if (a.first.isNull() != b.first.isNull())
                return b.first.isNull();
            if (a.first != b.first)
                return down ? a.first > b.first : a.first < b.first;
            return down ? a.second > b.second : a.second < b.second;
        });
        for (int size : {1, 2, 3, 7, 50}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(down ? "down" : "up").arg(size).toStdString());
            TPagedList list(QStringLiteral("TimeHist"), QStringLiteral("ID"));
            // Page sizes from 1 to 50 put ties and the NULL boundary on page edges, so each
            // continuation must resume exactly after the last row read.
            list.PageSize = size;
            list.Show(QStringLiteral("LoginID = ?"), {QStringLiteral("ann")});
            int column = -1;
            for (int c = 0; c < list.columnCount(); ++c)
                if (list.headerData(c, Qt::Horizontal).toString() == QLatin1String("Invoice"))
                    column = c;
            ASSERT_GE(column, 0);
            list.sort(column, order);
            // Sorting resets to the first page, giving min(size, 11) rows.
            EXPECT_EQ(list.rowCount(), std::min<int>(size, int(rows.size()))) << "a new order reads one page again";
            while (list.canFetchMore())
                list.fetchMore();
            std::vector<std::pair<QString, qlonglong>> read;
            for (int r = 0; r < list.rowCount(); ++r)
                read.push_back({list.Value(r, QStringLiteral("Invoice")).toString(), list.Value(r, QStringLiteral("ID")).toLongLong()});
            EXPECT_EQ(read, expected);
        }
    }
}

TEST(BillingFilter, OpeningDaysFollowTheWeekSettings)
{
    TestEnv env;
    const QDate wednesday(2025, 6, 11);
    struct Case {
        const char* what;
        int firstDay;
        bool prevWeek;
        int interval;
        QDate from, to;
    };
    // wrdDOW is the week's first day, 0 for Sunday up to 3 for Wednesday, and ReportInterval is a
    // span in days. An interval of 0 falls back to this week even when the previous week is asked
    // for.
    const Case cases[] = {
        {"this week from Monday", 1, false, 7, {2025, 6, 9}, {2025, 6, 15}},
        {"this week from Sunday", 0, false, 7, {2025, 6, 8}, {2025, 6, 14}},
        {"a week starting that very day", 3, false, 7, {2025, 6, 11}, {2025, 6, 17}},
        {"the week before", 1, true, 7, {2025, 6, 2}, {2025, 6, 8}},
        {"the two weeks before", 1, true, 14, {2025, 5, 26}, {2025, 6, 8}},
        {"no interval: this week", 1, true, 0, {2025, 6, 9}, {2025, 6, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Config->wrdDOW = quint16(c.firstDay);
        Config->DefaultPrevWeek = c.prevWeek;
        Config->ReportInterval = quint16(c.interval);
        // From the Wednesday, with weeks from Monday, this week runs Monday to Sunday. The
        // previous week ends the Sunday before this week's Monday, and 14 days reach back one more
        // week.
        const DayRange days = DefaultFilterDays(wednesday);
        EXPECT_EQ(days.from, c.from);
        EXPECT_EQ(days.to, c.to);
    }
}

TEST(PagedRows, TheBillingListsReadThroughTheirIndexes)
{
    TestEnv env;
    // The statements the lists run for one invoice's or one client's rows, a later page included.
    struct Case {
        QString table, key, column, index;
    };
    const Case cases[] = {
        {"TimeHist", "ID", "Invoice", "TimeHist_Invoice"},
        {"TimeHist", "ID", "ClientID", "TimeHist_Client"},
        {"Expenses", "ExpenseID", "Invoice", "Expenses_Invoice"},
        {"Expenses", "ExpenseID", "ClientID", "Expenses_Client"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index.toStdString());
        // On PostgreSQL only the index's existence in the current schema is checked.
        if (TestOnPostgres()) {
            EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_indexes WHERE schemaname = "
                                                         "current_schema() AND indexname = ?"),
                                {c.index})
                          .toInt(),
                      1);
            continue;
        }
        QStringList steps;
        // The paged lists' query for one invoice or client, past the first page through key > ?,
        // limited to 200 rows. Column 3 of SQLite's plan rows holds the step text.
        QSqlQuery q = ExecSql(DM->Db(),
                              QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE (%2 = ?) AND %3 > ? ORDER BY %3 LIMIT 200")
                                  .arg(c.table, c.column, c.key),
                              {QStringLiteral("X"), 5});
        while (q.next())
            steps << q.value(3).toString();
        const QString plan = steps.join(QStringLiteral(" | "));
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX ") + c.index)) << plan.toStdString();
        // No temporary B-tree means the index itself serves the ORDER BY, with no separate sort.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
}
