/*
 * Tests that each file writer, when the disk runs out, keeps the previous file byte for byte,
 * leaves no temporary file and names the path in its failure text. Writers() lists each writer
 * with a file name, old contents and a callback that returns failure text, or an empty string on
 * success. Tests run callbacks inside InLimitedChild with a file-size limit equal to the old size,
 * so any longer write fails. Other tests check the permissions of new files against their folder's
 * mode, a real full tmpfs, and that loading unchanged files writes nothing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <sys/stat.h>

#include "LimitedChild.h"
#include "RawFiles.h"
#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "clock/CommentHistory.h"
#include "clock/RecentAccounts.h"
#include "settings/Files.h"
#include "settings/IniFile.h"

namespace {
// Joins all shown message texts with '|', so writers that report through messages yield one
// failure string.
QString Messages(const TestEnv& env) { return env.messageTexts().join(QLatin1Char('|')); }

// Every writer of the program, each given more to write than the disk has room for.
struct Writer {
    const char* name;
    const char* file;
    // The file's prior contents, put in place before the write and expected back afterwards.
    QByteArray old;
    std::function<QString(const QString& path, const TestEnv& env)> write;  // gives the failure text
};

std::vector<Writer> Writers()
{
    // The copy's source is written here, before the size limit of the child applies.
    static QTemporaryDir sourceDir;
    // Static, so the source file is made once and outlives each call to Writers().
    const QString source = sourceDir.filePath(QStringLiteral("shipped.lng"));
    Put(source, QByteArray(3 << 20, 'l'));  // more than one piece of the copy
    return {
        {"atomic file", "plain.txt", "old contents\n",
         [](const QString& path, const TestEnv&) { return AtomicFile::Write(path, QByteArray(8192, 'x')).error; }},
        {"settings file", "Hourvane.ini", "[Options]\nLanguage=Deutsch\n",
         [](const QString& path, const TestEnv&) {
             IniFile ini(path);
             ini.Load();
             // The 4000-character note makes the saved file larger than the old one; Save reports
             // failure by throwing.
             ini.WriteString(QStringLiteral("Options"), QStringLiteral("Note"), QString(4000, QLatin1Char('n')));
             try {
                 ini.Save();
             } catch (const std::exception& e) {
                 return QString::fromStdString(e.what());
             }
             return QString();
         }},
        {"log", "security_disabled.log", QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8),
         [](const QString& path, const TestEnv& env) {
             // AppendLineToFile returns false on failure and reports the problem through messages.
             return AppendLineToFile(path, QString(3000, QLatin1Char('l')), false) ? QString() : Messages(env);
         }},
        {"recent accounts", "RecentAccounts.csv", "Acme\tSite\tDig\n",
         [](const QString& path, const TestEnv& env) {
             TRecentAccounts r(path);
             return r.Add(QStringLiteral("Zandrel"), QString(500, QLatin1Char('p')), QStringLiteral("T"))
                        ? QString()
                        : Messages(env);
         }},
        {"copied file", "German.lng", "[Main]\n",
         [source](const QString& path, const TestEnv&) { return AtomicFile::Copy(source, path).error; }},
        {"comments", "Comments.txt", "first\n",
         [](const QString& path, const TestEnv&) {
             QString err;
             return CommentHistory::Append(QString(500, QLatin1Char('c')), path, &err) ? QString() : err;
         }},
    };
}
}  // namespace

TEST(FullDisk, EveryWriterKeepsTheOldFileAndNamesIt)
{
    TestEnv env(false);
    QTemporaryDir dir;
    for (const Writer& w : Writers()) {
        env.messages.clear();
        const QString path = dir.filePath(QString::fromLatin1(w.file));
        // Each writer starts from its own old file in an otherwise empty folder.
        Put(path, w.old);
        // The old file fits; anything longer does not.
        const QString failure = InLimitedChild(rlim_t(w.old.size()), [&] { return w.write(path, env); });
        EXPECT_TRUE(failure.contains(path)) << w.name << ": " << failure.toStdString();
        EXPECT_EQ(ReadAll(path), w.old) << w.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << w.name << ": a temporary file was left";
        // Removed so the next writer again finds a folder holding only its own file.
        QFile::remove(path);
    }
}

TEST(FullDisk, NewFilesAreOwnerOnlyOrGroupInASharedFolder)
{
    TestEnv env(false);
    for (const mode_t folderMode : {mode_t(0700), mode_t(02775)}) {
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), folderMode), 0);
        // A 0700 folder must give 0600 files; the setgid, group-writable 02775 folder must give
        // 0660.
        const mode_t expected = folderMode == 0700 ? 0600 : 0660;
        for (const Writer& w : Writers()) {
            const QString path = dir.filePath(QString::fromLatin1(w.file));
            EXPECT_EQ(w.write(path, env), QString()) << w.name;
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << w.name;
            EXPECT_EQ(st.st_mode & 0777, expected) << w.name << " in a folder " << std::oct << folderMode;
        }
    }
}

TEST(FullDisk, SmallTmpfsFilledUp)
{
    QTemporaryDir dir;
    const QByteArray mnt = QFile::encodeName(dir.path());
    // Mounting needs privileges; without them the test is skipped.
    if (::mount("tmpfs", mnt.constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here; the file-size limit test covers a full disk";
    struct Unmount {
        QByteArray at;
        // Unmounts on any exit from the test, including a failed assertion.
        ~Unmount() { ::umount(at.constData()); }
    } unmount{mnt};
    const QString path = dir.filePath(QStringLiteral("Hourvane.ini"));
    Put(path, "[Options]\nLanguage=Deutsch\n");
    {
        QFile filler(dir.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // Writes 4096-byte blocks until a write or flush falls short, leaving the tmpfs full.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    IniFile ini(path);
    ini.Load();
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("Note"), QString(20000, QLatin1Char('n')));
    try {
        ini.Save();
        ADD_FAILURE() << "saving on a full disk did not fail";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(path)) << e.what();
    }
    // The failed save must leave the old contents intact.
    EXPECT_EQ(ReadAll(path), QByteArray("[Options]\nLanguage=Deutsch\n"));
}

TEST(FullDisk, UnchangedFilesAreNotWritten)
{
    TestEnv env(false);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Hourvane.ini"));
    Put(ini, "[Options]\nLanguage=Deutsch\n");
    // Thirteen old ";" lines: reading them changes nothing on disk.
    QByteArray recent;
    for (int i = 0; i < 13; ++i)
        recent += "C" + QByteArray::number(i) + ";P;T\n";
    const QString recentFile = dir.filePath(QStringLiteral("RecentAccounts.csv"));
    Put(recentFile, recent);

    // A limit of 0 makes any write fail, so loading and re-saving an unchanged INI and loading the
    // recent-account lines must not write.
    const QString failure = InLimitedChild(0, [&] {
        IniFile f(ini);
        f.Load();
        try {
            f.Save();
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
        TRecentAccounts r(recentFile);
        // Anything but MaxEntries entries from the load is reported as a failure.
        return r.Load().size() == TRecentAccounts::MaxEntries ? QString() : QStringLiteral("wrong lines");
    });
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(ReadAll(recentFile), recent);
}
