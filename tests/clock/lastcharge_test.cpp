#include "SpecialFixture.h"

namespace {

class LastChargeTest : public SpecialClockFixture {
protected:
    // Punch in at 09:00 and out at 10:30 with a comment and an amount.
    void CloseOneCharge()
    {
        v.amount = QStringLiteral("02");
        ASSERT_TRUE(logic.PunchIn(false));
        v.comment = QStringLiteral("first draft");
        At(kDay, QTime(10, 30));
        ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    }
};

TEST_F(LastChargeTest, CancelDeletesTheChargeAndASecondCancelFindsNothing)
{
    EXPECT_FALSE(last.CancelTimeCharge()) << "before the first punch-out of the run";
    EXPECT_EQ(env.messageTexts(), QStringList{"Could not find current record."});
    env.messages.clear();

    AddCharge(QStringLiteral("P9"), Stamp(kDay, "07:00:00.000"), Stamp(kDay, "08:00:00.000"));
    CloseOneCharge();
    ASSERT_TRUE(last.CancelTimeCharge());
    EXPECT_TRUE(env.messages.empty());
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].project, "P9");
    EXPECT_EQ(Config->LastTimeRecordID, -1);
    EXPECT_TRUE(v.in.isEmpty() && v.out.isEmpty() && v.comment.isEmpty());
    EXPECT_FALSE(v.outEnabled || v.commentsEnabled || v.trayRunning);
    EXPECT_EQ(v.trayHint, "Hourvane");
    EXPECT_TRUE(v.projectSelectorEnabled);

    EXPECT_FALSE(last.CancelTimeCharge());
    EXPECT_EQ(env.messageTexts(), QStringList{"Could not find current record."});
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(LastChargeTest, CancelOfAChargeSplitAtMidnightDeletesOnlyItsFirstRow)
{
    At(kDay, QTime(23, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    At(kDay.addDays(1), QTime(1, 0));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    ASSERT_EQ(Rows().size(), 2u);
    ASSERT_TRUE(last.CancelTimeCharge());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, Stamp(kDay.addDays(1), "00:00:00.000"));
}

TEST_F(LastChargeTest, EditingAHolidayChargeSavesItAsNormalHours)
{
    Config->ForceLogin = true;
    Config->AllowManualTimeEdits = false;
    Config->DayStart = QStringLiteral("08:00");
    Config->DayHours = QStringLiteral("8");
    v.day = kDay.addDays(-1);
    ASSERT_TRUE(special.HolidayPunch());
    ASSERT_EQ(Rows()[0].billingType, 1);

    ASSERT_TRUE(last.EditLastTimeCharge());
    EXPECT_EQ(v.caption, "* Time Charge Edit Mode *");
    EXPECT_EQ(v.editLastCaption, "Save last time charge &edits");
    EXPECT_TRUE(v.commentsEnabled);
    EXPECT_FALSE(v.outEnabled) << "manual time edits are off";

    v.in = QStringLiteral("9:15");
    v.out = QStringLiteral("17:00:00");
    v.task = QStringLiteral("T2");
    v.amount = QStringLiteral("04");
    v.comment = QStringLiteral("worked after all");
    ASSERT_TRUE(last.EditLastTimeCharge());
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].billingType, 0);
    EXPECT_EQ(rows[0].start, Stamp(kDay.addDays(-1), "09:15:00.000"));
    EXPECT_EQ(rows[0].end, Stamp(kDay.addDays(-1), "17:00:00.000"));
    EXPECT_EQ(rows[0].task, "T2");
    EXPECT_EQ(rows[0].numItems.toInt(), 4);
    EXPECT_EQ(rows[0].comments.toString(), "worked after all");
    // The plain caption, without the login that ForceLogin otherwise shows.
    EXPECT_EQ(v.caption, "Hourvane");
    EXPECT_EQ(v.editLastCaption, "&Edit last time charge");
    EXPECT_FALSE(v.commentsEnabled || v.outEnabled);
}

TEST_F(LastChargeTest, EditModeRefillsTheAccountThatThePunchOutCleared)
{
    Config->ClearFieldsOnPunchOut = true;
    Config->AllowManualTimeEdits = true;
    CloseOneCharge();
    ASSERT_TRUE(v.client.isEmpty() && v.project.isEmpty() && v.task.isEmpty() && v.comment.isEmpty());
    v.commentHistory << QStringLiteral("first draft");

    ASSERT_TRUE(last.BeginEdit());
    EXPECT_EQ(v.client, "C1");
    EXPECT_EQ(v.project, "P1");
    EXPECT_EQ(v.filledTasksFor, "P1");
    EXPECT_EQ(v.task, "T1");
    EXPECT_EQ(v.amount, "02");
    EXPECT_EQ(v.comment, "first draft");
    EXPECT_TRUE(v.outEnabled);
}

TEST_F(LastChargeTest, ACorrectionEndingBeforeItsStartIsRefused)
{
    CloseOneCharge();
    ASSERT_TRUE(last.BeginEdit());
    v.in = QStringLiteral("11:00:00");
    EXPECT_FALSE(last.EditLastTimeCharge());
    EXPECT_EQ(env.messageTexts(), QStringList{"You cannot have a negative bill time."});
    EXPECT_EQ(v.caption, "* Time Charge Edit Mode *") << "the edit goes on";
    EXPECT_EQ(Rows()[0].start, Stamp(kDay, "09:00:00.000"));

    env.messages.clear();
    v.in = QStringLiteral("half past");
    EXPECT_FALSE(last.SaveEdits());
    EXPECT_EQ(env.messageTexts(), QStringList{"'half past' is not a valid time"});
    EXPECT_EQ(v.caption, "* Time Charge Edit Mode *");

    // Equal times are a charge of nothing, not a negative one.
    env.messages.clear();
    v.in = QStringLiteral("10:30:00");
    EXPECT_TRUE(last.SaveEdits());
    EXPECT_EQ(Rows()[0].start, Rows()[0].end);
}

TEST_F(LastChargeTest, EditNeedsAClosedChargeOfThisRun)
{
    EXPECT_FALSE(last.EditLastTimeCharge());
    EXPECT_EQ(env.messageTexts(), QStringList{"Could not find current record."});
    EXPECT_EQ(v.caption, "Hourvane");
}

TEST_F(LastChargeTest, CancelDuringTheEditEndsTheEditMode)
{
    CloseOneCharge();
    ASSERT_TRUE(last.BeginEdit());
    ASSERT_TRUE(last.CancelTimeCharge());
    EXPECT_EQ(v.caption, "Hourvane");
    EXPECT_EQ(v.editLastCaption, "&Edit last time charge");
    EXPECT_TRUE(Rows().empty());
}

TEST_F(LastChargeTest, SavingAChargeDeletedMeanwhileSaysSo)
{
    CloseOneCharge();
    ASSERT_TRUE(last.BeginEdit());
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
    EXPECT_FALSE(last.SaveEdits());
    EXPECT_EQ(env.messageTexts(), QStringList{"Could not find current record."});
    EXPECT_EQ(v.caption, "Hourvane");
    EXPECT_EQ(Config->LastTimeRecordID, -1);
    EXPECT_TRUE(Rows().empty());
}

}  // namespace
