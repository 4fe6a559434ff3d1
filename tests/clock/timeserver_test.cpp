/*
 * Runs a Time Protocol server on the loopback address in a background thread, so that the blocking
 * GetTimeServerTime can be tested against a good answer, a silent server and a closed port.
 * ServerPunchTest then checks two things. With security on, a punch takes the server's time. When
 * the server cannot be reached, the punch fails before a row or an In or Out text is written.
 */
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "FakeClockView.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "clock/ClockLogic.h"
#include "clock/TimeClient.h"
#include "base/TimeText.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// A Time Protocol server on 127.0.0.1 in its own thread (the client under test blocks).
// It answers every connection with `answer`, or stays silent when `silent` is set.
class TimeServer {
public:
    explicit TimeServer(QDateTime answer, bool silent = false)
    {
        // The constructor blocks on this promise, so the port is known before address() can be
        // called.
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, answer, silent, &port] {
            QTcpServer srv;
            srv.listen(QHostAddress::LocalHost, 0);
            port.set_value(srv.serverPort());
            std::vector<QTcpSocket*> held;
            // Waiting 50 ms at a time lets the loop notice m_stop soon after the destructor sets
            // it.
            while (!m_stop) {
                if (!srv.waitForNewConnection(50))
                    continue;
                QTcpSocket* s = srv.nextPendingConnection();
                if (silent) {
                    // A silent server keeps the socket open without writing, so the client has to
                    // give up on its own. The held sockets are deleted only when the thread ends.
                    held.push_back(s);
                    continue;
                }
                uchar buf[4];
                // The answer is four big-endian bytes of seconds counted from 1900: the Unix
                // seconds plus the 1900-to-1970 offset, cut to 32 bits.
                qToBigEndian(quint32(answer.toSecsSinceEpoch() + 2208988800LL), buf);
                s->write(reinterpret_cast<const char*>(buf), 4);
                s->waitForBytesWritten(1000);
                s->disconnectFromHost();
                delete s;
            }
            for (auto* s : held)
                delete s;
        });
        m_port = ready.get();
    }
    ~TimeServer()
    {
        m_stop = true;
        m_thread.join();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    quint16 m_port = 0;
};

// A port nobody listens on.
quint16 ClosedPort()
{
    // The listener closes when s goes out of scope, so the returned port has no listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

TEST(TimeClient, ReadsTheServersTime)
{
    const QDateTime t = QDateTime(QDate(2024, 5, 2), QTime(14, 3, 27));
    TimeServer srv(t);
    EXPECT_EQ(GetTimeServerTime(srv.address()), t);
}

TEST(TimeClient, FailuresBecomeMessages)
{
    TimeServer silent(QDateTime::currentDateTime(), true);
    EXPECT_THROW(GetTimeServerTime(silent.address(), 300), TimeServerError);
    EXPECT_THROW(GetTimeServerTime(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()), 300), TimeServerError);
}

class ServerPunchTest : public ::testing::Test {
protected:
    // The fake clock reads 08:00, so any other time in In or Out must come from the server.
    ServerPunchTest() : clock(QDateTime(QDate(2024, 5, 2), QTime(8, 0))), logic(v)
    {
        SetTimeLocale(TTimeLocale{});
        Config->LoginID = QStringLiteral("alice");
        Config->b24Hour = true;
        Secure->Security = true;
        v.day = QDate(2024, 5, 2);
        v.project = QStringLiteral("P1");
    }
    ~ServerPunchTest() override { SetTimeLocale(std::nullopt); }
    qint64 RowCount() { return qint64(ReadTimeRows().size()); }

    TestEnv env;
    FakeClock clock;
    FakeClockView v;
    TClockLogic logic;
};

TEST_F(ServerPunchTest, PunchesTakeTheServersTimeWhenSecurityIsOn)
{
    // The server says 09:15:42 while the clock says 08:00. With security off, the punch-out takes
    // the clock's 10:00.
    TimeServer srv(QDateTime(QDate(2024, 5, 2), QTime(9, 15, 42)));
    Config->TimeServer = srv.address();
    ASSERT_TRUE(logic.PunchIn(false));
    EXPECT_EQ(v.in, "09:15:42");
    Secure->Security = false;  // without security the workstation's clock counts
    clock.set(QDateTime(QDate(2024, 5, 2), QTime(10, 0)));
    ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    EXPECT_EQ(v.out, "10:00:00");
}

TEST_F(ServerPunchTest, UnreachableServerEndsThePunchBeforeAnythingIsWritten)
{
    Config->TimeServer = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    // The failed punch-in leaves one message, no row and an empty In.
    EXPECT_FALSE(logic.PunchIn(false));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_TRUE(v.in.isEmpty());

    Config->TimeServer.clear();
    ASSERT_TRUE(logic.PunchIn(false));
    // A charge punched in from the clock cannot be punched out through the closed server: Out
    // stays empty and the row stays open.
    Config->TimeServer = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    EXPECT_FALSE(logic.PunchOut(v.project, false, false));
    EXPECT_TRUE(v.out.isEmpty());
    EXPECT_TRUE(ReadTimeRows().at(0).open());
}
}  // namespace
