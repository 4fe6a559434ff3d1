#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <deque>

#include "DamagedDb.h"
#include "RawFiles.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "data/DM.h"
#include "data/DbFile.h"
#include "data/Sql.h"
#include "datamanager/DataQuestions.h"
#include "settings/Config.h"
#include "upkeep/Backup.h"

// The data layer and the restore report what they meet; only their callers ask. Nothing here may
// reach the message hook: every question comes back to the test as a value.

namespace {
QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AddComment(const QString& comment)
{
    TransactionGuard tx(DM->Db());
    ExecSql(DM->Db(), QStringLiteral("INSERT INTO TimeHist (LoginID, ProjectID, StartTime, EndTime, Comments) "
                                     "VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("ann"), QStringLiteral("P1"), QStringLiteral("2026-03-05 09:00:00.000"),
             QStringLiteral("2026-03-05 10:00:00.000"), comment});
    tx.Commit();
}

QStringList Comments()
{
    QStringList l;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT Comments FROM TimeHist ORDER BY ID"));
    while (q.next())
        l << q.value(0).toString();
    return l;
}

// A restore's caller that answers from a script and writes down what it was asked and told.
struct ScriptedRestore final : RestoreDialogue {
    std::deque<bool> answers;
    QStringList said;  // "?question", "!warning", "=restored", "reopen"
    bool Agrees(const QString& question) override
    {
        said << QLatin1Char('?') + question;
        const bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
    void Tell(const QString& text, bool restored) override { said << (restored ? u'=' : u'!') + text; }
    bool Reopen() override
    {
        said << QStringLiteral("reopen");
        OpenReport report;
        return DM->ConnectToDB(report);
    }
};
}  // namespace

// A damaged page met by a statement is an exception of its own kind; the listener hears of it
// once the transaction is gone, and no one is asked by the data layer.
TEST(DataLayerReports, DamageMetByAStatementIsThrownAndToldAfterTheTransaction)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "damages the SQLite file itself";
    for (int i = 0; i < 1500; ++i)
        AddComment(QStringLiteral("work item %1").arg(i));
    const QString file = DatabaseFile(env.dataPath());
    DM->Disconnect();
    DamageSecondChild(file, QStringLiteral("TimeHist"), true);
    ASSERT_TRUE(OpenDataFolder());

    QStringList told;
    SetDataListener({.damage = [&](const QString& reason) { told << reason; }, .problem = {}});
    env.messages.clear();
    {
        TransactionGuard tx(DM->Db());
        EXPECT_THROW(ExecSql(DM->Db(), QStringLiteral("SELECT COUNT(*), MAX(Comments) FROM TimeHist")), DbDamaged);
        EXPECT_TRUE(told.isEmpty()) << "told inside the transaction";
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told.front().isEmpty());
    try {
        ExecSql(DM->Db(), QStringLiteral("SELECT COUNT(*), MAX(Comments) FROM TimeHist"));
        ADD_FAILURE() << "the damaged table read";
    } catch (const DbDamaged& e) {
        EXPECT_FALSE(e.reason().isEmpty());
        EXPECT_TRUE(e.isCorrupt());
    }
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
}

// A damaged file at the start is a question handed back: the session asks nothing, touches
// nothing, and repairs only when opened again with the answer.
TEST(DataLayerReports, ADamagedFileAtTheStartComesBackAsAQuestion)
{
    TestEnv env;
    if (TestOnPostgres())
        GTEST_SKIP() << "the folder's own SQLite file";
    const QString file = DatabaseFile(Config->DataPath);
    DM->Disconnect();
    const QByteArray good = FileBytes(file);
    ASSERT_GT(good.size(), 8192);
    // The last page gone: a file cut off, for which a repair is offered.
    const QByteArray cut = good.left(good.size() - 4096);
    Put(file, cut);
    ASSERT_EQ(CheckDatabaseFile(Config->DataPath).state, DbFileCheck::Damaged);
    ASSERT_TRUE(CheckDatabaseFile(Config->DataPath).repairable);
    SetDataListener({});  // only what the session itself might show would reach the hook
    env.messages.clear();
    bool closeAsked = false;
    QObject::connect(DM, &TDM::closeRequested, [&] { closeAsked = true; });

    OpenReport report;
    EXPECT_FALSE(DM->ConnectToDB(report));
    EXPECT_TRUE(report.repairQuestion.contains(QStringLiteral("Repair it now?"))) << report.repairQuestion.toStdString();
    EXPECT_TRUE(report.repairQuestion.contains(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(report.refusal.isEmpty());
    EXPECT_FALSE(closeAsked) << "the question is still open";
    EXPECT_EQ(FileBytes(file), cut) << "the file was touched before the answer";

    OpenReport refused;
    EXPECT_FALSE(DM->ConnectToDB(refused, RepairAnswer::No));
    EXPECT_TRUE(refused.repairQuestion.isEmpty());
    EXPECT_TRUE(refused.refusal.isEmpty()) << "No needs no message";
    EXPECT_TRUE(closeAsked);
    EXPECT_EQ(FileBytes(file), cut);
    EXPECT_FALSE(DM->Connected());
    // Yes runs the repair; this cut goes past what it can save, and that is thrown, not shown.
    OpenReport repaired;
    EXPECT_THROW(DM->ConnectToDB(repaired, RepairAnswer::Yes), DbError);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
}

// The restore's questions and messages come to its caller in the order the dialogue has them.
TEST(DataLayerReports, TheRestoreWalksItsCallerThroughItsQuestions)
{
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    AddComment(QStringLiteral("before"));
    const BackupRun backup = MakeBackup();
    ASSERT_TRUE(backup.refused.isEmpty()) << backup.refused.toStdString();
    ASSERT_TRUE(backup.outcome.ok) << backup.outcome.error.toStdString();
    const QString zip = backup.outcome.zipFile;
    EXPECT_EQ(LastBackupFile(), zip);
    AddComment(QStringLiteral("after"));
    clock.advanceSecs(60);
    env.messages.clear();
    const QString overwrite = "?Are you sure you want to overwrite your existing data in " +
                              QDir::toNativeSeparators(env.dataPath()) +
                              " with this archived data?";

    ScriptedRestore no;
    no.answers = {false};
    EXPECT_FALSE(RestoreArchive(zip, no));
    EXPECT_EQ(no.said, QStringList{overwrite});
    EXPECT_EQ(Comments(), (QStringList{"before", "after"}));

    ScriptedRestore yes;
    yes.answers = {true};
    EXPECT_TRUE(RestoreArchive(zip, yes));
    EXPECT_EQ(yes.said, (QStringList{overwrite, "reopen", "=Data restored."}));
    EXPECT_EQ(Comments(), QStringList{"before"});
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
}
