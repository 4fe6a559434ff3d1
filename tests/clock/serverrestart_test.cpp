// The whole database server stops in the middle of a run of punches and starts again. The
// server is the test's own (initdb in a temporary folder, pg_ctl), reached only through a
// socket in that folder, so stopping it touches no other test.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "FakeClockView.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "base/TimeText.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"

namespace {

// A PostgreSQL cluster of one test. PostgreSQL refuses to run as root, so under root its
// programs run as the postgres user, who then owns the folder.
class PrivateServer {
public:
    // Finds the server programs, starts a fresh cluster and records in m_why the first step that
    // fails; ok() is true only when every step through the first start succeeded. Nothing here
    // throws, so a test asks ok() and skips with why().
    PrivateServer()
    {
        // Folders are tried in reverse name order, and the first that holds both initdb and pg_ctl
        // is used.
        for (const QString& version : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
            if (QFile::exists(bin + QStringLiteral("initdb")) && QFile::exists(bin + QStringLiteral("pg_ctl"))) {
                m_initdb = bin + QStringLiteral("initdb");
                m_pgctl = bin + QStringLiteral("pg_ctl");
                break;
            }
        }
        // Without such a folder, both programs are looked up on PATH.
        if (m_initdb.isEmpty()) {
            m_initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
            m_pgctl = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
        }
        if (m_initdb.isEmpty() || m_pgctl.isEmpty()) {
            m_why = QStringLiteral("initdb and pg_ctl are not installed (Debian package postgresql)");
            return;
        }
        // Under root, every later program runs through runuser as postgres, and the temporary
        // folder is handed to that user so initdb can create the cluster inside it.
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            m_runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
            if (!pw || m_runuser.isEmpty()) {
                m_why = QStringLiteral("running as root without a postgres user to run the server");
                return;
            }
            if (chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_why = QStringLiteral("the server's folder could not be given to the postgres user");
                return;
            }
        }
        // Trust authentication lets the test user connect without a password, and a C locale with
        // UTF8 keeps the cluster the same on every machine; --no-sync skips flushing to disk. On
        // failure, run() has already filled m_why.
        if (!run(m_initdb, {QStringLiteral("-D"), cluster(), QStringLiteral("-A"), QStringLiteral("trust"),
                            QStringLiteral("-U"), user(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                            QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
            return;
        m_ok = start();
    }
    // Runs before the members are destroyed, so the server is stopped before the temporary folder
    // is removed; an immediate stop ends it without a shutdown checkpoint.
    ~PrivateServer()
    {
        if (m_running)
            run(m_pgctl, {QStringLiteral("-D"), cluster(), QStringLiteral("-m"), QStringLiteral("immediate"),
                          QStringLiteral("-w"), QStringLiteral("stop")});
    }

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString socketFolder() const { return m_dir.path(); }
    static QString user() { return QStringLiteral("hourvane"); }

    // Can be called again after stop(). -k puts the socket in the temporary folder and an empty
    // listen_addresses opens no TCP port; -w -t 60 waits up to a minute until connections are
    // accepted. m_running tells the destructor whether a stop is still owed.
    bool start()
    {
        m_running = run(m_pgctl, {QStringLiteral("-D"), cluster(), QStringLiteral("-l"), m_dir.path() + QStringLiteral("/server.log"),
                                  QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                                  QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(m_dir.path()),
                                  QStringLiteral("start")});
        return m_running;
    }
    // Stops the whole server at once, every session cut, as a machine going down does.
    bool stop()
    {
        // Fast mode ends every session and rolls back their open transactions before the server
        // exits.
        const bool stopped = run(m_pgctl, {QStringLiteral("-D"), cluster(), QStringLiteral("-m"), QStringLiteral("fast"),
                                           QStringLiteral("-w"), QStringLiteral("stop")});
        // When the stop fails, the server still counts as running, so the destructor tries again.
        m_running = !stopped;
        return stopped;
    }

private:
    QString cluster() const { return m_dir.path() + QStringLiteral("/cluster"); }

    // Under root, for example, "initdb -D c" becomes "runuser -u postgres -- initdb -D c". A
    // timeout after 120 seconds, a crash or a nonzero exit returns false and stores the program's
    // file name with its merged output in m_why.
    bool run(const QString& program, QStringList args)
    {
        QString exe = program;
        if (!m_runuser.isEmpty()) {
            args.prepend(program);
            args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + args;
            exe = m_runuser;
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        p.start(exe, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_why = QFileInfo(program).fileName() + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
            return false;
        }
        return true;
    }

    // Owns the folder holding the cluster, the socket and server.log, and removes all of it when
    // the object is destroyed.
    QTemporaryDir m_dir;
    QString m_initdb, m_pgctl, m_runuser, m_why;
    bool m_ok = false, m_running = false;
};

const QDate kDay(2024, 3, 11);

}  // namespace

TEST(ServerRestart, ThePunchDuringTheStopIsReportedAndTheRunGoesOnWithNothingLost)
{
    // The server half runs every test against the shared server; this one brings its own.
    if (TestOnPostgres())
        GTEST_SKIP() << "runs in the SQLite half with a server of its own";
    // Built before the settings are written, because the socket folder must already exist to be
    // named in them.
    PrivateServer server;
    if (!server.ok())
        GTEST_SKIP() << "no private server: " << server.why().toStdString();

    TestEnv env(false);
    ASSERT_TRUE(QDir().mkpath(env.dataPath()));
    // Host names the socket folder rather than a host name, so the client reaches only this
    // server.
    ASSERT_TRUE(AtomicFile::Write(env.dataPath() + QStringLiteral("Hourvane.ini"),
                                  QStringLiteral("[Database]\nEngine=PostgreSQL\nHost=%1\nDBName=postgres\nUser=%2\n")
                                      .arg(server.socketFolder(), PrivateServer::user())
                                      .toUtf8()));
    QString error;
    ASSERT_TRUE(CreateBlankDatabase(env.dataPath(), &error)) << error.toStdString();
    DM = new TDM;
    ASSERT_TRUE(OpenDataFolder()) << env.messageTexts().join('\n').toStdString();

    SetTimeLocale(TTimeLocale{});
    FakeClock clock(QDateTime(kDay, QTime(8, 0)));
    FakeClockView v;
    v.day = kDay;
    v.project = QStringLiteral("P1");
    Config->LoginID = QStringLiteral("alice");
    Config->b24Hour = true;
    TClockLogic logic(v);

    // Six charges of ten minutes. The server restarts unnoticed before the second (as overnight)
    // and stops while the fourth is running.
    constexpr int kPairs = 6, kRestartBefore = 1, kStopAt = 3;
    // Pair k starts at 08:00 plus 20k minutes and normally lasts ten minutes: k=3 punches in at
    // 09:00.
    for (int k = 0; k < kPairs; ++k) {
        SCOPED_TRACE(k);
        clock.set(QDateTime(kDay, QTime(8, 0)).addSecs(k * 1200));
        // The restart falls between two pairs, so the punch in must work on a fresh session
        // without any error shown.
        if (k == kRestartBefore) {
            ASSERT_TRUE(server.stop());
            ASSERT_TRUE(server.start());
        }
        ASSERT_TRUE(logic.PunchIn(false)) << env.messageTexts().join('\n').toStdString();
        clock.advanceSecs(600);
        // The punch out against the stopped server must fail and be reported once. The retry one
        // minute later, after the restart, closes the same open record at 09:11.
        if (k == kStopAt) {
            ASSERT_TRUE(server.stop());
            EXPECT_FALSE(logic.PunchOut(v.project, false, false));
            EXPECT_EQ(env.messages.size(), 1u) << "the failed punch is reported once";
            ASSERT_TRUE(server.start());
            env.messages.clear();
            clock.advanceSecs(60);
        }
        ASSERT_TRUE(logic.PunchOut(v.project, false, false)) << env.messageTexts().join('\n').toStdString();
    }
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();

    const std::vector<TimeRow> rows = ReadTimeRows(TimeRowOrder::ByStart);
    // Six rows prove that the failed punch out neither added a record nor left one open twice.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kPairs)) << "every charge once, none lost, none doubled";
    for (int k = 0; k < kPairs; ++k) {
        const QDateTime start = QDateTime(kDay, QTime(8, 0)).addSecs(k * 1200);
        EXPECT_EQ(rows[k].start, start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
        // k=3 expects 09:00:00.000 to 09:11:00.000; every other pair ends 600 seconds after its
        // start, for example 08:20 to 08:30.
        EXPECT_EQ(rows[k].end, start.addSecs(k == kStopAt ? 660 : 600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    }
    // Puts the default time locale back for the tests that follow.
    SetTimeLocale(std::nullopt);
}
