/*
 * Checks, for each sample encoding, that appending a line to the recent-accounts file or to the
 * comment history keeps the existing bytes and adds the new line encoded like the rest.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "base/TextFileCodec.h"
#include "clock/CommentHistory.h"
#include "clock/RecentAccounts.h"

namespace {
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    // An unreadable file gives an empty array, which then fails the comparisons below.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// The recent-accounts and comment files grow in the encoding they are in, whatever it is.
TEST(TextFiles, LinesAreAddedInTheFilesOwnEncoding)
{
    TestEnv env(false);
    QTemporaryDir dir;
    for (const char* name : {"utf8-bom.csv", "utf8.csv", "utf16le.csv", "utf16be.csv", "cp1252.csv", "ascii.csv"}) {
        const QString fixture = QStringLiteral(HOURVANE_TEST_DATA "/encodings/") + QString::fromLatin1(name);
        const QByteArray raw = ReadAll(fixture);
        // The expected addition is the test line in the encoding detected from the fixture's own
        // bytes.
        const TextFileEncoding enc = DetectTextEncoding(raw);
        const QByteArray added = EncodeText(QStringLiteral("Genève\tÉté\tX\n"), enc, false);

        const QString recent = dir.filePath(QStringLiteral("RecentAccounts.csv"));
        // QFile::copy does not overwrite an existing file, so the copy from the previous pass is
        // removed first.
        QFile::remove(recent);
        ASSERT_TRUE(QFile::copy(fixture, recent));
        const QStringList before = TRecentAccounts(recent).Load();
        EXPECT_EQ(ReadAll(recent), raw) << name << ": reading wrote the file";
        ASSERT_TRUE(TRecentAccounts(recent).Add(QStringLiteral("Genève"), QStringLiteral("Été"), QStringLiteral("X")))
            << name;
        // The file must be exactly the old bytes followed by the new line, so nothing already
        // there is re-encoded.
        EXPECT_EQ(ReadAll(recent), raw + added) << name;
        EXPECT_EQ(TRecentAccounts(recent).Load(), before + QStringList{QStringLiteral("Genève\tÉté\tX")}) << name;

        const QString comments = dir.filePath(QStringLiteral("Comments.txt"));
        QFile::remove(comments);
        ASSERT_TRUE(QFile::copy(fixture, comments));
        ASSERT_TRUE(CommentHistory::Append(QStringLiteral("Genève\tÉté\tX"), comments)) << name;
        EXPECT_EQ(ReadAll(comments), raw + added) << name;
    }
    EXPECT_TRUE(env.messages.empty());
}
