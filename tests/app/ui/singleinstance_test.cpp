#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/AtomicFile.h"
#include "app/SingleInstance.h"

namespace {
// A user's runtime folder for one desktop session.
struct Session {
    Session() { QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    void enter() const { qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8()); }
    QTemporaryDir dir;
};

struct RuntimeGuard {
    RuntimeGuard() : old(qgetenv("XDG_RUNTIME_DIR")) {}
    ~RuntimeGuard() { qputenv("XDG_RUNTIME_DIR", old); }
    QByteArray old;
};

bool WokenWithin(const int& wakes, int ms)
{
    QElapsedTimer t;
    t.start();
    while (wakes == 0 && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return wakes > 0;
}
}  // namespace

TEST(SingleInstance, TheWakeUpSocketLivesBesideTheLockOfItsSession)
{
    RuntimeGuard guard;
    Session a, b;
    a.enter();
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    EXPECT_EQ(QFileInfo(first.ServerName()).absolutePath(), QFileInfo(first.LockPath()).absolutePath());
    EXPECT_TRUE(first.ServerName().startsWith(a.dir.path()));
    int firstWakes = 0;
    QObject::connect(&first, &SingleInstance::wakeRequested, [&] { ++firstWakes; });

    // A second session of the same user runs its own first copy and leaves the other's socket alone.
    b.enter();
    SingleInstance other;
    ASSERT_TRUE(other.Acquire());
    int otherWakes = 0;
    QObject::connect(&other, &SingleInstance::wakeRequested, [&] { ++otherWakes; });

    // A second copy in the first session wakes that session's copy, not the other one.
    a.enter();
    SingleInstance second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(WokenWithin(firstWakes, 5000));
    EXPECT_EQ(otherWakes, 0);
}

TEST(SingleInstance, ASocketALiveCopyServesIsNeverRemoved)
{
    RuntimeGuard guard;
    Session a;
    a.enter();
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    int wakes = 0;
    QObject::connect(&first, &SingleInstance::wakeRequested, [&] { ++wakes; });
    // The lock file is gone (cleaned away by hand), the first copy still serves its socket.
    QFile::remove(first.LockPath());
    SingleInstance late;
    EXPECT_FALSE(late.Acquire()) << "a live copy answers: this one wakes it and ends";
    EXPECT_TRUE(WokenWithin(wakes, 5000));
    EXPECT_TRUE(QFile::exists(first.ServerName()));

    // A socket left by a copy that died is taken over.
    SingleInstance* dead = new SingleInstance;
    Session b;
    b.enter();
    ASSERT_TRUE(dead->Acquire());
    const QString stale = dead->ServerName();
    delete dead;  // its lock goes; a leftover socket file stands in for a killed copy's
    if (!QFile::exists(stale))
        ASSERT_TRUE(AtomicFile::Write(stale, {}).ok);
    SingleInstance next;
    EXPECT_TRUE(next.Acquire());
}
