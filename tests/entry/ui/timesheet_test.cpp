/*
 * Tests the timesheet entry dialog against a fixed clock and a database seeded with charges for
 * "alice". Each fixture test builds a TfrmTimeSheet on the clock window `win`. It drives the
 * dialog through model edits, selectors, date-picker handlers, menu actions and button clicks. It
 * then checks the texts collected in `env`, the answers fed to it, and the stored TimeHist rows.
 * The helpers count grid rows from 1, because grid row 0 is the title row, and turn them into
 * 0-based model rows. SecurityScope swaps the global Secure pointer for the length of one test.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "StoredRows.h"
#include "WindowTest.h"
#include "../../clock/ui/ClockFixture.h"
#include "app/fMain.h"
#include "ui/MFStringGrid.h"
#include "entry/fTimeSheet.h"
#include "security/Secure.h"
#include "settings/IniFile.h"

namespace {
// Every charge is booked for "alice". Times are passed as text in the same "yyyy-MM-dd
// hh:mm:ss.zzz" form the tests later read back.
void AddCharge(const char* start, const char* end, const char* client, const char* project, const char* task,
               const char* comment)
{
    AddTime("alice", QString::fromLatin1(project), QString::fromLatin1(start), QString::fromLatin1(end),
            {.client = client, .task = task, .comments = QString::fromUtf8(comment)});
}

// Reads the horizontal header of each column, so an index into the result equals a column number
// such as Sheet::FirstDay.
QStringList Titles(const TMFStringGrid* g)
{
    QStringList l;
    for (int c = 0; c < g->ColCount(); ++c)
        l << g->model()->headerData(c, Qt::Horizontal).toString();
    return l;
}

// What a person typing into a cell does to the grid.
void Type(TMFStringGrid* g, int col, int row, const QString& text)
{
    // Goes through the model with EditRole rather than the grid's own cell setter. A model that
    // refuses edits, as for printed rows, therefore leaves the cell unchanged here too.
    g->model()->setData(g->model()->index(row - 1, col), text, Qt::EditRole);
}

// Uses the same row offset as Type. Moving the current index is what makes the dialog show or hide
// its selectors over the cell.
void SelectCell(TMFStringGrid* g, int col, int row) { g->setCurrentIndex(g->model()->index(row - 1, col)); }

// Points the global Secure at its own TSecure with Security switched on, and sets
// Config->SecurityLevel to the given level. Only the pointer is put back on destruction. The
// destructor body runs before m_secure is destroyed, so Secure never refers to a dead object.
class SecurityScope {
public:
    explicit SecurityScope(QChar level) : m_old(Secure)
    {
        m_secure.Security = true;
        Secure = &m_secure;
        Config->SecurityLevel = level;
    }
    ~SecurityScope() { Secure = m_old; }

private:
    TSecure m_secure;
    // The Secure pointer that was in place when the scope was built.
    TSecure* m_old;
};
}  // namespace

// A Wednesday in the week of Monday 2024-03-04, weeks starting on Monday, names shown.
class TimeSheetWindowTest : public ClockFixture {
protected:
    // wrdDOW = 1 makes weeks start on Monday, and IDsInFirstColumn = false makes the account cells
    // show names. The two Monday charges share client, project, task and comment, so they fill one
    // grid row: 60 + 15 minutes = 1.25 h, shown as "1.3". The Sunday charge gives 2.5 h on a
    // second row.
    void SetUp() override
    {
        ClockFixture::SetUp();
        Config->wrdDOW = 1;
        Config->IDsInFirstColumn = false;
        AddCharge("2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000", "C1", "P1", "T1", "design");
        AddCharge("2024-03-04 13:00:00.000", "2024-03-04 13:15:00.000", "C1", "P1", "T1", "design");
        AddCharge("2024-03-10 08:00:00.000", "2024-03-10 10:30:00.000", "C2", "P2", "T3", "review");
    }
    // Wednesday 2024-03-06 11:00, so the current Monday-based week starts on 2024-03-04.
    FakeClock clock{QDateTime(QDate(2024, 3, 6), QTime(11, 0))};
};

TEST_F(TimeSheetWindowTest, OpensOnTheWeekOfTodayWithItsRows)
{
    TfrmTimeSheet frm(win.get());
    EXPECT_EQ(frm.windowTitle(), "Timesheet entry form");
    EXPECT_EQ(frm.dte, QDate(2024, 3, 4));
    EXPECT_EQ(Titles(frm.sgTimesheet),
              (QStringList{"Client", "Project", "Task", "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su", "Comment"}));
    // Two data rows come from the seeded charges; the remaining rows are blank.
    EXPECT_EQ(frm.sgTimesheet->RowCount(), 11);  // the title row and ten rows
    EXPECT_EQ(frm.sgTimesheet->RowCells(1),
              (QStringList{"Acme", "Website", "Design", "1.3", "", "", "", "", "", "", "design"}));
    EXPECT_EQ(frm.sgTimesheet->RowCells(2),
              (QStringList{"Birch", "Ledger", "Review", "", "", "", "", "", "", "2.5", "review"}));
    EXPECT_FALSE(frm.sgTimesheet->Modified);
    EXPECT_EQ(frm.sgTimesheet->currentIndex().column(), Sheet::FirstDay);
    EXPECT_FALSE(frm.AccountRows->cboProject->isVisible());
    EXPECT_EQ(frm.lblWeekStart->buddy(), frm.dtpWeekStart);

    // The previous week by default, a week starting on Sunday, the client and task columns off.
    Config->DefaultPrevWeek = true;
    // With a Sunday start, today's week begins 2024-03-03, so the previous week begins 2024-02-25.
    // Client (column 0) and task (column 2) are hidden, and the project column (1) stays.
    Config->wrdDOW = 0;
    Config->ClientVis = false;
    Config->TaskVis = false;
    TfrmTimeSheet prev(win.get());
    EXPECT_EQ(prev.dte, QDate(2024, 2, 25));
    EXPECT_EQ(Titles(prev.sgTimesheet)[Sheet::FirstDay], "Su");
    EXPECT_TRUE(prev.sgTimesheet->isColumnHidden(0));
    EXPECT_FALSE(prev.sgTimesheet->isColumnHidden(1));
    EXPECT_TRUE(prev.sgTimesheet->isColumnHidden(2));
}

TEST_F(TimeSheetWindowTest, ColumnWidthsAreStoredAndAVisibleColumnNeverStaysHidden)
{
    {
        TfrmTimeSheet frm(win.get());
        // 128 and 147 are the default widths when nothing is stored yet.
        EXPECT_EQ(frm.sgTimesheet->columnWidth(0), 128);
        EXPECT_EQ(frm.sgTimesheet->columnWidth(Sheet::Comment), 147);
        frm.sgTimesheet->setColumnWidth(Sheet::Comment, 210);
        // The width is stored even when the dialog is rejected, under the key ColWidth10 because
        // Comment is column 10.
        frm.reject();
    }
    IniFile ini(Config->DefaultIniFile);
    ini.Load();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("sgTimesheet"), QStringLiteral("ColWidth10"), 0), 210);
    // A stored width of -1 marks the column as hidden. Because the client column is set visible,
    // reopening shows it again at its default width rather than keeping it hidden.
    ini.WriteInteger(QStringLiteral("sgTimesheet"), QStringLiteral("ColWidth0"), -1);  // hidden when last closed
    ini.Save();
    TfrmTimeSheet again(win.get());
    EXPECT_EQ(again.sgTimesheet->columnWidth(Sheet::Comment), 210);
    EXPECT_FALSE(again.sgTimesheet->isColumnHidden(0));
    EXPECT_EQ(again.sgTimesheet->columnWidth(0), 128);
}

TEST_F(TimeSheetWindowTest, ThirtyHoursShowTwentyFourAfterTheMessageAndTheSecondSaveCloses)
{
    TfrmTimeSheet frm(win.get());
    frm.show();
    // Row 3 is the first blank row after the two seeded rows, and FirstDay + 2 is Wednesday.
    Type(frm.sgTimesheet, Sheet::FirstDay + 2, 3, "30");
    Type(frm.sgTimesheet, 0, 3, "Cobalt");
    Type(frm.sgTimesheet, 1, 3, "Audit");
    EXPECT_TRUE(frm.sgTimesheet->Modified);
    env.answers = {Btn::Yes};
    QTest::mouseClick(frm.btnSave, Qt::LeftButton);
    // The first save answers Yes to the over-18-hours question, then hits the 24-hour cap. The
    // cell is clamped to 24 and nothing is written, so the three seeded records remain.
    EXPECT_EQ(env.messageTexts(), (QStringList{"Are you sure you want to bill over 18 hours a day?",
                                               "You cannot have more than 24 hours charged to one day."}));
    EXPECT_EQ(frm.sgTimesheet->Cell(Sheet::FirstDay + 2, 3), "24");
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(ClosedTimeRows().size(), 3u);

    // With the cell at 24 the save goes through and accepts the dialog.
    env.answers = {Btn::Yes};
    QTest::mouseClick(frm.btnSave, Qt::LeftButton);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    // The untouched cells keep their records as they were; the new row is one record.
    const std::vector<TimeRow> rows = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(std::tuple(rows[0].start, rows[0].end), std::tuple("2024-03-04 09:00:00.000", "2024-03-04 10:00:00.000"));
    EXPECT_EQ(std::tuple(rows[1].start, rows[1].end), std::tuple("2024-03-04 13:00:00.000", "2024-03-04 13:15:00.000"));
    EXPECT_EQ(std::tuple(rows[2].client, rows[2].project, rows[2].task), std::tuple("C3", "P3", ""));
    // 24 hours on Wednesday are stored as one record from midnight to the next midnight. The names
    // Cobalt and Audit are stored by their IDs, C3 and P3, and the untouched task is left empty.
    EXPECT_EQ(std::tuple(rows[2].start, rows[2].end), std::tuple("2024-03-06 00:00:00.000", "2024-03-07 00:00:00.000"));
    EXPECT_EQ(rows[3].start, "2024-03-10 08:00:00.000");
}

TEST_F(TimeSheetWindowTest, AccountCellsAreEditedWithSelectorsOverTheCell)
{
    TfrmTimeSheet frm(win.get());
    frm.show();
    QApplication::setActiveWindow(&frm);
    // The project selector lists the row's client's projects (and those of none).
    SelectCell(frm.sgTimesheet, 1, 1);
    // The selector is a child of the grid's viewport and is laid over the cell's visual rectangle,
    // so it looks like an in-place editor.
    TAccountCombo* cbo = frm.AccountRows->cboProject;
    ASSERT_TRUE(cbo->isVisible());
    EXPECT_EQ(cbo->parentWidget(), frm.sgTimesheet->viewport());
    EXPECT_EQ(cbo->geometry(), frm.sgTimesheet->visualRect(frm.sgTimesheet->model()->index(0, 1)));
    QStringList listed;
    // Entry 0 is skipped because it is the blank choice, the one that clears a cell further down.
    for (int i = 1; i < cbo->RowCount(); ++i)
        listed << cbo->Cell(i, 0);
    EXPECT_EQ(listed, QStringList{"Website"});
    EXPECT_EQ(cbo->Cell(cbo->ItemIndex(), 0), "Website");

    // A task picked in the task selector reaches the cell when it is left with Tab, and the
    // cursor moves on to the next cell.
    SelectCell(frm.sgTimesheet, 2, 1);
    EXPECT_FALSE(cbo->isVisible());
    TAccountCombo* tasks = frm.AccountRows->cboTask;
    ASSERT_TRUE(tasks->isVisible());
    tasks->SetItemIndex(FindListIndex(QStringLiteral("T2"), tasks));
    // Tab commits the picked T2 under its name "Build" and moves the cursor to the row's first day
    // column.
    QTest::keyClick(tasks, Qt::Key_Tab);
    EXPECT_FALSE(tasks->isVisible());
    EXPECT_EQ(frm.sgTimesheet->Cell(2, 1), "Build");
    EXPECT_EQ(frm.sgTimesheet->currentIndex(), frm.sgTimesheet->model()->index(0, Sheet::FirstDay));
    EXPECT_TRUE(frm.sgTimesheet->Modified);

    // The task list follows the row's project; with ClearFieldsOnNewProject the client choice
    // is dropped before it opens.
    SelectCell(frm.sgTimesheet, 0, 2);
    SelectCell(frm.sgTimesheet, 2, 2);
    QStringList taskIDs;
    for (int i = 1; i < tasks->RowCount(); ++i)
        taskIDs << tasks->Cell(i, IDColumn());
    EXPECT_EQ(taskIDs, QStringList{"T3"});
    Config->ClearFieldsOnNewProject = true;
    SelectCell(frm.sgTimesheet, 0, 2);
    SelectCell(frm.sgTimesheet, 2, 2);
    // With ClearFieldsOnNewProject set, the client selector is left with no choice (-1), while the
    // task selector still points at T3.
    EXPECT_EQ(frm.AccountRows->cboClient->ItemIndex(), -1);
    EXPECT_EQ(tasks->Cell(tasks->ItemIndex(), IDColumn()), "T3");
    QTest::keyClick(tasks, Qt::Key_Escape);

    // Escape leaves the cell as it was; the blank row clears it.
    SelectCell(frm.sgTimesheet, 0, 2);
    TAccountCombo* clients = frm.AccountRows->cboClient;
    clients->SetItemIndex(FindListIndex(QStringLiteral("C3"), clients));
    QTest::keyClick(clients, Qt::Key_Escape);
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 2), "Birch");
    SelectCell(frm.sgTimesheet, 0, 2);
    // Choosing the blank entry and leaving through SelectorExit empties the cell. Escape, by
    // contrast, keeps "Birch".
    clients->SetItemIndex(0);
    frm.SelectorExit(clients);
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 2), "");
}

TEST_F(TimeSheetWindowTest, PickingAnotherDateLoadsItsWeekOnce)
{
    TfrmTimeSheet frm(win.get());
    // Added after the dialog loaded its week, so the record only shows once another week is
    // loaded.
    AddCharge("2024-03-12 09:00:00.000", "2024-03-12 12:00:00.000", "C3", "P3", "T4", "");

    // Picked from the calendar: loaded at once, and leaving the picker does not load again.
    frm.dtpWeekStart->setDate(QDate(2024, 3, 14));
    frm.dtpCloseUp();
    EXPECT_EQ(frm.dte, QDate(2024, 3, 11));
    EXPECT_EQ(frm.dtpWeekStart->date(), QDate(2024, 3, 11));
    EXPECT_EQ(frm.sgTimesheet->RowCells(1)[Sheet::FirstDay + 1], "3");
    Type(frm.sgTimesheet, Sheet::Comment, 1, "typed");
    // Leaving the picker after a close-up does not reload, so the typed comment survives and no
    // question is asked.
    frm.dtpExit();
    EXPECT_EQ(frm.sgTimesheet->Cell(Sheet::Comment, 1), "typed");
    EXPECT_TRUE(env.messages.empty());

    // Typed and left: the grid was changed, so the question comes first; No drops the change.
    frm.dtpKeyPress();
    frm.dtpWeekStart->setDate(QDate(2024, 3, 5));
    env.answers = {Btn::No};
    frm.dtpExit();
    EXPECT_EQ(env.messageTexts(), QStringList{"Time sheet has been modified, save now?"});
    EXPECT_EQ(frm.dte, QDate(2024, 3, 4));
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 1), "Acme");
    // Answering No saved nothing: the three seeded records plus the one added above.
    EXPECT_EQ(ReadTimeRows().size(), 4u);
}

TEST_F(TimeSheetWindowTest, AFailedSaveOnChangingTheWeekKeepsTheGrid)
{
    TfrmTimeSheet frm(win.get());
    // The row names a project that has no record, so it is saved with an empty project ID, the
    // save succeeds, and the week changes.
    Type(frm.sgTimesheet, 1, 5, "No such project");
    Type(frm.sgTimesheet, Sheet::FirstDay, 5, "2");
    frm.dtpWeekStart->setDate(QDate(2024, 3, 14));
    env.answers = {Btn::Yes};
    frm.dtpCloseUp();
    // The name has no record: an empty ID, so the row books on no project; the week stays.
    EXPECT_EQ(frm.dte, QDate(2024, 3, 11));
    Type(frm.sgTimesheet, 0, 1, "C9 Ltd");
    Type(frm.sgTimesheet, Sheet::FirstDay, 1, "1");
    // With IDs in the first column, "C9 Ltd" is checked as a client ID. It has no record, so the
    // save fails. The week, the picker date and the modified grid all stay as they were.
    Config->IDsInFirstColumn = true;  // now the cell is an ID without a record
    frm.dtpWeekStart->setDate(QDate(2024, 3, 20));
    env.messages.clear();
    env.answers = {Btn::Yes};
    frm.dtpCloseUp();
    EXPECT_EQ(env.messageTexts(),
              (QStringList{"Time sheet has been modified, save now?", "C9 Ltd is not a valid Client."}));
    EXPECT_EQ(frm.dte, QDate(2024, 3, 11));
    EXPECT_EQ(frm.dtpWeekStart->date(), QDate(2024, 3, 11));
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 1), "C9 Ltd");
    EXPECT_TRUE(frm.sgTimesheet->Modified);
}

TEST_F(TimeSheetWindowTest, ClosingAChangedGridAsksAndYesSaves)
{
    struct Case {
        int answer;
        size_t records;
    };
    // Clearing Birch's Sunday cell removes its only record when Yes saves, leaving Monday's two.
    // Answering No keeps all three. Either answer closes the window.
    for (const Case c : {Case{Btn::No, 3u}, Case{Btn::Yes, 2u}}) {  // Monday's two records stay
        TfrmTimeSheet frm(win.get());
        frm.show();
        Type(frm.sgTimesheet, Sheet::FirstDay + 6, 2, "");  // Birch's Sunday goes
        env.messages.clear();
        env.answers = {c.answer};
        frm.mnuExit->trigger();
        EXPECT_EQ(env.messageTexts(), QStringList{"Time sheet has been modified, save now?"});
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(ReadTimeRows().size(), c.records) << c.answer;
    }
}

TEST_F(TimeSheetWindowTest, RowsAreAddedAfterAndDeletedAtTheSelection)
{
    TfrmTimeSheet frm(win.get());
    SelectCell(frm.sgTimesheet, Sheet::FirstDay, 1);
    // The new blank row goes in after the selected row 1, so Birch moves from row 2 to row 3.
    frm.AddRowClick();
    EXPECT_EQ(frm.sgTimesheet->RowCount(), 12);
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 2), "");
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 3), "Birch");

    SelectCell(frm.sgTimesheet, Sheet::FirstDay, 11);
    // Deleting the last row (11) moves the selection up to row 10.
    frm.DeleteRowClick();
    EXPECT_EQ(frm.sgTimesheet->RowCount(), 11);
    EXPECT_EQ(frm.ARow, 10);  // the last row went: the selection moves up
    SelectCell(frm.sgTimesheet, Sheet::FirstDay, 1);
    // Deleting row 1 removes Acme, so the inserted blank row moves up to 1 and Birch to 2.
    frm.DeleteRowClick();
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 1), "");
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 2), "Birch");
    EXPECT_EQ(frm.sgTimesheet->Cell(0, 0), "Client");  // the title row stays
    EXPECT_TRUE(frm.sgTimesheet->Modified);
}

TEST_F(TimeSheetWindowTest, ProjectAndTaskManagersAreForAdministratorsOnReadOnlyData)
{
    TfrmTimeSheet frm(win.get());
    // Level 'U' on read-only data refuses both managers with the same message.
    SecurityScope security('U');
    Config->DataReadOnly = true;
    frm.mnuManageProjects->trigger();
    frm.mnuManageTasks->trigger();
    EXPECT_EQ(env.messageTexts(), (QStringList{"Only administrators may view this table.",
                                               "Only administrators may view this table."}));
    env.messages.clear();
    // Allowed, the manager itself opens (and is closed here at once).
    QStringList opened;
    // A fresh modal handler is set up before each trigger. It records the dialog's title and
    // rejects it, so the test does not block on a modal loop.
    const auto closeManager = [&] {
        IfModal<QDialog>([&](QDialog* dlg) {
            opened << dlg->windowTitle();
            dlg->reject();
        });
    };
    Config->SecurityLevel = QLatin1Char('A');
    closeManager();
    frm.mnuManageClients->trigger();
    closeManager();
    frm.mnuManageProjects->trigger();
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(opened, (QStringList{"Manage Clients", "Manage Projects"}));
}

TEST(TimeSheetCommand, RefusedWhilePunchedIn)
{
    // Builds the main window from scratch, without the fixture, so the timesheet command is
    // reached through the clock panel's menu.
    TestEnv env;
    Config->LoginID = QStringLiteral("alice");
    AddProject("P1", "Website");
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    auto* panel = w.findChild<TClockPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->mnuTimesheetEntry->isEnabled());

    // Punched out the window opens (and is closed here).
    QString opened;
    IfModal<TfrmTimeSheet>([&](TfrmTimeSheet* frm) {
        opened = frm->objectName();
        frm->reject();
    });
    panel->mnuTimesheetEntry->trigger();
    EXPECT_EQ(opened, "frmTimeSheet");

    SelectByID(panel->AccountRows->cboProject, QStringLiteral("P1"));
    // Punching in on project P1 puts the panel in the punched-in state, in which the command only
    // shows the message.
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_TRUE(panel->IsPunchedIn());
    env.messages.clear();
    panel->mnuTimesheetEntry->trigger();
    EXPECT_EQ(env.messageTexts(), QStringList{"You must punch out before accessing the timesheet entry screen."});
}

TEST_F(TimeSheetWindowTest, OpensWhollyOnTheScreenBesideAClockInTheTopLeftCorner)
{
    // With the clock window in the top-left corner, the timesheet must still lie wholly inside the
    // primary screen's available area.
    win->move(0, 0);
    TfrmTimeSheet frm(win.get());
    frm.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(QRect(frm.pos(), frm.size()))) << frm.x() << "," << frm.y();
}

TEST_F(TimeSheetWindowTest, PrintedRowsAreShownReadOnlyAndTheRestIsSaved)
{
    // Marks the Sunday "review" record as printed. With an administrator level and
    // AllowPrintedEdits off, its row is then shown read-only.
    const qint64 printed =
        ScalarSql(DM->Db(), "SELECT ID FROM TimeHist WHERE Comments='review'").toLongLong();
    ExecSql(DM->Db(), "UPDATE TimeHist SET Printed=TRUE WHERE ID=?", {printed});
    SecurityScope admin(QLatin1Char('A'));
    Config->AllowPrintedEdits = false;
    const TimeRow billed = ReadTimeRow(printed);

    TfrmTimeSheet frm(win.get());
    frm.show();
    ASSERT_EQ(frm.sgTimesheet->Cell(Sheet::Comment, 2), "review");
    Shoot(&frm, "timesheet_printed_row.png");
    const QAbstractItemModel* m = frm.sgTimesheet->model();
    // Model row 1 is grid row 2, Birch's row. It is neither editable nor its comment, and a
    // foreground colour is set to grey it.
    EXPECT_FALSE(m->flags(m->index(1, Sheet::FirstDay + 6)) & Qt::ItemIsEditable) << "the printed row";
    EXPECT_FALSE(m->flags(m->index(1, Sheet::Comment)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->index(1, 0).data(Qt::ForegroundRole).isValid()) << "shown greyed";
    EXPECT_TRUE(m->flags(m->index(0, Sheet::FirstDay)) & Qt::ItemIsEditable) << "an unprinted row";

    Type(frm.sgTimesheet, Sheet::FirstDay + 6, 2, "7");
    EXPECT_EQ(frm.sgTimesheet->Cell(Sheet::FirstDay + 6, 2), "2.5") << "typing into it changes nothing";
    // A 3 on Acme's Tuesday makes a new record. The save runs without messages and leaves the
    // printed record's times, comment and flag as they were.
    Type(frm.sgTimesheet, Sheet::FirstDay + 1, 1, "3");
    QTest::mouseClick(frm.btnSave, Qt::LeftButton);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();
    const TimeRow kept = ReadTimeRow(printed);
    EXPECT_EQ(std::tuple(kept.start, kept.end, kept.comments, kept.printed),
              std::tuple(billed.start, billed.end, billed.comments, billed.printed));
    EXPECT_EQ(ClosedTimeRows().size(), 4u) << "the new Tuesday record beside the week's three";
}

TEST_F(TimeSheetWindowTest, PrintedRowsStayEditableWhereTheFirmAllowsIt)
{
    // The same printed record stays editable once AllowPrintedEdits is on.
    ExecSql(DM->Db(), "UPDATE TimeHist SET Printed=TRUE WHERE Comments='review'");
    SecurityScope admin(QLatin1Char('A'));
    Config->AllowPrintedEdits = true;
    TfrmTimeSheet frm(win.get());
    const QAbstractItemModel* m = frm.sgTimesheet->model();
    EXPECT_TRUE(m->flags(m->index(1, Sheet::FirstDay + 6)) & Qt::ItemIsEditable);
}
