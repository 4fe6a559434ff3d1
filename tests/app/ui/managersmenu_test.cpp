/*
 * Checks the Tools menu's manager entries under security, using OpenedBy, whose result is the
 * opened window's title or empty. A user-level login with read-only data gets one refusal per
 * entry and no window. Without read-only data, the same user may open the user-task manager but
 * still not security. An administrator opens all of them.
 */
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/fMain.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// The four entries whose opening depends on security level and read-only data.
const char* const kManagers[] = {"mnuManageSecurity", "mnuManageUserClients", "mnuManageUserProjects",
                                 "mnuManageUserTasks"};

}  // namespace

TEST(ManagersMenu, ToolsEntriesOpenTheManagersBehindTheirGates)
{
    TestEnv env;
    AllowClose = false;
    TfrmMain w;
    EXPECT_TRUE(w.Action("mnuManageWorkGroups")->isEnabled()) << "work groups are kept in the data manager, which it opens";

    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Config->DataReadOnly = true;
    for (const char* name : kManagers) {
        // Messages are cleared per entry, so each refusal is counted on its own.
        env.messages.clear();
        EXPECT_TRUE(OpenedBy(w.Action(name)).isEmpty()) << name;
        EXPECT_EQ(env.messageTexts(), QStringList{"Only administrators may view this table."}) << name;
    }

    // Read-only data off: a user may assign accounts, but still not manage logins.
    Config->DataReadOnly = false;
    Config->TaskTerm = QStringLiteral("Step");
    env.messages.clear();
    EXPECT_TRUE(OpenedBy(w.Action("mnuManageSecurity")).isEmpty());
    // The title follows TaskTerm, so Step gives Manage User Steps.
    EXPECT_EQ(OpenedBy(w.Action("mnuManageUserTasks")), QStringLiteral("Manage User Steps"));

    Config->SecurityLevel = QLatin1Char('A');
    EXPECT_EQ(OpenedBy(w.Action("mnuManageSecurity")), QStringLiteral("Manage Security"));
    EXPECT_EQ(OpenedBy(w.Action("mnuManageUserClients")), QStringLiteral("Manage User Clients"));
    EXPECT_EQ(OpenedBy(w.Action("mnuManageUserProjects")), QStringLiteral("Manage User Projects"));
    // Only the refusal from the security attempt before the level changed remains, since messages
    // were cleared just before it.
    EXPECT_EQ(env.messageTexts(), QStringList{"Only administrators may view this table."});
}
