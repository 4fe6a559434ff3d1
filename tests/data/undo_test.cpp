/*
 * Tests UndoJournal through TUndoChange scopes. Each kind of write wrapped in a kept change can be
 * undone back to exactly the stored rows. An undo is refused when the rows were changed elsewhere
 * since. Only the kept changes of the current login are undone, newest first. The pattern
 * throughout is to name a TUndoChange, write, then call Keep before the scope ends. The fixture
 * clears the journal on both ends and seeds three rows for ann.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include "Seed.h"
#include "TestEnv.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "data/store/TimeRecords.h"
#include "data/store/UndoJournal.h"
#include "settings/Config.h"

namespace {
// Every stored value of every time record, with its type as the engine hands it over: rows put
// back must be the very rows that were there.
QStringList StoredRows()
{
    QStringList rows;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT * FROM TimeHist ORDER BY ID"));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Null cells print as <null> and others with their type name, so NULL vs "" and a
            // number vs its text all count as differences.
            cells << (v.isNull() ? QStringLiteral("<null>") : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// day counts from 10 March 2024 in UTC: At(1, 11) is 11 March 11:00 and At(4, 0) is 14 March
// midnight.
QDateTime At(int day, int h, int m = 0) { return QDateTime(QDate(2024, 3, 10 + day), QTime(h, m), Qt::UTC); }

class UndoTest : public ::testing::Test {
protected:
    UndoTest()
    {
        // Cleared first so journal entries from earlier tests cannot be undone here.
        UndoJournal::Clear();
        // Journal entries belong to a login, so ann is set before any change is made.
        Config->LoginID = QStringLiteral("ann");
        // A closed row with every optional column set, including invoice as empty text rather than
        // NULL, so an undo must restore each type.
        first = AddTime(QStringLiteral("ann"), QStringLiteral("P1"), QStringLiteral("2024-03-11 09:00:00.000"),
                        QStringLiteral("2024-03-11 10:30:00.250"),
                        {.client = QStringLiteral("C1"), .task = QStringLiteral("T1"), .comments = QStringLiteral("review"),
                         .item = QStringLiteral("I1"), .numItems = 3, .billingType = 0, .printed = false,
                         .billable = true, .synch = false, .invoice = QStringLiteral("")});
        second = AddTime(QStringLiteral("ann"), QStringLiteral("P2"), QStringLiteral("2024-03-12 13:00:00.000"),
                         QStringLiteral("2024-03-12 14:00:00.000"));
        // No end time: this is the open record the Close case closes.
        open = AddTime(QStringLiteral("ann"), QStringLiteral("P1"), QStringLiteral("2024-03-13 08:00:00.000"));
    }
    ~UndoTest() override { UndoJournal::Clear(); }

    // Members are initialised before the constructor body runs, so the test environment exists
    // before the AddTime calls.
    TestEnv env;
    qint64 first = -1, second = -1, open = -1;
};

struct ChangeCase {
    const char* name;
    // name is both the journal name checked by NextName and, without spaces, the test name.
    std::function<void(UndoTest&, qint64 first, qint64 second, qint64 open)> write;
};

class EachChange : public UndoTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(EachChange, UndoPutsBackTheVeryRows)
{
    const QStringList before = StoredRows();
    {
        TUndoChange change(QString::fromLatin1(GetParam().name));
        GetParam().write(*this, first, second, open);
        // Keep before the scope ends is what leaves the change in the journal.
        change.Keep();
    }
    const QStringList after = StoredRows();
    // Guards that the write changed something; otherwise a restored snapshot would prove nothing.
    ASSERT_NE(after, before);
    ASSERT_TRUE(UndoJournal::CanUndo());
    EXPECT_EQ(UndoJournal::NextName(), QString::fromLatin1(GetParam().name));
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::Undone);
    EXPECT_EQ(StoredRows(), before);
    EXPECT_FALSE(UndoJournal::CanUndo());
    // After the only entry is undone, a further Undo reports Nothing rather than failing.
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::Nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Undo, EachChange,
    ::testing::Values(
        ChangeCase{"Edit",
                   [](UndoTest&, qint64 first, qint64, qint64) {
                       // Touches text, NULL, timestamp, number and flag columns in one edit.
                       ASSERT_TRUE(TimeRecords::Update(first, {.project = QStringLiteral("P9"), .comments = QString(),
                                                               .end = At(1, 11), .numItems = 7, .printed = true}));
                   }},
        ChangeCase{"Delete", [](UndoTest&, qint64 first, qint64, qint64) { ASSERT_TRUE(TimeRecords::Delete(first)); }},
        // A punch-out past midnight: the open record closed and a row added for the next day.
        ChangeCase{"Close",
                   [](UndoTest&, qint64, qint64, qint64 open) {
                       ASSERT_TRUE(TimeRecords::Close(open, {.end = At(3, 23, 59)},
                                                      {{.login = QStringLiteral("ann"), .project = QStringLiteral("P1"),
                                                        .start = At(4, 0), .end = At(4, 1)}}));
                   }},
        // The timesheet's save: rows added and rows deleted in one go.
        ChangeCase{"Timesheet save",
                   [](UndoTest&, qint64 first, qint64 second, qint64) {
                       TimeRecords::ReplaceRows(QStringLiteral("ann"), [&](const QSqlDatabase&) {
                           TimeRecords::WeekChanges c;
                           // An added row is given as a column list and its values in the same
                           // order; gone lists IDs to delete.
                           c.adds.push_back({QStringLiteral("LoginID,ProjectID,StartTime,EndTime"),
                                             {QStringLiteral("ann"), QStringLiteral("P3"),
                                              QStringLiteral("2024-03-11 09:00:00.000"),
                                              QStringLiteral("2024-03-11 12:00:00.000")}});
                           c.gone = {first, second};
                           return c;
                       });
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& i) {
        // gtest test names allow only letters, digits and underscores, so "Timesheet save" becomes
        // "Timesheetsave".
        QString n = QString::fromLatin1(i.param.name);
        n.remove(QLatin1Char(' '));
        return n.toStdString();
    });

TEST_F(UndoTest, AChangeAnotherWorkstationMadeSinceIsNotOverwritten)
{
    {
        TUndoChange change(QStringLiteral("Edit"));
        ASSERT_TRUE(TimeRecords::Update(first, {.comments = QStringLiteral("mine")}));
        change.Keep();
    }
    // Another workstation writes the same row afterwards (not through this session's journal).
    ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Comments='theirs' WHERE ID=?"), {first});
    const QStringList theirs = StoredRows();
    // The undo is refused and their value stays; the refused entry is dropped, so nothing is left
    // to undo.
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::ChangedElsewhere);
    EXPECT_EQ(StoredRows(), theirs);
    EXPECT_TRUE(UndoJournal::ChangedElsewhereText().contains(QStringLiteral("another workstation")));
    EXPECT_FALSE(UndoJournal::CanUndo());

    // A deleted row that came back elsewhere is a change too.
    {
        TUndoChange change(QStringLiteral("Delete"));
        ASSERT_TRUE(TimeRecords::Delete(second));
        change.Keep();
    }
    // The deleted ID is recreated for bob, so undoing the delete would collide with a row that
    // exists again.
    AddTime(QStringLiteral("bob"), QStringLiteral("P5"), QStringLiteral("2024-03-12 13:00:00.000"), {},
            {.id = second});
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::ChangedElsewhere);
}

TEST_F(UndoTest, OnlyTheLastKeptChangesOfThisLoginAreUndoneOneAtATime)
{
    const QStringList start = StoredRows();
    {
        TUndoChange change(QStringLiteral("Edit"));
        ASSERT_TRUE(TimeRecords::Update(first, {.comments = QStringLiteral("one")}));
        change.Keep();
    }
    const QStringList afterOne = StoredRows();
    {
        TUndoChange change(QStringLiteral("Delete"));
        ASSERT_TRUE(TimeRecords::Delete(second));
        change.Keep();
    }
    // Not kept (refused or failed): nothing to take back; writes outside a change are never noted.
    {
        // Destroyed without Keep, so this edit is not journaled.
        TUndoChange change(QStringLiteral("Edit"));
        ASSERT_TRUE(TimeRecords::Update(open, {.comments = QStringLiteral("unkept")}));
    }
    // Written outside any TUndoChange, so never noted; NextName still names the kept delete.
    TimeRecords::Insert({.login = QStringLiteral("ann"), .project = QStringLiteral("P7")});
    EXPECT_EQ(UndoJournal::NextName(), "Delete");
    // Removes the two unjournaled writes so the stored rows match the snapshots again and only
    // journaled changes differ.
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist WHERE ProjectID='P7'"));
    ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Comments=NULL WHERE ID=?"), {open});
    // Undone newest first: the delete, then the first edit.
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::Undone);
    EXPECT_EQ(StoredRows(), afterOne);
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::Undone);
    EXPECT_EQ(StoredRows(), start);

    // Another login on this program does not take back ann's change.
    {
        TUndoChange change(QStringLiteral("Edit"));
        ASSERT_TRUE(TimeRecords::Update(first, {.comments = QStringLiteral("ann's")}));
        change.Keep();
    }
    // The entry still exists, but under ann, so bob sees nothing to undo.
    Config->LoginID = QStringLiteral("bob");
    EXPECT_FALSE(UndoJournal::CanUndo());
    EXPECT_EQ(UndoJournal::Undo(), UndoJournal::Outcome::Nothing);
}
}  // namespace
