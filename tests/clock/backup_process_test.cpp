#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

#include "StoredRows.h"
#include "Seed.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "upkeep/Backup.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "DriverProcess.h"
#include "datamanager/DataQuestions.h"

namespace {
QString Key(const TimeRow& r) { return QStringList{r.login, r.project, r.start, r.end}.join('|'); }
}  // namespace

// Another copy of the program punches while the backup runs: the archive restores to a sound
// database holding every row committed before the backup began.
TEST(BackupProcess, PunchesDuringABackupRestoreToASoundDatabase)
{
    TestEnv env;
    // Bulk the database up so the copy takes long enough to meet the punches.
    {
        TransactionGuard tx(DM->Db());
        for (int i = 0; i < 20000; ++i)
            AddTime("zed", "P0", "2025-01-01 09:00:00.000", "2025-01-01 10:00:00.000",
                    {.comments = QString(200, QLatin1Char('a' + i % 26))});
        tx.Commit();
    }
    QProcess driver;
    StartDriver(driver, env, {"loop", "alice", "P9", "300"});
    // Let the punches get going.
    while (ScalarSql(DM->Db(), "SELECT COUNT(*) FROM TimeHist WHERE LoginID = 'alice'").toInt() < 20 &&
           driver.state() == QProcess::Running)
        QThread::msleep(20);

    QDir().mkpath(Config->DataBackupPath);
    const std::vector<TimeRow> before = ReadTimeRows();
    const BackupOutcome backup = WriteBackup(Config->DataPath, Config->DataBackupPath, Now());
    ASSERT_TRUE(backup.ok) << backup.error.toStdString();
    ASSERT_TRUE(driver.waitForFinished(240000));
    EXPECT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    EXPECT_EQ(driver.readAllStandardOutput().trimmed(), "DONE");
    const std::vector<TimeRow> after = ReadTimeRows();
    ASSERT_GT(after.size(), before.size()) << "the punches went on past the backup";

    ASSERT_TRUE(RestoreData(backup.zipFile));
    if (!TestOnPostgres())
        EXPECT_EQ(ScalarSql(DM->Db(), "PRAGMA integrity_check").toString(), "ok");
    const std::vector<TimeRow> restored = ReadTimeRows();
    std::map<qint64, TimeRow> byId;
    for (const TimeRow& r : restored)
        byId[r.id] = r;
    // Rows closed before the backup are there unchanged; rows open then are there, closed or not.
    int missing = 0;
    for (const TimeRow& r : before) {
        auto it = byId.find(r.id);
        if (it == byId.end()) {
            ++missing;
            continue;
        }
        if (!r.open())
            EXPECT_EQ(Key(it->second), Key(r));
    }
    EXPECT_EQ(missing, 0);
    EXPECT_LE(restored.size(), after.size());
    // No half-written charge: every closed row of the copy ends after it starts.
    for (const TimeRow& r : restored)
        if (!r.open())
            EXPECT_GE(r.end, r.start) << r.id;
}
