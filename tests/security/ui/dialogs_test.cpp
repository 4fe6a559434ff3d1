/*
 * Drives the login, change-password, login-command and logout-command flows on real dialogs, with
 * TestEnv capturing message boxes and supplying queued answers. SecurityDialogs turns security on
 * and seeds a manager login plus the administrator before each test. Modal loops are fed by
 * LoginDriver, which polls for the login dialog and plays one scripted step each time the dialog
 * is shown. HostLog records, in order, every callback that LoginCommand and LogoutCommand make on
 * a TLoginCommandHost, so the tests can compare whole call sequences.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "data/DM.h"
#include "data/Sql.h"
#include "security/Login.h"
#include "security/LoginCommands.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "security/fChangePassword.h"
#include "security/fLogin.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// Looks up a child widget by object name. A missing child is reported with its name as a non-fatal
// failure, and nullptr is returned.
template <typename T>
T* Find(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class SecurityDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Secure->Security = true;
        AddLogin("ann", "pw", "M");
        EnsureAdministrator();
    }
    TestEnv env;
};

// Each time the login dialog is up, plays the next step on it.
struct LoginDriver {
    // Steps are played in order, one each time the dialog appears. next counts how many have run,
    // and the tests check it afterwards.
    std::vector<std::function<void(QWidget*)>> steps;
    size_t next = 0;
    QTimer timer;
    // The timer fires every 5 ms, including from inside the modal loop. A tick does nothing unless
    // the active modal widget is a visible frmLogin and steps remain, so after the last step the
    // dialog is left to the code under test.
    void start()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->objectName() != QLatin1String("frmLogin") || !w->isVisible() || next >= steps.size())
                return;
            // next is incremented before the call, so a step that leads to the dialog reopening
            // sees the following index.
            steps[next++](w);
        });
        timer.start(5);
    }
};

// The name is set as edit text, so names that are not in the list can be typed. With ok false,
// Cancel is pressed instead of OK.
void Type(QWidget* frm, const QString& name, const QString& password, bool ok = true)
{
    Find<QComboBox>(frm, "cboLoginID")->setEditText(name);
    Find<QLineEdit>(frm, "edtPassword")->setText(password);
    Find<QPushButton>(frm, ok ? "btnOK" : "btnCancel")->click();
}
}  // namespace

TEST(SecurityDialogsFresh, NewDatabaseOffersTheAdministratorAtOnce)
{
    TestEnv env;
    Secure->Security = true;
    // On a new database the list holds only the administrator, who is preselected.
    TfrmLogin frm;
    frm.show();
    auto* cbo = Find<QComboBox>(&frm, "cboLoginID");
    ASSERT_EQ(cbo->count(), 1);
    EXPECT_EQ(cbo->currentText(), QStringLiteral("Administrator"));
    Find<QLineEdit>(&frm, "edtPassword")->setText(QStringLiteral("tulip"));
    Find<QPushButton>(&frm, "btnOK")->click();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('A'));
}

TEST_F(SecurityDialogs, LoginDialogListsLoginsAndTakesTheListedSpelling)
{
    Config->LastLogin = QStringLiteral("ann");
    TfrmLogin frm;
    frm.show();
    auto* cbo = Find<QComboBox>(&frm, "cboLoginID");
    auto* pwd = Find<QLineEdit>(&frm, "edtPassword");
    EXPECT_EQ(cbo->count(), 2);
    EXPECT_EQ(cbo->currentText(), QStringLiteral("ann")) << "LastLogin preselected";
    EXPECT_EQ(pwd->maxLength(), 10);
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Find<QWidget>(&frm, "lblLoginID")->isVisible());
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Login Dialog"));
    pwd->setText(QStringLiteral("pw"));
    Shoot(&frm, "frmLogin.png");

    // The name is typed in a different letter case and the password is padded with blanks. The
    // dialog still matches ANN to the listed ann, accepts the password, and stores the listed
    // spelling in LoginID.
    Type(&frm, QStringLiteral("ANN"), QStringLiteral(" pw "));
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(Config->LoginID, QStringLiteral("ann")) << "the listed spelling is kept";
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('M'));

    // Showing the dialog again reloads the selection from LastLogin and clears the password box.
    Config->LastLogin = QStringLiteral("gone");
    frm.show();
    EXPECT_EQ(cbo->currentIndex(), -1) << "a LastLogin that is not listed selects nothing";
    EXPECT_TRUE(pwd->text().isEmpty());
    // A wrong password ends the dialog with the WrongPassword result rather than a plain
    // rejection.
    Type(&frm, QStringLiteral("Administrator"), QStringLiteral("bad"));
    EXPECT_EQ(frm.result(), TfrmLogin::WrongPassword);
}

TEST_F(SecurityDialogs, ShowLoginDialogRepeatsUntilAccepted)
{
    LoginDriver d;
    // Three rounds. An unlisted name gives Invalid Login, a wrong password gives Invalid Password,
    // and the third, in mixed case, is accepted. ShowLoginDialog shows each message and reopens
    // the dialog until a login is accepted.
    d.steps = {
        [](QWidget* w) { Type(w, QStringLiteral("nobody"), QStringLiteral("pw")); },  // not listed: checked as ""
        [](QWidget* w) { Type(w, QStringLiteral("Ann"), QStringLiteral("wrong")); },
        [](QWidget* w) { Type(w, QStringLiteral("aNN"), QStringLiteral("pw")); },
    };
    d.start();
    EXPECT_TRUE(ShowLoginDialog());
    EXPECT_EQ(d.next, 3u);
    EXPECT_EQ(env.messageTexts(), (QStringList{"Invalid Login.", "Invalid Password."}));
    EXPECT_EQ(Config->LoginID, QStringLiteral("ann"));

    LoginDriver cancel;
    // Cancel on the first showing makes ShowLoginDialog return false instead of asking again.
    cancel.steps = {[](QWidget* w) { Type(w, QString(), QString(), false); }};
    cancel.start();
    EXPECT_FALSE(ShowLoginDialog());
}

TEST_F(SecurityDialogs, ChangePasswordDialogRefusesAndChanges)
{
    struct Case {
        const char* oldPw;
        const char* newPw;
        const char* again;
        const char* message;
        bool closes;
    };
    // Each refused case keeps the dialog open with focus on the new-password box. The
    // invalid-password case has a valid new pair, so only the old password is at fault. The last
    // case's old password has a leading blank and is still accepted, while a leading blank in a
    // new password is refused.
    const Case cases[] = {
        {"pw", "abc", "abd", "Passwords do not match.", false},
        {"pw", "", "", "Passwords cannot be blank.", false},
        {"pw", " abc", " abc", "Passwords cannot begin or end with a blank.", false},
        {"bad", "abc", "abc", "Invalid password.", false},
        {" pw", "abc", "abc", "Password changed.", true},
    };
    for (const Case& c : cases) {
        env.messages.clear();
        // A new dialog for each case, so no case sees text left by the one before.
        TfrmChangePassword frm(QStringLiteral("ann"));
        frm.show();
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Change Password"));
        auto* edtNew = Find<QLineEdit>(&frm, "edtNewPassword");
        Find<QLineEdit>(&frm, "edtOldPassword")->setText(QString::fromLatin1(c.oldPw));
        edtNew->setText(QString::fromLatin1(c.newPw));
        Find<QLineEdit>(&frm, "edtConfirmPassword")->setText(QString::fromLatin1(c.again));
        if (c.closes)
            Shoot(&frm, "frmChangePassword.png");
        Find<QPushButton>(&frm, "btnOK")->click();
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(frm.isVisible(), !c.closes) << c.message;
        if (!c.closes)
            EXPECT_EQ(frm.focusWidget(), edtNew) << c.message;
    }
    // Only the final case changed the stored password, so ann now logs in with abc.
    EXPECT_EQ(CheckLogin(QStringLiteral("ann"), QStringLiteral("abc")), LoginAccepted);
}

TEST_F(SecurityDialogs, ChangePasswordHelpAsksForItsTopic)
{
    TfrmChangePassword frm(QStringLiteral("ann"));
    int topic = 0;
    QObject::connect(&frm, &TfrmChangePassword::helpRequested, [&](int t) { topic = t; });
    Find<QPushButton>(&frm, "btnHelp")->click();
    // The dialog does not open help itself; it emits helpRequested, and the test expects topic
    // number 280.
    EXPECT_EQ(topic, 280);
}

namespace {
// Every callback appends a short line to calls, so a test can compare the exact order of menu,
// caption, filter and dialog steps. ApplyLoginFilter logs Config->LoginID at the moment it is
// called, which shows whether the new login has already been taken on. ShowLoginDialog hands off
// to dialog, which each test sets.
struct HostLog {
    QStringList calls;
    TLoginCommandHost host;
    std::function<bool()> dialog;
    HostLog()
    {
        host.EnableTopMenus = [this](bool on) { calls << QStringLiteral("menus %1").arg(on); };
        host.EnableLogin = [this](bool on) { calls << QStringLiteral("login %1").arg(on); };
        host.EnableLogout = [this](bool on) { calls << QStringLiteral("logout %1").arg(on); };
        host.EnableChangePassword = [this](bool on) { calls << QStringLiteral("change %1").arg(on); };
        host.SetCaption = [this](const QString& c) { calls << QStringLiteral("caption ") + c; };
        host.UpdateCaption = [this] { calls << QStringLiteral("update caption"); };
        host.ApplyLoginFilter = [this] { calls << QStringLiteral("filter ") + Config->LoginID; };
        host.SwitchProject = [this](const QString& p) { calls << QStringLiteral("switch ") + p; };
        host.RefreshControls = [this] { calls << QStringLiteral("refresh"); };
        host.RequestClose = [this] { calls << QStringLiteral("close"); };
        host.ShowLoginDialog = [this] {
            calls << QStringLiteral("dialog");
            return dialog();
        };
    }
};
// Returns a dialog result that runs the real login check, so an accepted result also leaves Config
// holding that login and its level.
std::function<bool()> LoginAs(const char* name, const char* pw)
{
    return [=] { return CheckLogin(QString::fromLatin1(name), QString::fromLatin1(pw)) == LoginAccepted; };
}
}  // namespace

TEST_F(SecurityDialogs, LoginCommandLogsInAndSetsMenusAndCaption)
{
    Config->CurrentProject = QStringLiteral("P1");
    HostLog h;
    h.dialog = LoginAs("ann", "pw");
    LoginCommand(h.host);
    // Menus are disabled around the dialog and re-enabled afterwards. Only an accepted login goes
    // on to apply the filter, switch to the current project, set the caption with the level
    // suffix, and toggle the login, logout and change-password items.
    EXPECT_EQ(h.calls, (QStringList{"menus 0", "dialog", "menus 1", "filter ann", "switch P1", "caption Hourvane - Mgr",
                                    "login 0", "logout 1", "change 1", "refresh"}));
    EXPECT_EQ(env.messageTexts(), QStringList{"Logged in as Manager."});

    h.calls.clear();
    h.dialog = [] { return false; };
    LoginCommand(h.host);
    EXPECT_EQ(h.calls, (QStringList{"menus 0", "dialog", "menus 1"})) << "a cancel changes nothing";

    // With the switch file removed, LoginCommand calls no host callback and only reports that it
    // cannot find the file.
    QFile::remove(Secure->FileName());
    h.calls.clear();
    env.messages.clear();
    LoginCommand(h.host);
    EXPECT_TRUE(h.calls.isEmpty());
    EXPECT_EQ(env.messageTexts(),
              QStringList{QStringLiteral("Cannot locate security setting file: ") + Secure->FileName() + "."});
}

TEST_F(SecurityDialogs, LogoutWithoutForceLoginLeavesNobodyLoggedIn)
{
    ASSERT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("tulip")), LoginAccepted);
    Config->ForceLogin = false;
    HostLog h;
    LogoutCommand(h.host);
    EXPECT_TRUE(Config->LoginID.isEmpty());
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('U'));
    // Without ForceLogin no dialog is shown. The filter is applied with an empty LoginID and the
    // level falls back to U.
    EXPECT_EQ(h.calls, (QStringList{"filter ", "login 1", "logout 0", "change 0", "update caption", "refresh"}));
}

TEST_F(SecurityDialogs, LogoutWithForceLoginAsksForTheNextLogin)
{
    Config->ForceLogin = true;
    ASSERT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("tulip")), LoginAccepted);
    HostLog h;
    h.dialog = LoginAs("ann", "pw");
    LogoutCommand(h.host);
    // With ForceLogin the dialog runs first and the logged-out name is reported afterwards. The
    // caption is set without a level suffix before the usual menu and refresh steps.
    EXPECT_EQ(h.calls, (QStringList{"dialog", "filter ann", "caption Hourvane", "logout 1", "change 1", "update caption",
                                    "refresh"}));
    EXPECT_EQ(env.messageTexts(), QStringList{"Logged out as Administrator."});

    h.calls.clear();
    h.dialog = [] { return false; };
    LogoutCommand(h.host);
    // A cancelled forced login asks the host to close and leaves the level at U.
    EXPECT_TRUE(h.calls.contains(QStringLiteral("close"))) << "a cancelled login closes the main window";
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('U'));
}

TEST_F(SecurityDialogs, LogoutWithForceLoginChecksTheWorkGroupAsTheStartDoes)
{
    const QString refused = QStringLiteral("You don't have the workgroup permissions needed to use this program.");
    Config->ForceLogin = true;
    Config->LimitToWkgrp = true;
    // The work group holds only someone else, so ann is refused despite a correct password, just
    // as at start-up.
    AddToWorkGroup("Office", "someone");
    ASSERT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("tulip")), LoginAccepted);
    HostLog h;
    h.dialog = LoginAs("ann", "pw");
    LogoutCommand(h.host);
    EXPECT_EQ(env.messageTexts(), QStringList{refused});
    // The refused login closes the main window and refreshes. It keeps the previous LoginID but
    // drops the level to U.
    EXPECT_EQ(h.calls, (QStringList{"dialog", "close", "refresh"})) << h.calls.join(", ").toStdString();
    EXPECT_EQ(Config->LoginID, QStringLiteral("Administrator")) << "the refused login is not taken on";
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('U'));

    // In a work group (letter case aside) the login goes on as before.
    AddToWorkGroup("Office", "ANN");
    env.messages.clear();
    h.calls.clear();
    LogoutCommand(h.host);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    // Index 1 is the filter call that follows the dialog, now made with ann.
    EXPECT_EQ(h.calls.value(1), QStringLiteral("filter ann"));
    EXPECT_FALSE(h.calls.contains(QStringLiteral("close")));
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('M'));
}
