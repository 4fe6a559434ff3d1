/*
 * Tests the shell helpers inside the test process. It covers purging old backup archives,
 * appending lines to UTF-16 log files, formatting usage-log lines, saving, restoring and fitting
 * window places, applying the window font and colour, writing the autostart desktop entry, finding
 * an editor command, and splitting and running SQL scripts. Most tests begin with a TestEnv, whose
 * home folder and global Config the helpers read and write. Touch and ReadUtf16 create and read
 * the files the backup and log tests inspect.
 */
#include <QPalette>
#include <QFontDatabase>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/Shell.h"
#include "app/SqlScript.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "TestEnv.h"

namespace {
void Touch(const QString& path, const QDateTime& stamp)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Sets the time only after flushing, since buffered bytes written after setFileTime would move
    // the modification time again.
    f.write("zip");
    f.flush();
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
    f.close();
}

QString ReadUtf16(const QString& path, QByteArray* raw = nullptr)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    if (raw)
        *raw = data;
    // Skips the two-byte order mark and decodes the rest as little-endian UTF-16. The raw bytes go
    // to raw so callers can check the mark itself.
    return QStringDecoder(QStringDecoder::Utf16LE).decode(data.mid(2));
}
}  // namespace

TEST(PurgeBackups, DayBoundary)
{
    TestEnv env(false);
    const QString dir = env.home() + "/backup/";
    QDir().mkpath(dir);
    const QDate today(2025, 6, 30);
    // The cutoff for 30 days falls between these two files: 30 days before today at 00:00:01 is
    // kept, and 31 days before today at 23:59:59 is purged. Each name encodes the same time as the
    // file's modification time.
    const QString exact = "2025-05-31_00-00-01.zip", older = "2025-05-30_23-59-59.zip", fresh = "2025-06-30_09-00-00.zip";
    Touch(dir + exact, QDateTime(today.addDays(-30), QTime(0, 0, 1)));
    Touch(dir + older, QDateTime(today.addDays(-31), QTime(23, 59, 59)));
    Touch(dir + fresh, QDateTime(today, QTime(9, 0)));
    Touch(dir + "old.txt", QDateTime(today.addDays(-400), QTime(9, 0)));
    QDir().mkpath(dir + "2024-01-01_00-00-00.zip");  // folders are left alone
    // The return value counts purged files; here only older is purged. old.txt is 400 days old but
    // survives because its name is not an archive name.
    EXPECT_EQ(PurgeBackupsIn(dir, today, 30), 1);
    EXPECT_TRUE(QFile::exists(dir + exact));
    EXPECT_FALSE(QFile::exists(dir + older));
    EXPECT_TRUE(QFile::exists(dir + fresh));
    EXPECT_TRUE(QFile::exists(dir + "old.txt"));
    EXPECT_TRUE(QDir(dir + "2024-01-01_00-00-00.zip").exists());
}

// The backup folder may be a shared one: only names the program's backups use are purged.
TEST(PurgeBackups, OnlyTheProgramsOwnArchives)
{
    TestEnv env(false);
    const QString dir = env.home() + "/backup/";
    QDir().mkpath(dir);
    const QDate today(2025, 6, 30);
    const QDateTime old(today.addDays(-60), QTime(9, 0));
    // Every file is 60 days old, so age alone would purge them all. Only a bare stamp, or a stamp
    // followed by _before-restore, ending exactly in .zip is removed. A date alone, a prefix, a
    // trailing .part, a copy suffix or any other tag keeps the file.
    const struct {
        const char* name;
        bool purged;
    } cases[] = {
        {"2025-05-01_09-00-00.zip", true},
        {"2025-05-01_09-00-00_before-restore.zip", true},
        {"holiday-photos.zip", false},
        {"2025-05-01.zip", false},
        {"2025-05-01_09-00-00 (copy).zip", false},
        {"x2025-05-01_09-00-00.zip", false},
        {"2025-05-01_09-00-00.zip.part", false},
        {"2025-05-01_09-00-00_other.zip", false},
    };
    for (const auto& c : cases)
        Touch(dir + c.name, old);
    PurgeBackupsIn(dir, today, 30);
    for (const auto& c : cases)
        EXPECT_EQ(QFile::exists(dir + c.name), !c.purged) << c.name;
}

TEST(PurgeBackups, OnlyWhenAutoBackupIsOn)
{
    TestEnv env(false);
    QDir().mkpath(Config->DataBackupPath);
    const QString archive = Config->DataBackupPath + "2000-01-01_00-00-00.zip";
    Touch(archive, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    Touch(Config->DataBackupPath + "holiday-photos.zip", QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    Config->AutoBackup = false;
    // PurgeOldBackups takes both the folder and the switch from Config. With AutoBackup off it
    // deletes nothing; with it on, the same name rules apply.
    PurgeOldBackups();
    EXPECT_TRUE(QFile::exists(archive));
    Config->AutoBackup = true;
    PurgeOldBackups();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_TRUE(QFile::exists(Config->DataBackupPath + "holiday-photos.zip"));
}

TEST(AppendLine, WritesUtf16WithBomAndKeepsOldText)
{
    TestEnv env(false);
    const QString file = env.home() + "/log.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first line\n");  // an older file without a byte-order mark
    }
    // The file starts without a byte-order mark and holds plain ASCII.
    ASSERT_TRUE(AppendLineToFile(file, QString::fromUtf8("zweite Zeile \u00e4"), false));
    ASSERT_TRUE(AppendLineToFile(file, "third", false));
    QByteArray raw;
    const QString text = ReadUtf16(file, &raw);
    EXPECT_TRUE(raw.startsWith("\xFF\xFE"));
    // All three lines decode as UTF-16, so the old ASCII text must have been rewritten, not just
    // given a mark in front. Lines may end in \r\n or \n.
    EXPECT_EQ(text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts),
              (QStringList{"first line", QString::fromUtf8("zweite Zeile \u00e4"), "third"}));
}

TEST(AppendLine, FailureIsReportedUnlessQuiet)
{
    TestEnv env(false);
    const QString folder = env.home() + "/afolder";
    QDir().mkpath(folder);
    // A folder cannot be opened as a file. With the third argument true the call fails silently;
    // with it false it shows one Access Error naming the path.
    EXPECT_FALSE(AppendLineToFile(folder, "x", true));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_FALSE(AppendLineToFile(folder, "x", false));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, "Access Error");
    EXPECT_EQ(env.messages[0].text, "Could not access " + folder);
}

TEST(UsageLog, LineFormat)
{
    QLocale saved;
    // Only the date separator follows the default locale: slashes for US, dots for German, with
    // the month first in both. The time stays 12-hour in both, so 13:05:09 becomes 01:05:09 PM and
    // one second after midnight becomes 12:00:01 AM.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString line = UsageLogLine(QDateTime(QDate(2025, 3, 4), QTime(8, 5, 9)),
                                      QDateTime(QDate(2025, 3, 4), QTime(17, 0, 1)), "dana");
    EXPECT_EQ(line, "03/04/2025,08:05:09 AM,03/04/2025,05:00:01 PM,\"dana\"");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString de = UsageLogLine(QDateTime(QDate(2025, 3, 4), QTime(13, 5, 9)),
                                    QDateTime(QDate(2025, 3, 5), QTime(0, 0, 1)), "x");
    EXPECT_EQ(de, "03.04.2025,01:05:09 PM,03.05.2025,12:00:01 AM,\"x\"");
    QLocale::setDefault(saved);
}

TEST(WindowPlace, SavedAndRestoredAndPulledOnScreen)
{
    TestEnv env(false);
    QWidget w;
    w.setObjectName("frmTest");
    w.resize(300, 200);
    w.move(40, 50);
    // The section is the widget's objectName, and Maximized is stored as the text 0.
    SaveFormPosition(&w, Config->DefaultIniFile);
    IniFile ini(Config->DefaultIniFile);
    ini.Load();
    EXPECT_EQ(ini.ReadInteger("frmTest", "Width", 0), 300);
    EXPECT_EQ(ini.ReadInteger("frmTest", "Left", 0), 40);
    EXPECT_EQ(ini.ReadString("frmTest", "Maximized", ""), "0");

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Moves the stored place 500 pixels past the bottom-right of the available area.
    ini.WriteInteger("frmTest", "Left", area.right() + 500);
    ini.WriteInteger("frmTest", "Top", area.bottom() + 500);
    ini.Save();
    QWidget w2;
    w2.setObjectName("frmTest");
    RestoreFormPosition(&w2, Config->DefaultIniFile);
    EXPECT_EQ(w2.width(), 300);
    // QRect::right() is left plus width minus one, hence the +1. The window keeps its size and is
    // pulled back until its right and bottom edges meet the area's edges.
    EXPECT_EQ(w2.x() + w2.width(), area.right() + 1);
    EXPECT_EQ(w2.y() + w2.height(), area.bottom() + 1);
}

TEST(WindowPlace, NoStoredPlaceKeepsTheDesignedPlace)
{
    TestEnv env(false);
    QWidget w;
    w.setObjectName("frmFresh");
    w.resize(320, 240);
    w.move(12, 34);
    // With no section for this name, the designed position and size stay as they are.
    RestoreFormPosition(&w, Config->DefaultIniFile);
    EXPECT_EQ(w.pos(), QPoint(12, 34));
    EXPECT_EQ(w.size(), QSize(320, 240));
}

TEST(WindowPlace, KeepFormOnScreenMovesOffScreenWindows)
{
    QWidget w;
    w.resize(200, 100);
    w.move(100000, 100000);
    // An unshown widget has no frame, so only its own geometry is fitted. A window already on the
    // screen, as at 10,10 below, is not moved.
    KeepFormOnScreen(&w);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.x() + w.width(), area.right() + 1);
    EXPECT_EQ(w.y() + w.height(), area.bottom() + 1);
    w.move(10, 10);
    KeepFormOnScreen(&w);
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    // Shown, the window has a frame, and the frame stays on the screen too.
    w.show();
    QApplication::processEvents();
    w.move(100000, 100000);
    KeepFormOnScreen(&w);
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << w.frameGeometry().right() << "," << w.frameGeometry().bottom() << " beyond " << area.right() << ","
        << area.bottom();
}

TEST(WindowPlace, FitOnScreensPutsTheWindowWhollyOnTheScreenShowingMostOfIt)
{
    // FitOnScreens moves the frame without resizing it. A 640-wide frame at x=1500 has 420 px on
    // the primary and 220 on the right screen, so it goes wholly onto the primary at
    // 1920-640=1280. At x=1700 the split is 220 and 420, so it goes to the right screen's left
    // edge at 1920. Past the right screen's edge, 3200-640 gives 2560.
    const QRect left(-1280, 0, 1280, 1024), primary(0, 0, 1920, 1050), right(1920, 0, 1280, 1024);
    const struct {
        const char* what;
        QRect frame;
        QList<QRect> areas;
        int primary;
        QPoint expected;
    } cases[] = {
        {"centred on a clock in the top-left corner", {-200, -150, 640, 480}, {primary}, 0, {0, 0}},
        {"already on the screen", {100, 100, 640, 480}, {primary}, 0, {100, 100}},
        {"over the right edge of the second screen", {2900, 50, 640, 480}, {primary, right}, 0, {2560, 50}},
        {"mostly on the second screen across the seam", {1700, 10, 640, 480}, {primary, right}, 0, {1920, 10}},
        {"mostly on the primary across the seam", {1500, 10, 640, 480}, {primary, right}, 0, {1280, 10}},
        {"on a screen left of the primary", {-1000, 200, 640, 480}, {left, primary}, 1, {-1000, 200}},
        {"on a screen since removed", {3500, 300, 640, 480}, {primary}, 0, {1280, 300}},
        {"below every screen", {200, 5000, 640, 480}, {left, primary}, 1, {200, 570}},
        {"larger than the screen", {-50, -50, 2500, 1200}, {primary}, 0, {0, 0}},
    };
    // A frame on no screen goes to the primary, clamped to its area: x=3500 becomes 1280 and
    // y=5000 becomes 1050-480=570. A frame larger than the area is placed at the area's top-left.
    for (const auto& c : cases) {
        const QRect placed = FitOnScreens(c.frame, c.areas, c.primary);
        EXPECT_EQ(placed.topLeft(), c.expected) << c.what;
        EXPECT_EQ(placed.size(), c.frame.size()) << c.what;
    }
}

TEST(WindowPlace, StoredPlaceLeftOfTheScreenIsPulledOn)
{
    TestEnv env(false);
    IniFile ini(Config->DefaultIniFile);
    ini.WriteInteger("frmLeftOff", "Left", -400);
    ini.WriteInteger("frmLeftOff", "Top", -30);
    ini.WriteInteger("frmLeftOff", "Width", 300);
    ini.WriteInteger("frmLeftOff", "Height", 200);
    ini.Save();
    QWidget w;
    w.setObjectName("frmLeftOff");
    // A stored Left of -400 and Top of -30 lie above and left of the area. Restoring moves the
    // window to the area's top-left and keeps 300 by 200.
    RestoreFormPosition(&w, Config->DefaultIniFile);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.pos(), area.topLeft());
    EXPECT_EQ(w.size(), QSize(300, 200));
}

TEST(WindowFont, TheChosenFontAndColourApplyAtOnceAndTheDesktopsComeBack)
{
    TestEnv env(false);
    const QFont desktopFont = QApplication::font();
    const QColor desktopText = QApplication::palette().color(QPalette::WindowText);
    // The system value yields an invalid colour, which stands for the desktop's own text colour.
    EXPECT_FALSE(StoredColor(-16777208).isValid()) << "the system's window-text colour";
    // Red is in the low byte, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    EXPECT_EQ(StoredColor(0x00336699), QColor(0x99, 0x66, 0x33)) << "stored blue, green, red";

    Config->FontName = QStringLiteral("DejaVu Serif");
    Config->FontSize = 12;
    // The low byte 0xC0 is red, so both the window text and the text roles become pure dark red.
    Config->FontColor = 0x000000C0;
    ApplyWindowFont();
    // The family is checked only if it is installed, since otherwise the font engine substitutes
    // another family.
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif")))
        EXPECT_EQ(QApplication::font().family(), "DejaVu Serif");
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(0xC0, 0, 0));

    Config->FontName = QStringLiteral("Segoe UI");
    Config->FontColor = -16777208;
    ApplyWindowFont();
    // The second font name brings back the desktop font even though FontSize is still 12, and the
    // system colour value brings back the desktop palette.
    EXPECT_EQ(QApplication::font(), desktopFont);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), desktopText);
}

TEST(Autostart, EntryCreatedAndDeleted)
{
    TestEnv env(false);
    // The program path contains a space, so Exec must quote it, while Path, the working folder, is
    // written unquoted.
    ASSERT_TRUE(CreateStartupShortcut("Hourvane", "/opt/hour vane/bin/hourvane", ""));
    const QString path = StartupEntryPath("Hourvane");
    EXPECT_TRUE(path.endsWith("/autostart/Hourvane.desktop"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Exec=\"/opt/hour vane/bin/hourvane\""));
    EXPECT_TRUE(text.contains("Path=/opt/hour vane/bin"));
    // The menu's entry, with its icon and its actions on the same program file.
    EXPECT_TRUE(text.contains("\nIcon=hourvane\n")) << text.toStdString();
    // The action's arguments follow the quoted path on the same Exec line.
    EXPECT_TRUE(text.contains("Exec=\"/opt/hour vane/bin/hourvane\" punch in\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("X-GNOME-Autostart-enabled=true")) << text.toStdString();
    DeleteStartupShortcut("Hourvane");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(OpenCommand, EditorFromEnvironment)
{
    const QByteArray saved = qgetenv("VISUAL");
    qputenv("VISUAL", "\"/usr/bin/my editor\" --wait");
    // The program is the first word of VISUAL: double quotes keep the space inside it and are
    // removed, and all arguments are dropped.
    EXPECT_EQ(FindOpenCommand(".txt"), "/usr/bin/my editor");
    qputenv("VISUAL", "vim -p");
    EXPECT_EQ(FindOpenCommand(".txt"), "vim");
    qputenv("VISUAL", saved);
}

TEST(SqlScript, SplitsOutsideQuotesAndComments)
{
    const QStringList parts = SplitSqlScript(
        "INSERT INTO Items VALUES ('a;b', 'x', 1);\n-- a comment; with a semicolon\n"
        "UPDATE Items SET Description = \"q;\" /* c; */ WHERE ItemID = 'a;b';;  \n  ");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], "INSERT INTO Items VALUES ('a;b', 'x', 1)");
    // The second part is checked only by its end, so the comment inside it may be kept or dropped.
    EXPECT_TRUE(parts[1].endsWith("WHERE ItemID = 'a;b'"));
}

TEST(SqlScript, FilesRunInOneTransaction)
{
    TestEnv env;
    const QString file = env.home() + "/script.sql";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INSERT INTO Items (ItemID) VALUES ('I1');\nINSERT INTO Items (ItemID) VALUES ('I1');\n");
    }
    // The second insert repeats the key I1 and throws DbError. The first insert is rolled back
    // with it, leaving zero rows.
    EXPECT_THROW(RunSqlScriptFile(file), DbError);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Items").toInt(), 0);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("INSERT INTO Items (ItemID) VALUES ('I1');\nINSERT INTO Items (ItemID) VALUES ('I2');\n");
    }
    RunSqlScriptFile(file);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Items").toInt(), 2);
    // RunSqlFile on a missing file returns without throwing.
    EXPECT_NO_THROW(RunSqlFile(env.home() + "/missing.sql"));
}
