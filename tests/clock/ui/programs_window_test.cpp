/*
 * Tests the window for managing tracked programs against a fake process folder built under the
 * test's home and the tracked-program records in the database. Each test makes a TestEnv, points a
 * TProgramTracker's ProcRoot at that folder so the running list is known in advance, then drives
 * the window's Add and Delete buttons. It compares the grid, the stored tracked list and the
 * messages the environment recorded. Queued env.answers reply to the questions in the order they
 * are asked. The last test checks the access rule MayManagePrograms over combinations of security,
 * read-only data and level, and that ShowManagePrograms refuses before any window exists.
 */
#include <QFile>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "clock/ProgramTracking.h"
#include "clock/fManagePrograms.h"
#include "data/DM.h"
#include "data/store/ProgramRecords.h"
#include "data/Sql.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// A process list of three programs under the test's home.
QString FakeProc(const QString& home)
{
    // Each program gets its own numbered folder (10, 11, 12) holding an exe symbolic link to its
    // path, like the Linux /proc/<pid>/exe layout.
    const QString proc = home + "/proc";
    int pid = 10;
    for (const char* exe : {"/usr/bin/editor", "/usr/bin/viewer", "/opt/mail/mailer"}) {
        const QString dir = proc + "/" + QString::number(pid++);
        QDir().mkpath(dir);
        // The window lists the base names of these targets, so the running list holds editor,
        // mailer and viewer.
        QFile::link(QString::fromLatin1(exe), dir + "/exe");
    }
    return proc;
}

// Returns the column-0 texts from top to bottom and expects every row to have an item in that
// column.
QStringList GridRows(QTableWidget* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 0)->text();
    return out;
}

}  // namespace

TEST(ManageProgramsWindow, AddsTheChosenRunningProgramsOnceAndDeletesTheCurrentRow)
{
    TestEnv env;
    TProgramTracker tracker;
    tracker.ProcRoot = FakeProc(env.home());
    TfrmManagePrograms frm(&tracker);
    frm.show();
    // The three fake processes give three entries, and item 0 is editor because the list is sorted
    // by name.
    ASSERT_EQ(frm.lstRunning->count(), 3);
    EXPECT_EQ(frm.lstRunning->item(0)->text(), "editor");  // sorted by name in the list

    // The handler is called directly with nothing selected, so it records the refusal and stores
    // nothing.
    frm.btnAddClick();
    EXPECT_EQ(env.messageTexts(), QStringList({"You must select a program to add it."}));
    EXPECT_TRUE(ProgramRecords::Tracked(DM->Db()).isEmpty());

    // In the sorted list (editor, mailer, viewer), rows 0 and 2 are editor and viewer, so mailer
    // in the middle is skipped.
    frm.lstRunning->item(0)->setSelected(true);
    frm.lstRunning->item(2)->setSelected(true);
    QTest::mouseClick(frm.btnAdd, Qt::LeftButton);
    // The second click adds the same selection again, and the expected lists still hold each
    // program once, so programs already tracked are not added twice.
    QTest::mouseClick(frm.btnAdd, Qt::LeftButton);
    EXPECT_EQ(GridRows(frm.grdPrograms), QStringList({"editor", "viewer"}));
    EXPECT_EQ(ProgramRecords::Tracked(DM->Db()), QStringList({"editor", "viewer"}));

    // Row 0 of the grid is editor, the current row that Delete acts on.
    frm.grdPrograms->setCurrentCell(0, 0);
    QTest::mouseClick(frm.btnDelete, Qt::LeftButton);
    EXPECT_EQ(ProgramRecords::Tracked(DM->Db()), QStringList({"viewer"}));
    EXPECT_EQ(GridRows(frm.grdPrograms), QStringList({"viewer"}));
    EXPECT_EQ(env.messageTexts(), QStringList({"You must select a program to add it.",
                                               "Are you sure you want to delete this program?"}))
        << "a program without runs asks nothing more";
}

// Deleting a program with runs, one still open (on another login's workstation too): the
// question first, then the program rule's; the open runs end, or go with the others.
TEST(ManageProgramsWindow, DeletingAProgramAsksAndLeavesNoOpenRunBehind)
{
    // answers are consumed in order, first by the delete question and then by the time-records
    // question. deleted says whether editor leaves the tracked list, and runsLeft is how many
    // editor rows stay in ProgramTime.
    struct Case {
        const char* name;
        std::deque<int> answers;
        bool deleted;
        int runsLeft;
    } cases[] = {
        {"No keeps everything", {Btn::No}, false, 3},
        {"runs kept, open ones ended", {Btn::Yes, Btn::No}, true, 3},
        {"runs deleted with the program", {Btn::Yes, Btn::Yes}, true, 0},
    };
    // Each case gets a fresh TestEnv, so the database, the messages and the answers start empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        Config->DataBackupPath = env.home() + "/backups/";
        Config->LoginID = QStringLiteral("ann");
        const QSqlDatabase db = DM->Db();
        ProgramRecords::AddTracked(db, {"editor", "viewer"});
        // Nine o'clock: addSecs(-3600) is 8:00 and addSecs(-1800) is 8:30.
        const QDateTime nine(QDate(2024, 3, 4), QTime(9, 0));
        // Editor ends up with three runs: ann's closed 8:00 to 8:30 run, ann's open run and bob's
        // open run. Viewer has one open run of ann's.
        ProgramRecords::OpenRun(db, "editor", "ann", nine.addSecs(-3600));
        ProgramRecords::CloseOpenRuns(db, "editor", "ann", nine.addSecs(-1800));
        ProgramRecords::OpenRun(db, "editor", "ann", nine);
        ProgramRecords::OpenRun(db, "editor", "bob", nine);
        ProgramRecords::OpenRun(db, "viewer", "ann", nine);

        TProgramTracker tracker;
        tracker.ProcRoot = FakeProc(env.home());
        TfrmManagePrograms frm(&tracker);
        frm.show();
        env.answers = c.answers;
        frm.grdPrograms->setCurrentCell(0, 0);
        QTest::mouseClick(frm.btnDelete, Qt::LeftButton);

        QStringList asked{"Are you sure you want to delete this program?"};
        // The second question comes only after a Yes to the first, which is exactly the cases with
        // two answers.
        if (c.answers.size() > 1)
            asked << "Do you wish to delete all time records of this program as well?";
        EXPECT_EQ(env.messageTexts(), asked);
        EXPECT_EQ(ProgramRecords::Tracked(db),
                  c.deleted ? QStringList({"viewer"}) : QStringList({"editor", "viewer"}));
        EXPECT_EQ(GridRows(frm.grdPrograms), ProgramRecords::Tracked(db));
        // A count of 3 is the closed run plus the two open ones. It is 0 when the runs go with the
        // program.
        EXPECT_EQ(ScalarSql(db, "SELECT COUNT(*) FROM ProgramTime WHERE Program = 'editor'").toInt(), c.runsLeft);
        // When editor is deleted but its runs are kept, both open runs, including bob's, get an
        // end time. After No, both stay open.
        EXPECT_EQ(ScalarSql(db, "SELECT COUNT(*) FROM ProgramTime WHERE Program = 'editor' AND EndTime IS NULL").toInt(),
                  c.deleted ? 0 : 2);
        EXPECT_EQ(ScalarSql(db, "SELECT COUNT(*) FROM ProgramTime WHERE Program = 'viewer' AND EndTime IS NULL").toInt(), 1)
            << "another program's run is untouched";
    }
}

TEST(ManageProgramsWindow, AUserOfAReadOnlyDatabaseIsRefused)
{
    // The fields are security on, read-only data, the level letter, and whether managing is
    // allowed. Only security on with read-only data and a level other than 'A' is refused.
    const struct {
        bool security, readOnly;
        char level;
        bool may;
    } cases[] = {{true, true, 'U', false}, {true, true, 'M', false}, {true, true, 'A', true},
                 {true, false, 'U', true}, {false, true, 'U', true}};
    for (const auto& c : cases) {
        TestEnv env;
        TSecure secure;
        secure.Security = c.security;
        // The global Secure points at this iteration's stack object for the length of the loop
        // body.
        Secure = &secure;
        Config->DataReadOnly = c.readOnly;
        Config->SecurityLevel = QLatin1Char(c.level);
        EXPECT_EQ(MayManagePrograms(), c.may) << c.level << c.security << c.readOnly;
        if (!c.may) {
            TProgramTracker tracker;
            ShowManagePrograms(nullptr, &tracker);  // refused before any window is made
            EXPECT_EQ(env.messageTexts(), QStringList({"Only administrators may view this table."}));
        }
        // Cleared before secure is destroyed at the end of the iteration, so the global never
        // points at a dead object.
        Secure = nullptr;
    }
}
