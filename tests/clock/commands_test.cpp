/*
 * Checks the clock window's command rules: how the rank settings order the client, project and
 * task rows, which menu entries security, the login and the settings allow, and how TClockCommands
 * refills the fake view when another window writes a table or a client is chosen. The first two
 * tests are table-driven over a TestEnv built with false. The rest use SpecialClockFixture, whose
 * view starts on C1, P1 and T1.
 */
#include "SpecialFixture.h"
#include "clock/ClockCommands.h"
#include "security/Secure.h"

namespace {

TEST(AccountRules, RanksOrderTheRowsAndEqualRanksKeepTheDesignOrder)
{
    TestEnv env(false);
    using K = TAccountKind;
    struct {
        int client, project, task;
        // The row order expected for those three ranks.
        std::array<K, 3> order;
    } cases[] = {
        {1, 2, 3, {K::Client, K::Project, K::Task}},
        {3, 1, 2, {K::Project, K::Task, K::Client}},
        {2, 3, 1, {K::Task, K::Client, K::Project}},
        {2, 2, 1, {K::Task, K::Client, K::Project}},
        {1, 1, 1, {K::Client, K::Project, K::Task}},
        {3, 2, 2, {K::Project, K::Task, K::Client}},
    };
    // The lowest rank comes first, and equal ranks keep the order Client, Project, Task. So ranks
    // 2, 2, 1 give Task, Client, Project, and 3, 2, 2 give Project, Task, Client.
    for (const auto& c : cases) {
        Config->ClientRank = quint16(c.client);
        Config->ProjRank = quint16(c.project);
        Config->TaskRank = quint16(c.task);
        EXPECT_EQ(RankedAccountRows(), c.order) << c.client << c.project << c.task;
    }
}

TEST(ClockMenuRules, FollowSecurityTheLoginAndTheSettings)
{
    TestEnv env(false);
    struct {
        bool security, forceLogin;
        const char* login;
        char level;
        bool usersViewReports;
        // The expected login, logout and reports entries.
        bool login_, logout, reports;
    } cases[] = {
        {false, false, "", 'U', false, false, false, true},
        {true, false, "", 'U', false, true, false, false},
        {true, true, "", 'U', false, false, false, false},
        {true, true, "ann", 'U', false, false, true, false},
        {true, true, "ann", 'U', true, false, true, true},
        {true, false, "boss", 'A', false, false, true, true},
        {true, false, "meg", 'M', false, false, true, false},
    };
    // With security off only reports show. With security on and nobody logged in, login is offered
    // unless ForceLogin is set. A logged-in user gets logout, and gets reports only at level A or
    // when UsersViewReports is on.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.security << c.forceLogin << c.login << c.level << c.usersViewReports);
        Secure->Security = c.security;
        Config->ForceLogin = c.forceLogin;
        Config->LoginID = QString::fromLatin1(c.login);
        Config->SecurityLevel = QLatin1Char(c.level);
        Config->UsersViewReports = c.usersViewReports;
        const TClockMenuRules r = ClockMenuRules();
        EXPECT_EQ(r.login, c.login_);
        EXPECT_EQ(r.logout, c.logout);
        // Change password is expected exactly when logout is.
        EXPECT_EQ(r.changePassword, c.logout);
        EXPECT_EQ(r.reports, c.reports);
    }
    // Each switch off hides its entry.
    Config->TrackPrograms = false;
    Config->AllowManualTimeEdits = false;
    EXPECT_FALSE(ClockMenuRules().managePrograms);
    EXPECT_FALSE(ClockMenuRules().manualTime);
}

using CommandsTest = SpecialClockFixture;

TEST_F(CommandsTest, AnotherWindowsWriteRefillsTheListsOrTheTotals)
{
    v.item = QStringLiteral("I1");
    v.items = {QStringLiteral("I1")};
    // A Projects write refills the client and item lists, every project and the tasks of P1, and
    // rebuilds the quick-punch menu, but leaves the totals alone.
    commands.DataChanged(QStringLiteral("Projects"));
    EXPECT_EQ(v.listFills, 2) << "clients and items";
    EXPECT_EQ(v.filledProjectsFor, QString()) << "every project, not the client's";
    EXPECT_EQ(v.filledTasksFor, QStringLiteral("P1"));
    EXPECT_EQ(v.quickPunchMenuBuilds, 1);
    // The selection survives the refill.
    EXPECT_EQ(v.client, QStringLiteral("C1"));
    EXPECT_EQ(v.project, QStringLiteral("P1"));
    EXPECT_EQ(v.task, QStringLiteral("T1"));
    EXPECT_EQ(v.item, QStringLiteral("I1"));
    EXPECT_EQ(v.totalsRefreshed, 0);

    // A TimeHist write only refreshes the totals.
    commands.DataChanged(QStringLiteral("TimeHist"));
    EXPECT_EQ(v.totalsRefreshed, 1);
    EXPECT_EQ(v.listFills, 2);

    // A Security write touches neither the lists nor the totals.
    commands.DataChanged(QStringLiteral("Security"));
    EXPECT_EQ(v.totalsRefreshed, 1);
    EXPECT_EQ(v.listFills, 2);
}

TEST_F(CommandsTest, ClientChoiceKeepsAProjectItStillListsAndDropsOneItDoesNot)
{
    v.clients << QStringLiteral("C3");
    v.projects = {QStringLiteral("P1"), QStringLiteral("P2")};
    // C1 is still chosen and its list still offers P1, so the project and the current-project
    // setting both stay.
    commands.ClientChosen();
    EXPECT_EQ(Config->CurrentClient, QStringLiteral("C1"));
    EXPECT_EQ(v.filledProjectsFor, QStringLiteral("C1"));
    EXPECT_EQ(v.project, QStringLiteral("P1"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P1"));

    // The client's list no longer offers the project: none, and no current project either.
    v.client = QStringLiteral("C3");
    v.projects = {QStringLiteral("P2")};
    commands.ClientChosen();
    EXPECT_EQ(v.project, QString());
    EXPECT_EQ(Config->CurrentProject, QString());
}

}  // namespace
