/*
 * Checks login names and passwords against table Security, changes stored password hashes, lists
 * logins and applies the work-group rule at start-up. CheckLogin first puts back the built-in
 * administrator. It then reads the row and verifies the typed password without its outer blanks,
 * and only after a match writes Config->LoginID and Config->SecurityLevel, so a refused attempt
 * leaves the current login as it was. StartupLogin and WorkGroupAdmits run in that order at start,
 * and LogSecurityDisabled appends a stamped line before security is switched off.
 */
#include "security/Login.h"

#include <QLocale>
#include <QSqlQuery>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "settings/Files.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/Logins.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
const QString kAdministrator = QStringLiteral("Administrator");

// An empty level reads as "U"; any other value is cut to its first character, so "Manager" gives
// "M". Because the result is never empty, CheckLogin can take level.at(0) without a check.
QString LevelOf(const QVariant& v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QStringLiteral("U") : s.left(1);
}
}  // namespace

void EnsureAdministrator()
{
    Logins::EnsureAdministrator(kAdministrator, [] { return HashPassword(Config->DefaultAdminPassword); });
}

int CheckLogin(const QString& name, const QString& password)
{
    EnsureAdministrator();
    // An unmatched name arrives empty; it never names a login, whatever the table holds.
    if (name.isEmpty())
        return LoginNoSuchLogin;
    const QSqlDatabase db = DM->Db();
    QString stored, level;
    {
        // The query lives only in this block, so it is finished before the password check and the
        // rehash write to the same table.
        QSqlQuery q = ExecSql(db, QStringLiteral("SELECT LoginID, Password, Level FROM Security WHERE LoginID = ?"), {name});
        if (!q.next())
            return LoginNoSuchLogin;
        stored = q.value(1).toString();
        level = LevelOf(q.value(2));
    }
    // Verification and any rehash both use the trimmed password, so the new hash matches what the
    // next login compares.
    const PasswordCheck check = VerifyPassword(stored, TrimPassword(password));
    if (!check.match)
        return LoginWrongPassword;
    // When the check asks for it, the stored hash is replaced by a fresh hash of the same
    // password, and the login still succeeds.
    if (check.rehash)
        Logins::SetPasswordHash(name, HashPassword(TrimPassword(password)));
    Config->LoginID = name;
    Config->SecurityLevel = level.at(0);
    return LoginAccepted;
}

bool ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword)
{
    if (HasOuterBlanks(newPassword))
        return false;
    // The callback sees the stored hash and yields a new one only when the old password verifies;
    // otherwise it yields nullopt.
    return Logins::ReplacePasswordHash(name, [&](const QString& stored) -> std::optional<QString> {
        if (!VerifyPassword(stored, TrimPassword(oldPassword)).match)
            return std::nullopt;
        return HashPassword(newPassword);
    });
}

QString ChangePasswordChecked(const QString& name, const QString& oldPassword, const QString& newPassword,
                              const QString& confirmation)
{
    // Mismatch is tested first, so "" against "x" reports "Passwords do not match." rather than
    // the blank refusal.
    if (newPassword != confirmation)
        return QStringLiteral("Passwords do not match.");
    if (newPassword.isEmpty() || confirmation.isEmpty())
        return QStringLiteral("Passwords cannot be blank.");
    // Logins compare the typed password without its outer blanks, so such a password could never be used.
    if (HasOuterBlanks(newPassword))
        return QStringLiteral("Passwords cannot begin or end with a blank.");
    if (!ChangePassword(name, oldPassword, newPassword))
        return QStringLiteral("Invalid password.");
    return {};
}

QStringList LoginList()
{
    QStringList names;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID FROM Security ORDER BY LoginID"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// The first listed name equal to the typed one, case ignored, wins: with {"Ann", "ann"} listed,
// "ANN" gives "Ann".
QString MatchListedLogin(const QStringList& listed, const QString& typed)
{
    for (const QString& n : listed)
        if (n.compare(typed, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

bool IsInWorkGroup()
{
    // Compared here rather than with SQL UPPER(), which folds ASCII letters only.
    const QString me = Config->LoginID.left(30).toUpper();
    // Every row is scanned until one matches.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID FROM WorkGrp"));
    while (q.next())
        if (q.value(0).toString().toUpper() == me)
            return true;
    return false;
}

bool StartupLogin(const std::function<bool()>& showLoginDialog)
{
    // The level drops to user before any check, so a skipped or cancelled login never keeps a
    // higher level.
    Config->SecurityLevel = QLatin1Char('U');
    if (!SecurityOn() || !Config->ForceLogin)
        return true;
    // An unset dialog function counts as a cancel.
    const bool accepted = showLoginDialog && showLoginDialog();
    if (!accepted)
        return false;
    return WorkGroupAdmits();
}

bool WorkGroupAdmits()
{
    // Administrators pass regardless of LimitToWkgrp.
    if (Config->IsAdmin())
        return true;
    if (Config->LimitToWkgrp && !IsInWorkGroup()) {
        ShowMessageBox(Translate(QStringLiteral("You don't have the workgroup permissions needed to use this program.")),
                       MsgIcon::Warning);
        return false;
    }
    return true;
}

bool LogSecurityDisabled()
{
    const QLocale loc;
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));  // the locale's long form ends with the zone
    const QDateTime now = Now();
    // The date uses the short form and the time the long form without its zone.
    const QString stamp = loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          loc.toString(now.time(), timeFormat.trimmed());
    return AppendLineToFile(Config->DataPath + QStringLiteral("security_disabled.log"),
                         stamp + QLatin1Char(',') + LogField(Config->LoginID), false);
}
