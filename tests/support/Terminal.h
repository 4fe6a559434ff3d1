/*
 * Runs the built program as a child process in a temporary home that disappears with the Terminal
 * object. env points HOME and the XDG folders into that home and strips display and test-control
 * variables from the inherited environment. run waits for a command-line invocation and captures
 * its output; startWindow launches the window offscreen. makeDatabase creates the data folder's
 * database by letting the window start and quit. scalar and seed then reach that file through a
 * short-lived connection named "probe".
 */
#pragma once
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "Seed.h"
#include "base/AtomicFile.h"
#include "data/DM.h"
#include "data/Sql.h"

// The real program in a private home, run from a terminal with no display at all: the
// command-line tests run it as a script or a person would.
class Terminal {
public:
    Terminal()
    {
        QDir().mkpath(runtime());
        // Owner-only access, as the XDG base directory rules ask of a runtime directory.
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString home() const { return m_dir.path(); }
    QString runtime() const { return m_dir.path() + "/run"; }
    QString dataPath() const { return m_dir.path() + "/share/Zandrel/Data/"; }

    QProcessEnvironment env(bool window) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home());
        e.insert("XDG_CONFIG_HOME", home() + "/config");
        e.insert("XDG_DATA_HOME", home() + "/share");
        e.insert("XDG_RUNTIME_DIR", runtime());
        // Removed so a host display, or switches left over from an earlier run, cannot reach the
        // child.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOURVANE_MESSAGE_LOG",
                                 "HOURVANE_QUIT_WHEN_SHOWN"})
            e.remove(name);
        if (window)
            e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }

    struct Result {
        int code = -1;
        QString out, err;
    };
    Result run(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(env(false));
        // As from cron: no terminal to type a password at.
        p.setChildProcessModifier([] { ::setsid(); });
        p.start(QStringLiteral(HOURVANE_BINARY), args);
        // EXPECT rather than ASSERT, so a timeout is recorded and a Result is still returned.
        EXPECT_TRUE(p.waitForStarted(10000));
        if (!input.isEmpty())
            p.write(input);
        // Closed on every run, so a program that reads standard input sees its end instead of
        // waiting for the 60-second timeout.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // The clock window, offscreen; quitWhenShown ends it at once (it makes the database).
    std::unique_ptr<QProcess> startWindow(bool quitWhenShown) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env(true);
        if (quitWhenShown)
            e.insert("HOURVANE_QUIT_WHEN_SHOWN", "1");
        p->setProcessEnvironment(e);
        // The window's output goes straight to the test's own output and is not captured.
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(HOURVANE_BINARY), {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    void makeDatabase() const
    {
        auto p = startWindow(true);
        ASSERT_TRUE(p->waitForFinished(60000));
        // An ASSERT here returns only from makeDatabase, so callers keep running after a failure.
        ASSERT_TRUE(TablesExist(dataPath()));
    }

    QString write(const QString& name, const QByteArray& text) const
    {
        const QString path = home() + "/" + name;
        EXPECT_TRUE(AtomicFile::Write(path, text));
        return path;
    }
    // Appends settings to the shared settings file of the data folder.
    void options(const QByteArray& lines) const
    {
        QFile f(dataPath() + "Hourvane.ini");
        QByteArray text;
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll();
        f.close();
        // A missing file counts as empty. Each call appends a fresh [Options] header, so repeated
        // calls leave several sections.
        ASSERT_TRUE(AtomicFile::Write(dataPath() + "Hourvane.ini", text + "\n[Options]\n" + lines));
    }

    // Appends settings of this computer (the common settings file).
    void machine(const QByteArray& lines) const
    {
        // This file sits two levels above the data folder's own settings file.
        const QString file = home() + "/share/Zandrel/Hourvane.ini";
        QFile f(file);
        QByteArray text;
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll();
        f.close();
        ASSERT_TRUE(AtomicFile::Write(file, text + "\n[Defaults]\n" + lines));
    }

    QVariant scalar(const QString& sql) const
    {
        QVariant v;
        {
            // The inner scope ends the handle before removeDatabase; Qt warns when a connection is
            // removed while a handle to it still lives.
            QSqlDatabase db = OpenSqlite("probe", DatabaseFile(dataPath()), true);
            v = ScalarSql(db, sql);
            db.close();
        }
        QSqlDatabase::removeDatabase("probe");
        return v;
    }
    // Runs the seed calls of `fill` on the folder's database, through a connection of its own.
    template <class Fill>
    void seed(Fill fill) const
    {
        {
            QSqlDatabase db = OpenSqlite("probe", DatabaseFile(dataPath()), false);
            // Declared after db, so it is destroyed first and restores the previous seed target
            // before the connection is closed and removed.
            SeedInto into(db);
            fill();
            db.close();
        }
        QSqlDatabase::removeDatabase("probe");
    }
    QString usageLog() const
    {
        QFile f(dataPath() + "Hourvane.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
};

inline bool WaitFor(const std::function<bool()>& cond, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    // The condition is checked before any sleep, so a condition already met returns true at once.
    // After that it is polled every 100 ms until more than ms milliseconds have passed.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Joins both captured streams into one text for a failure message.
inline std::string Shown(const Terminal::Result& r) { return ("out: " + r.out + " err: " + r.err).toStdString(); }
