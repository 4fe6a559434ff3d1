/*
 * Exercises the login layer against a seeded Security table: CheckLogin's results and the Config
 * fields it sets, the Administrator row kept in place, rehashing of plain-text rows, password
 * changes, listed-name matching, work-group membership, the startup login gate and the
 * security-disabled log. Each test gets a fresh TestEnv through the Logins fixture, whose SetUp
 * turns security on and adds three logins with known passwords and levels. Tests read the Security
 * table directly through small SQL helpers, so stored passwords and levels are checked as written
 * rather than through the code under test. Most checks run from case tables so one loop covers
 * every input.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>

#include "data/DM.h"
#include "data/Sql.h"
#include "security/Login.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {
// Reads the stored Password column for one login; a missing row gives an invalid QVariant, which
// toString turns into an empty string.
QString StoredPassword(const QString& id)
{
    return ScalarSql(DM->Db(), QStringLiteral("SELECT Password FROM Security WHERE LoginID = ?"), {id}).toString();
}

// Returns the raw Level value rather than a string, so a caller can tell an absent row, an invalid
// QVariant, from an empty level.
QVariant StoredLevel(const QString& id)
{
    return ScalarSql(DM->Db(), QStringLiteral("SELECT Level FROM Security WHERE LoginID = ?"), {id});
}

class Logins : public ::testing::Test {
protected:
    // Security is switched on before the logins are added, so every test starts with checks
    // enforced; bob gets an empty level and cy a password with an inner blank, and the case table
    // below relies on both.
    void SetUp() override
    {
        Secure->Security = true;
        AddLogin("ann", "pw", "M");
        AddLogin("bob", "secret", QString());
        AddLogin("cy", "Zz 9", "U");
    }
    // As a member the environment is built before SetUp runs and torn down after each test, so no
    // rows or settings carry over between tests.
    TestEnv env;
};
}  // namespace

TEST_F(Logins, CheckLoginCases)
{
    // A level of 0 marks a refused case, for which no level is checked.
    struct Case {
        const char* name;
        const char* password;
        int result;
        char level;  // expected level when accepted
    };
    // Typed passwords are expected to lose outer whitespace, tabs included, before comparison,
    // while letter case and inner blanks still count; login names are matched as given.
    const Case cases[] = {
        {"ann", "pw", LoginAccepted, 'M'},
        {"ann", "  pw ", LoginAccepted, 'M'},       // blanks around a typed password
        {"ann", "\tpw", LoginAccepted, 'M'},
        {"ann", "PW", LoginWrongPassword, 0},       // letter case of a password counts
        {"ann", "p w", LoginWrongPassword, 0},
        {"ann", "", LoginWrongPassword, 0},
        {"bob", "secret", LoginAccepted, 'U'},      // an empty level logs in as a user
        {"cy", " Zz 9 ", LoginAccepted, 'U'},       // inner blanks are part of the password
        {"nobody", "pw", LoginNoSuchLogin, 0},
        {"", "tulip", LoginNoSuchLogin, 0},          // an unmatched name arrives empty
        {"Administrator", "tulip", LoginAccepted, 'A'},
    };
    // Config is reset to a sentinel login and level before each call, so a refused case can prove
    // CheckLogin left both untouched.
    for (const Case& c : cases) {
        Config->LoginID = QStringLiteral("someone");
        Config->SecurityLevel = QLatin1Char('U');
        EXPECT_EQ(CheckLogin(QString::fromLatin1(c.name), QString::fromLatin1(c.password)), c.result)
            << c.name << " / " << c.password;
        if (c.result == LoginAccepted) {
            EXPECT_EQ(Config->LoginID, QString::fromLatin1(c.name));
            EXPECT_EQ(Config->SecurityLevel, QLatin1Char(c.level)) << c.name;
        } else {
            EXPECT_EQ(Config->LoginID, QStringLiteral("someone")) << "a refused login changes nothing";
        }
    }
}

// Setting DefaultAdminPassword before the first attempt shows the missing Administrator row is
// created from that setting: the fixture's usual Administrator password is refused, the configured
// one accepted, and the row is stored at level A as an argon2-format hash without the plain text.
TEST_F(Logins, AdministratorIsCreatedFromTheSettingHashed)
{
    Config->DefaultAdminPassword = QStringLiteral("lily");
    EXPECT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("tulip")), LoginWrongPassword);
    EXPECT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("lily")), LoginAccepted);
    EXPECT_EQ(StoredLevel(QStringLiteral("Administrator")).toString(), QStringLiteral("A"));
    const QString stored = StoredPassword(QStringLiteral("Administrator"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2")));
    EXPECT_FALSE(stored.contains(QStringLiteral("lily")));
}

TEST_F(Logins, AdministratorIsPutBackOrPromotedOnTheNextAttempt)
{
    // EnsureAdministrator creates the row up front so ChangePassword can move it off the default
    // password before the row is demoted.
    EnsureAdministrator();
    ASSERT_TRUE(ChangePassword(QStringLiteral("Administrator"), QStringLiteral("tulip"), QStringLiteral("rose")));

    // Demoted: promoted again, the password it has stays.
    ExecSql(DM->Db(), QStringLiteral("UPDATE Security SET Level = ? WHERE LoginID = ?"), {"U", "Administrator"});
    // An attempt under another name, even a refused one, is expected to restore the Administrator
    // level while keeping the changed password.
    EXPECT_EQ(CheckLogin(QStringLiteral("ann"), QStringLiteral("wrong")), LoginWrongPassword);
    EXPECT_EQ(StoredLevel(QStringLiteral("Administrator")).toString(), QStringLiteral("A"));
    EXPECT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("rose")), LoginAccepted);

    // Deleted: created again with the default password.
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM Security WHERE LoginID = ?"), {"Administrator"});
    // Likewise a lookup of an unknown name recreates the deleted row, now with the default
    // password, which the next lines log in with at level A.
    EXPECT_EQ(CheckLogin(QStringLiteral("nobody"), QString()), LoginNoSuchLogin);
    EXPECT_EQ(StoredLevel(QStringLiteral("Administrator")).toString(), QStringLiteral("A"));
    EXPECT_EQ(CheckLogin(QStringLiteral("Administrator"), QStringLiteral("tulip")), LoginAccepted);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('A'));
}

TEST_F(Logins, PlainPasswordRowIsAcceptedOnceAndRehashed)
{
    // AddRow writes the Password column as given, without hashing, to model a row stored in plain
    // text.
    AddRow("Security", {{"LoginID", "dee"}, {"Password", "old1"}, {"Level", "U"}});
    // Comparison against a plain row is case-sensitive as well, and a refusal leaves the plain
    // text in place.
    EXPECT_EQ(CheckLogin(QStringLiteral("dee"), QStringLiteral("OLD1")), LoginWrongPassword);
    EXPECT_EQ(StoredPassword(QStringLiteral("dee")), QStringLiteral("old1")) << "a failed attempt rewrites nothing";

    // The trimmed match is accepted and, in the same call, the row is rewritten as a hash.
    EXPECT_EQ(CheckLogin(QStringLiteral("dee"), QStringLiteral(" old1 ")), LoginAccepted);
    const QString stored = StoredPassword(QStringLiteral("dee"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("old1")));
    EXPECT_EQ(CheckLogin(QStringLiteral("dee"), QStringLiteral("old1")), LoginAccepted) << "the hash keeps working";
}

TEST_F(Logins, ChangePasswordStoresOnlyAHash)
{
    // Three refusals: wrong old password, unknown login, and a new password with an outer blank;
    // the CheckLogin that follows proves none of them changed ann's password.
    EXPECT_FALSE(ChangePassword(QStringLiteral("ann"), QStringLiteral("nope"), QStringLiteral("n3w")));
    EXPECT_FALSE(ChangePassword(QStringLiteral("nobody"), QStringLiteral("pw"), QStringLiteral("n3w")));
    EXPECT_FALSE(ChangePassword(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral(" n3w")))
        << "a password with outer blanks could never be typed to log in";
    EXPECT_EQ(CheckLogin(QStringLiteral("ann"), QStringLiteral("pw")), LoginAccepted);

    // The old password is trimmed like a typed login password, so " pw " still authorizes the
    // change.
    EXPECT_TRUE(ChangePassword(QStringLiteral("ann"), QStringLiteral(" pw "), QStringLiteral("n3w")));
    // Read every row directly: no password is kept as typed.
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID, Password FROM Security"));
    while (q.next()) {
        const QString stored = q.value(1).toString();
        EXPECT_TRUE(IsPasswordHash(stored)) << q.value(0).toString().toStdString();
        // Short passwords can turn up by chance inside a hash's base64 text, so they are only
        // compared whole; the longer ones must not appear anywhere in the stored text.
        for (const char* plain : {"n3w", "pw"})
            EXPECT_NE(stored, QLatin1String(plain));
        for (const char* plain : {"secret", "tulip"})
            EXPECT_FALSE(stored.contains(QLatin1String(plain)));
    }
    EXPECT_EQ(CheckLogin(QStringLiteral("ann"), QStringLiteral("pw")), LoginWrongPassword);
    EXPECT_EQ(CheckLogin(QStringLiteral("ann"), QStringLiteral("n3w")), LoginAccepted);
}

TEST_F(Logins, ChangePasswordCheckedRefusesInOrderAndKeepsTheOldPassword)
{
    // Each row fails on a different rule, and the order shows the new and repeated passwords are
    // compared first, then blankness, then outer blanks, and only then the old password: row two
    // has the right old password yet is refused as blank.
    const struct {
        const char *oldPw, *newPw, *again, *refusal;
    } cases[] = {
        {"bad", "abc", "abd", "Passwords do not match."},  // before the old password is looked at
        {"pw", "", "", "Passwords cannot be blank."},
        {"bad", " abc", " abc", "Passwords cannot begin or end with a blank."},
        {"bad", "abc", "abc", "Invalid password."},
    };
    // Snapshot of ann's stored hash; every refusal must leave it exactly equal.
    const QString stored = StoredPassword(QStringLiteral("ann"));
    for (const auto& c : cases) {
        EXPECT_EQ(ChangePasswordChecked(QStringLiteral("ann"), QString::fromLatin1(c.oldPw),
                                        QString::fromLatin1(c.newPw), QString::fromLatin1(c.again)),
                  QString::fromLatin1(c.refusal));
        EXPECT_EQ(StoredPassword(QStringLiteral("ann")), stored) << c.refusal;
    }
    // An empty return string signals a successful change.
    EXPECT_TRUE(ChangePasswordChecked(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("abc"),
                                      QStringLiteral("abc"))
                    .isEmpty());
    EXPECT_EQ(CheckLogin(QStringLiteral("ann"), QStringLiteral("abc")), LoginAccepted);
}

TEST_F(Logins, ListedSpellingOfATypedName)
{
    const QStringList listed = LoginList();
    EXPECT_EQ(listed, (QStringList{"ann", "bob", "cy"}));
    // MatchListedLogin maps a typed name to its listed spelling ignoring letter case, and returns
    // an empty string unless a whole name matches, so the prefix "an" finds nothing.
    EXPECT_EQ(MatchListedLogin(listed, QStringLiteral("ANN")), QStringLiteral("ann"));
    EXPECT_EQ(MatchListedLogin(listed, QStringLiteral("Bob")), QStringLiteral("bob"));
    EXPECT_EQ(MatchListedLogin(listed, QStringLiteral("an")), QString());
}

TEST_F(Logins, WorkGroupMembershipIgnoresLetterCase)
{
    // The member name holds a non-ASCII letter, so the case-insensitive match must fold beyond
    // ASCII for the upper-case form in the second case to count.
    AddToWorkGroup("Office", "J\u00f6rg");
    struct Case {
        QString login;
        bool member;
    };
    const Case cases[] = {{QStringLiteral("J\u00f6rg"), true},
                          {QStringLiteral("j\u00d6RG"), true},
                          {QStringLiteral("J\u00f6rg2"), false},
                          {QStringLiteral("ann"), false}};
    for (const Case& c : cases) {
        // IsInWorkGroup reads the current login from Config, so each case sets LoginID first.
        Config->LoginID = c.login;
        EXPECT_EQ(IsInWorkGroup(), c.member) << c.login.toStdString();
    }
}

TEST_F(Logins, StartupRunsTheLoginAndRefusesOutsideTheWorkGroup)
{
    const QString refused = QStringLiteral("You don't have the workgroup permissions needed to use this program.");
    AddToWorkGroup("Office", "ann");
    Config->ForceLogin = true;
    Config->LimitToWkgrp = true;
    // loginAs builds a callback that StartupLogin calls in place of asking the user; it returns
    // true only when CheckLogin accepts the given pair, which also sets Config's login and level.
    const auto loginAs = [](const char* name, const char* pw) {
        return [=] { return CheckLogin(QString::fromLatin1(name), QString::fromLatin1(pw)) == LoginAccepted; };
    };

    EXPECT_FALSE(StartupLogin([] { return false; })) << "a cancel ends the program";
    // bob's password is right but he is not in the Office work group, so startup is refused with
    // the work-group message.
    EXPECT_FALSE(StartupLogin(loginAs("bob", "secret")));
    EXPECT_TRUE(env.sawMessage(refused));

    env.messages.clear();
    EXPECT_TRUE(StartupLogin(loginAs("ann", "pw")));
    EXPECT_TRUE(env.messages.empty());

    EXPECT_TRUE(StartupLogin(loginAs("Administrator", "tulip"))) << "an administrator needs no work group";
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('A'));

    // Without ForceLogin (or with security off) nobody is asked.
    Config->ForceLogin = false;
    bool asked = false;
    // The callback sets asked when invoked, so asked staying false proves StartupLogin never
    // called it; the level is then expected to fall back to U.
    EXPECT_TRUE(StartupLogin([&] { return asked = true; }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(Config->SecurityLevel, QLatin1Char('U'));
}

TEST_F(Logins, SecurityDisabledLogGetsOneLinePerSwitch)
{
    // FakeClock fixes the time written into each log line, so the expected date can be computed
    // here.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    Config->LoginID = QStringLiteral("ann");
    ASSERT_TRUE(LogSecurityDisabled());
    Config->LoginID = QStringLiteral("Administrator");
    ASSERT_TRUE(LogSecurityDisabled());

    QFile f(Config->DataPath + QStringLiteral("security_disabled.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << "UTF-16LE with a byte-order mark";
    QStringDecoder dec(QStringConverter::Utf16LE);
    // After the two-byte mark the body is decoded as UTF-16LE and split on CRLF; SkipEmptyParts
    // drops any empty piece, such as one after a final line end.
    const QStringList lines = QString(dec.decode(bytes.mid(2))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The expected date uses the default locale's short format, so the check follows whatever that
    // locale produces.
    const QString date = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    EXPECT_TRUE(lines[0].startsWith(date)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("07:09")) || lines[0].contains(QStringLiteral("7:09")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",\"ann\"")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",\"Administrator\"")));
}

TEST_F(Logins, SecurityDisabledLogCannotBeForgedByALoginName)
{
    Config->LoginID = QStringLiteral("x\"\r\n05/03/2024 14:07,\"Administrator");
    ASSERT_TRUE(LogSecurityDisabled());
    QFile f(Config->DataPath + QStringLiteral("security_disabled.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QStringDecoder dec(QStringConverter::Utf16LE);
    const QString text = dec.decode(bytes.mid(2));
    // Splitting on any run of CR or LF means a raw line break carried in from the name would show
    // up as an extra line.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << text.toStdString();
    // Expected escaping: embedded quotes are doubled and the CR LF pair is written as the literal
    // text backslash-r backslash-n, keeping the whole entry on one line.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",\"x\"\"\\r\\n05/03/2024 14:07,\"\"Administrator\""))) << lines[0].toStdString();
}
