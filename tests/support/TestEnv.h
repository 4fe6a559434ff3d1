#pragma once
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "base/Prompt.h"

// A private home for one test: its own config, data and user folders, a Config object
// and, when asked, a blank database connected through DM. Message boxes are recorded and
// answered from a queue (Ok / Yes when the queue is empty). Everything is removed afterwards.
class TestEnv {
public:
    explicit TestEnv(bool withDatabase = true);
    ~TestEnv();

    QString home() const { return m_dir.path(); }
    QString dataPath() const;

    std::vector<MessageRequest> messages;
    std::deque<int> answers;
    std::deque<std::optional<QString>> inputs;
    QStringList messageTexts() const;
    bool sawMessage(const QString& text) const;
    // On the server: cuts this test's connections and refuses new ones, as a stopped server
    // does, or lets them in again.
    void setServerAway(bool away);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldData;
    QString m_serverDatabase;  // the test's own database on the server, dropped afterwards
};

// True when the tests of this process run against the PostgreSQL server
// (HOURVANE_TEST_ENGINE=PostgreSQL); the server comes from libpq's PG* environment.
bool TestOnPostgres();
// Makes a fresh database on the test server and points the data folder's Hourvane.ini at it;
// returns its name.
QString CreateServerDatabase(const QString& dataFolder);
void DropServerDatabase(const QString& name);
// Makes every insert into the time table fail with the given message (a trigger), or lifts that.
void FailTimeInserts(const QString& message);
void AllowTimeInserts();

// Gives a test a fixed "now" it can move.
class FakeClock {
public:
    explicit FakeClock(const QDateTime& start);
    ~FakeClock();
    void set(const QDateTime& t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }
    QDateTime now() const { return m_now; }

private:
    QDateTime m_now;
};
