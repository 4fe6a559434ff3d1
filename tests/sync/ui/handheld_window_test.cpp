/*
 * Tests the sync menu entry SyncWithHandheldClick with its folder dialog and waits swapped out.
 * SyncHooks replaces the dialog with a fixed answer it counts and the waits with 200 ms sleeps,
 * restoring both when it leaves scope. The single test walks the entry through a cancelled choice,
 * a chosen folder with no device, a device running the test script, and a missing command. It
 * reads each outcome from the boxes that TestEnv records.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "sync/fHandheldSync.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {

// Swaps the folder dialog and the waits for the test's own.
class SyncHooks {
public:
    // The originals are copied at construction, so hooks that nest restore in reverse order.
    explicit SyncHooks(QString folderAnswer) : m_dialog(ChooseHandheldFolder), m_wait(HandheldSyncWait)
    {
        // An empty answer plays a cancelled dialog.
        ChooseHandheldFolder = [this, folderAnswer](QWidget*, const QString&) {
            ++asked;
            return folderAnswer;
        };
        HandheldSyncWait = [](int) { QThread::msleep(200); };
    }
    ~SyncHooks()
    {
        ChooseHandheldFolder = m_dialog;
        HandheldSyncWait = m_wait;
    }
    int asked = 0;

private:
    std::function<QString(QWidget*, const QString&)> m_dialog;
    SyncWait m_wait;
};

QString MakeDevice(const QString& root)
{
    QDir().mkpath(root + "/My Documents");
    EXPECT_TRUE(QDir().mkpath(root + "/Program Files/Hourvane"));
    EXPECT_TRUE(QDir().mkpath(root + "/Program Files/nsbasic"));
    EXPECT_TRUE(AtomicFile::Write(root + "/Program Files/Hourvane/Hourvane.nsb", "' handheld program"));
    EXPECT_TRUE(AtomicFile::Write(root + "/Program Files/nsbasic/basic.exe", "MZ"));
    return root;
}

}  // namespace

TEST(HandheldSyncEntry, AsksForTheDeviceFolderOnceThenTellsTheOutcome)
{
    TestEnv env;
    Config->LoginID = "ann";
    Config->HandheldFolder.clear();
    {
        // Cancelled: nothing is kept or told.
        SyncHooks hooks({});
        SyncWithHandheldClick(nullptr);
        EXPECT_EQ(hooks.asked, 1);
        // A cancelled choice keeps nothing, and no box is shown.
        EXPECT_TRUE(Config->HandheldFolder.isEmpty());
        EXPECT_TRUE(env.messages.empty());
    }
    const QString root = env.home() + "/device";
    {
        // A folder that is not there is no device; the choice is kept in the machine's settings.
        SyncHooks hooks(root);
        SyncWithHandheldClick(nullptr);
        ASSERT_EQ(env.messages.size(), 1u);
        EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
        EXPECT_EQ(env.messages[0].text, "No CE device found. Make sure your Windows Mobile device is connected.");
        // Clearing the folder and reloading the machine settings proves it was saved, not merely
        // kept in memory.
        Config->HandheldFolder.clear();
        Config->LoadMachineSettings();
        EXPECT_EQ(Config->HandheldFolder, root);
    }
    MakeDevice(root);
    AddProject("P1", "Alpha");
    Config->HandheldCommand = "bash \"" + QStringLiteral(HOURVANE_TEST_DATA) + "/handheld/handheld_program.sh\"";
    env.messages.clear();
    {
        // HandheldFolder already holds the device folder, so the dialog is skipped; this answer
        // would show up only if it were asked.
        SyncHooks hooks(QStringLiteral("/never/asked"));
        SyncWithHandheldClick(nullptr);
        EXPECT_EQ(hooks.asked, 0);
    }
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(env.messages[0].text, "1 time records imported.");
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM TimeHist WHERE LoginID='ann'").toInt(), 1);

    // A failure is an error box with the device line.
    Config->HandheldCommand.clear();
    env.messages.clear();
    {
        SyncHooks hooks({});
        SyncWithHandheldClick(nullptr);
    }
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, "Error");
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages[0].text.endsWith("You must have a PocketPC device attached to this machine to use this function."));
}
