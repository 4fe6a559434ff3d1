/*
 * Tests the program's small windows and tools from the outside: the data-missing dialog, the time
 * converter with its calculator keypad, the download dialog, two main-menu entries, the version
 * check and a first start of the built program. The window fixtures build forms through Open from
 * WindowTest, find widgets by object name with Child and let queued work run through WaitFor.
 * VersionCheckTest points the machine-wide UpdateHost setting at a LoopbackServer and registers
 * Opened as the handler for file and http links, so nothing is really launched. NewHome runs the
 * real binary with HOME and the XDG folders moved into a temporary directory.
 */
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QCryptographicHash>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "app/fConvert.h"
#include "app/fDataMissing.h"
#include "app/fDownload.h"
#include "app/fMain.h"
#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/IniFile.h"

namespace {
// A missing widget is recorded as a failure that carries its object name, but nullptr is still
// returned, so the message is the clue when a name in a form changes.
template <class T = QWidget>
T* Child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// pnlMessage is the label these windows write their errors and results to.
QString Status(QWidget* w) { return Child<QLabel>(w, "pnlMessage")->text(); }

// Waits, with the event loop running, until done() or the time is up.
template <class F>
bool WaitFor(F done, int ms = 10000)
{
    // done() is checked once more after the loop, so a condition that turns true right at the
    // deadline still counts; QTest::qWait keeps events flowing meanwhile.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

class DataMissingWindow : public WindowTest<TfrmDataMissing> {
protected:
    // noData exists but holds nothing; it keeps its trailing slash because the box shows the
    // folder in exactly that form.
    DataMissingWindow() : WindowTest(), noData(env.home() + "/nothing/") { QDir().mkpath(noData); }
    QString noData;
};

TEST_F(DataMissingWindow, DefaultIsOfferedOnlyWhenABlankDatabaseCanBeMadeAndMakesItInTheTypedFolder)
{
    // With a default-constructed BlankMaker no blank database can be made, so Default stays
    // disabled and the sentence about it is left out of the text.
    auto& frm = Open(noData, QString(), &TablesExist, TfrmDataMissing::BlankMaker());
    EXPECT_FALSE(Child<QPushButton>(&frm, "btnDefault")->isEnabled());
    EXPECT_FALSE(Child<QLabel>(&frm, "lblText")->text().contains("Press Default"));
    EXPECT_TRUE(Child<QPushButton>(&frm, "btnSearch")->isVisible());

    auto& offered = Open(noData, QString(), &TablesExist, &CreateBlankDatabase);
    auto* btnDefault = Child<QPushButton>(&offered, "btnDefault");
    ASSERT_TRUE(btnDefault->isEnabled());
    EXPECT_EQ(Child<QLabel>(&offered, "lblText")->text(),
              "At least some data files are missing from " + noData +
                  ". Press cancel and attempt re-installation or enter new data folder location or enter a volume "
                  "name and perform a search. Press Default to setup a new blank database.");
    auto* box = Child<QLineEdit>(&offered, "edtDataPath");
    EXPECT_EQ(box->text(), noData);
    // Text made only of spaces counts as empty, and Default and Search each refuse it with their
    // own message.
    box->setText("  ");
    btnDefault->click();
    EXPECT_EQ(Status(&offered), "You must enter a data folder location.");
    Child<QPushButton>(&offered, "btnSearch")->click();
    EXPECT_EQ(Status(&offered), "You must enter a search path.");
    // A folder that cannot be made (a file stands in its way).
    ASSERT_TRUE(AtomicFile::Write(env.home() + "/blocked", "x"));
    // Because a plain file named blocked exists, the Data folder beneath it cannot be created, and
    // the failure is reported with an Error: prefix plus the restore message.
    box->setText(env.home() + "/blocked/Data");
    btnDefault->click();
    EXPECT_TRUE(Status(&offered).startsWith("Error: ")) << Status(&offered).toStdString();
    EXPECT_TRUE(Status(&offered).endsWith("Not all tables could be restored. Make sure no one else is using the software."));
    const QString fresh = env.home() + "/new/Data";
    // Surrounding spaces are trimmed and a slash is appended, so Folder() returns fresh + "/".
    box->setText(" " + fresh + " ");
    btnDefault->click();
    EXPECT_EQ(Status(&offered), "Database re-created.");
    EXPECT_TRUE(TablesExist(fresh + "/"));
    EXPECT_EQ(offered.Folder(), fresh + "/");
}

TEST_F(DataMissingWindow, WithoutAFolderTestThereIsNoSearch)
{
    // A default-constructed FolderTest leaves nothing to test folders with, so Search is hidden;
    // the "all" mode changes the text to say all files are missing.
    auto& frm = Open(noData, QStringLiteral("all"), TFolderSearch::FolderTest(), TfrmDataMissing::BlankMaker());
    EXPECT_FALSE(Child<QPushButton>(&frm, "btnSearch")->isVisible());
    EXPECT_TRUE(Child<QLabel>(&frm, "lblText")->text().startsWith("All data files are missing from "));
}

TEST_F(DataMissingWindow, ClosingTheWindowStopsARunningSearchThatPausesAndResumes)
{
    // Forty folders, each with an inner one, give 80 folders below tree; at 20 ms per test a full
    // search lasts well over a second, enough to pause, resume and close it midway.
    for (int i = 0; i < 40; ++i)
        QDir().mkpath(QStringLiteral("%1/tree/%2/inner").arg(env.home()).arg(i));
    // The counter is atomic because the test reads it while the search is calling the lambda.
    std::atomic_int tested{0};
    auto& frm = Open(env.home() + "/tree", QString(), [&tested](const QString&) {
        ++tested;
        QThread::msleep(20);
        return false;
    }, TfrmDataMissing::BlankMaker());
    auto* btnSearch = Child<QPushButton>(&frm, "btnSearch");
    btnSearch->click();
    EXPECT_EQ(btnSearch->text(), "&Stop");
    EXPECT_EQ(Child<QLabel>(&frm, "pnlState")->text(), "Searching:");
    ASSERT_TRUE(WaitFor([&] { return tested > 2; }));
    // The status shows the folder currently being searched, which proves the search is really
    // walking the tree.
    ASSERT_TRUE(WaitFor([&] { return Status(&frm).startsWith(env.home() + "/tree/"); }));
    btnSearch->click();
    EXPECT_EQ(btnSearch->text(), "&Resume");
    // The first wait lets a test that was already running finish; after that the count must stay
    // the same.
    QTest::qWait(100);
    const int paused = tested;
    QTest::qWait(100);
    EXPECT_EQ(tested, paused);
    btnSearch->click();
    EXPECT_EQ(btnSearch->text(), "&Stop");
    ASSERT_TRUE(WaitFor([&] { return tested > paused; }));
    EXPECT_TRUE(frm.Searching());

    // Closing has to stop the search before close() returns: Searching() is false right away and
    // no test is counted in the next 200 ms.
    frm.close();
    EXPECT_FALSE(frm.Searching());
    const int atClose = tested;
    QTest::qWait(200);
    EXPECT_EQ(tested, atClose) << "the search went on after the window closed";
    EXPECT_LT(atClose, 80);
    // A stopped search must not report the "No data files" result as if it had finished.
    EXPECT_FALSE(Status(&frm).startsWith("No data files"));
}

TEST_F(DataMissingWindow, ASearchFindsTheFolderAndOKHandsItBack)
{
    const QString found = env.home() + "/disk/home/anna/.time/Data/";
    ASSERT_TRUE(CreateBlankDatabase(found));
    QDir().mkpath(env.home() + "/disk/aaa/bbb");
    QDir().mkpath(env.home() + "/other/x");
    QString folder = noData;
    bool sawNotFound = false;
    // OnModal runs the steps while ShowDataMissingDialog below holds its modal loop; the tables
    // lie several levels below disk, while other holds only empty folders.
    OnModal<TfrmDataMissing>([&](TfrmDataMissing* w) {
        auto* box = Child<QLineEdit>(w, "edtDataPath");
        // Two roots: the first yields nothing, so the second is searched.
        box->setText(env.home() + "/other\t" + env.home() + "/disk");
        Child<QPushButton>(w, "btnSearch")->click();
        EXPECT_TRUE(WaitFor([&] { return !w->Searching(); }));
        EXPECT_EQ(Status(w), "Data found in: " + found);
        EXPECT_EQ(box->text(), found);
        EXPECT_EQ(Child<QPushButton>(w, "btnSearch")->text(), "&Search");
        Shoot(w, "DataMissing.png");
        // A root that holds the tables itself is not a find.
        box->setText(found);
        Child<QPushButton>(w, "btnSearch")->click();
        EXPECT_TRUE(WaitFor([&] { return !w->Searching(); }));
        sawNotFound = Status(w) == "No data files could be found anywhere in: " + found;
        // The box is set back to the found folder before OK, and that is the value
        // ShowDataMissingDialog writes into folder.
        box->setText(found);
        Child<QPushButton>(w, "btnOK")->click();
    });
    EXPECT_TRUE(ShowDataMissingDialog(folder, {}));
    EXPECT_TRUE(sawNotFound);
    EXPECT_EQ(folder, found);
}

TEST_F(DataMissingWindow, OKOnAFolderWithoutTablesShowsTheWindowAgainWithThatFolder)
{
    const QString empty = env.home() + "/empty/";
    QDir().mkpath(empty);
    QStringList shownWith;
    // ModalWatch answers each showing of the window until stop(): OK with an empty folder the
    // first time, Cancel the second, so ChooseDataFolder returns false.
    ModalWatch<TfrmDataMissing> watch([&](TfrmDataMissing* w) {
        auto* box = Child<QLineEdit>(w, "edtDataPath");
        shownWith << box->text();
        if (shownWith.size() == 1) {
            box->setText(empty);
            Child<QPushButton>(w, "btnOK")->click();
        } else {
            Child<QPushButton>(w, "btnCancel")->click();
        }
    });
    QString folder = noData;
    EXPECT_FALSE(ChooseDataFolder(folder));
    watch.stop();
    EXPECT_EQ(shownWith, (QStringList{noData, empty}));
    EXPECT_TRUE(QDir(empty).isEmpty()) << "nothing is written into a folder nobody accepted";
}

class ConvertWindow : public WindowTest<TfrmConvert> {
protected:
    // The locale is pinned to US English so the decimal point and number format in the boxes stay
    // the same on any machine; the destructor restores the system locale for later tests.
    ConvertWindow() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ConvertWindow() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(ConvertWindow, EachBoxConvertsIntoTheOtherWhenLeft)
{
    auto& frm = Open();
    auto* hms = Child<QLineEdit>(&frm, "edtHMS");
    auto* hours = Child<QLineEdit>(&frm, "edtHours");
    const struct {
        const char* typed;
        const char* hours;
    } toHours[] = {{"2", "2.00"}, {":45", "0.75"}, {"1h:30m", "1.50"}, {"1:30:45", "1.51"}};
    for (const auto& c : toHours) {
        hms->setFocus();
        hms->setText(QString::fromUtf8(c.typed));
        // Leaving the box with Tab is what starts the conversion.
        QTest::keyClick(hms, Qt::Key_Tab);
        EXPECT_EQ(hours->text(), QString::fromUtf8(c.hours)) << c.typed;
    }
    const struct {
        const char* typed;
        const char* hms;
    } toHms[] = {{"0.999", "0:59:56"}, {"0.49999", "0:30:0"}, {"1.51", "1:30:36"}};
    for (const auto& c : toHms) {
        hours->setFocus();
        hours->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(hours, Qt::Key_Return);
        EXPECT_EQ(hms->text(), QString::fromUtf8(c.hms)) << c.typed;
    }
    Shoot(&frm, "Convert.png");
}

TEST_F(ConvertWindow, TheCalculatorKeypadComputesIntoItsBox)
{
    auto& frm = Open();
    auto* box = Child<QLineEdit>(&frm, "edtCalc");
    box->setText("12");
    Child<QToolButton>(&frm, "btnCalc")->click();
    QFrame* pad = frm.Keypad();
    ASSERT_TRUE(pad->isVisible());
    // 12 + 3 = 15, then 15 × 2 = 30; the multiply key may carry the × sign, so either label
    // matches.
    for (const char* key : {"+", "3", "=", "*", "2", "="}) {
        QToolButton* hit = nullptr;
        for (auto* b : pad->findChildren<QToolButton*>())
            if (b->text() == QString::fromUtf8(key) || (QString::fromUtf8(key) == "*" && b->text() == QStringLiteral("\u00D7")))
                hit = b;
        ASSERT_NE(hit, nullptr) << key;
        hit->click();
    }
    EXPECT_EQ(box->text(), "30");
    // Typed keys work too: 30 / 4 with Return gives 7.5.
    QTest::keyClicks(pad, "/4");
    QTest::keyClick(pad, Qt::Key_Return);
    EXPECT_EQ(box->text(), "7.5");
    Shoot(pad, "Calculator.png");
    QTest::keyClick(pad, Qt::Key_Escape);
    EXPECT_FALSE(pad->isVisible());
}

TEST(DownloadWindow, TheStatusCountsTheBytesAgainstTheAnnouncedSize)
{
    TestEnv env(false);
    TfrmDownloadDialog frm;
    frm.show();
    frm.SetProgress(120000, 200000);
    EXPECT_EQ(Child<QLabel>(&frm, "pnlStatus")->text(), "120000 bytes of 200000 bytes.");
    EXPECT_EQ(frm.Progress()->value() * 100 / frm.Progress()->maximum(), 59);
    Shoot(&frm, "Download.png");
    // A negative total means the size is unknown, so only the bytes received are shown.
    frm.SetProgress(4096, -1);
    EXPECT_EQ(Child<QLabel>(&frm, "pnlStatus")->text(), "4096 bytes.");
}

TEST(SmallToolsMenu, TheViewAndHelpEntriesAreThere)
{
    TestEnv env;
    AllowClose = false;
    TfrmMain w;
    // Both entries lead to the same window, the converter that also holds the calculator keypad.
    EXPECT_EQ(OpenedBy(w.Action("mnuConverter")), "Convert Time to Hours");
    EXPECT_EQ(OpenedBy(w.Action("mnuCalculator")), "Convert Time to Hours");
    EXPECT_TRUE(w.Action("mnuCheckVersion")->isEnabled());
    // notBuilt must be false, so the version check really exists in this build.
    EXPECT_FALSE(w.Action("mnuCheckVersion")->property("notBuilt").toBool());
}

// A web server on loopback: each path answers with its code and body; a body can be announced
// longer than it is (the connection then ends early).
class LoopbackServer : public QObject {
public:
    // When announced is zero or more it is sent as Content-Length in place of the body's size, so
    // the client waits for bytes that never come; -1 means the body's real size.
    struct Answer {
        int code = 200;
        QByteArray body;
        qint64 announced = -1;
    };
    LoopbackServer()
    {
        // Port 0 lets the system choose a free port, which host() reads back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so bytes collect per socket until the blank
                    // line that ends the headers.
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    // The path is the second word of the request line, e.g. "GET
                    // /download/versions.ini HTTP/1.1" gives "/download/versions.ini"; paths
                    // without an answer get 404 "not here".
                    const QByteArray path = m_buffer[s].split(' ').value(1);
                    requests << QString::fromLatin1(path);
                    const Answer a = answers.value(QString::fromLatin1(path), Answer{404, "not here"});
                    const QByteArray reason = a.code == 200 ? "OK" : "Not Found";
                    s->write("HTTP/1.1 " + QByteArray::number(a.code) + " " + reason + "\r\nContent-Length: " +
                             QByteArray::number(a.announced >= 0 ? a.announced : a.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + a.body);
                    s->flush();
                    // Closing after each response, as its Connection: close header says, is what
                    // makes a body shorter than announced look cut off to the client.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QMap<QString, Answer> answers;
    QStringList requests;

private:
    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffer;
};

// Q_OBJECT lets QDesktopServices call the slot by its name "open"; the moc file included at the
// end provides the meta-object.
class Opened : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

class VersionCheckTest : public ::testing::Test {
protected:
    VersionCheckTest()
    {
        // Members are built in declaration order, so by the body env and server exist and the
        // server's port is known.
        host(server.host());
        QDesktopServices::setUrlHandler("file", &opened, "open");
        QDesktopServices::setUrlHandler("http", &opened, "open");
    }
    ~VersionCheckTest() override
    {
        // Both handlers are removed so that links opened in later tests do not reach this
        // fixture's Opened after it is destroyed.
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("http");
    }
    static void host(const QString& address)
    {
        IniFile machine(Config->CommonDefaultIniFile);
        machine.Load();
        machine.WriteString("Defaults", "UpdateHost", address);
        machine.Save();
    }
    void version(const QByteArray& text) { server.answers["/download/versions.ini"] = {200, text}; }
    TestEnv env;
    LoopbackServer server;
    Opened opened;
};

TEST_F(VersionCheckTest, TheVersionFileDecidesWhatIsSaid)
{
    const QString upToDate = "Your version is up to date.";
    // Versions compare as decimals: 10.13 is below 10.2, so it counts as up to date while 10.2 is
    // newer; a file without Version is also up to date.
    const struct {
        const char* file;
        QStringList said;
        int question;
    } cases[] = {
        {"[Hourvane]\n", {upToDate}, 0},
        {"[Hourvane]\nVersion=10.13\n", {upToDate}, 0},
        {"[Hourvane]\nVersion=11.0\n", {"Hourvane version 11 is now available."}, 0},
        {"[Hourvane]\nVersion=10.2\n", {"Hourvane version 10.2 is now available. Would you like to update now?"}, 1},
    };
    for (const auto& c : cases) {
        version(c.file);
        env.messages.clear();
        env.answers.clear();
        // Only the case that asks a question gets an answer queued, and that answer is No.
        if (c.question)
            env.answers = {Btn::No};
        EXPECT_FALSE(CheckforNewVersion(false)) << c.file;
        EXPECT_EQ(env.messageTexts(), c.said) << c.file;
        const auto asked = std::count_if(env.messages.begin(), env.messages.end(),
                                         [](const MessageRequest& m) { return (m.buttons & Btn::Yes) != 0; });
        EXPECT_EQ(int(asked), c.question) << c.file;
        if (c.question)
            EXPECT_EQ(env.messages.front().caption, "Confirmation");
        QByteArray saved;
        QString error;
        // The fetched version file is saved unchanged in every case, whatever was said.
        ASSERT_TRUE(AtomicFile::Read(Config->AllUsersCommonDataPath + "versions.ini", &saved, &error));
        EXPECT_EQ(saved, QByteArray(c.file));
    }
    // No was the answer: nothing but the version file was fetched, nothing opened.
    EXPECT_EQ(server.requests.filter("versions.ini").size(), server.requests.size());
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_EQ(Config->LastVersionCheck, 1);

    // A quiet check does not repeat an update the person chose already.
    Config->LastVersionCheck = 10.2;
    env.messages.clear();
    // true asks for a quiet check, which must stay silent about 10.2 once LastVersionCheck holds
    // it.
    EXPECT_FALSE(CheckforNewVersion(true));
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(VersionCheckTest, AnUpdateIsDownloadedOnlyAfterYesAndOfferedOnlyWhenVerified)
{
    const QByteArray package(200000, 'p');
    // The hex SHA-256 of the package lets the last case announce the sum that matches.
    const QByteArray sum = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    server.answers["/download/hourvane_10.2.deb"] = {200, package};
    const QString saved = Config->AllUsersCommonDataPath + "Updates/hourvane_10.2.deb";

    // A checksum that does not match: nothing saved, nothing offered.
    version("[Hourvane]\nVersion=10.2\nFile=/download/hourvane_10.2.deb\nSize=200000\nSHA256=" + QByteArray(64, '0') + "\n");
    env.answers = {Btn::Yes};
    EXPECT_FALSE(CheckforNewVersion(false));
    // The package is downloaded even though the sum is wrong, but it is not kept once the check
    // fails.
    EXPECT_TRUE(server.requests.contains("/download/hourvane_10.2.deb"));
    EXPECT_FALSE(QFile::exists(saved));
    EXPECT_TRUE(env.messageTexts().last().contains("checksum")) << env.messageTexts().join('|').toStdString();
    EXPECT_TRUE(opened.urls.isEmpty());

    // Cut off on its way: the server announces more than it sends.
    server.answers["/download/hourvane_10.2.deb"] = {200, package.left(1000), 200000};
    env.answers = {Btn::Yes};
    EXPECT_FALSE(CheckforNewVersion(false));
    EXPECT_FALSE(QFile::exists(saved));

    server.answers["/download/hourvane_10.2.deb"] = {200, package};
    version("[Hourvane]\nVersion=10.2\nFile=/download/hourvane_10.2.deb\nSize=200000\nSHA256=" + sum + "\n");
    env.answers = {Btn::Yes};
    // The check returns true only here, after a full download whose sum matches; the saved file is
    // handed to the link handler, and 10.2 is stored both in Config and in the machine's ini.
    EXPECT_TRUE(CheckforNewVersion(false));
    QByteArray got;
    QString error;
    ASSERT_TRUE(AtomicFile::Read(saved, &got, &error));
    EXPECT_EQ(got, package);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(saved)});
    EXPECT_EQ(Config->LastVersionCheck, 10.2);
    IniFile machine(Config->CommonDefaultIniFile);
    machine.Load();
    EXPECT_EQ(machine.ReadFloat("Defaults", "LastVersionCheck", 0), 10.2);
}

TEST_F(VersionCheckTest, AServerErrorIsShownAndEndsTheCheck)
{
    // Nothing answers at /download/versions.ini.
    EXPECT_FALSE(CheckforNewVersion(false));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages.front().caption, "Warning");
    // The warning shows the status code and reason the server sent.
    EXPECT_EQ(env.messages.front().text, "404 Not Found");
    EXPECT_FALSE(QFile::exists(Config->AllUsersCommonDataPath + "versions.ini"));

    // No server at all: false, quietly.
    host("http://127.0.0.1:1");
    env.messages.clear();
    EXPECT_FALSE(CheckforNewVersion(false));
    EXPECT_TRUE(env.messages.empty());
}

// The real program in a new home, as a newcomer starts it from a terminal.
class NewHome {
public:
    // The runtime folder is made owner-only, like a session's runtime folder, before
    // XDG_RUNTIME_DIR is pointed at it.
    NewHome() { QDir().mkpath(runtime()); QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    QString home() const { return m_dir.path(); }
    QString runtime() const { return home() + "/run"; }
    QString defaultFolder() const { return home() + "/share/Zandrel/Data/"; }
    // Display variables and the HOURVANE_ test variables are taken out of the inherited
    // environment, so the child starts like a plain terminal run; window adds the offscreen
    // platform.
    QProcessEnvironment env(bool window) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home());
        e.insert("XDG_CONFIG_HOME", home() + "/config");
        e.insert("XDG_DATA_HOME", home() + "/share");
        e.insert("XDG_RUNTIME_DIR", runtime());
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOURVANE_MESSAGE_LOG", "HOURVANE_QUIT_WHEN_SHOWN"})
            e.remove(name);
        if (window)
            e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }
    // Each run may take up to 60 s and returns the exit code with stdout and stderr joined.
    std::tuple<int, QString> run(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(env(false));
        p.start(QStringLiteral(HOURVANE_BINARY), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }
    // The settings file goes under XDG_DATA_HOME next to where the default data folder lives.
    void settings(const QByteArray& text) const
    {
        QDir().mkpath(home() + "/share/Zandrel");
        ASSERT_TRUE(AtomicFile::Write(home() + "/share/Zandrel/Hourvane.ini", text));
    }

private:
    QTemporaryDir m_dir;
};

TEST(FirstStart, APunchFromATerminalOnANewHomeMakesTheBlankDatabaseAsTheWindowDoes)
{
    NewHome h;
    // The blank database has no project yet: the punch is refused by the clock's own rule, not
    // for want of a data folder.
    auto [code, said] = h.run({"punch", "in", "--project", "P1"});
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(said.contains("holds no Hourvane database")) << said.toStdString();
    EXPECT_TRUE(TablesExist(h.defaultFolder())) << said.toStdString();
    {
        // P1 is added straight into the new database; the connection is closed and goes out of
        // scope before removeDatabase, since Qt expects no open handle when a connection is
        // removed.
        QSqlDatabase db = OpenSqlite("probe", DatabaseFile(h.defaultFolder()), false);
        SeedInto into(db);
        AddProject("P1", "Website");
        db.close();
    }
    QSqlDatabase::removeDatabase("probe");
    std::tie(code, said) = h.run({"punch", "in", "--project", "P1"});
    EXPECT_EQ(code, 0) << said.toStdString();
    std::tie(code, said) = h.run({"status"});
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("P1")) << said.toStdString();
}

TEST(FirstStart, AMissingFolderNamedInTheSettingsIsRefusedAndLeftUntouched)
{
    NewHome h;
    const QString missing = h.home() + "/gone/Data/";
    const QString empty = h.home() + "/empty/";
    QDir().mkpath(empty);
    // A folder that does not exist and one that exists but is empty are both refused with exit 1,
    // and the output names the folder.
    for (const QString& folder : {missing, empty}) {
        h.settings("[Options]\nDataPath=" + folder.toUtf8() + "\n");
        auto [code, said] = h.run({"punch", "in"});
        EXPECT_EQ(code, 1) << said.toStdString();
        EXPECT_TRUE(said.contains(folder)) << said.toStdString();
    }
    // Nothing was created: no missing folder, no file in the empty one, no default folder.
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(QDir(empty).isEmpty());
    EXPECT_FALSE(QDir(h.defaultFolder()).exists());

    // The window asks instead; a start refused there ends as a failure and writes nothing either.
    QProcess p;
    p.setProcessEnvironment(h.env(true));
    p.start(QStringLiteral(HOURVANE_BINARY), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The signal is sent once the program handles it (its mask in /proc says so), not at a guess.
    const auto catchesTerm = [&p] {
        QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
        return false;
    };
    ASSERT_TRUE(WaitFor(catchesTerm, 30000));
    QTest::qWait(500);
    EXPECT_EQ(p.state(), QProcess::Running) << "the window waits for the person";
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    // The leftover entries are listed so a failure shows what was written.
    EXPECT_TRUE(QDir(empty).isEmpty()) << QDir(empty).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}
}  // namespace

#include "smalltools_window_test.moc"
