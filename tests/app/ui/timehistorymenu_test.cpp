/*
 * Checks that, with a current project set and no time records stored, the time history menu entry
 * is enabled and opens the manage-time-history window modally. It also checks that the window has
 * its title and that project is selected in its account rows.
 */
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/fMain.h"
#include "ui/AccountRows.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "records/fManageTimeHistory.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

TEST(TimeHistoryMenu, OpensTheManagerOnTheClocksAccountWhenThereAreNoRecords)
{
    TestEnv env;
    AllowClose = false;
    AddProject("P7", "Garden");
    TfrmMain w;
    Config->CurrentProject = QStringLiteral("P7");
    QAction* entry = w.Action(QStringLiteral("mnuManageTimeHistory"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());

    QString caption, project;
    // The handler reads the title and the selected project, then closes the window so the test is
    // not left waiting on it.
    IfModal<TfrmManageTimeHistory>([&](TfrmManageTimeHistory* frm) {
        caption = frm->windowTitle();
        project = frm->AccountRows->SelectedProjectID();
        frm->close();
    });
    entry->trigger();
    QApplication::processEvents();
    EXPECT_EQ(caption, QStringLiteral("Manage Time History"));
    EXPECT_EQ(project, QStringLiteral("P7"));
}
