/*
 * Exercises TSDB as a fixed-length record file. Each test opens a file through OpenRecordset with
 * a caller's buffer and a record length, then checks the bytes on disk, the Eof and Bof flags and
 * the record count. A false last argument opens for writing and true opens for reading. UpDate
 * writes the buffer back over the record last read, or writes it as record one when the file is
 * empty. The tests also expect one writer to shut out both a second writer and readers, readers to
 * share, and each failure to appear as a message captured by TestEnv.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "security/SDB.h"
#include "TestEnv.h"

namespace {
// Record length used by every test. All byte counts below are built from it; for example 2 * kRec
// + 10 = 118 bytes holds two whole records.
constexpr int kRec = 54;

// Builds the text the tests expect when a record file cannot be opened. The path goes through
// toNativeSeparators because the expected message shows it in the platform's own form.
QString AccessMessage(const QString& file)
{
    return QStringLiteral("An Error Occurred: could not access ") + QDir::toNativeSeparators(file);
}

// Truncate makes each call replace the whole file, so CountsWholeRecordsOnly can reuse one path
// for every case. ASSERT_TRUE inside a void helper only returns from the helper, so the calling
// test keeps running after a failed open.
void WriteBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}  // namespace

TEST(RecordFile, MissingFileIsCreatedEmptyAndFirstUpdateWritesRecordOne)
{
    TestEnv env(false);
    const QString file = env.home() + QStringLiteral("/rec.dat");
    char buf[kRec];
    // Filled with 'k' so the check below can show that opening an empty file leaves the buffer
    // untouched.
    memset(buf, 'k', sizeof buf);

    TSDB sdb;
    ASSERT_TRUE(sdb.OpenRecordset(buf, file, kRec, false));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_TRUE(sdb.Eof());
    EXPECT_TRUE(sdb.Bof());
    EXPECT_EQ(sdb.RecordCount(), 0);
    EXPECT_EQ(buf[0], 'k') << "nothing read, the buffer keeps what it held";

    // Distinct bytes 0 to 53, so a shifted or partial write would show up in the comparison after
    // reopening.
    for (int i = 0; i < kRec; ++i)
        buf[i] = static_cast<char>(i);
    ASSERT_TRUE(sdb.UpDate(buf));
    sdb.Close();
    EXPECT_EQ(QFileInfo(file).size(), kRec);

    char back[kRec] = {};
    // Reopened read-only into a zeroed buffer. The first record is read during the open, so back
    // must equal buf without any further call.
    ASSERT_TRUE(sdb.OpenRecordset(back, file, kRec, true));
    EXPECT_FALSE(sdb.Eof());
    EXPECT_EQ(sdb.RecordCount(), 1);
    EXPECT_EQ(QByteArray(back, kRec), QByteArray(buf, kRec));
    EXPECT_TRUE(env.messages.empty());
}

TEST(RecordFile, UpdateRewritesTheRecordReadInPlace)
{
    TestEnv env(false);
    const QString file = env.home() + QStringLiteral("/rec.dat");
    // Two records, 'a' then 'b'. The open reads the first into buf, so UpDate must overwrite bytes
    // 0 to 53 and leave bytes 54 to 107 as 'b'.
    WriteBytes(file, QByteArray(kRec, 'a') + QByteArray(kRec, 'b'));
    char buf[kRec];
    TSDB sdb;
    ASSERT_TRUE(sdb.OpenRecordset(buf, file, kRec, false));
    EXPECT_EQ(buf[0], 'a');
    memset(buf, 'z', sizeof buf);
    ASSERT_TRUE(sdb.UpDate(buf));
    sdb.Close();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(kRec, 'z') + QByteArray(kRec, 'b'));
}

TEST(RecordFile, CountsWholeRecordsOnly)
{
    struct Case {
        int bytes;
        int records;
        bool eof;
    };
    // How the counts follow: 53 bytes is less than one record, giving count 0 and Eof; 55 bytes
    // gives one record and the stray byte is ignored; 118 bytes gives two.
    const Case cases[] = {{0, 0, true}, {kRec - 1, 0, true}, {kRec, 1, false},
                          {kRec + 1, 1, false}, {2 * kRec + 10, 2, false}};
    TestEnv env(false);
    const QString file = env.home() + QStringLiteral("/rec.dat");
    for (const Case& c : cases) {
        WriteBytes(file, QByteArray(c.bytes, 'x'));
        // Zeroed for each case, so buf[0] stays '\0' when no whole record is read and becomes 'x'
        // when one is.
        char buf[kRec] = {};
        TSDB sdb;
        ASSERT_TRUE(sdb.OpenRecordset(buf, file, kRec, true)) << c.bytes;
        EXPECT_EQ(sdb.RecordCount(), c.records) << c.bytes;
        EXPECT_EQ(sdb.Eof(), c.eof) << c.bytes;
        EXPECT_EQ(buf[0], c.eof ? '\0' : 'x') << "a partial record is not handed out: " << c.bytes;
    }
}

TEST(RecordFile, WriterHoldsTheFileAloneReadersShare)
{
    TestEnv env(false);
    const QString file = env.home() + QStringLiteral("/rec.dat");
    WriteBytes(file, QByteArray(kRec, 'a'));
    char buf[kRec];

    TSDB writer, second, reader;
    // The writer stays open across both refused attempts. Readers can open only after Close, and
    // while they hold the file the writer open is refused again until both have closed.
    ASSERT_TRUE(writer.OpenRecordset(buf, file, kRec, false));
    EXPECT_FALSE(second.OpenRecordset(buf, file, kRec, false)) << "a second writer is refused";
    EXPECT_FALSE(reader.OpenRecordset(buf, file, kRec, true)) << "a reader is refused while a writer holds it";
    // Exactly one message for each refused open, with the access text and no icon.
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[0].text, AccessMessage(file));
    EXPECT_EQ(env.messages[0].icon, MsgIcon::None);
    writer.Close();

    TSDB reader2;
    EXPECT_TRUE(reader.OpenRecordset(buf, file, kRec, true));
    EXPECT_TRUE(reader2.OpenRecordset(buf, file, kRec, true)) << "readers share";
    EXPECT_FALSE(second.OpenRecordset(buf, file, kRec, false)) << "no writer while others read";
    reader.Close();
    reader2.Close();
    EXPECT_TRUE(second.OpenRecordset(buf, file, kRec, false));
}

TEST(RecordFile, ErrorsShowTheirMessages)
{
    TestEnv env(false);
    char buf[kRec] = {};
    TSDB sdb;
    // The folders on this path do not exist, so the write open cannot create the file and reports
    // the access message.
    const QString nowhere = env.home() + QStringLiteral("/no/such/folder/rec.dat");
    EXPECT_FALSE(sdb.OpenRecordset(buf, nowhere, kRec, false));
    EXPECT_TRUE(env.sawMessage(AccessMessage(nowhere)));

    const QString file = env.home() + QStringLiteral("/rec.dat");
    WriteBytes(file, QByteArray(kRec, 'a'));
    ASSERT_TRUE(sdb.OpenRecordset(buf, file, kRec, true));
    memset(buf, 'q', sizeof buf);
    // buf was overwritten with 'q' before the failed UpDate, and the read-back below confirms that
    // the 'a' record on disk is unchanged.
    EXPECT_FALSE(sdb.UpDate(buf)) << "a read-only open cannot write";
    EXPECT_TRUE(env.sawMessage(QStringLiteral("An Error Occurred: could not write to file: ") +
                               QDir::toNativeSeparators(file)));
    sdb.Close();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(kRec, 'a'));
}
