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
#include "TestEnv.h"

TEST(TimeHistoryMenu, OpensTheManagerOnTheClocksAccountWhenThereAreNoRecords)
{
    TestEnv env;
    AllowClose = false;
    ExecSql(DM->Db(), QStringLiteral("INSERT INTO Projects (ProjectID, Description) VALUES (?, ?)"),
            {QStringLiteral("P7"), QStringLiteral("Garden")});
    TfrmMain w;
    Config->CurrentProject = QStringLiteral("P7");
    QAction* entry = w.Action(QStringLiteral("mnuManageTimeHistory"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());

    QString caption, project;
    QTimer::singleShot(0, [&] {
        if (auto* frm = qobject_cast<TfrmManageTimeHistory*>(QApplication::activeModalWidget())) {
            caption = frm->windowTitle();
            project = frm->AccountRows->SelectedProjectID();
            frm->close();
        }
    });
    entry->trigger();
    QApplication::processEvents();
    EXPECT_EQ(caption, QStringLiteral("Manage Time History"));
    EXPECT_EQ(project, QStringLiteral("P7"));
}
