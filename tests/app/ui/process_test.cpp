/*
 * Starts the built program as a separate process inside a throwaway home, then checks what it
 * leaves behind: the database, the usage log, the message log and the user's settings file.
 * ProgramHome owns the temporary home and builds an environment that points the program's home,
 * config, data and runtime folders into it. Its helpers start the program, wait for it, and read
 * its logs and database afterwards. Each test makes its own ProgramHome, so no test sees another's
 * files. WaitFor polls a condition for the test that must wait on a copy that keeps running.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "DamagedDb.h"
#include "Seed.h"
#include "TestEnv.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "base/AtomicFile.h"
#include "data/Sql.h"

namespace {
// Runs the real program in a private home with message boxes answered and logged.
class ProgramHome {
public:
    // The runtime folder is made first and limited to its owner, because the XDG base directory
    // rules require the runtime folder to be owned by the user with mode 0700, and the program
    // later places its lock file there. On the server backend, the data folder is also bound to a
    // new, empty database here.
    ProgramHome()
    {
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // On the server the data folder names an empty database of its own, as a firm sets it up.
        if (TestOnPostgres())
            m_serverDatabase = CreateServerDatabase(dataPath());
    }
    ~ProgramHome()
    {
        // An empty name means no server database was created, so SQLite runs drop nothing.
        if (!m_serverDatabase.isEmpty())
            DropServerDatabase(m_serverDatabase);
    }
    QString home() const { return m_dir.path(); }
    QString runtime() const { return m_dir.path() + "/run"; }
    // Ends in a slash because callers append file names directly, for example dataPath() +
    // "HV.db".
    QString dataPath() const { return m_dir.path() + "/share/Zandrel/Data/"; }
    QString messageLog() const { return m_dir.path() + "/messages.txt"; }

    // Starts from the real environment, then redirects home, config, data and runtime into the
    // temporary home, and uses the offscreen platform so no display is needed. The quit flag is
    // removed when not wanted, rather than left as inherited, so a value set in the test runner's
    // own environment cannot end a copy that must keep running.
    QProcessEnvironment env(bool quitWhenShown) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home());
        e.insert("XDG_CONFIG_HOME", home() + "/config");
        e.insert("XDG_DATA_HOME", home() + "/share");
        e.insert("XDG_RUNTIME_DIR", runtime());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("HOURVANE_MESSAGE_LOG", messageLog());
        if (quitWhenShown)
            e.insert("HOURVANE_QUIT_WHEN_SHOWN", "1");
        else
            e.remove("HOURVANE_QUIT_WHEN_SHOWN");
        return e;
    }

    std::unique_ptr<QProcess> start(const QStringList& args, bool quitWhenShown) const
    {
        // The caller owns the returned process and must wait for it or terminate it. Standard
        // error is forwarded to the test's own output. A failed start within ten seconds is
        // recorded as a test failure, but the process is still returned.
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env(quitWhenShown));
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(HOURVANE_BINARY), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    int run(const QStringList& args, bool quitWhenShown = true) const
    {
        auto p = start(args, quitWhenShown);
        // A sixty-second timeout is recorded as a failure, and the exit code is read anyway.
        EXPECT_TRUE(p->waitForFinished(60000));
        return p->exitCode();
    }

    // Like run, keeping what the program wrote to standard error.
    int runReadingErrors(const QStringList& args, QString* errors) const
    {
        // Keeps the default separate channels, unlike start, so standard error stays readable
        // here. This helper never sets the quit flag.
        QProcess p;
        p.setProcessEnvironment(env(false));
        p.start(QStringLiteral(HOURVANE_BINARY), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    QString messages() const
    {
        QFile f(messageLog());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString usageLog() const
    {
        QFile f(dataPath() + "Hourvane.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QVariant scalar(const QString& sql) const
    {
        QVariant v;
        {
            // The connection handle lives in an inner scope so that it is destroyed before
            // removeDatabase is called; removing a connection whose handle is still alive makes Qt
            // warn that it is still in use.
            QSqlDatabase db = Engine::Open("probe", Engine::TargetOfFolder(dataPath()), true);
            v = ScalarSql(db, sql);
            db.close();
        }
        QSqlDatabase::removeDatabase("probe");
        return v;
    }

private:
    QTemporaryDir m_dir;
    // Stays empty unless the tests run on the server; the destructor relies on that.
    QString m_serverDatabase;
};

// Returns true as soon as cond holds. Otherwise it checks every 50 ms and gives up once more than
// ms milliseconds have passed, so the default of 20000 allows about 400 checks.
bool WaitFor(const std::function<bool()>& cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}
}  // namespace

// The quit flag makes the program end as soon as its window shows.
TEST(Program, FirstStartCreatesTheDatabaseShowsTheClockAndLogsTheRun)
{
    ProgramHome h;
    EXPECT_EQ(h.run({}), 0);
    EXPECT_TRUE(TablesExist(h.dataPath()));
    // On the server the folder keeps no database file of its own.
    EXPECT_EQ(QFile::exists(h.dataPath() + "HV.db"), !TestOnPostgres());
    // Four commas and a closing quote mean one line with five fields, the last being a quoted user
    // name.
    const QStringList lines = h.usageLog().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].count(','), 4);
    EXPECT_TRUE(lines[0].endsWith('"'));
    // After a run, exactly one user row carries both an in time and an out time.
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM Users WHERE LastIn IS NOT NULL AND LastOut IS NOT NULL").toInt(), 1);
    EXPECT_TRUE(h.messages().isEmpty()) << h.messages().toStdString();
    // The next start appends a second line.
    EXPECT_EQ(h.run({}), 0);
    // The second start appends to the log rather than replacing it.
    EXPECT_EQ(h.usageLog().split('\n', Qt::SkipEmptyParts).size(), 2);
}

TEST(Program, SecondCopyWakesTheFirstAndEnds)
{
    ProgramHome h;
    // Started without the quit flag, this first copy keeps running until it is terminated.
    auto first = h.start({}, false);
    // Both the tables and the lock file must exist, and 300 ms more must pass, before the second
    // copy starts; this gives the first copy time to finish starting.
    ASSERT_TRUE(WaitFor([&] { return TablesExist(h.dataPath()) && QFile::exists(h.runtime() + "/HourvaneMutex.lock"); }));
    QThread::msleep(300);
    QElapsedTimer t;
    t.start();
    // The second copy, also without the quit flag, must end on its own with 0 within 15 s rather
    // than staying open beside the first.
    EXPECT_EQ(h.run({}, false), 0);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(first->state(), QProcess::Running);
    // Ending the desktop session ends the first copy cleanly, with its usage line.
    first->terminate();
    // On Unix, terminate sends SIGTERM. A normal exit with exactly one usage line shows that the
    // first copy wrote its line and the second copy wrote none.
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(h.usageLog().split('\n', Qt::SkipEmptyParts).size(), 1);
}

TEST(Program, ExecSqlOptionInAnyCaseRunsAndCloses)
{
    ProgramHome h;
    EXPECT_EQ(h.run({}), 0);  // make the database
    const QString sql = h.home() + "/items.sql";
    ASSERT_TRUE(AtomicFile::Write(sql, "INSERT INTO Items (ItemID, Description) VALUES ('I1', 'it''s')"));
    // The doubled quote is standard SQL escaping and is read back as a single apostrophe. The
    // option name matches in any letter case: /execsql here, /ExecSql below.
    EXPECT_EQ(h.run({"/execsql", sql}, false), 0);
    EXPECT_EQ(h.scalar("SELECT Description FROM Items WHERE ItemID = 'I1'").toString(), "it's");
    // A missing file runs nothing, and the program ends on its own, saying so.
    EXPECT_EQ(h.run({"/ExecSql", h.home() + "/missing.sql"}, false), 1);
    // Still one row, so nothing from the missing file ran.
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM Items").toInt(), 1);
}

TEST(Program, MissingDataFolderIsNamedAndNothingIsTouched)
{
    ProgramHome h;
    QDir().mkpath(h.home() + "/share/Zandrel");
    // The ini under the data home points the data folder at a path that does not exist.
    ASSERT_TRUE(AtomicFile::Write(h.home() + "/share/Zandrel/Hourvane.ini",
                                  ("[Options]\nDataPath=" + h.home() + "/moved/away/\n").toUtf8()));
    EXPECT_EQ(h.run({}, false), 1);  // a refused start is a failure
    EXPECT_TRUE(h.messages().contains(h.home() + "/moved/away/")) << h.messages().toStdString();
    // The missing folder is not created, and no database appears in the default data folder
    // instead.
    EXPECT_FALSE(QDir(h.home() + "/moved").exists());
    EXPECT_FALSE(QFile::exists(h.dataPath() + "HV.db"));
}

TEST(Program, ExecSqlScriptRunsEveryStatementInOneTransaction)
{
    ProgramHome h;
    EXPECT_EQ(h.run({}), 0);  // make the database
    const auto write = [&](const char* name, const char* text) {
        const QString path = h.home() + "/" + name;
        EXPECT_TRUE(AtomicFile::Write(path, text));
        return path;
    };
    // The semicolon inside the string literal and the one inside the -- comment must not split
    // statements, and the comment line must not run as a statement.
    const QString good = write("items.sql",
                               "INSERT INTO Items (ItemID, Description) VALUES ('I1', 'a;b');\n"
                               "-- a note; not a statement\n"
                               "INSERT INTO Items (ItemID, Description) VALUES ('I2', 'two');\n");
    EXPECT_EQ(h.run({"/execsqlscript", good}, false), 0);
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM Items").toInt(), 2);
    EXPECT_EQ(h.scalar("SELECT Description FROM Items WHERE ItemID = 'I1'").toString(), "a;b");

    // A failing statement takes the earlier ones of its script back with it; the error is told
    // on standard error and in the exit code.
    const QString bad = write("bad.sql",
                              "INSERT INTO Items (ItemID, Description) VALUES ('I3', 'three');\n"
                              "INSERT INTO NoSuchTable VALUES (1);\n");
    // The upper-case option below checks again that option names ignore letter case.
    QString errors;
    EXPECT_EQ(h.runReadingErrors({"/EXECSQLSCRIPT", bad}, &errors), 1);
    // Still two rows, so the insert of I3 before the failing statement was rolled back too.
    EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM Items").toInt(), 2);
    EXPECT_TRUE(errors.contains("NoSuchTable", Qt::CaseInsensitive)) << errors.toStdString();
}

TEST(Program, RefusedStartSavesNothingOverTheUsersSettings)
{
    ProgramHome h;
    QDir().mkpath(h.home() + "/share/Zandrel");
    QDir().mkpath(h.home() + "/config/Zandrel");
    ASSERT_TRUE(AtomicFile::Write(h.home() + "/share/Zandrel/Hourvane.ini",
                                  ("[Options]\nDataPath=" + h.home() + "/moved/away/\n").toUtf8()));
    const QByteArray user = "[Defaults]\nLastProject=P7\nLastTask=T3\nLastClient=C2\n"
                            "[frmMain]\nHeight=512\nLeft=40\nTop=30\nWidth=700\nMaximized=0\n";
    // The per-user ini holds remembered choices and the window's place. The whole file is compared
    // afterwards, so even a rewrite with the same values in another order would fail.
    ASSERT_TRUE(AtomicFile::Write(h.home() + "/config/Zandrel/Hourvane.ini", user));
    QFile userFile(h.home() + "/config/Zandrel/Hourvane.ini");
    EXPECT_EQ(h.run({}, false), 1);
    ASSERT_TRUE(h.messages().contains(h.home() + "/moved/away/")) << h.messages().toStdString();
    ASSERT_TRUE(userFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(userFile.readAll(), user);
}

TEST(Program, TheMessageLogAnswersNoQuestionWithYes)
{
    if (TestOnPostgres())
        GTEST_SKIP() << "damages the SQLite file itself";
    ProgramHome h;
    EXPECT_EQ(h.run({}), 0);  // make the database
    const QString file = h.dataPath() + "HV.db";
    {
        // 1500 rows are committed in one transaction before DamageSecondChild damages the TimeHist
        // table in the file.
        QSqlDatabase db = OpenSqlite("fill", file);
        TransactionGuard tx(db);
        SeedInto into(db);
        for (int i = 0; i < 1500; ++i)
            AddTime("bob", "P1", {}, {}, {.comments = QStringLiteral("work item %1").arg(i)});
        tx.Commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");
    DamageSecondChild(file, "TimeHist", true);
    // Opens its own connection and removes it only after the handle has gone out of scope, as
    // scalar does.
    const auto check = [&] {
        QString result;
        {
            QSqlDatabase db = OpenSqlite("check", file, true);
            result = ScalarSql(db, "PRAGMA quick_check").toString();
            db.close();
        }
        QSqlDatabase::removeDatabase("check");
        return result;
    };
    ASSERT_NE(check(), "ok");

    // The start asks whether to repair (which loses the rows on damaged pages); the log answers No.
    h.run({});
    // The exit code is not checked. The test checks only that the damage was reported and that the
    // file still fails quick_check.
    EXPECT_TRUE(h.messages().contains("is damaged")) << h.messages().toStdString();
    EXPECT_NE(check(), "ok") << "nothing is repaired without a person saying so";
}
