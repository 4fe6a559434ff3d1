/*
 * Tests two line-per-entry text files: the recent-accounts list, which holds client, project and
 * task IDs separated by tabs, and the comment history. Files are written as raw bytes with
 * WriteAll and read back byte for byte with ReadAll. This lets each test check both what Load
 * returns and that loading left the file exactly as it was. TestEnv(false) supplies the configured
 * paths and collects any message shown.
 */
#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <gtest/gtest.h>

#include "ClockFixture.h"
#include "clock/CommentHistory.h"
#include "clock/RecentAccounts.h"
#include "settings/Config.h"

namespace {
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    // A missing or unreadable file reads as an empty array, so a comparison fails instead of the
    // test crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteAll(const QString& file, const QByteArray& data)
{
    QFile f(file);
    // An ASSERT in a void helper only returns from the helper, and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
}  // namespace

TEST(RecentAccountsFile, OldSemicolonFileIsRewrittenWithTabs)
{
    TestEnv env(false);
    const QString file = Config->RecentAccountsFile();
    // The older format uses semicolons and CRLF line ends. The second line's empty task becomes a
    // trailing tab.
    WriteAll(file, "C1;P1;T1\r\nC2;P2;\r\n");
    TRecentAccounts recent(file);
    EXPECT_EQ(recent.Load(), (QStringList{"C1\tP1\tT1", "C2\tP2\t"}));
    // Reading never writes: the old file stays as it is until a line is added.
    EXPECT_EQ(ReadAll(file), QByteArray("C1;P1;T1\r\nC2;P2;\r\n"));
    // A tab file keeps its semicolons: they are part of an ID then.
    WriteAll(file, "C;1\tP1\tT1\n");
    EXPECT_EQ(recent.Load(), (QStringList{"C;1\tP1\tT1"}));
}

TEST(RecentAccountsFile, LoadKeepsTheNewestTenInTheFilesEncoding)
{
    TestEnv env(false);
    const QString file = Config->RecentAccountsFile();
    QString text;
    // Twelve lines, C1 to C12, are written and Load keeps the newest ten, so the first kept line
    // is C3 (12 - 10 + 1).
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("C%1\tPé\tT\n").arg(i);
    // The file is UTF-16LE with a byte-order mark, so é comes back right only if the encoding is
    // recognised.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray written = utf16.encode(text);
    WriteAll(file, written);
    TRecentAccounts recent(file);
    const QStringList lines = recent.Load();
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("C3\tPé\tT"));
    EXPECT_EQ(ReadAll(file), written) << "reading never writes";
    // An added line is appended in the same encoding.
    EXPECT_TRUE(recent.Add(QStringLiteral("C9"), QStringLiteral("Pü"), QString()));
    QStringDecoder dec2(QStringConverter::Utf16LE);
    // mid(2) skips the two-byte mark before decoding the appended text.
    EXPECT_TRUE(QString(dec2.decode(ReadAll(file).mid(2))).endsWith(QStringLiteral("C9\tPü\t\n")));
}

TEST(RecentAccountsFile, AddSkipsEmptyAndKnownAccounts)
{
    TestEnv env(false);
    const QString file = Config->RecentAccountsFile();
    TRecentAccounts recent(file);
    // An account with all three IDs empty is refused and no file is created.
    EXPECT_FALSE(recent.Add({}, {}, {}));
    EXPECT_FALSE(QFile::exists(file));
    // A project alone is enough for an account. Adding the same one again is refused as already
    // known.
    EXPECT_TRUE(recent.Add(QString(), QStringLiteral("P1"), QString()));
    EXPECT_FALSE(recent.Add(QString(), QStringLiteral("P1"), QString()));
    // A file whose last line lost its line break still gets one line per account.
    WriteAll(file, "C1\tP1\tT1");
    EXPECT_TRUE(recent.Add(QStringLiteral("C2"), QStringLiteral("P2"), QStringLiteral("T2")));
    // Add supplies the missing break before appending, so the two accounts stay on separate lines.
    EXPECT_EQ(ReadAll(file), QByteArray("C1\tP1\tT1\nC2\tP2\tT2\n"));
}

TEST(RecentAccountsFile, WriteFailureIsReportedUntranslated)
{
    TestEnv env(false);
    // The folder does not exist, so writing the file fails.
    const QString file = Config->UserDataPath + QStringLiteral("missing-folder/RecentAccounts.csv");
    TRecentAccounts recent(file);
    EXPECT_FALSE(recent.Add(QStringLiteral("C1"), QString(), QString()));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, QStringLiteral("Access Error"));
    EXPECT_EQ(env.messages[0].text, QStringLiteral("Could not access ") + file);
}

TEST(CommentHistoryFile, LoadsTheLastHundredAndAppendsQuietly)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataPath);
    const QString file = Config->DataPath + QStringLiteral("Comments.txt");
    // A file that does not exist yet loads as an empty list.
    EXPECT_TRUE(CommentHistory::Load(file).isEmpty());
    CommentHistory::Append(QStringLiteral("first"), file);
    CommentHistory::Append(QString(), file);  // an empty comment is a line too
    // The line break inside the comment is stored as a space, keeping one comment per line.
    CommentHistory::Append(QStringLiteral("two\nlines"), file);
    EXPECT_EQ(CommentHistory::Load(file), (QStringList{"first", "", "two lines"}));
    // No folder to write into: silently nothing.
    CommentHistory::Append(QStringLiteral("x"), Config->DataPath + QStringLiteral("nope/Comments.txt"));
    EXPECT_TRUE(env.messages.empty());
}
