/*
 * Tests the login manager and the user assignment manager: saving logins through SaveLogin, the
 * Tools-menu permission gates, where assignment login names come from, how user nodes and dropped
 * accounts are combined, and storage in the UserClients, UserProjects and UserTasks tables. The
 * LoginManager fixture turns security on and adds ann and bob; the other tests build their own
 * TestEnv and seed only what they need. Helpers read tables directly and flatten each row to an
 * ordered string, so a whole table can be compared before and after a call to prove a refused or
 * declined save wrote nothing.
 */
#include <gtest/gtest.h>

#include "data/store/Assignments.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "security/Login.h"
#include "security/Managers.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {
// Every row of Security as "login|level|stored password".
QStringList SecurityRows()
{
    QStringList rows;
    // Ordering by LoginID makes two snapshots compare equal only when their contents match,
    // whatever order the rows are stored in.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID, Level, Password FROM Security ORDER BY LoginID"));
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
    return rows;
}

QString StoredPassword(const QString& id)
{
    // A missing row reads as an empty string.
    return ScalarSql(DM->Db(), QStringLiteral("SELECT Password FROM Security WHERE LoginID = ?"), {id}).toString();
}

QStringList AssignmentRows(const QString& table, const QString& column)
{
    QStringList rows;
    // %1 fills in twice, as the selected column and the second sort key; table and column only
    // ever come from the tests' own literals.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID, %1 FROM %2 ORDER BY LoginID, %1").arg(column, table));
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    return rows;
}

class LoginManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Security is switched on so SaveLogin applies its checks; both logins get a hashed
        // password through AddLogin.
        Secure->Security = true;
        AddLogin(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("M"));
        AddLogin(QStringLiteral("bob"), QStringLiteral("secret"), QStringLiteral("U"));
    }
    TestEnv env;
};
}  // namespace

TEST_F(LoginManager, RefusedSavesSayWhyAndWriteNothing)
{
    struct Case {
        const char *old, *login, *password, *level, *message;
    };
    // One refusal reason per case: an empty or all-blank ID, a level that is not an accepted
    // capital letter, a password with outer blanks, and an ID that clashes with another login in
    // any letter case. An empty old ID means a new login; a set one means editing that login.
    const Case cases[] = {
        {"", "", "pw", "U", "You must enter an ID."},
        {"", "   ", "pw", "U", "You must enter an ID."},
        {"", "cy", "pw", "X", "X is not a valid security level."},
        {"", "cy", "pw", "a", "a is not a valid security level."},  // levels are capitals, as the gates compare them
        {"ann", "ann", "pw", "Z", "Z is not a valid security level."},
        {"", "cy", " pw", "U", "Passwords cannot begin or end with a blank."},
        {"ann", "BOB", "", "M", "Another login already has this ID."},
    };
    const QStringList before = SecurityRows();
    for (const Case& c : cases) {
        env.messages.clear();
        // SaveLogin takes the old ID, new ID, password and level, and returns the saved ID, or an
        // empty string when it refuses.
        const QString saved = SaveLogin({c.old, c.login, c.password, c.level});
        EXPECT_TRUE(saved.isEmpty()) << c.login << "/" << c.level;
        // Exactly one message per refusal, and the Security snapshot must not change.
        ASSERT_EQ(env.messages.size(), 1u) << c.login << "/" << c.level;
        EXPECT_EQ(env.messages[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(SecurityRows(), before) << c.message;
    }
}

TEST_F(LoginManager, NewLoginIsStoredHashedAndCanLogIn)
{
    // The ID is trimmed before saving, so the returned and stored name is cy; the new password is
    // hashed and logs in at the saved level.
    EXPECT_EQ(SaveLogin({{}, QStringLiteral(" cy "), QStringLiteral("Zz9"), QStringLiteral("M")}), QStringLiteral("cy"));
    EXPECT_TRUE(env.messages.empty());
    const QString stored = StoredPassword(QStringLiteral("cy"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Zz9")));
    EXPECT_EQ(CheckLogin(QStringLiteral("cy"), QStringLiteral("Zz9")), LoginAccepted);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('M'));

    // No level is allowed; such a login counts as a user.
    EXPECT_EQ(SaveLogin({{}, QStringLiteral("dee"), QStringLiteral("x"), {}}), QStringLiteral("dee"));
    EXPECT_EQ(CheckLogin(QStringLiteral("dee"), QStringLiteral("x")), LoginAccepted);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('U'));
}

TEST_F(LoginManager, ReplacingAnExistingLoginAsksFirst)
{
    const QStringList before = SecurityRows();
    // env.answers queues the reply to the next question; No declines the replacement.
    env.answers = {Btn::No};
    EXPECT_TRUE(SaveLogin({{}, QStringLiteral("ann"), QStringLiteral("new"), QStringLiteral("A")}).isEmpty());
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text, QStringLiteral("This record already exists. Do you want to replace it?"));
    EXPECT_EQ(env.messages[0].caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(SecurityRows(), before) << "declining leaves the table as it was";

    // Letter case does not make another login: "ANN" replaces ann's row under the new spelling.
    env.answers = {Btn::Yes};
    EXPECT_EQ(SaveLogin({{}, QStringLiteral("ANN"), QStringLiteral("new"), QStringLiteral("A")}), QStringLiteral("ANN"));
    // An unchanged row count shows ann's row was replaced, not added to, and the new password and
    // level A now apply.
    EXPECT_EQ(SecurityRows().size(), before.size());
    EXPECT_EQ(CheckLogin(QStringLiteral("ANN"), QStringLiteral("new")), LoginAccepted);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('A'));
}

TEST_F(LoginManager, EditWithAnEmptyPasswordKeepsTheStoredHash)
{
    const QString hash = StoredPassword(QStringLiteral("bob"));
    // Old and new ID are equal and the password is empty, so only the level changes and the hash
    // stays.
    EXPECT_EQ(SaveLogin({QStringLiteral("bob"), QStringLiteral("bob"), {}, QStringLiteral("M")}), QStringLiteral("bob"));
    EXPECT_EQ(StoredPassword(QStringLiteral("bob")), hash);
    EXPECT_EQ(CheckLogin(QStringLiteral("bob"), QStringLiteral("secret")), LoginAccepted);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('M'));

    // A typed password replaces it; renaming keeps the password and touches no other table.
    AssignProject("bob", "P1");
    // Renaming bob to rob with a typed password removes the bob row, and only the new password
    // logs rob in.
    EXPECT_EQ(SaveLogin({QStringLiteral("bob"), QStringLiteral("rob"), QStringLiteral("fresh"), QStringLiteral("U")}),
              QStringLiteral("rob"));
    EXPECT_FALSE(ScalarSql(DM->Db(), QStringLiteral("SELECT 1 FROM Security WHERE LoginID = 'bob'")).isValid());
    EXPECT_EQ(CheckLogin(QStringLiteral("rob"), QStringLiteral("secret")), LoginWrongPassword);
    EXPECT_EQ(CheckLogin(QStringLiteral("rob"), QStringLiteral("fresh")), LoginAccepted);
    // So the UserProjects row keeps the old name bob.
    EXPECT_EQ(AssignmentRows(QStringLiteral("UserProjects"), QStringLiteral("ProjectID")), QStringList{"bob/P1"});

    // Only the letter case of its own name changed: no clash with itself.
    EXPECT_EQ(SaveLogin({QStringLiteral("rob"), QStringLiteral("Rob"), {}, QStringLiteral("U")}), QStringLiteral("Rob"));
}

TEST(ManagerGates, ToolsMenuCommands)
{
    TestEnv env(false);
    struct Case {
        bool security;
        char level;
        bool dataReadOnly;
        bool logins, assignments;
    };
    // Logins can be managed only with security off or at level A; assignments are refused only
    // when security is on, the level is not A and the data is read-only.
    const Case cases[] = {
        {false, 'U', true, true, true},   // no security: no gates
        {true, 'A', true, true, true},
        {true, 'M', false, false, true},  // assignments are shut only when data is read-only
        {true, 'U', false, false, true},
        {true, 'M', true, false, false},
        {true, 'U', true, false, false},
    };
    for (const Case& c : cases) {
        Secure->Security = c.security;
        Config->SecurityLevel = QLatin1Char(c.level);
        Config->DataReadOnly = c.dataReadOnly;
        EXPECT_EQ(MayManageLogins(), c.logins) << c.security << c.level << c.dataReadOnly;
        EXPECT_EQ(MayManageAssignments(), c.assignments) << c.security << c.level << c.dataReadOnly;
    }
    // WarnAdminsOnly shows the refusal message for the logins table.
    WarnAdminsOnly();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Only administrators may view this table.")));
}

TEST(AssignmentManager, LoginSourceFollowsSecurityAndSettings)
{
    TestEnv env;
    using S = Assignments::LoginSource;
    struct Case {
        bool security, limitToWkgrp, forceLogin;
        S source;
    };
    // With security off, or with neither the work-group limit nor forced login, names come from
    // Users; forced login alone selects Logins; the work-group limit selects WorkGroups whether or
    // not login is forced.
    const Case cases[] = {
        {false, true, true, S::Users},
        {true, false, false, S::Users},
        {true, false, true, S::Logins},
        {true, true, false, S::WorkGroups},
        {true, true, true, S::WorkGroups},
    };
    for (const Case& c : cases) {
        Secure->Security = c.security;
        Config->LimitToWkgrp = c.limitToWkgrp;
        Config->ForceLogin = c.forceLogin;
        EXPECT_EQ(AssignmentLoginSource(), c.source) << c.security << c.limitToWkgrp << c.forceLogin;
    }

    for (const char* u : {"zed", "amy"})
        AddUser(u);
    // boss has an empty password; only the name and level matter here.
    AddLogin("boss", "", "A");
    for (const char* g : {"north", "south"})
        AddToWorkGroup(g, "kim");
    // Users come back sorted by name, while WorkGroups keeps a name once for each group it belongs
    // to.
    EXPECT_EQ(Assignments::LoginsOf(S::Users), (QStringList{"amy", "zed"}));
    EXPECT_EQ(Assignments::LoginsOf(S::Logins), QStringList{"boss"});
    EXPECT_EQ(Assignments::LoginsOf(S::WorkGroups), (QStringList{"kim", "kim"})) << "once per membership";
}

TEST(AssignmentManager, UserNodesPutAssignmentsUnderTheFirstNodeOfALogin)
{
    // Four login entries with kim twice, plus assignment pairs including ghost, which has no
    // entry.
    const std::vector<UserNode> nodes =
        BuildUserNodes({"amy", "kim", "kim", "zed"}, {{"ghost", "P0"}, {"kim", "P1"}, {"kim", "P2"}, {"zed", "P3"}});
    // One node per entry in order: ghost's P0 is dropped, both of kim's projects go to the first
    // kim node, and the second kim node stays empty.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].accounts, QStringList{});
    EXPECT_EQ(nodes[1].loginID, QStringLiteral("kim"));
    EXPECT_EQ(nodes[1].accounts, (QStringList{"P1", "P2"}));
    EXPECT_EQ(nodes[2].loginID, QStringLiteral("kim"));
    EXPECT_EQ(nodes[2].accounts, QStringList{});
    EXPECT_EQ(nodes[3].accounts, QStringList{"P3"});
}

TEST(AssignmentManager, DroppedAccountsAlreadyShownAreLeftOut)
{
    struct Case {
        QStringList shown, dropped, added;
    };
    const Case cases[] = {
        {{}, {"P1", "P2"}, {"P1", "P2"}},
        {{"P1"}, {"P1", "P2"}, {"P2"}},
        {{"alpha"}, {"ALPHA", "Beta"}, {"Beta"}},  // letter case ignored
        {{}, {"x", "X", "x"}, {"x"}},              // once even when dropped twice
    };
    // AccountsToAdd keeps dropped accounts not already shown, matching case-insensitively, and
    // keeps only the first spelling of a repeat within the dropped list.
    for (const Case& c : cases)
        EXPECT_EQ(AccountsToAdd(c.shown, c.dropped), c.added) << c.dropped.join(',').toStdString();
}

TEST(AssignmentManager, StorageAddsOnceAndRemovesByLoginAndAccount)
{
    TestEnv env;
    struct Case {
        AccountKind kind;
        const char *table, *column;
    };
    // Each account kind maps to its own assignment table, and the same sequence runs against all
    // three.
    for (const Case& c : {Case{AccountKind::Client, "UserClients", "ClientID"},
                          Case{AccountKind::Project, "UserProjects", "ProjectID"},
                          Case{AccountKind::Task, "UserTasks", "TaskID"}}) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        EXPECT_EQ(Assignments::Table(c.kind), table);
        // Add returns how many rows it inserted, skipping a login and account pair already
        // present.
        EXPECT_EQ(Assignments::Add(c.kind, QStringLiteral("kim"), {"A1", "B2"}), 2);
        EXPECT_EQ(Assignments::Add(c.kind, QStringLiteral("kim"), {"A1"}), 0) << "a row already there";
        EXPECT_EQ(Assignments::Add(c.kind, QStringLiteral("amy"), {"A1"}), 1);
        EXPECT_EQ(AssignmentRows(table, column), (QStringList{"amy/A1", "kim/A1", "kim/B2"}));
        // All is expected to list amy's A1 first, ahead of kim's rows.
        EXPECT_EQ(Assignments::All(c.kind).front(), std::pair(QStringLiteral("amy"), QStringLiteral("A1")));
        // Remove deletes by login and account together, so amy's A1 survives kim's removal.
        EXPECT_EQ(Assignments::Remove(c.kind, QStringLiteral("kim"), QStringLiteral("A1")), 1);
        EXPECT_EQ(AssignmentRows(table, column), (QStringList{"amy/A1", "kim/B2"}));
        EXPECT_FALSE(
            ScalarSql(DM->Db(), QStringLiteral("SELECT 1 FROM %1 WHERE Rate IS NOT NULL").arg(table)).isValid())
            << "the rate is not written here";
    }
}

TEST(AssignmentManager, OffersActiveAccountsInOrder)
{
    TestEnv env;
    AddClient("C2");
    AddClient("C1");
    // C2 is added before C1, and C0, P0 and T1 are inactive; ActiveAccounts is expected to drop
    // inactive accounts and sort the rest, leaving no task at all.
    AddClient("C0", {}, {.active = false});
    AddProject("P9");
    AddProject("P0", {}, {}, {.active = false});
    AddTask("T1", {}, {}, {.active = false});
    EXPECT_EQ(Assignments::ActiveAccounts(AccountKind::Client), (QStringList{"C1", "C2"}));
    EXPECT_EQ(Assignments::ActiveAccounts(AccountKind::Project), QStringList{"P9"});
    EXPECT_EQ(Assignments::ActiveAccounts(AccountKind::Task), QStringList{});
}

TEST(AssignmentManager, CaptionsAndHintsUseTheFirmsTerms)
{
    TestEnv env(false);
    // The configured terms replace the default account words in captions, list labels and hints.
    Config->ProjectTerm = QStringLiteral("Job");
    Config->ClientTerm = QStringLiteral("Customer");
    Config->TaskTerm = QStringLiteral("Step");
    // Captions and list labels use the term with an s added, as in Manage User Jobs and Customers.
    EXPECT_EQ(AssignmentCaption(AccountKind::Project), QStringLiteral("Manage User Jobs"));
    EXPECT_EQ(AssignmentListLabel(AccountKind::Client), QStringLiteral("Customers"));
    EXPECT_EQ(AssignmentHint(AccountKind::Client), QStringLiteral("Drag Customer to a user"));
    // The task hint is expected to read "task" even though TaskTerm is set to Step.
    EXPECT_EQ(AssignmentHint(AccountKind::Task), QStringLiteral("Drag task to a user"));
    EXPECT_EQ(AssignmentCaption(AccountKind::Task), QStringLiteral("Manage User Steps"));
    // Each kind has its own fixed help topic number.
    EXPECT_EQ(AssignmentHelpTopic(AccountKind::Client), 230);
    EXPECT_EQ(AssignmentHelpTopic(AccountKind::Project), 240);
    EXPECT_EQ(AssignmentHelpTopic(AccountKind::Task), 250);
}
