/*
 * Tests the archive and backup windows and their actions. FakeClock pins the time to kNow, so
 * backups get the predictable name 2026-03-05_14-07-09.zip. The folder and file pickers are
 * replaceable hooks (ChooseBackupFolder, ChooseRestoreFile) set to return a path. OnModal and
 * ModalWatch act on dialogs as they open, and UrlCatcher stands in for the desktop when the backup
 * folder is explored. SaveShot keeps images of the archive windows in the temp folder.
 */
#include <QApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "base/Clock.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "datamanager/fArchive.h"
#include "datamanager/DataQuestions.h"
#include "datamanager/fBackup.h"
#include "mail/fMail.h"
#include "settings/Config.h"

namespace {

// Backup zip names and the archive window's default dates are derived from this instant.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// Adds one time record for ann on P1 at the given start text, carrying the comment.
void AddRecord(const QString& start, const QString& comment)
{
    AddTime("ann", "P1", start, {}, {.comments = comment});
}

int Count(const QString& table) { return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }

// Catches the URLs handed to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Registered as the "file" URL handler under the slot name "open", so QDesktopServices hands
    // file URLs here.
    void open(const QUrl& url) { urls << url; }
};

// Creates the shot folder if needed and saves the widget's grab there.
void SaveShot(QWidget* w, const char* file)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/hourvane-shots");
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(file));
}

}  // namespace

// With now at 2026-03-05, the To date opens one year back at 2025-03-05 and From one year before
// that. The same checks run for both directions.
TEST(ArchiveWindow, StartsAYearBackAndNamesItsDirection)
{
    TestEnv env;
    FakeClock clock(kNow);
    for (const bool un : {false, true}) {
        TfrmArchive dlg(un);
        dlg.show();
        EXPECT_EQ(dlg.dtpTo->date(), QDate(2025, 3, 5));
        EXPECT_EQ(dlg.dtpFrom->date(), QDate(2024, 3, 5));
        EXPECT_EQ(dlg.windowTitle(), un ? "Unarchive History Data" : "Archive History Data");
        EXPECT_EQ(dlg.lblText->text(), un ? "Unarchive all time history archive data between these dates"
                                          : "Archive all time history data between these dates");
        EXPECT_EQ(dlg.lblFrom->buddy(), dlg.dtpFrom);
        EXPECT_EQ(dlg.lblTo->buddy(), dlg.dtpTo);
        EXPECT_EQ(dlg.dtpFrom->accessibleName(), "Date From:");
        EXPECT_TRUE(dlg.btnOK->isDefault());
        SaveShot(&dlg, un ? "unarchive.png" : "archive.png");
    }
}

// A From date after To shows the message and keeps the dialog open with nothing archived. Return,
// with focus on a date edit, then accepts. The range 2025-01-10..2025-01-10 moves only the "old"
// record, leaving the recent one in TimeHist.
TEST(ArchiveWindow, ToBeforeFromStaysOpenAndAGoodRangeMoves)
{
    TestEnv env;
    FakeClock clock(kNow);
    AddRecord("2025-01-10 09:00:00.000", "old");
    AddRecord("2026-03-01 09:00:00.000", "recent");
    TfrmArchive dlg(false);
    dlg.show();
    dlg.dtpFrom->setDate(QDate(2025, 1, 11));
    dlg.dtpTo->setDate(QDate(2025, 1, 10));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(env.messageTexts(), QStringList{"From date cannot be greater than the To date."});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Count("Archive"), 0);

    dlg.dtpFrom->setDate(QDate(2025, 1, 10));
    dlg.dtpFrom->setFocus();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Moved(), 1);
    EXPECT_EQ(Count("Archive"), 1);
    EXPECT_EQ(Count("TimeHist"), 1);
}

TEST(ArchiveWindow, ArchivingBacksUpFirstAndTickedRowsAskFirst)
{
    TestEnv env;
    FakeClock clock(kNow);
    AddRecord("2024-06-01 09:00:00.000", "old");
    // The OK click takes the default range 2024-03-05..2025-03-05, which covers the 2024-06-01
    // record.
    OnModal<TfrmArchive>([](TfrmArchive* dlg) {
        dlg->btnOK->click();
    });
    EXPECT_TRUE(ArchiveHistoryData(nullptr));
    EXPECT_TRUE(QFile::exists(Config->DataBackupPath + "2026-03-05_14-07-09.zip"));
    EXPECT_TRUE(env.messages.empty()) << "the backup before archiving is silent";

    const qint64 id = ScalarSql(DM->Db(), "SELECT ID FROM Archive").toLongLong();
    // A queued No refuses the move and shows the question once. The second call, with no answer
    // queued, moves the record back.
    env.answers = {Btn::No};
    EXPECT_FALSE(MoveSelectedRecords(true, {id}));
    EXPECT_EQ(env.messageTexts(), QStringList{"Unarchive selected records?"});
    EXPECT_TRUE(MoveSelectedRecords(true, {id}));
    EXPECT_EQ(Count("TimeHist"), 1);
}

TEST(BackupWindow, ProgressDialogKeepsTheWindowThreadRunning)
{
    TestEnv env(false);
    int ticks = 0;
    QTimer clockTimer;
    QObject::connect(&clockTimer, &QTimer::timeout, [&] { ++ticks; });
    clockTimer.start(20);
    std::vector<int> seen;
    // The work runs off the window thread, sleeping 5 × 100 ms while reporting progress. The 20 ms
    // timer on the window thread should tick at least 10 times meanwhile.
    ProgressRunner(nullptr)("Backing up data", [&](const BackupProgress& progress) {
        EXPECT_NE(QThread::currentThread(), qApp->thread());
        for (int p = 0; p <= 100; p += 25) {
            progress(p);
            QThread::msleep(100);
        }
    });
    EXPECT_GE(ticks, 10) << "the window thread's timers ran while the work did";
}

TEST(BackupWindow, BackupGoesToTheChosenFolderThisOnce)
{
    TestEnv env;
    FakeClock clock(kNow);
    const QString setting = Config->DataBackupPath;
    QString started;
    // The picker starts at the configured path, and its answer is used for this backup only;
    // DataBackupPath is unchanged afterwards.
    ChooseBackupFolder = [&](QWidget*, const QString& start) {
        started = start;
        return env.home() + "/elsewhere";
    };
    const QString zip = BackupDataClick(nullptr);
    EXPECT_EQ(started, setting);
    EXPECT_EQ(zip, env.home() + "/elsewhere/2026-03-05_14-07-09.zip");
    EXPECT_TRUE(QFile::exists(zip));
    EXPECT_EQ(Config->DataBackupPath, setting);
    EXPECT_EQ(env.messageTexts(), QStringList{"Data backed up to " + QDir::toNativeSeparators(zip) + "."});

    env.messages.clear();
    // An empty answer means cancel: no backup path is returned and no message is shown.
    ChooseBackupFolder = [](QWidget*, const QString&) { return QString(); };
    EXPECT_EQ(BackupDataClick(nullptr), QString());
    EXPECT_TRUE(env.messages.empty());
}

TEST(BackupWindow, RestoreThroughTheFileDialog)
{
    TestEnv env;
    FakeClock clock(kNow);
    AddRecord("2026-03-05 09:00:00.000", "before");
    // The backup holds only the "before" record, so restoring it brings TimeHist back to one row.
    const QString zip = BackupData(true);
    AddRecord("2026-03-05 10:00:00.000", "after");
    clock.advanceSecs(1);
    QString started;
    ChooseRestoreFile = [&](QWidget*, const QString& start) {
        started = start;
        return zip;
    };
    EXPECT_TRUE(RestoreDataClick(nullptr));
    EXPECT_EQ(started, Config->DataBackupPath);
    EXPECT_EQ(Count("TimeHist"), 1);
    EXPECT_EQ(env.messageTexts().last(), "Data restored.");
}

TEST(BackupWindow, EMailDataBackupAttachesTheArchive)
{
    TestEnv env;
    FakeClock clock(kNow);
    // With no default sender, the From address is built from the session user name and the mail
    // host.
    Config->DefaultFromEMailAddress.clear();
    Config->Mail.HostAddress = "mail.example.org";
    ChooseBackupFolder = [](QWidget*, const QString& start) { return start; };
    QString to, from, subject, file, body;
    // The backup's progress dialog comes first; the mail window after it.
    ModalWatch<TfrmMail> watch(
        [&](TfrmMail* mail) {
            watch.stop();
            to = mail->edtEMail->text();
            subject = mail->edtSubject->text();
            file = mail->edtFile->text();
            body = mail->memBody->toPlainText();
            from = Config->Mail.From;
            mail->btnCancel->click();
        },
        20);
    EMailDataBackupClick(nullptr);
    EXPECT_EQ(to, kBackupSupportAddress);
    EXPECT_EQ(subject, "Hourvane data");
    EXPECT_EQ(file, Config->DataBackupPath + "2026-03-05_14-07-09.zip");
    EXPECT_EQ(body, "Please enter a detailed description of the problem you are having.");
    EXPECT_EQ(from, SessionUserName() + "@mail.example.org");
    // The attachment setting is empty again once the mail window has closed.
    EXPECT_TRUE(Config->Mail.Attachment.isEmpty());
}

TEST(BackupWindow, ExploreOpensTheBackupFolder)
{
    TestEnv env(false);
    UrlCatcher catcher;
    // The handler must be unset again before catcher is destroyed at the end of the test.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    Config->DataBackupPath = env.home() + "/Backup";
    EXPECT_TRUE(ExploreBackupFolderClick());
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    // The folder URL is expected with a trailing slash.
    EXPECT_EQ(catcher.urls[0].toLocalFile(), env.home() + "/Backup/");
}

#include "backup_window_test.moc"
