/*
 * Tests AtomicFile::WriteStreamed with a writer that writes 4096-byte pieces and either returns
 * true at the end or false past the halfway point. Only the finished case replaces the file, and
 * the error names the file only on failure.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QIODevice>
#include <QTemporaryDir>

#include "RawFiles.h"
#include "base/AtomicFile.h"

// A document written as it is made (a report's PDF) replaces the file whole, or not at all.
TEST(AtomicStream, ReplacesTheFileWithWhatWasWrittenOrLeavesItWhenTheWriterFails)
{
    struct Case {
        const char* what;
        bool succeeds;
        QByteArray expected;
    };
    // 2 << 20 is 2 MiB of filler after a short header.
    const QByteArray made = QByteArray("%PDF-1.4\n") + QByteArray(2 << 20, 'x');  // written in many pieces
    for (const Case& c : {Case{"the writer finishes", true, made}, Case{"the writer fails half way", false, "old\n"}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        Put(file, "old\n");
        const AtomicFile::Result r = AtomicFile::WriteStreamed(file, [&](QIODevice& out) {
            for (qsizetype at = 0; at < made.size(); at += 4096) {
                // Past half the size the writer reports failure after some pieces have already
                // been written.
                if (!c.succeeds && at > made.size() / 2)
                    return false;
                if (out.write(made.mid(at, 4096)) < 0)
                    return false;
            }
            return true;
        });
        EXPECT_EQ(r.ok, c.succeeds) << r.error.toStdString();
        EXPECT_EQ(r.error.contains(file), !c.succeeds) << r.error.toStdString();
        EXPECT_EQ(ReadAll(file), c.expected);
        // One file either way, so no temporary file may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left";
    }
}
