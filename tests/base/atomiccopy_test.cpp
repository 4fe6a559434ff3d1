/*
 * Tests AtomicFile::Copy: the target ends up with exactly the source's bytes, writable by its
 * owner, with no temporary file left. A missing source fails with an error naming the source path,
 * and the target keeps its contents.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "RawFiles.h"
#include "base/AtomicFile.h"

TEST(AtomicCopy, ReplacesTheTargetWithTheSourceBytes)
{
    QTemporaryDir dir;
    // 3 << 20 is 3 MiB.
    QByteArray big(3 << 20, Qt::Uninitialized);  // spans several pieces of the copy
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    // An empty source, one short line and the large buffer each replace a longer target.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("one line\n"), big}) {
        const QString from = dir.filePath(QStringLiteral("from")), to = dir.filePath(QStringLiteral("to"));
        Put(from, bytes);
        Put(to, "older and longer contents of the target\n");
        ::chmod(QFile::encodeName(from).constData(), 0444);
        const AtomicFile::Result r = AtomicFile::Copy(from, to);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(ReadAll(to), bytes);
        // The copy is the user's own file to change, whatever the source's mode.
        EXPECT_TRUE(QFile::permissions(to) & QFile::WriteOwner);
        // Only from and to should remain in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "a temporary file was left";
        QFile::remove(from);
    }
}

TEST(AtomicCopy, AMissingSourceLeavesTheTargetAndNamesTheSource)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("gone.lng")), to = dir.filePath(QStringLiteral("German.lng"));
    Put(to, "[Main]\n");
    const AtomicFile::Result r = AtomicFile::Copy(from, to);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(from)) << r.error.toStdString();
    EXPECT_EQ(ReadAll(to), "[Main]\n");
}
