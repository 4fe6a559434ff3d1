/*
 * Checks that each of the four Tools entries in the main window opens its account manager and how
 * the security gate filters them. With security off every entry opens its window. With security on
 * at level M only the items manager opens, and each of the other three shows the
 * administrator-only message instead. At level A the tasks manager opens again.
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

TEST(AccountManagersMenu, ToolsEntriesOpenTheManagersBehindTheirGates)
{
    TestEnv env;
    AllowClose = false;
    TfrmMain w;
    const std::pair<const char*, const char*> entries[] = {{"mnuManageClients", "Manage Clients"},
                                                           {"mnuManageProjects", "Manage Projects"},
                                                           {"mnuManageTasks", "Manage Tasks"},
                                                           {"mnuManageItems", "Manage Items"}};
    for (const auto& [name, caption] : entries) {
        ASSERT_TRUE(w.Action(name)->isEnabled()) << name;
        EXPECT_EQ(OpenedBy(w.Action(name)), QString::fromLatin1(caption)) << "security off: no gate";
    }

    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('M');
    Config->DataReadOnly = true;
    for (const auto& [name, caption] : entries) {
        // Cleared before each entry so the message check sees only that entry's messages.
        env.messages.clear();
        // Items is the one entry expected past the level-M gate; the other three must open nothing
        // and leave exactly one refusal.
        const bool items = QByteArray(name) == "mnuManageItems";
        EXPECT_EQ(OpenedBy(w.Action(name)), items ? QString::fromLatin1(caption) : QString()) << name;
        EXPECT_EQ(env.messageTexts(), items ? QStringList{} : QStringList{"Only administrators may view this table."});
    }
    Config->SecurityLevel = QLatin1Char('A');
    EXPECT_EQ(OpenedBy(w.Action("mnuManageTasks")), QStringLiteral("Manage Tasks"));
}
