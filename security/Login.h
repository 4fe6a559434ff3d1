#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Results of CheckLogin.
enum : int { LoginNoSuchLogin = -1, LoginWrongPassword = 0, LoginAccepted = 1 };

// Checks a login name and typed password against table Security. On acceptance sets
// Config->LoginID to the name and Config->SecurityLevel from the row ('U' when empty).
// The built-in "Administrator" is put back (or re-promoted) first. Throws DbError.
int CheckLogin(const QString& name, const QString& password);
// Replaces the stored password of a login when the old one matches. A new password with
// blanks at either end is refused (it could never be typed to log in). Throws DbError.
bool ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword);
// The change-password dialog's OK: the new password typed twice must match, may not be blank
// or begin or end with a blank, and the old one must be right. The refusal in English (the
// dialog translates it), or empty when the password was changed. Throws DbError.
QString ChangePasswordChecked(const QString& name, const QString& oldPassword, const QString& newPassword,
                              const QString& confirmation);
// Makes sure the built-in administrator exists with level 'A'.
void EnsureAdministrator();
// The login names the login dialog lists.
QStringList LoginList();
// The listed spelling of a typed name (letter case ignored); empty when none matches.
QString MatchListedLogin(const QStringList& listed, const QString& typed);
// True when table WorkGrp lists Config->LoginID (letter case ignored, first 30 characters).
bool IsInWorkGroup();

// A login's work group, as at start: with LimitToWkgrp on, a non-administrator outside every
// work group is refused with the message. False means the login may not go on.
bool WorkGroupAdmits();

// Start-up: with security on and ForceLogin on the login dialog (showLoginDialog) runs first (a cancel ends
// the program); then a non-administrator outside every work group is refused when
// LimitToWkgrp is on. False means the program ends. The caller greets an administrator
// ("Logged in as Administrator.") once the main window is set up.
bool StartupLogin(const std::function<bool()>& showLoginDialog);

// Appends the line "date-time,"LoginID"" to security_disabled.log in the data folder, before
// security is switched off. False when the line could not be written.
bool LogSecurityDisabled();
