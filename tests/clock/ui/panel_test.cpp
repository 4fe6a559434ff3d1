/*
 * Drives the clock panel through its real buttons and menus: pausing and resuming, the day punch,
 * editing and cancelling the last time charge, and the colour of the day total. PanelCommandsTest
 * fixes the time locale and the 24-hour display before the window is made, and it resets the
 * locale only after the window is torn down. A FakeClock fixed at one moment lets each test move
 * time forward by hand between punches. Results are read back from the panel's fields and menus
 * and from the time rows stored in the database.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ClockFixture.h"
#include "base/Clock.h"
#include "base/TimeText.h"

namespace {

// The special punches, totals and last-charge commands reached through the real window.
class PanelCommandsTest : public ClockFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp builds the window, so times are expected as hh:mm:ss.
        SetTimeLocale(TTimeLocale{});
        Config->b24Hour = true;
        ClockFixture::SetUp();
        panel->RestoreClock();
        // Every test starts with P1 chosen, so its punches are charged to P1.
        Choose(panel->AccountRows->cboProject, QStringLiteral("P1"));
    }
    void TearDown() override
    {
        ClockFixture::TearDown();
        SetTimeLocale(std::nullopt);
    }
    // A fixture member, so the fake time holds for the whole test and advances only through
    // advanceSecs.
    FakeClock clock{QDateTime(QDate(2024, 3, 4), QTime(9, 0))};
};

TEST_F(PanelCommandsTest, SpecialPunchEntriesAreWiredAndThePauseButtonToggles)
{
    // The four special punch entries are expected to be enabled right after setup.
    for (QAction* a : {panel->mnuBreakForLunch, panel->mnuDayPunch, panel->mnuHolidayPunch, panel->mnuSickdayPunch})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    ASSERT_TRUE(panel->IsPunchedIn());
    panel->cboComments->setEditText(QStringLiteral("kick-off"));
    // After an hour punched in, Pause closes that record and sets bPause, and the menu, the tray
    // menu and the button all switch to resuming.
    clock.advanceSecs(3600);
    QTest::mouseClick(panel->btnPause, Qt::LeftButton);
    EXPECT_FALSE(panel->IsPunchedIn());
    EXPECT_TRUE(panel->bPause);
    EXPECT_EQ(panel->mnuPause->text(), QStringLiteral("Resume"));
    EXPECT_EQ(panel->tmnuPause->text(), QStringLiteral("Resume"));
    EXPECT_EQ(panel->btnPause->toolTip(), QStringLiteral("Resume time billing"));
    EXPECT_TRUE(panel->btnPause->isEnabled() && panel->mnuPause->isEnabled());
    EXPECT_TRUE(panel->btnPause->isChecked());

    // Screenshots only when asked for (HOURVANE_SHOT_DIR); a test run leaves nothing behind.
    if (const QString dir = qEnvironmentVariable("HOURVANE_SHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        win->resize(260, 420);
        win->grab().save(dir + QStringLiteral("/special_paused.png"));
    }

    // After another 15 minutes, resuming from the tray menu punches in again and keeps the
    // comment: exactly one closed row carries it and one record is open.
    clock.advanceSecs(900);
    panel->tmnuPause->trigger();
    EXPECT_TRUE(panel->IsPunchedIn());
    EXPECT_FALSE(panel->bPause);
    EXPECT_EQ(panel->mnuPause->text(), QStringLiteral("&Pause"));
    EXPECT_EQ(panel->btnPause->toolTip(), QStringLiteral("Pause time billing"));
    EXPECT_EQ(panel->CommentText(), QStringLiteral("kick-off"));
    const auto closed = ClosedTimeRows();
    EXPECT_EQ(std::count_if(closed.begin(), closed.end(),
                            [](const TimeRow& r) { return r.comments.toString() == QLatin1String("kick-off"); }),
              1);
    EXPECT_EQ(OpenRecords(), 1);
}

TEST_F(PanelCommandsTest, DayPunchFromTheMenuMovesThePickerPastMidnight)
{
    // A night span from 22:00 to 06:00 of 8 hours, without lunch: the picker is expected to move
    // to the next day and the punch to write two closed rows of billing type 0.
    Config->DayStart = QStringLiteral("22:00");
    Config->DayEnd = QStringLiteral("06:00");
    Config->DayHours = QStringLiteral("8");
    Config->IncludeLunchInDayPunch = false;
    panel->DateEdit1->setDate(QDate(2024, 3, 1));
    panel->mnuDayPunch->trigger();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_EQ(panel->DateEdit1->date(), QDate(2024, 3, 2));
    EXPECT_EQ(panel->InText(), QStringLiteral("22:00:00"));
    EXPECT_EQ(panel->OutText(), QStringLiteral("06:00:00"));
    const auto closed = ClosedTimeRows();
    EXPECT_EQ(std::count_if(closed.begin(), closed.end(), [](const TimeRow& r) { return r.billingType == 0; }), 2);
}

TEST_F(PanelCommandsTest, EditAndCancelTheLastChargeFromTheMenu)
{
    Config->ForceLogin = true;
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    // 90 minutes (5400 s) punched in and then out, which leaves one row for the edit menu to work
    // on.
    clock.advanceSecs(5400);
    QTest::mouseClick(panel->btnOut, Qt::LeftButton);
    ASSERT_TRUE(panel->mnuEditLastTimeCharge->isEnabled());

    // Edit mode changes the window title and turns the menu entry into the save command.
    panel->mnuEditLastTimeCharge->trigger();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("* Time Charge Edit Mode *"));
    EXPECT_EQ(panel->mnuEditLastTimeCharge->text(), QStringLiteral("Save last time charge &edits"));
    // Leaving the In field in this mode punches nothing.
    panel->edtIn->setFocus();
    panel->edtIn->setText(QString());
    QTest::keyClicks(panel->edtIn, QStringLiteral("08:45"));
    panel->edtOut->setFocus();
    EXPECT_EQ(ReadTimeRows().size(), 1);
    // Nor do the punch buttons and menus: the fields hold the times being corrected.
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    panel->mnuPunchOut->trigger();
    EXPECT_EQ(ReadTimeRows().size(), 1);
    EXPECT_EQ(OpenRecords(), 0);

    // Triggering the entry again saves: the start becomes 08:45 on the punched day and the window
    // title returns to normal.
    panel->mnuEditLastTimeCharge->trigger();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Hourvane"));
    EXPECT_EQ(panel->mnuEditLastTimeCharge->text(), QStringLiteral("&Edit last time charge"));
    EXPECT_EQ(ReadTimeRows().at(0).start, QStringLiteral("2024-03-04 08:45:00.000"));

    // Cancelling removes the only row and clears both time fields.
    panel->mnuCancelTimeCharge->trigger();
    EXPECT_EQ(ReadTimeRows().size(), 0);
    EXPECT_TRUE(panel->InText().isEmpty() && panel->OutText().isEmpty());
}

TEST_F(PanelCommandsTest, DayTotalTurnsRedWhenTheDepositIsUsedUp)
{
    // A 1-hour deposit on P1 and exactly one hour punched, so the day total of 01:00:00 uses up
    // the deposit and the field is expected to turn red with black text.
    ExecSql(DM->Db(), QStringLiteral("UPDATE Projects SET DepositHours=1 WHERE ProjectID='P1'"));
    QTest::mouseClick(panel->btnIn, Qt::LeftButton);
    clock.advanceSecs(3600);
    QTest::mouseClick(panel->btnOut, Qt::LeftButton);
    // The totals are refreshed by calling the timer handler directly instead of waiting for the
    // timer.
    panel->TotalsTimerTick();
    EXPECT_EQ(panel->edtDayTotal->text(), QStringLiteral("01:00:00"));
    EXPECT_EQ(panel->edtDayTotal->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(panel->edtDayTotal->palette().color(QPalette::Text), QColor(Qt::black));
}

}  // namespace
