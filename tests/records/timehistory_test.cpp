/*
 * Tests the time-history window's logic: how stamps are shown in and read from the date-time
 * boxes, which edits SaveTimeHistoryRecord refuses and what it stores, and how saves and deletes
 * reach the audit log. It also tests how a login held by security is kept to its own records, and
 * how the paged list filters and pages through TimeHist. The fixture fixes locale and formats so
 * shown text is the same on every machine, and each test gets its own TestEnv. Rows are seeded
 * with AddTime directly; saves go through a TimeHistoryEdit whose fields hold text as typed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <memory>

#include "StoredRows.h"
#include "base/TextFileCodec.h"
#include "Seed.h"
#include "TestEnv.h"
#include "data/AuditLog.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/store/TimeRecords.h"
#include "data/Sql.h"
#include "records/TimeHistory.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// Seeds a record. Login, client, project and task are Latin-1 literals, while the comment is
// decoded as UTF-8 so it can hold letters outside ASCII.
qint64 AddRecord(const char* login, const char* client, const char* project, const char* task, const QVariant& start,
                 const QVariant& end = {}, const char* comments = "")
{
    return AddTime(QString::fromLatin1(login), QString::fromLatin1(project), start, end,
                   {.client = client, .task = task, .comments = QString::fromUtf8(comments)});
}

// Collects the record ID of each row already loaded into the list, in display order.
std::vector<qint64> Ids(const TPagedList& list)
{
    std::vector<qint64> ids;
    for (int r = 0; r < list.rowCount(); ++r)
        ids.push_back(TimeHistoryRowAt(list, r).id);
    return ids;
}

// A page size of 1000 keeps the few seeded rows in the first page, so the result shows the filter,
// not the paging.
std::vector<qint64> ReadAll(const TimeHistoryFilter& filter = {})
{
    std::unique_ptr<TPagedList> list(NewTimeHistoryList());
    list->PageSize = 1000;
    list->Show(TimeHistoryCondition(filter));
    return Ids(*list);
}

// Counts rows straight from the table, independent of any list.
qint64 StoredCount() { return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toLongLong(); }

// Fixed formats, whatever the machine's locale: day first, 24 hours.
class TimeHistoryTest : public ::testing::Test {
protected:
    TimeHistoryTest()
    {
        // Set before each test and set back to the system locale in the destructor.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Config->ShortDateFormat = QStringLiteral("dd/MM/yyyy");
        Config->b24Hour = true;
        Config->LoginID = QStringLiteral("ann");
    }
    ~TimeHistoryTest() override { QLocale::setDefault(QLocale::system()); }

    // Builds a form for ann on C1/P1/T1 with the given stamps and quantity text; other fields keep
    // their defaults.
    TimeHistoryEdit Edit(const char* start, const char* end, const char* quantity = "")
    {
        TimeHistoryEdit e;
        e.login = QStringLiteral("ann");
        e.client = QStringLiteral("C1");
        e.project = QStringLiteral("P1");
        e.task = QStringLiteral("T1");
        e.start = QString::fromLatin1(start);
        e.end = QString::fromLatin1(end);
        e.quantity = QString::fromLatin1(quantity);
        return e;
    }
    // Turns security on at user level for the login, which restricts lists and saves to that
    // login's records.
    void HoldToUser(const char* login)
    {
        Secure->Security = true;
        Config->SecurityLevel = QLatin1Char('U');
        Config->LoginID = QString::fromLatin1(login);
    }

    TestEnv env;
};
}  // namespace

TEST_F(TimeHistoryTest, DateTimeFieldsShowAndReadBackTheStoredStamp)
{
    // Each case formats a stored text stamp under a date format and clock style, then reads the
    // shown text back to the same moment. Seconds are always shown, and milliseconds only when
    // they are not zero.
    struct Case {
        const char* dateFormat;
        bool twelveHour;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"dd/MM/yyyy", false, "2024-05-02 10:00:00.000", "02/05/2024 10:00:00"},
        // A split record's end keeps its milliseconds, so saving it again moves nothing.
        {"dd/MM/yyyy", false, "2024-05-01 23:59:59.999", "01/05/2024 23:59:59.999"},
        {"M/d/yyyy", true, "2024-05-02 13:05:09.000", "5/2/2024 1:05:09 PM"},
        // A two-digit year would read back a century off: the field always shows four.
        {"dd.MM.yy", false, "2031-12-24 08:30:00.000", "24.12.2031 08:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Config->ShortDateFormat = QString::fromLatin1(c.dateFormat);
        Config->b24Hour = !c.twelveHour;
        EXPECT_EQ(DateTimeFieldText(QString::fromLatin1(c.stored)), QString::fromLatin1(c.shown));
        EXPECT_EQ(ReadDateTimeField(QString::fromLatin1(c.shown)), SQLTextToTimestamp(QString::fromLatin1(c.stored)));
    }
    Config->ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    Config->b24Hour = true;
    // Reading accepts an hour without a leading zero and without seconds, and a date alone reads
    // as midnight.
    EXPECT_EQ(ReadDateTimeField(QStringLiteral("02/05/2024 9:15")), QDateTime(QDate(2024, 5, 2), QTime(9, 15)));
    EXPECT_EQ(ReadDateTimeField(QStringLiteral("02/05/2024")), QDateTime(QDate(2024, 5, 2), QTime(0, 0)));
    // February 31 does not exist, so the text is rejected rather than rolled into March.
    EXPECT_FALSE(ReadDateTimeField(QStringLiteral("31/02/2024 10:00")).isValid());
    EXPECT_FALSE(ReadDateTimeField(QStringLiteral("yesterday")).isValid());
    // A null stored stamp shows as an empty box.
    EXPECT_TRUE(DateTimeFieldText(QString()).isEmpty());
}

TEST_F(TimeHistoryTest, QuantityMustBeDigitsAndEmptyIsSavedAsZero)
{
    // The quantity must be plain digits after trimming. Letters, a sign, a decimal and an
    // eleven-digit number are refused, and an empty box is saved as 0.
    struct Case {
        const char* typed;
        bool saved;
        const char* shown;
    };
    const Case cases[] = {{"12a", false, ""}, {"-3", false, ""}, {"1.5", false, ""}, {"99999999999", false, ""},
                          {"", true, "0"},    {"7", true, "7"},  {" 12 ", true, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        env.messages.clear();
        // Counted before the save so a refused case can show that nothing was added.
        const qint64 before = StoredCount();
        const TimeHistorySave r = SaveTimeHistoryRecord(Edit("02/05/2024 10:00", "02/05/2024 11:00", c.typed));
        EXPECT_EQ(r.saved, c.saved);
        if (!c.saved) {
            EXPECT_EQ(r.refused, TimeHistorySave::Field::Quantity);
            EXPECT_TRUE(env.sawMessage(QStringLiteral("Item Quantity must be an unsigned integer.")));
            EXPECT_EQ(StoredCount(), before);
            continue;
        }
        EXPECT_EQ(r.quantity, QString::fromLatin1(c.shown));
        // The stored NumItems matches the quantity the save reports.
        EXPECT_EQ(ReadTimeRow(r.id).numItems.toInt(), r.quantity.toInt());
        EXPECT_TRUE(env.messages.empty());
    }
}

TEST_F(TimeHistoryTest, StampsAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char *start, *end;
        TimeHistorySave::Field refused;
        const char* message;
    };
    // A start after its end is charged to the start box. Unreadable text, including an empty
    // start, is refused with the text quoted back.
    const Case cases[] = {
        {"02/05/2024 10:00", "01/05/2024 10:00", TimeHistorySave::Field::Start,
         "Your billing end time cannot be sooner that the billing start time."},
        {"2 May", "01/05/2024 10:00", TimeHistorySave::Field::Start, "'2 May' is not a valid date and time."},
        {"", "", TimeHistorySave::Field::Start, "'' is not a valid date and time."},
        {"02/05/2024 10:00", "soon", TimeHistorySave::Field::End, "'soon' is not a valid date and time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        env.messages.clear();
        const TimeHistorySave r = SaveTimeHistoryRecord(Edit(c.start, c.end));
        EXPECT_FALSE(r.saved);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.message)});
    }
    // None of the refused edits wrote a row.
    EXPECT_EQ(StoredCount(), 0);
    // The same moment at both ends is a record of no length, not a fault.
    EXPECT_TRUE(SaveTimeHistoryRecord(Edit("02/05/2024 10:00", "02/05/2024 10:00")).saved);
}

TEST_F(TimeHistoryTest, AnEmptyEndStoresNullAndReopensTheChargeForTheClock)
{
    const qint64 id = AddRecord("ann", "C1", "P1", "T1", "2024-05-02 08:00:00.000", "2024-05-02 09:00:00.000");
    // Saving an empty end turns the stored, closed record back into a running one.
    TimeHistoryEdit e = Edit("02/05/2024 08:00", "");
    e.id = QString::number(id);
    const TimeHistorySave r = SaveTimeHistoryRecord(e);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.id, id);
    EXPECT_TRUE(ReadTimeRow(id).end.isNull());
    // The clock finds it as the login's running charge.
    EXPECT_EQ(FindOpenRecord(QStringLiteral("All")), id);
    EXPECT_EQ(TimeRecords::OpenProject(QStringLiteral("ann")), "P1");
}

TEST_F(TimeHistoryTest, ANewRecordIsInsertedWithEveryColumnAndThenUpdatedInPlace)
{
    // Every column is given a value so the read-back can check each one.
    TimeHistoryEdit e = Edit("02/05/2024 08:00", "02/05/2024 09:30:15", "3");
    e.item = QStringLiteral("I1");
    // Longer than the column: the stored invoice keeps its first 15 characters.
    e.invoice = QStringLiteral("INV-0001-TOO-LONG-FOR-THE-COLUMN");
    // Quotes and a statement separator in the comment must be stored as plain text.
    e.comments = QStringLiteral("it's 'quoted'; DROP TABLE TimeHist");
    e.synch = true;
    e.printed = std::nullopt;  // undetermined, as after New
    e.billable = true;
    e.billingType = 3;  // overtime hours
    const TimeHistorySave added = SaveTimeHistoryRecord(e);
    ASSERT_TRUE(added.saved);

    // Reads the row back directly to check each value the save wrote.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID,ClientID,ProjectID,TaskID,Item,Invoice,Comments,"
                                                   "Synch,Printed,Billable,NumItems,BillingType FROM TimeHist WHERE ID=?"),
                          {added.id});
    ASSERT_TRUE(q.next());
    const QStringList texts{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
    EXPECT_EQ(texts, (QStringList{"ann", "C1", "P1", "T1", "I1", "INV-0001-TOO-LO", e.comments}));
    EXPECT_TRUE(q.value(7).toBool());
    // The undetermined printed state is stored as false, not NULL.
    EXPECT_FALSE(q.value(8).toBool());
    EXPECT_FALSE(q.value(8).isNull());
    EXPECT_TRUE(q.value(9).toBool());
    EXPECT_EQ(q.value(10).toInt(), 3);
    EXPECT_EQ(q.value(11).toInt(), 3);
    // The end, typed with seconds, is stored in the table's text form with milliseconds added.
    EXPECT_EQ(ReadTimeRow(added.id).end, "2024-05-02 09:30:15.000");
    // Finishes the query before the table is written again.
    q.finish();

    // With the new ID set, the next save updates that row rather than adding one.
    e.id = QString::number(added.id);
    e.project = QStringLiteral("P2");
    const TimeHistorySave edited = SaveTimeHistoryRecord(e);
    ASSERT_TRUE(edited.saved);
    EXPECT_EQ(edited.id, added.id);
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_EQ(ReadTimeRow(added.id).project, "P2");

    // A record deleted meanwhile is written anew rather than lost.
    ASSERT_TRUE(DeleteTimeHistoryRecord(added.id));
    // The ID no longer exists, so the save inserts a new row with a new ID and the count stays at
    // one.
    const TimeHistorySave again = SaveTimeHistoryRecord(e);
    ASSERT_TRUE(again.saved);
    EXPECT_NE(again.id, added.id);
    EXPECT_EQ(StoredCount(), 1);
    // The old ID is gone, so deleting it fails.
    EXPECT_FALSE(DeleteTimeHistoryRecord(added.id));
}

TEST_F(TimeHistoryTest, SavesAndDeletesGoThroughTheAuditLog)
{
    // With logging on, the add, the edit and the delete each write to the audit log.
    Config->LogTimeHistoryChanges = true;
    const TimeHistorySave r = SaveTimeHistoryRecord(Edit("02/05/2024 08:00", "02/05/2024 09:00"));
    ASSERT_TRUE(r.saved);
    TimeHistoryEdit e = Edit("02/05/2024 08:00", "02/05/2024 10:00");
    e.id = QString::number(r.id);
    ASSERT_TRUE(SaveTimeHistoryRecord(e).saved);
    ASSERT_TRUE(DeleteTimeHistoryRecord(r.id));

    QFile log(AuditLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray raw = log.readAll();
    QStringList kinds;
    // The log is decoded with its detected encoding and split into CRLF lines. Each line is tested
    // for every kind, so the kinds are listed in the order they were written.
    for (const QString& line : DecodeText(raw, DetectTextEncoding(raw)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        for (const QString& kind : {AuditKind::Added, AuditKind::EditedFrom, AuditKind::EditedTo, AuditKind::Deleted})
            if (line.contains(kind))
                kinds << kind;
    // An edit writes the old and the new row, as EditedFrom and then EditedTo.
    EXPECT_EQ(kinds, (QStringList{AuditKind::Added, AuditKind::EditedFrom, AuditKind::EditedTo, AuditKind::Deleted}));
}

TEST_F(TimeHistoryTest, AUserSeesAndChangesOnlyHisOwnRecordsAndKeepsHisLogin)
{
    const qint64 ann = AddRecord("ann", "C1", "P1", "T1", "2024-05-02 08:00:00.000", "2024-05-02 09:00:00.000");
    const qint64 bob = AddRecord("bob", "C1", "P1", "T1", "2024-05-03 08:00:00.000", "2024-05-03 09:00:00.000");
    // Newest start first: bob's record of May 3 comes before ann's of May 2.
    EXPECT_EQ(ReadAll(), (std::vector<qint64>{bob, ann}));

    HoldToUser("ann");
    EXPECT_EQ(RestrictedLogin(), "ann");
    EXPECT_EQ(ReadAll(), std::vector<qint64>{ann});
    // Asking for another login's records does not lift the hold.
    EXPECT_EQ(ReadAll({.login = QStringLiteral("bob")}), std::vector<qint64>{ann});

    TimeHistoryEdit e = Edit("02/05/2024 08:00", "02/05/2024 11:00");
    e.id = QString::number(ann);
    // Changing the login of one's own record is ignored, and the row stays ann's.
    e.login = QStringLiteral("bob");
    ASSERT_TRUE(SaveTimeHistoryRecord(e).saved);
    EXPECT_EQ(ReadTimeRow(ann).login, "ann");

    // Another login's record is neither changed nor deleted: the save adds one of his own.
    e.id = QString::number(bob);
    // Saving against bob's ID inserts a new row for ann and leaves bob's as it was.
    const TimeHistorySave r = SaveTimeHistoryRecord(e);
    ASSERT_TRUE(r.saved);
    EXPECT_NE(r.id, bob);
    EXPECT_EQ(ReadTimeRow(r.id).login, "ann");
    EXPECT_EQ(ReadTimeRow(bob).end, "2024-05-03 09:00:00.000");
    // Deleting another login's record is refused.
    EXPECT_FALSE(DeleteTimeHistoryRecord(bob));
    EXPECT_EQ(ReadTimeRow(bob).login, "bob");

    // A manager is held too; an administrator and everyone without security are not.
    Config->SecurityLevel = QLatin1Char('M');
    EXPECT_EQ(RestrictedLogin(), "ann");
    Config->SecurityLevel = QLatin1Char('A');
    EXPECT_TRUE(RestrictedLogin().isNull());
    // Unrestricted, the administrator sees all three records, including the one the save added.
    EXPECT_EQ(ReadAll().size(), 3u);
    Config->SecurityLevel = QLatin1Char('U');
    Secure->Security = false;
    EXPECT_TRUE(RestrictedLogin().isNull());
}

TEST_F(TimeHistoryTest, TheQuickFilterFindsByLoginAccountDaysAndComment)
{
    const qint64 a = AddRecord("ann", "C1", "P1", "T1", "2024-05-06 08:00:00.000", "2024-05-06 09:00:00.000", "Design review");
    const qint64 b = AddRecord("ann", "C2", "P2", "T2", "2024-05-07 08:00:00.000", "2024-05-07 12:00:00.000", "50% done");
    // Starts on the last millisecond of May 7 with no end, to show that a day's range reaches its
    // final moment.
    const qint64 c = AddRecord("bob", "C1", "P2", "T1", "2024-05-07 23:59:59.999", {}, "fix_bug 42");
    const qint64 d = AddRecord("bob", "C2", "P1", "T2", "2024-05-08 00:00:00.000", "2024-05-08 01:00:00.000", "Ärger");
    struct Case {
        const char* name;
        TimeHistoryFilter filter;
        std::vector<qint64> ids;
    };
    // Results come newest start first. The text matches comments regardless of letter case, % and
    // _ match only themselves, and a quote finds nothing without breaking the query.
    const Case cases[] = {
        {"nothing", {}, {d, c, b, a}},
        {"login", {.login = "bob"}, {d, c}},
        {"client", {.client = "C1"}, {c, a}},
        {"project", {.project = "P2"}, {c, b}},
        {"task", {.task = "T2"}, {d, b}},
        {"one day, its last moment included", {.from = QDate(2024, 5, 7), .to = QDate(2024, 5, 7)}, {c, b}},
        {"from", {.from = QDate(2024, 5, 8)}, {d}},
        {"to", {.to = QDate(2024, 5, 6)}, {a}},
        {"comment, any letter case", {.text = "REVIEW"}, {a}},
        {"percent sign taken literally", {.text = "%"}, {b}},
        {"underscore taken literally", {.text = "_"}, {c}},
        {"quote in the text", {.text = "it's"}, {}},
        {"together", {.login = "ann", .project = "P2", .from = QDate(2024, 5, 7), .text = "done"}, {b}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(ReadAll(cs.filter), cs.ids);
    }
}

TEST_F(TimeHistoryTest, PagesFollowOneAnotherWithoutGapsOrRepeats)
{
    // Equal starts, records without a start and out-of-order inserts: the order is newest
    // start first, then ID, records without a start last.
    std::vector<qint64> expected;
    // Records without a start are added before and after the others, so their order among
    // themselves is by ID.
    const qint64 noStart1 = AddRecord("ann", "C1", "P1", "T1", {});
    // Two records per day are inserted from May 9 down to May 1, so starts are shared and IDs run
    // against the start order.
    for (int day = 1; day <= 9; ++day)
        for (int copy = 0; copy < 2; ++copy)
            AddRecord("ann", "C1", "P1", "T1", QStringLiteral("2024-05-%1 08:00:00.000").arg(10 - day, 2, 10, QLatin1Char('0')));
    const qint64 noStart2 = AddRecord("ann", "C1", "P1", "T1", {});
    // The database builds the expected order: newest start first, then higher ID; the two
    // start-less records follow, the later one first.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT ID FROM TimeHist WHERE StartTime IS NOT NULL "
                                                   "ORDER BY StartTime DESC, ID DESC"));
    while (q.next())
        expected.push_back(q.value(0).toLongLong());
    expected.push_back(noStart2);
    expected.push_back(noStart1);

    // Page sizes of 1, of a few, around the 20 records, and above them.
    for (int size : {1, 3, 4, 19, 20, 25}) {
        SCOPED_TRACE(size);
        std::unique_ptr<TPagedList> list(NewTimeHistoryList());
        list->PageSize = size;
        list->Show(TimeHistoryCondition({}));
        // Bounded at 100 fetches so a list that never reports its end cannot hang the test.
        for (int pages = 0; pages < 100 && list->canFetchMore(); ++pages) {
            const int before = list->rowCount();
            list->fetchMore();
            // A fetch adds at most PageSize rows.
            ASSERT_LE(list->rowCount() - before, size);
        }
        // The pages joined together must equal the whole order, with no gaps or repeats.
        EXPECT_EQ(Ids(*list), expected);
    }
}

TEST_F(TimeHistoryTest, TheModelReadsOnlyAPageUntilAViewAsksForMore)
{
    {
        // One transaction for the 1000 inserts.
        TransactionGuard tx(DM->Db());
        // Starts are hourly from 2020-01-01 08:00; the last one, 999 hours later, is 2020-02-11
        // 23:00.
        for (int i = 0; i < 1000; ++i)
            AddRecord("ann", "C1", "P1", "T1", SQLDateTimeLiteral(QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(i * 3600)));
        tx.Commit();
    }
    std::unique_ptr<TPagedList> list(NewTimeHistoryList());
    TPagedList& model = *list;
    model.PageSize = 50;
    model.Show(TimeHistoryCondition({}));
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_TRUE(model.canFetchMore());
    // Column 5 shows the start, and the first row is the newest record.
    EXPECT_EQ(model.data(model.index(0, 5)).toString(), DateTimeFieldText(QStringLiteral("2020-02-11 23:00:00.000")));
    model.fetchMore();
    model.fetchMore();
    // The first page plus two fetched pages: 3 × 50 rows.
    EXPECT_EQ(model.rowCount(), 150);
    const qint64 last = TimeHistoryRowAt(model, 149).id;

    // A reload keeps what was read, so a view stays where it was.
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 150);
    // The last loaded record is still at row 149 after the reload.
    EXPECT_EQ(model.LoadedRow(QStringLiteral("ID"), last), 149);

    // From February 11 leaves the 24 hourly records from 00:00 to 23:00 of that day, fewer than a
    // page, so nothing more can be fetched.
    model.Show(TimeHistoryCondition({.from = QDate(2020, 2, 11)}));
    EXPECT_EQ(model.rowCount(), 24);
    EXPECT_FALSE(model.canFetchMore());
    // The new filter drops the rows read before, so the earlier record is no longer loaded.
    EXPECT_EQ(model.LoadedRow(QStringLiteral("ID"), last), -1);
}
