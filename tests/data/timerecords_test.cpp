/*
 * Tests TimeRecords, the store for TimeHist rows. It covers the insert, read, update and delete
 * round trip, the timestamp texts it writes and reads, splitting a span at midnight, writing and
 * closing open records, and which writes are announced. ChangeLog catches DataChanged while it
 * lives, and ReadTimeRow and ReadTimeRows give the raw stored text to compare with. The timestamp
 * and midnight tests call pure functions and create no TestEnv.
 */
#include <gtest/gtest.h>

#include "StoredRows.h"
#include "TestEnv.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"

namespace {
// One DataChanged emission; the defaulted == lets EXPECT_EQ compare whole vectors of them.
struct Change {
    QString table;
    QList<qint64> ids;
    bool operator==(const Change&) const = default;
};
// Lets gtest print a Change in failure messages, e.g. TimeHist{3 4 }.
void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.table.toStdString() << '{';
    for (qint64 id : c.ids)
        *os << id << ' ';
    *os << '}';
}

// Records what the data layer announces while it lives.
struct ChangeLog {
    ChangeLog()
    {
        // context is the receiver, so Qt drops the connection when the ChangeLog and its context
        // are destroyed, and the lambda capturing this never runs afterwards.
        QObject::connect(&DataEvents(), &TDataEvents::DataChanged, &context,
                         [this](const QString& table, const QList<qint64>& ids) { changes.push_back({table, ids}); });
    }
    QObject context;
    std::vector<Change> changes;
};

const QDate kDay(2024, 3, 11);
// Built without a time spec, so in local time, unlike the UTC values of SplitAtMidnight.
QDateTime At(const QDate& d, int h, int m, int s = 0, int ms = 0) { return QDateTime(d, QTime(h, m, s, ms)); }

// An open record (no end) for alice on C1/T1 starting 09:00 on kDay, charged to the given project.
TimeRecordFields Charge(const QString& project)
{
    return {.login = QStringLiteral("alice"), .client = QStringLiteral("C1"), .project = project,
            .task = QStringLiteral("T1"), .start = At(kDay, 9, 0)};
}
}  // namespace

TEST(TimeRecords, InsertReadUpdateDeleteRoundTrip)
{
    TestEnv env;
    TimeRecordFields f = Charge(QStringLiteral("P1"));
    f.end = At(kDay, 10, 30, 15, 7);
    f.item = QStringLiteral("I1");
    f.numItems = 3;
    // The apostrophe checks that text values are quoted rather than pasted into SQL.
    f.comments = QStringLiteral("it's quoted");
    f.billingType = 2;
    const qint64 id = TimeRecords::Insert(f);

    // Stored as the one timestamp text, read back as the same local date-time.
    const TimeRow row = ReadTimeRow(id);
    // Stored as yyyy-MM-dd HH:mm:ss.zzz with milliseconds padded: 7 ms becomes ".007".
    EXPECT_EQ(row.start, "2024-03-11 09:00:00.000");
    EXPECT_EQ(row.end, "2024-03-11 10:30:15.007");
    const std::optional<TimeRecord> r = TimeRecords::Read(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, At(kDay, 9, 0));
    EXPECT_EQ(r->end, At(kDay, 10, 30, 15, 7));
    EXPECT_EQ(r->login, "alice");
    EXPECT_EQ(r->client, "C1");
    EXPECT_EQ(r->project, "P1");
    EXPECT_EQ(r->task, "T1");
    EXPECT_EQ(r->item, "I1");
    EXPECT_EQ(r->numItems, 3);
    EXPECT_EQ(r->comments, "it's quoted");
    EXPECT_EQ(r->billingType, 2);

    // An update writes only what it is given; a null text becomes NULL, an empty one "", and an
    // account ID is never NULL.
    ASSERT_TRUE(TimeRecords::Update(id, {.client = QString(), .task = QString(QLatin1String("")),
                                         .item = QString(), .end = At(kDay, 11, 0)}));
    const TimeRow updated = ReadTimeRow(id);
    // client was passed as a null QString yet is stored as empty text, the account-ID rule; item,
    // also null, is stored as NULL.
    EXPECT_TRUE(updated.client.isEmpty() && !updated.client.isNull());
    EXPECT_TRUE(updated.item.isNull());
    EXPECT_TRUE(updated.task.isEmpty() && !updated.task.isNull());
    // project and comments were not in the update, so they keep their inserted values.
    EXPECT_EQ(updated.project, "P1");
    EXPECT_EQ(updated.end, "2024-03-11 11:00:00.000");
    EXPECT_EQ(updated.comments.toString(), "it's quoted");

    EXPECT_TRUE(TimeRecords::Delete(id));
    EXPECT_FALSE(TimeRecords::Read(id));
    // Once the row is gone, Update and Delete report false instead of throwing.
    EXPECT_FALSE(TimeRecords::Update(id, {.end = At(kDay, 12, 0)}));
    EXPECT_FALSE(TimeRecords::Delete(id));
    EXPECT_TRUE(ReadTimeRows().empty());
}

TEST(TimeRecords, StoredTimestampsAreReadInEveryFormTheyWereWrittenIn)
{
    const QDateTime t = At(kDay, 14, 7, 9, 25);
    // SQLDayEnd is the last millisecond of the day, matching the end SplitAtMidnight gives a day.
    EXPECT_EQ(SQLDateTimeLiteral(t), "2024-03-11 14:07:09.025");
    EXPECT_EQ(SQLDayStart(kDay), "2024-03-11 00:00:00.000");
    EXPECT_EQ(SQLDayEnd(kDay), "2024-03-11 23:59:59.999");
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-11 14:07:09.025", t},
        {" 2024-03-11 14:07:09.025 ", t},
        {"2024-03-11 14:07:09", At(kDay, 14, 7, 9)},
        {"2024-03-11 14:07", At(kDay, 14, 7)},
        {"2024-03-11T14:07:09.025", t},
        {"", QDateTime()},
        {"11.03.2024 14:07", QDateTime()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLTextToTimestamp(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(TimeRecords, SplitAtMidnight)
{
    // UTC keeps the expected spans independent of the test machine's time zone.
    const auto utc = [](const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); };
    const QDate next = kDay.addDays(1), after = kDay.addDays(2);
    const QTime last(23, 59, 59, 999);
    const struct {
        QDateTime start, end;
        std::vector<DaySpan> spans;
    } cases[] = {
        // Within one day nothing is split.
        {utc(kDay, QTime(9, 0)), utc(kDay, QTime(17, 0)), {{utc(kDay, QTime(9, 0)), utc(kDay, QTime(17, 0))}}},
        {utc(kDay, QTime(22, 0)), utc(next, QTime(1, 30)),
         {{utc(kDay, QTime(22, 0)), utc(kDay, last)}, {utc(next, QTime(0, 0)), utc(next, QTime(1, 30))}}},
        {utc(kDay, QTime(22, 0)), utc(after, QTime(1, 30)),
         {{utc(kDay, QTime(22, 0)), utc(kDay, last)},
          {utc(next, QTime(0, 0)), utc(next, last)},
          {utc(after, QTime(0, 0)), utc(after, QTime(1, 30))}}},
    };
    for (const auto& c : cases) {
        const std::vector<DaySpan> spans = TimeRecords::SplitAtMidnight(c.start, c.end);
        // ASSERT rather than EXPECT, so a wrong count stops the case before spans is indexed past
        // its end.
        ASSERT_EQ(spans.size(), c.spans.size()) << c.end.toString().toStdString();
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].start, c.spans[i].start) << i;
            EXPECT_EQ(spans[i].end, c.spans[i].end) << i;
        }
    }
}

TEST(TimeRecords, WriteOpenAddsOrTakesOverTheOpenRecord)
{
    TestEnv env;
    Config->LoginID = QStringLiteral("alice");
    // WriteOpen takes the fields as the record to write; its bool chooses between taking over the
    // open record and adding another.
    const qint64 first = TimeRecords::WriteOpen(QStringLiteral("P1"), false, Charge(QStringLiteral("P1")));
    TimeRecordFields again = Charge(QStringLiteral("P2"));
    again.start = At(kDay, 9, 30);
    // Taking over: the open record gets the new start and account.
    EXPECT_EQ(TimeRecords::WriteOpen(QStringLiteral("P1"), true, again), first);
    ASSERT_TRUE(OneOpenRecord(QStringLiteral("alice")));
    EXPECT_EQ(ReadTimeRow(first).project, "P2");
    EXPECT_EQ(ReadTimeRow(first).start, "2024-03-11 09:30:00.000");
    // Not taking over: a second open record.
    const qint64 second = TimeRecords::WriteOpen(QStringLiteral("P1"), false, Charge(QStringLiteral("P3")));
    EXPECT_NE(second, first);
    EXPECT_EQ(OpenTimeRows(QStringLiteral("alice")).size(), 2u);
    // With two open records for alice, the test expects the project of the first, the one taken
    // over, not of the newer one.
    EXPECT_EQ(TimeRecords::OpenProject(QStringLiteral("alice")), "P2");
    EXPECT_TRUE(TimeRecords::OpenProject(QStringLiteral("bob")).isEmpty());
}

TEST(TimeRecords, CloseWritesTheFollowingDaysOrNothing)
{
    TestEnv env;
    Config->LoginID = QStringLiteral("alice");
    const qint64 id = TimeRecords::WriteOpen(QStringLiteral("P1"), false, Charge(QStringLiteral("P1")));
    ChangeLog log;

    // A following row the table refuses (a login longer than its column) undoes the close.
    TimeRecordFields bad{.login = QString(31, QLatin1Char('x')), .start = At(kDay.addDays(1), 0, 0),
                         .end = At(kDay.addDays(1), 1, 0)};
    // Close applies the closing fields and adds the following rows; when one row fails, the whole
    // call throws DbError and nothing of it remains.
    EXPECT_THROW(TimeRecords::Close(id, {.end = At(kDay, 23, 59, 59, 999)}, {bad}), DbError);
    EXPECT_TRUE(OneOpenRecord());
    EXPECT_EQ(ReadTimeRows().size(), 1u);
    EXPECT_TRUE(log.changes.empty()) << "a rolled-back write is not announced";

    TimeRecordFields nextDay{.login = QStringLiteral("alice"), .project = QStringLiteral("P1"),
                             .start = At(kDay.addDays(1), 0, 0), .end = At(kDay.addDays(1), 1, 0)};
    // On success the closed record ends at the last millisecond of kDay and the next-day row
    // follows.
    ASSERT_TRUE(TimeRecords::Close(id, {.end = At(kDay, 23, 59, 59, 999), .billingType = 0}, {nextDay}));
    const std::vector<TimeRow> rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].end, "2024-03-11 23:59:59.999");
    EXPECT_EQ(rows[1].start, "2024-03-12 00:00:00.000");
    EXPECT_EQ(rows[1].end, "2024-03-12 01:00:00.000");
    // One announcement covers the whole close: the closed ID first, then the added row's ID.
    EXPECT_EQ(log.changes, (std::vector<Change>{{QStringLiteral("TimeHist"), {id, rows[1].id}}}));

    // Closed already (by another copy): nothing is written or announced.
    log.changes.clear();
    // Close on a record that is already closed returns false and keeps the end it has.
    EXPECT_FALSE(TimeRecords::Close(id, {.end = At(kDay, 12, 0)}, {nextDay}));
    EXPECT_EQ(ReadTimeRows().size(), 2u);
    EXPECT_EQ(ReadTimeRow(id).end, "2024-03-11 23:59:59.999");
    EXPECT_TRUE(log.changes.empty());
}

TEST(TimeRecords, CommittedWritesAreAnnouncedWithTheirRows)
{
    TestEnv env;
    Config->LoginID = QStringLiteral("alice");
    ChangeLog log;
    const qint64 a = TimeRecords::Insert(Charge(QStringLiteral("P1")));
    const qint64 b = TimeRecords::Insert(Charge(QStringLiteral("P2")));
    // Update of an existing row is announced with its ID; the update of ID 999, which matches no
    // row, adds nothing to the log.
    TimeRecords::Update(b, {.comments = QStringLiteral("note")});
    TimeRecords::Update(999, {.comments = QStringLiteral("none")});
    TimeRecords::Delete(a);
    const QString t = QStringLiteral("TimeHist");
    // Four announcements in call order: insert a, insert b, update b, delete a.
    EXPECT_EQ(log.changes, (std::vector<Change>{{t, {a}}, {t, {b}}, {t, {b}}, {t, {a}}}));

    // A write that fails before its commit is not announced.
    log.changes.clear();
    // A 31-character login exceeds the 30-character column, so the insert fails inside its
    // transaction.
    EXPECT_THROW(TimeRecords::Insert({.login = QString(31, QLatin1Char('x'))}), DbError);
    EXPECT_TRUE(log.changes.empty());
    // Nor is one that the session cannot begin (a server's session is reopened at once instead).
    if (!TestOnPostgres()) {
        // Closing the SQLite connection makes the next transaction fail to begin.
        DM->Db().close();
        EXPECT_THROW(TimeRecords::Insert(Charge(QStringLiteral("P1"))), DbError);
        EXPECT_TRUE(log.changes.empty());
    }
}
