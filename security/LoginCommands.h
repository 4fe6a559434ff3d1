#pragma once
#include <QString>
#include <functional>

// What the File menu's Login, Logout and Change password commands need from the main
// window. Unset callbacks are skipped, except those marked with their default.
struct TLoginCommandHost {
    std::function<void(bool enabled)> EnableTopMenus;   // every top-level menu (and its images)
    std::function<void(bool enabled)> EnableLogin;      // File "&Login"
    std::function<void(bool enabled)> EnableLogout;     // File "L&ogout"
    std::function<void(bool enabled)> EnableChangePassword;  // File "&Change password"
    std::function<void(const QString& caption)> SetCaption;
    std::function<void()> UpdateCaption;
    std::function<void()> ApplyLoginFilter;              // default: DM->ApplyLoginFilter()
    std::function<void(const QString& projectID)> SwitchProject;
    std::function<void()> RefreshControls;
    std::function<void()> RequestClose;                  // a close request of the main window
    std::function<bool()> ShowLoginDialog;               // default: the login dialog
    std::function<void()> ShowChangePasswordDialog;      // default: the change-password dialog for LoginID
    std::function<void(int topic)> ShowHelp;             // the change-password dialog's "&Help"
};

void LoginCommand(const TLoginCommandHost& host);           // File "&Login"
void LogoutCommand(const TLoginCommandHost& host);          // File "L&ogout"
void ChangePasswordCommand(const TLoginCommandHost& host);  // File "&Change password"
