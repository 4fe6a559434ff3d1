/*
 * Tests TClockPanel, the time-clock panel inside the main window, through ClockFixture members and
 * helpers such as panel, win, clockMenu, env, Choose, MakeWindow and the time-row readers. The
 * tests act as a user would. They choose rows in the client, project and task selectors, click In
 * and Out, type into fields and trigger menu actions. They then check Config's current IDs, the
 * selectors, the menus, the window caption, the time records and the text files the panel writes.
 * FakeClock fixes the time so that punch times and totals are exact. Several tests change Config
 * and then call RefreshControls or MakeWindow, because the panel only picks up settings when it
 * refreshes or is built.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ClockFixture.h"
#include "base/Clock.h"
#include "security/Secure.h"
#include "ui/fAddField.h"
#include "WindowTest.h"
#include <QTimer>
#include <functional>

namespace {
// Layout requests travel up one parent per round.
void Settle()
{
    // Four rounds are enough for the nesting used here. Widgets nested deeper under the panel
    // might still hold old positions after Settle.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

template <typename T>
T* Find(QWidget* w, const char* name)
{
    // A missing child is recorded as a test failure, but null is still returned, so callers must
    // not use the result blindly.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Selectors in the order their tab stops are visited from the date picker.
QStringList SelectorTabOrder(TClockPanel* p)
{
    // Walks the focus chain from DateEdit1 until it comes back round or 40 steps pass. Only the
    // three selector names are kept, so other controls between them do not matter.
    QStringList seen;
    QWidget* w = p->DateEdit1;
    for (int i = 0; i < 40; ++i) {
        w = w->nextInFocusChain();
        if (w == p->DateEdit1)
            break;
        if (w->objectName() == QLatin1String("cboClient") || w->objectName() == QLatin1String("cboProject") ||
            w->objectName() == QLatin1String("cboTask"))
            seen << w->objectName();
    }
    return seen;
}
}  // namespace

using ClockPanelTest = ClockFixture;

TEST_F(ClockPanelTest, EveryControlIsThereByNameWithAccessibleNames)
{
    panel->RefreshControls();
    // Every control must be reachable by its object name.
    for (const char* name : {"DateEdit1", "spBox", "cboClient", "lblClient", "btnNewClient", "cboProject", "lblProject",
                             "btnNewProject", "cboTask", "lblTask", "btnNewTask", "cboItem", "lbItem", "cboNumItems",
                             "lbAmount", "btnExpenses", "spDivider", "edtIn", "btnIn", "lblComments", "cboComments",
                             "btnPause", "edtOut", "btnOut", "edtTimeSpent", "edtProjTotal", "edtDayTotal"})
        EXPECT_NE(panel->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // These controls must carry a non-empty accessible name.
    for (const char* name : {"DateEdit1", "cboClient", "cboProject", "cboTask", "cboItem", "cboNumItems", "edtIn",
                             "edtOut", "cboComments", "edtTimeSpent", "edtProjTotal", "edtDayTotal", "btnPause"})
        EXPECT_FALSE(panel->findChild<QWidget*>(QString::fromLatin1(name))->accessibleName().isEmpty()) << name;
    EXPECT_EQ(panel->btnIn->toolTip(), QStringLiteral("Start billing"));
    EXPECT_EQ(panel->btnOut->toolTip(), QStringLiteral("Stop billing"));
    EXPECT_EQ(panel->AccountRows->btnNewTask->toolTip(), QStringLiteral("New task"));
    EXPECT_EQ(panel->edtDayTotal->toolTip(), QStringLiteral("Total time spent on this project today"));
    // The amount box offers 01 to 10.
    ASSERT_EQ(panel->cboNumItems->count(), 10);
    EXPECT_EQ(panel->cboNumItems->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(panel->cboNumItems->itemText(9), QStringLiteral("10"));
    // Clock menu in its order.
    QStringList names;
    // Separators become "-" so that the expected list shows where they sit between the actions.
    for (QAction* a : clockMenu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names, (QStringList{"mnuRecentAccountsItem", "mnuPunchIn", "mnuPunchOut", "mnuCancelTimeCharge",
                                  "mnuEditLastTimeCharge", "mnuPreviousAccount", "mnuAddHours", "mnuTimesheetEntry", "-",
                                  "mnuPause", "mnuBreakForLunch", "mnuDayPunch", "mnuHolidayPunch", "mnuSickdayPunch",
                                  "-", "mnuClearFields"}));
    // Editing the last charge and pausing both start disabled on a fresh panel.
    EXPECT_FALSE(panel->mnuEditLastTimeCharge->isEnabled());
    EXPECT_FALSE(panel->mnuPause->isEnabled());
    EXPECT_EQ(panel->mnuTimesheetEntry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(panel->mnuPause->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
}

TEST_F(ClockPanelTest, NamesFirstStillSelectsAndRestoresByID)
{
    // idColumn and nameColumn say where the ID and the description sit in the project list for
    // each setting.
    struct Case {
        bool idsFirst;
        int idColumn, nameColumn;
    };
    for (const Case& c : {Case{false, 2, 0}, Case{true, 0, 2}}) {
        SCOPED_TRACE(c.idsFirst);
        Config->IDsInFirstColumn = c.idsFirst;
        Config->CurrentProject = QStringLiteral("P2");
        Config->CurrentClient = QStringLiteral("C2");
        Config->CurrentTask = QStringLiteral("T3");
        // The window is rebuilt after the setting changes, so the lists are filled in the new
        // column order.
        MakeWindow();
        // RestoreClock selects the rows whose IDs are saved in Config->CurrentProject,
        // CurrentClient and CurrentTask.
        panel->RestoreClock();
        const int row = panel->AccountRows->cboProject->ItemIndex();
        // Row 0 is the blank row, so a real selection is above 0.
        ASSERT_GT(row, 0);
        EXPECT_EQ(panel->AccountRows->cboProject->Cell(row, c.idColumn), QStringLiteral("P2"));
        // Ledger is P2's description in the fixture's data.
        EXPECT_EQ(panel->AccountRows->cboProject->Cell(row, c.nameColumn), QStringLiteral("Ledger"));
        // The closed box shows column 0: the name when names come first.
        EXPECT_EQ(panel->AccountRows->cboProject->currentText(), c.idsFirst ? QStringLiteral("P2") : QStringLiteral("Ledger"));
        EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P2"));
        EXPECT_EQ(panel->SelectedClientID(), QStringLiteral("C2"));
        EXPECT_EQ(panel->SelectedTaskID(), QStringLiteral("T3"));
        // A refresh keeps the selection.
        panel->RefreshControls();
        EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P2"));
    }
}

TEST_F(ClockPanelTest, RanksOrderRowsAndTabOrder)
{
    struct Case {
        int client, project, task;
        QStringList order;
    };
    // Ranks 1 to 3 give the top-to-bottom order of the rows. For example, client 3, project 1 and
    // task 2 gives the order project, task, client.
    const Case cases[] = {
        {1, 2, 3, {"cboClient", "cboProject", "cboTask"}},
        {3, 1, 2, {"cboProject", "cboTask", "cboClient"}},
        {2, 3, 1, {"cboTask", "cboClient", "cboProject"}},
    };
    // The window is shown so that the layout produces real positions.
    win->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order.join(',').toStdString());
        Config->ClientRank = c.client;
        Config->ProjRank = c.project;
        Config->TaskRank = c.task;
        panel->RefreshControls();
        Settle();
        QStringList byTop;
        std::vector<QWidget*> rows{panel->AccountRows->cboClient, panel->AccountRows->cboProject, panel->AccountRows->cboTask};
        // The selectors are sorted by their top edge within the panel, which gives the order on
        // screen.
        std::sort(rows.begin(), rows.end(),
                  [this](QWidget* a, QWidget* b) { return a->mapTo(panel, QPoint()).y() < b->mapTo(panel, QPoint()).y(); });
        for (QWidget* w : rows)
            byTop << w->objectName();
        EXPECT_EQ(byTop, c.order);
        // The tab stops must follow the same order as the rows on screen.
        EXPECT_EQ(SelectorTabOrder(panel), c.order);
        // Labels and new-record buttons travel with their selectors.
        EXPECT_EQ(panel->AccountRows->btnNewProject->mapTo(panel, QPoint()).y() / 10,
                  panel->AccountRows->cboProject->mapTo(panel, QPoint()).y() / 10);
        // The button check above compares the tops divided by 10, so button and box only need to
        // fall in the same 10-pixel band. Here the label's top must be above the box's top.
        EXPECT_LT(panel->AccountRows->lblProject->mapTo(panel, QPoint()).y(), panel->AccountRows->cboProject->mapTo(panel, QPoint()).y());
    }
}

TEST_F(ClockPanelTest, HiddenRowsCloseUpAndTheBoxShrinks)
{
    win->show();
    panel->RefreshControls();
    Settle();
    // These are measurements with every row visible. The later checks are offsets from them.
    const int fullBox = panel->spBox->height();
    const int itemTop = panel->cboItem->mapTo(panel, QPoint()).y();
    const int inTop = panel->edtIn->mapTo(panel, QPoint()).y();
    // The height of one account row is taken as the distance from the project box down to the task
    // box in the default order.
    const int rowStep = panel->AccountRows->cboTask->mapTo(panel, QPoint()).y() - panel->AccountRows->cboProject->mapTo(panel, QPoint()).y();
    ASSERT_GT(rowStep, 0);

    // Task row of rank 2 hidden: the row of rank 3 takes its place, everything below moves up a row.
    Config->ClientRank = 1;
    Config->TaskRank = 2;
    Config->ProjRank = 3;
    // Task is hidden at rank 2, so project at rank 3 must sit directly below client, one rowStep
    // down.
    Config->TaskVis = false;
    panel->RefreshControls();
    Settle();
    EXPECT_FALSE(panel->AccountRows->cboTask->isVisible());
    EXPECT_FALSE(panel->AccountRows->btnNewTask->isVisible());
    EXPECT_FALSE(panel->AccountRows->lblTask->isVisible());
    EXPECT_EQ(panel->AccountRows->cboProject->mapTo(panel, QPoint()).y(), panel->AccountRows->cboClient->mapTo(panel, QPoint()).y() + rowStep);
    EXPECT_EQ(panel->cboItem->mapTo(panel, QPoint()).y(), itemTop - rowStep);
    EXPECT_EQ(panel->edtIn->mapTo(panel, QPoint()).y(), inTop - rowStep);
    // The outer box spBox shrinks by exactly one row.
    EXPECT_EQ(panel->spBox->height(), fullBox - rowStep);

    // All three optional rows off: three rows shorter, the expense button goes with the item row.
    Config->ItemVis = false;
    Config->ClientVis = false;
    panel->RefreshControls();
    Settle();
    // With the item row hidden, its expense button, amount box and amount label go as well.
    EXPECT_FALSE(panel->btnExpenses->isVisible());
    EXPECT_FALSE(panel->cboNumItems->isVisible());
    EXPECT_FALSE(panel->lbAmount->isVisible());
    EXPECT_FALSE(panel->AccountRows->cboClient->isVisible());
    EXPECT_TRUE(panel->AccountRows->cboProject->isVisible());
    // The task, item and client rows are all off, so the box is three row heights shorter. The
    // item row counts as one account row here.
    EXPECT_EQ(panel->spBox->height(), fullBox - 3 * rowStep);
    EXPECT_EQ(panel->edtIn->mapTo(panel, QPoint()).y(), inTop - 3 * rowStep);
    // The In/Out area stays usable.
    EXPECT_TRUE(panel->btnIn->isVisible());
    EXPECT_TRUE(panel->edtIn->isEnabled());

    // Back on: all rows again, at their old places.
    Config->ItemVis = Config->ClientVis = Config->TaskVis = true;
    panel->RefreshControls();
    Settle();
    // With every row on again, the box returns to its full height.
    EXPECT_EQ(panel->spBox->height(), fullBox);
}

TEST_F(ClockPanelTest, ProjectChangeRules)
{
    panel->RestoreClock();
    // Choosing a project stores its ID in Config->CurrentProject.
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P1"));
    Choose(panel->AccountRows->cboProject, QStringLiteral("P2"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P2"));
    // The project that was current before the change is kept in sLastProject.
    EXPECT_EQ(panel->Commands().sLastProject, QStringLiteral("P1"));
    // The same project again changes nothing.
    Choose(panel->AccountRows->cboProject, QStringLiteral("P2"));
    EXPECT_EQ(panel->Commands().sLastProject, QStringLiteral("P1"));

    // ClearFieldsOnNewProject empties task, client, item, amount and comment; the new
    // project then brings its own client.
    Config->ClearFieldsOnNewProject = true;
    panel->SelectClient(QStringLiteral("C2"));
    panel->SelectTask(QStringLiteral("T3"));
    panel->SelectItem(QStringLiteral("I1"));
    panel->SelectAmount(QStringLiteral("03"));
    panel->SetCommentText(QStringLiteral("notes"));
    // C3 is P3's own client. The C2 chosen above is replaced, while task, item, amount and comment
    // stay empty.
    Choose(panel->AccountRows->cboProject, QStringLiteral("P3"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P3"));
    EXPECT_EQ(panel->SelectedClientID(), QStringLiteral("C3"));
    EXPECT_EQ(panel->SelectedItemID(), QString());
    EXPECT_EQ(panel->AmountText(), QString());
    EXPECT_EQ(panel->CommentText(), QString());
    EXPECT_EQ(panel->SelectedTaskID(), QString());
}

TEST_F(ClockPanelTest, ProjectLockAndPunchOutOnNewProject)
{
    // The clock is fixed at 9:00 so that record times are known.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_TRUE(panel->IsPunchedIn());
    // Punching in opened exactly one record.
    EXPECT_EQ(OpenRecords(), 1);
    // Locked while punched in.
    EXPECT_FALSE(panel->AccountRows->cboProject->isEnabled());
    // The panel's logic reports the same lock as the widget.
    EXPECT_FALSE(panel->Logic().ProjectSelectorEnabled());

    // With PunchOutOnNewProject the selector is free and a change closes the charge first.
    Config->PunchOutOnNewProject = true;
    // RefreshControls picks up the changed setting and unlocks the selector.
    panel->RefreshControls();
    EXPECT_TRUE(panel->AccountRows->cboProject->isEnabled());
    // Half an hour passes, so the charge that gets closed has a length.
    clock.advanceSecs(1800);
    Choose(panel->AccountRows->cboProject, QStringLiteral("P2"));
    EXPECT_EQ(OpenRecords(), 0);
    // The closed record belongs to P1, the project before the change.
    EXPECT_EQ(ClosedTimeRows().at(0).project, QStringLiteral("P1"));
    EXPECT_FALSE(panel->IsPunchedIn());
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P2"));
}

TEST_F(ClockPanelTest, TaskChangeSelectsItsProjectAndClient)
{
    panel->RestoreClock();
    // The task list holds the current project's tasks.
    Config->CurrentProject.clear();
    // CurrentProject was cleared just before this, so choosing P2 counts as a change and fills the
    // task list with P2's tasks.
    Choose(panel->AccountRows->cboProject, QStringLiteral("P2"));
    ASSERT_GE(FindListIndex(QStringLiteral("T3"), panel->AccountRows->cboTask), 0);
    // The client and project selections are emptied, so the task choice alone must restore both.
    panel->SelectClient(QString());
    panel->AccountRows->cboProject->SetItemIndex(-1);
    Choose(panel->AccountRows->cboTask, QStringLiteral("T3"));
    EXPECT_EQ(Config->CurrentTask, QStringLiteral("T3"));
    // The task's project P2 and that project's client C2 are selected again.
    EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P2"));
    EXPECT_EQ(panel->SelectedClientID(), QStringLiteral("C2"));
}

TEST_F(ClockPanelTest, ClientChangeLimitsProjects)
{
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    // Choosing C2 refills the project list with only C2's projects.
    Choose(panel->AccountRows->cboClient, QStringLiteral("C2"));
    // P1 belongs to C1: gone from the list, so nothing is selected and there is no current project.
    EXPECT_LT(FindListIndex(QStringLiteral("P1"), panel->AccountRows->cboProject), 0);
    EXPECT_GE(FindListIndex(QStringLiteral("P2"), panel->AccountRows->cboProject), 0);
    EXPECT_EQ(panel->SelectedProjectID(), QString());
    EXPECT_EQ(Config->CurrentProject, QString());
    // The client change is stored even though it cleared the project.
    EXPECT_EQ(Config->CurrentClient, QStringLiteral("C2"));
}

TEST_F(ClockPanelTest, CtrlMinusSwapsBackAndForth)
{
    panel->RestoreClock();
    win->show();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    Choose(panel->AccountRows->cboProject, QStringLiteral("P3"));
    // Ctrl+Minus on the project box goes back to the previous project, P1.
    QTest::keyClick(panel->AccountRows->cboProject, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P1"));
    EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P1"));
    // Pressed from the In field, it swaps back to P3, so the shortcut works outside the project
    // box too.
    QTest::keyClick(panel->edtIn, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P3"));
    EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P3"));

    // Not while the last charge is being edited.
    win->setWindowTitle(QStringLiteral("* Time Charge Edit Mode *"));
    // Setting only the caption is enough to block the swap, so the panel recognises edit mode from
    // the window title.
    QTest::keyClick(panel->AccountRows->cboProject, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P3"));
}

TEST_F(ClockPanelTest, PreviousAccountMenuRefusesWhilePunchedIn)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    Choose(panel->AccountRows->cboProject, QStringLiteral("P2"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_TRUE(panel->IsPunchedIn());
    // While a charge is open, asking for the previous account is refused with the punch-out
    // message, and P2 stays current.
    panel->Commands().PreviousAccount(true);
    EXPECT_TRUE(env.sawMessage(QStringLiteral("You have not punched out of the current project.")));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P2"));
}

TEST_F(ClockPanelTest, DateEditModeCaption)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    // RestoreClock starts the totals timer.
    ASSERT_TRUE(panel->tmrUpdate.isActive());
    // A value in the time-spent box, which entering date edit mode must clear.
    panel->edtTimeSpent->setText(QStringLiteral("00:10:00"));
    // A day before the clock's date, so DateEditDone enters date edit mode.
    panel->DateEdit1->setDate(QDate(2024, 3, 3));
    panel->Commands().DateEditDone();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("* Date Edit Mode *"));
    EXPECT_FALSE(panel->tmrUpdate.isActive());
    EXPECT_TRUE(panel->edtTimeSpent->text().isEmpty());
    // Going back to the clock's day leaves the mode, restores the plain caption and restarts the
    // timer.
    panel->DateEdit1->setDate(QDate(2024, 3, 4));
    panel->Commands().DateEditDone();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Hourvane"));
    EXPECT_TRUE(panel->tmrUpdate.isActive());

    // With a forced login the normal caption carries the login.
    Config->ForceLogin = true;
    // RestoreCaption rebuilds the caption once ForceLogin is on.
    panel->Commands().RestoreCaption();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Hourvane - alice"));
}

TEST_F(ClockPanelTest, ClearFieldsLeavesTheOpenRecord)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_TRUE(panel->IsPunchedIn());
    // Clear Fields empties the form, and the panel no longer counts as punched in.
    panel->mnuClearFields->trigger();
    EXPECT_TRUE(panel->edtIn->text().isEmpty());
    EXPECT_FALSE(panel->IsPunchedIn());
    EXPECT_EQ(panel->SelectedProjectID(), QString());
    // The amount box resets to "0", not to empty.
    EXPECT_EQ(panel->AmountText(), QStringLiteral("0"));
    // The record opened by the punch is still open in the database.
    EXPECT_EQ(OpenRecords(), 1);
}

TEST_F(ClockPanelTest, TypedTimesNeedManualEdits)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    win->show();
    // The window is made active so that moving focus really sends a focus-out to the field.
    QApplication::setActiveWindow(win.get());
    // The field refuses typing when manual edits are off; a typed change is undone on leaving.
    Config->AllowManualTimeEdits = false;
    // The field is enabled by hand so that the keystrokes reach it even with edits off.
    panel->edtIn->setEnabled(true);
    panel->edtIn->setFocus();
    QTest::keyClicks(panel->edtIn, QStringLiteral("8:00"));
    // Moving focus away starts the check that runs on leaving the field.
    panel->btnIn->setFocus();
    Settle();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Cannot manually enter time.")));
    // The typed text is undone and no record is opened.
    EXPECT_TRUE(panel->edtIn->text().isEmpty());
    EXPECT_EQ(OpenRecords(), 0);

    // Allowed: leaving the field punches in at the typed time.
    Config->AllowManualTimeEdits = true;
    // Refresh so that the panel uses the changed setting.
    panel->RefreshControls();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    panel->edtIn->setFocus();
    QTest::keyClicks(panel->edtIn, QStringLiteral("8:15"));
    QTest::keyClick(panel->edtIn, Qt::Key_Return);  // Enter moves on, which leaves the field
    Settle();
    EXPECT_NE(QApplication::focusWidget(), panel->edtIn);
    EXPECT_EQ(OpenRecords(), 1);
    // The new record starts at the typed 8:15 on the clock's day.
    EXPECT_TRUE(ReadTimeRows().at(0).start.endsWith(QStringLiteral("08:15:00.000")));
}

TEST_F(ClockPanelTest, NewRecordButtonsRefuseUserLevel)
{
    // A local TSecure with security on is put into the global Secure pointer. The pointer is reset
    // to null before the checks, so it is never left pointing at an object that dies with the
    // test.
    TSecure secure;
    secure.Security = true;
    Secure = &secure;
    Config->SecurityLevel = QLatin1Char('U');
    panel->RestoreClock();
    QTest::mouseClick(panel->AccountRows->btnNewProject, Qt::LeftButton);
    QTest::mouseClick(panel->AccountRows->btnNewTask, Qt::LeftButton);
    QTest::mouseClick(panel->AccountRows->btnNewClient, Qt::LeftButton);
    Secure = nullptr;
    // Each button gives its own refusal, in click order.
    EXPECT_EQ(env.messageTexts(),
              (QStringList{"You lack permission to add projects.", "You lack permission to add tasks.",
                           "You lack permission to add clients."}));
}

TEST_F(ClockPanelTest, QuickPunchMenusFollowTheLists)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    // With IDs first, the menu captions are the IDs.
    Config->IDsInFirstColumn = true;
    MakeWindow();
    panel->RestoreClock();
    QMenu* projects = panel->ProjectQuickPunchMenu();
    ASSERT_NE(projects, nullptr);
    const QStringList captions = OpenMenu(projects);
    // The captions are column 0 of the project list, with the blank row first.
    EXPECT_EQ(captions, (QStringList{"", "P1", "P2", "P3"}));

    // A project entry punches out of the running charge and into the chosen project.
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    clock.advanceSecs(600);
    // Entry 2 is P2, because entry 0 is the blank row.
    projects->actions().at(2)->trigger();
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P2"));
    // The running P1 charge is closed and a new open one belongs to P2, two records in all.
    EXPECT_EQ(OpenTimeRows().at(0).project, QStringLiteral("P2"));
    EXPECT_EQ(ReadTimeRows().size(), 2u);
    // The task menu now lists P2's tasks.
    const QStringList tasks = OpenMenu(panel->TaskQuickPunchMenu());
    // The blank row is followed by P2's only task.
    EXPECT_EQ(tasks, (QStringList{"", "T3"}));
}

TEST_F(ClockPanelTest, QuickPunchMenusHoldEveryRowOfTheirSelectorWhenOpened)
{
    // The ampersand in this description checks how captions treat it.
    AddProject("P4", "R&D");
    // Column 0 of every row in list order, the blank row first; "&" shown as itself.
    auto rows = [](const TAccountCombo* c) {
        QStringList l;
        // A single "&" in a QAction's text marks a shortcut key, so the expected captions double
        // it to show the character itself.
        for (int r = 0; r < c->RowCount(); ++r)
            l << QString(c->Cell(r, 0)).replace(QStringLiteral("&"), QStringLiteral("&&"));
        return l;
    };
    for (bool idsFirst : {false, true}) {
        SCOPED_TRACE(idsFirst ? "IDs first" : "descriptions first");
        Config->IDsInFirstColumn = idsFirst;
        Config->CurrentProject.clear();
        MakeWindow();
        panel->RestoreClock();
        // Nothing is built while nobody looks.
        EXPECT_TRUE(panel->ProjectQuickPunchMenu()->actions().isEmpty());
        EXPECT_TRUE(panel->TaskQuickPunchMenu()->actions().isEmpty());

        // The blank row plus the four projects P1 to P4.
        ASSERT_EQ(panel->AccountRows->cboProject->RowCount(), 5);
        EXPECT_EQ(OpenMenu(panel->ProjectQuickPunchMenu()), rows(panel->AccountRows->cboProject));
        ASSERT_EQ(panel->AccountRows->cboTask->RowCount(), 5);
        EXPECT_EQ(OpenMenu(panel->TaskQuickPunchMenu()), rows(panel->AccountRows->cboTask));
        // Opened again unchanged, the menu keeps its entries rather than making them anew.
        const QAction* first = panel->ProjectQuickPunchMenu()->actions().value(1);
        // first holds the action at index 1 from the previous opening. Reopening with the lists
        // unchanged must keep that same object.
        OpenMenu(panel->ProjectQuickPunchMenu());
        EXPECT_EQ(panel->ProjectQuickPunchMenu()->actions().value(1), first);

        // Lists refilled since are what the next opening shows.
        Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
        // Choosing C2 refills the project list, and the next opening must show the new rows.
        Choose(panel->AccountRows->cboClient, QStringLiteral("C2"));
        EXPECT_EQ(OpenMenu(panel->ProjectQuickPunchMenu()), rows(panel->AccountRows->cboProject));
        EXPECT_EQ(panel->AccountRows->cboProject->RowCount(), 3);  // blank, Ledger and R&D of no client
        // The task menu follows the task list as it was refilled after choosing P1.
        EXPECT_EQ(OpenMenu(panel->TaskQuickPunchMenu()), rows(panel->AccountRows->cboTask));
    }
}

TEST_F(ClockPanelTest, PunchInAddsRecentAccountAndMenuSelects)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    // The menu is built first, so the punch-in adds its entry to it.
    panel->BuildRecentAccountsMenu();
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    panel->SelectClient(QStringLiteral("C1"));
    panel->SelectTask(QStringLiteral("T2"));
    // Punching in records the client, project and task as one recent account.
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_EQ(panel->RecentAccountsMenu()->actions().size(), 1);
    QFile f(Config->RecentAccountsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each account takes one line: client, project and task separated by tabs.
    EXPECT_EQ(f.readAll(), QByteArray("C1\tP1\tT2\n"));

    // Choosing the entry selects only: no punch, no project change.
    panel->Commands().ClearFields();
    panel->RecentAccountsMenu()->actions().first()->trigger();
    EXPECT_EQ(panel->SelectedClientID(), QStringLiteral("C1"));
    EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P1"));
    EXPECT_EQ(panel->SelectedTaskID(), QStringLiteral("T2"));
    // Still one open record: the earlier punch's record stays open, and choosing the entry adds
    // none.
    EXPECT_EQ(OpenRecords(), 1);
}

TEST_F(ClockPanelTest, EleventhRecentAccountDropsTheOldestEntry)
{
    panel->BuildRecentAccountsMenu();
    // Eleven different accounts, P1 to P11, each with no task.
    for (int i = 1; i <= 11; ++i)
        panel->AddRecentAccount(QStringLiteral("C1"), QStringLiteral("P%1").arg(i), QString());
    const auto entries = panel->RecentAccountsMenu()->actions();
    ASSERT_EQ(entries.size(), 10);
    // Each entry's data holds the same tab-separated line as the file. The oldest, P1, is gone, so
    // P2 is first and P11 last.
    EXPECT_EQ(entries.first()->data().toString(), QStringLiteral("C1\tP2\t"));
    EXPECT_EQ(entries.last()->data().toString(), QStringLiteral("C1\tP11\t"));
    // The same account again adds nothing.
    panel->AddRecentAccount(QStringLiteral("C1"), QStringLiteral("P11"), QString());
    // A repeat of the newest account neither adds an entry nor changes the count.
    EXPECT_EQ(panel->RecentAccountsMenu()->actions().size(), 10);

    // The file holds all eleven; the next start-up shows the newest ten without writing.
    QFile f(Config->RecentAccountsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps all eleven lines; only the menu is capped at ten.
    EXPECT_EQ(f.readAll().count('\n'), 11);
    f.close();
    // A new window reads the file the same way a start-up does.
    MakeWindow();
    panel->BuildRecentAccountsMenu();
    EXPECT_EQ(panel->RecentAccountsMenu()->actions().size(), 10);
    EXPECT_EQ(panel->RecentAccountsMenu()->actions().first()->data().toString(), QStringLiteral("C1\tP2\t"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The first line is still P1, so building the menu did not rewrite the file.
    EXPECT_EQ(lines.first(), QByteArray("C1\tP1\t"));
}

TEST_F(ClockPanelTest, CommentsLoadAndLeaveIntoTheOpenRecord)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    {
        // 120 comment lines are written before the panel loads them.
        QFile f(Config->DataPath + QStringLiteral("Comments.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 120; ++i)
            f.write(QStringLiteral("note %1\n").arg(i).toUtf8());
    }
    panel->RestoreClock();
    panel->LoadComments();
    // Only the last 100 lines are loaded: note 21 to note 120, in file order.
    ASSERT_EQ(panel->cboComments->count(), 100);
    EXPECT_EQ(panel->cboComments->itemText(0), QStringLiteral("note 21"));
    EXPECT_EQ(panel->cboComments->itemText(99), QStringLiteral("note 120"));

    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    panel->SetCommentText(QStringLiteral("call with Acme"));
    // CommentsExit stores the text in the open record and appends it as a new last line of
    // Comments.txt.
    panel->Commands().CommentsExit();
    EXPECT_EQ(OpenTimeRows().at(0).comments.toString(), QStringLiteral("call with Acme"));
    QFile f(Config->DataPath + QStringLiteral("Comments.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("note 120\ncall with Acme\n"));
}

TEST_F(ClockPanelTest, RefreshControlsAppliesTermsAndEnables)
{
    Config->ProjectTerm = QStringLiteral("Matter");
    Config->ClientTerm = QStringLiteral("Firm");
    Config->TaskTerm = QStringLiteral("Step");
    Config->AllowDateChange = false;
    Config->AllowManualTimeEdits = false;
    // Settings are in seconds and hours, while the timers run in milliseconds: 30 × 1000 = 30000
    // and 0.5 × 3600 × 1000 = 1800000.
    Config->ProjUpdateInterval = 30;
    Config->PunchOutAfterXHours = 0.5;
    panel->RefreshControls();
    // The row labels take the configured terms.
    EXPECT_EQ(panel->AccountRows->lblProject->text(), QStringLiteral("Matter"));
    EXPECT_EQ(panel->AccountRows->lblClient->text(), QStringLiteral("Firm"));
    EXPECT_EQ(panel->AccountRows->lblTask->text(), QStringLiteral("Step"));
    // With date changes and manual time edits off, the date picker, the In field and Add Hours are
    // all disabled.
    EXPECT_FALSE(panel->DateEdit1->isEnabled());
    EXPECT_FALSE(panel->edtIn->isEnabled());
    EXPECT_FALSE(panel->mnuAddHours->isEnabled());
    EXPECT_EQ(panel->tmrUpdate.interval(), 30000);
    EXPECT_EQ(panel->tmrPunchOut.interval(), 1800000);
}

TEST_F(ClockPanelTest, TotalsTickFollowsMidnightAndSumsTheDay)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    // A punch from 9:00 to 10:30 makes both the day total and the project total 1:30.
    clock.set(QDateTime(QDate(2024, 3, 4), QTime(10, 30)));
    QTest::mouseClick(panel->btnOut, Qt::LeftButton);
    ASSERT_FALSE(panel->IsPunchedIn());
    // The day total is blanked so that the tick must compute it again.
    panel->SetDayTotalText(QString());
    panel->TotalsTimerTick();
    EXPECT_EQ(panel->DayTotalText(), QStringLiteral("01:30:00"));
    EXPECT_EQ(panel->ProjTotalText(), QStringLiteral("01:30:00"));

    // Past midnight the picker moves to the new day and its totals start from nothing.
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(0, 5)));
    panel->TotalsTimerTick();
    EXPECT_EQ(panel->WorkingDay(), QDate(2024, 3, 5));
    // Nothing has been charged on 5 March, so the new day's total starts at zero.
    EXPECT_EQ(panel->DayTotalText(), QStringLiteral("00:00:00"));

    // A day picked by hand stays.
    panel->DateEdit1->setDate(QDate(2024, 3, 4));
    panel->Commands().DateEditDone();
    panel->TotalsTimerTick();
    // The hand-picked 4 March survives the tick, and its 1:30 total is shown again.
    EXPECT_EQ(panel->WorkingDay(), QDate(2024, 3, 4));
    EXPECT_EQ(panel->DayTotalText(), QStringLiteral("01:30:00"));
}

TEST_F(ClockPanelTest, LeavingTheCommentBoxStoresTheTextInTheOpenCharge)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    win->show();
    QApplication::setActiveWindow(win.get());
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_EQ(OpenRecords(), 1);
    // The three ways a person leaves the box: clicking the In field, Tab, Enter.
    const struct {
        const char* how;
        std::function<void()> leave;
    } cases[] = {
        {"click", [this] { QTest::mouseClick(panel->edtIn, Qt::LeftButton); }},
        {"tab", [this] { QTest::keyClick(panel->cboComments, Qt::Key_Tab); }},
        {"enter", [this] { QTest::keyClick(panel->cboComments, Qt::Key_Return); }},
    };
    // Comments.txt gains one line per case, so the expected content builds up across the loop.
    QString expectedFile;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString text = QStringLiteral("call %1").arg(QLatin1String(c.how));
        // Focus is set and checked before typing, so each way of leaving below is a real focus
        // change.
        panel->cboComments->setFocus();
        Settle();
        ASSERT_TRUE(panel->cboComments->hasFocus());
        // The previous case's text is cleared first.
        panel->cboComments->lineEdit()->clear();
        QTest::keyClicks(panel->cboComments, text);
        c.leave();
        Settle();
        EXPECT_FALSE(panel->cboComments->hasFocus());
        // Each way of leaving writes the text into the open record.
        EXPECT_EQ(OpenTimeRows().at(0).comments.toString(), text);
        expectedFile += text + QLatin1Char('\n');
        QFile f(Config->DataPath + QStringLiteral("Comments.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), expectedFile);
    }
}

TEST_F(ClockPanelTest, PickedDayOfAnEditStaysWhileTheTotalsTimerTicks)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    clock.advanceSecs(3600);
    QTest::mouseClick(panel->btnOut, Qt::LeftButton);
    // Editing the last charge puts the window into time charge edit mode.
    panel->mnuEditLastTimeCharge->trigger();
    ASSERT_EQ(win->windowTitle(), QStringLiteral("* Time Charge Edit Mode *"));
    // The charge is moved back one day.
    panel->DateEdit1->setDate(QDate(2024, 3, 3));
    panel->Commands().DateEditDone();
    // The tick leaves the picked day in place while the edit is open.
    panel->TotalsTimerTick();
    EXPECT_EQ(panel->WorkingDay(), QDate(2024, 3, 3));
    // The second trigger ends the edit and saves it without any message.
    panel->mnuEditLastTimeCharge->trigger();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    const auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    // The same times as before, now on 3 March.
    EXPECT_EQ(rows[0].start, QStringLiteral("2024-03-03 09:00:00.000"));
    EXPECT_EQ(rows[0].end, QStringLiteral("2024-03-03 10:00:00.000"));
}

TEST_F(ClockPanelTest, TotalsTimerStartsWhenItsIntervalComesBack)
{
    // An interval of 0 keeps the totals timer stopped.
    Config->ProjUpdateInterval = 0;
    panel->RestoreClock();
    EXPECT_FALSE(panel->tmrUpdate.isActive());
    Config->ProjUpdateInterval = 60;
    // RefreshControls starts the timer again once the interval is back: 60 s is 60000 ms.
    panel->RefreshControls();
    EXPECT_TRUE(panel->tmrUpdate.isActive());
    EXPECT_EQ(panel->tmrUpdate.interval(), 60000);
}

TEST_F(ClockPanelTest, QuickAddedProjectBecomesTheCurrentProject)
{
    panel->RestoreClock();
    Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    ASSERT_EQ(Config->CurrentProject, QStringLiteral("P1"));
    // This handler fills in and accepts the add dialog that the button click below opens.
    OnModal<TfrmAddField>([](TfrmAddField* dlg) {
        dlg->edtID->setText(QStringLiteral("P7"));
        dlg->edtDescription->setText(QStringLiteral("Rebrand"));
        dlg->btnOKClick();
    });
    QTest::mouseClick(panel->AccountRows->btnNewProject, Qt::LeftButton);
    EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P7"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P7"));
    // The project that was current before P7 is remembered as the last project.
    EXPECT_EQ(panel->Commands().sLastProject, QStringLiteral("P1"));

    // While the project lock holds, a project added by "+" is listed but the running charge keeps its own.
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_TRUE(panel->IsPunchedIn());
    ASSERT_FALSE(panel->AccountRows->cboProject->isEnabled());
    OnModal<TfrmAddField>([](TfrmAddField* dlg) {
        dlg->edtID->setText(QStringLiteral("P8"));
        dlg->edtDescription->setText(QStringLiteral("Later"));
        dlg->btnOKClick();
    });
    QTest::mouseClick(panel->AccountRows->btnNewProject, Qt::LeftButton);
    // The record was added, but switching to it was refused with the punch-out message.
    EXPECT_EQ(env.messageTexts(), QStringList{"You have not punched out of the current project."});
    // P8 is in the project list even though it was not selected.
    EXPECT_TRUE(panel->Lists(TAccountKind::Project, QStringLiteral("P8")));
    EXPECT_EQ(panel->SelectedProjectID(), QStringLiteral("P7"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P7"));
    EXPECT_TRUE(panel->IsPunchedIn());
}
