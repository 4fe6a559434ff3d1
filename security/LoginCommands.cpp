/*
 * Runs the File menu's Login, Logout and Change password commands through a host of callbacks, so
 * the main window supplies only the effects it needs and unset ones are skipped. Login needs the
 * security file in the data folder, keeps the top menus disabled while the dialog runs, and on
 * acceptance filters rows, switches to the current project, announces the level and sets the menu
 * items. Logout either asks for a new login when ForceLogin is on, closing the program on a cancel
 * or a work-group refusal, or clears the login and offers Login again.
 */
#include "security/LoginCommands.h"

#include <QApplication>
#include <QFileInfo>

#include "ui/Messages.h"
#include "data/DM.h"
#include "security/Login.h"
#include "security/Secure.h"
#include "security/fChangePassword.h"
#include "security/fLogin.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// Unset std::function callbacks are skipped, so a host may leave any of them empty.
template <typename F, typename... A>
void Call(const F& f, A&&... a)
{
    if (f)
        f(std::forward<A>(a)...);
}

// With neither a host callback nor DM, no filter is applied.
void ApplyFilter(const TLoginCommandHost& host)
{
    if (host.ApplyLoginFilter)
        host.ApplyLoginFilter();
    else if (DM)
        DM->ApplyLoginFilter();
}

bool RunLoginDialog(const TLoginCommandHost& host)
{
    return host.ShowLoginDialog ? host.ShowLoginDialog() : ShowLoginDialog();
}

void Inform(const char* text) { ShowMessageBox(Translate(QString::fromLatin1(text)), MsgIcon::Information); }

// Gives the program name, " - " and the translated level, such as "Admin".
QString LevelCaption(const char* level)
{
    return QStringLiteral("Hourvane - ") + Translate(QString::fromLatin1(level));
}
}  // namespace

void LoginCommand(const TLoginCommandHost& host)
{
    const QString file = Config->DataPath + QStringLiteral("hourvane.sec");
    if (!QFileInfo::exists(file)) {
        ShowMessageBox(Translate(QStringLiteral("Cannot locate security setting file:")) + QLatin1Char(' ') + file +
                           QLatin1Char('.'),
                       MsgIcon::Warning);
        return;
    }
    Call(host.EnableTopMenus, false);
    // Kept so that a login of no known level refreshes the caption only when the name changed.
    const QString before = Config->LoginID;
    bool accepted = false;
    try {
        accepted = RunLoginDialog(host);
    } catch (...) {
        Call(host.EnableTopMenus, true);
        throw;
    }
    Call(host.EnableTopMenus, true);
    if (!accepted)
        return;

    ApplyFilter(host);
    Call(host.SwitchProject, Config->CurrentProject);
    try {
        if (Config->IsAdmin()) {
            Inform("Logged in as Administrator.");
            Call(host.SetCaption, LevelCaption("Admin"));
        } else if (Config->IsManager()) {
            Inform("Logged in as Manager.");
            Call(host.SetCaption, LevelCaption("Mgr"));
        } else if (Config->IsUser()) {
            Inform("Logged in as User.");
            Call(host.SetCaption, LevelCaption("User"));
        } else if (Config->LoginID != before) {
            Call(host.UpdateCaption);
        }
    } catch (...) {
        // the caption is cosmetic; the login stands
    }
    // After a login, Login is offered no more while Logout and Change password are.
    Call(host.EnableLogin, false);
    Call(host.EnableLogout, true);
    Call(host.EnableChangePassword, true);
    Call(host.RefreshControls);
}

void LogoutCommand(const TLoginCommandHost& host)
{
    // Read before the level is reset, so a former administrator can be told of the logout.
    const bool wasAdmin = Config->IsAdmin();
    // A cancelled re-login thus leaves no raised level behind.
    Config->SecurityLevel = QLatin1Char('U');
    if (Config->ForceLogin) {
        const QString before = Config->LoginID;
        const bool accepted = RunLoginDialog(host);
        // A login outside the work groups is refused as at start, and ends the program as a cancel does.
        if (!accepted || !WorkGroupAdmits()) {
            // The previous name comes back but only at user level, just before the close request.
            Config->LoginID = before;
            Config->SecurityLevel = QLatin1Char('U');
            Call(host.RequestClose);
            Call(host.RefreshControls);
            return;
        }
        ApplyFilter(host);
        if (Config->IsAdmin()) {
            Inform("Logged in as Administrator.");
            Call(host.SetCaption, LevelCaption("Admin"));
        } else if (wasAdmin) {
            Inform("Logged out as Administrator.");
            Call(host.SetCaption, QStringLiteral("Hourvane"));
        }
        Call(host.EnableLogout, true);
        Call(host.EnableChangePassword, true);
        if (Config->LoginID != before)
            Call(host.UpdateCaption);
    } else {
        // Nobody is logged in now: the rows of the last login are hidden again and Login is
        // offered, so the next person can log in without restarting.
        Config->LoginID.clear();
        // With LoginID empty, the filter hides the rows of the last login.
        ApplyFilter(host);
        Call(host.EnableLogin, true);
        Call(host.EnableLogout, false);
        Call(host.EnableChangePassword, false);
        Call(host.UpdateCaption);
    }
    Call(host.RefreshControls);
}

void ChangePasswordCommand(const TLoginCommandHost& host)
{
    if (host.ShowChangePasswordDialog) {
        host.ShowChangePasswordDialog();
        return;
    }
    // The dialog edits the password of the current LoginID, parented to the active window.
    TfrmChangePassword frm(Config->LoginID, QApplication::activeWindow());
    if (host.ShowHelp)
        QObject::connect(&frm, &TfrmChangePassword::helpRequested, [&host](int topic) { host.ShowHelp(topic); });
    frm.exec();
}
