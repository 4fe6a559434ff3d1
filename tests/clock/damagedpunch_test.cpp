/*
 * Damages a TimeHist page of the SQLite file while the program has it closed. A punch-in then
 * meets the damage and asks a question that names the file, and it repairs the table when answered
 * Yes. A second punch-in a minute later then succeeds with no message and leaves one open record
 * for alice. The test is skipped on PostgreSQL because it edits the SQLite file itself.
 */
#include <gtest/gtest.h>

#include "DamagedDb.h"
#include "FakeClockView.h"
#include "Seed.h"
#include "TestEnv.h"
#include "base/TimeText.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "data/Repair.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"

// A table page damaged under a running program: the punch that meets it offers the repair,
// naming the database, and once repaired the clock punches again.
TEST(DamagedDatabase, APunchOffersTheRepairAndTheNextPunchWorks)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "damages the SQLite file itself";
    FakeClock clock(QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
    SetTimeLocale(TTimeLocale{});
    Config->LoginID = QStringLiteral("alice");
    Config->b24Hour = true;
    {
        TransactionGuard tx(DM->Db());
        // Enough closed rows for bob to spread the table over several pages, so there is a page to
        // damage.
        for (int i = 0; i < 1500; ++i)
            AddTime("bob", "P1", "2024-01-01 08:00:00", "2024-01-01 09:00:00",
                    {.comments = QStringLiteral("work item %1").arg(i)});
        tx.Commit();
    }
    const QString file = DatabaseFile(env.dataPath());
    // The connection is closed before the file is edited and reopened after, so the program meets
    // the damaged bytes.
    DM->Disconnect();
    DamageSecondChild(file, QStringLiteral("TimeHist"), true);  // where the punch writes
    ASSERT_TRUE(OpenDataFolder());

    FakeClockView v;
    v.day = QDate(2024, 3, 11);
    v.client = QStringLiteral("C1");
    v.project = QStringLiteral("P1");
    v.task = QStringLiteral("T1");
    TClockLogic logic(v);
    env.messages.clear();
    // The repair question is answered Yes.
    env.answers = {Btn::Yes};
    logic.PunchIn(false);
    ASSERT_FALSE(env.messages.empty());
    EXPECT_EQ(env.messages.front().icon, MsgIcon::Question);
    EXPECT_TRUE(env.messages.front().text.contains(QStringLiteral("is damaged"))) << env.messages.front().text.toStdString();
    EXPECT_TRUE(env.messages.front().text.contains(file));
    // After the repair the table checks out again.
    EXPECT_EQ(TableIntegrity(DM->Db(), QStringLiteral("TimeHist")), QStringLiteral("ok"));

    env.messages.clear();
    clock.advanceSecs(60);
    EXPECT_TRUE(logic.PunchIn(false)) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist WHERE LoginID = ? AND EndTime IS NULL"),
                        {QStringLiteral("alice")})
                  .toInt(),
              1);
    // The locale is reset by hand, since no fixture does it here.
    SetTimeLocale(std::nullopt);
}
