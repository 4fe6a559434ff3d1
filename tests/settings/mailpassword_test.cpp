/*
 * Checks TMailPassword, a password value that can hold a deferred fetch. A copy shares one pending
 * fetch with its source, and concurrent reads run that fetch only once. Assigning to a copy
 * detaches just that copy. Loading the settings leaves the stored password unread until it is
 * used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "TestEnv.h"
#include "settings/Config.h"
#include "settings/IniFile.h"

TEST(MailPasswordValue, ADeferredValueIsFetchedOnceOnItsFirstRead)
{
    // Counts how often the fetch function runs; it is atomic because six threads may run it at the
    // same time.
    std::atomic<int> fetches{0};
    const TMailPassword deferred = TMailPassword::Deferred([&] {
        ++fetches;
        return QStringLiteral("s3cret");
    });
    // The copy is taken before any read, so the test shows that the source and its copy share one
    // pending fetch rather than each fetching on its own.
    const TMailPassword copy = deferred;
    EXPECT_FALSE(deferred.IsFetched());
    EXPECT_EQ(fetches.load(), 0);

    std::vector<std::thread> readers;
    std::vector<QString> seen(6);
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] { seen[i] = (i % 2 ? copy : deferred).Text(); });
    for (std::thread& t : readers)
        t.join();
    for (const QString& s : seen)
        EXPECT_EQ(s, "s3cret");
    EXPECT_EQ(fetches.load(), 1);
    EXPECT_TRUE(deferred.IsFetched());
    EXPECT_TRUE(copy.IsFetched());
}

TEST(MailPasswordValue, AssigningChangesOnlyThatCopy)
{
    TMailPassword a = TMailPassword::Deferred([] { return QStringLiteral("stored"); });
    TMailPassword b = a;
    b = QStringLiteral("typed");
    EXPECT_EQ(a, "stored");
    EXPECT_EQ(b, "typed");
    // Clearing a leaves b untouched because the assignment above already gave b its own value.
    a.clear();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(b, "typed");
    const QString plain = b;
    EXPECT_EQ(plain, "typed");
    EXPECT_TRUE(TMailPassword().isEmpty());
}

TEST(MailPasswordValue, LoadingTheSettingsLeavesItUnreadAndTheCipherKeysOfTheLoadApply)
{
    // No session bus: the file's enciphered form is the password.
    QTemporaryDir runtime;
    // The old value is restored after the inner block, so the TestEnv and Config built inside it
    // are gone before the environment changes back.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        TestEnv env(false);
        QDir().mkpath(Config->DataPath);
        Config->Mail.EMailPassword = QStringLiteral("p\u00e4ss;w=rd");
        Config->SaveSettings();
        Config->LoadSettings();
        EXPECT_FALSE(Config->Mail.EMailPassword.IsFetched());
        // Keys changed after the load do not garble the password read with the keys before them.
        Config->MailCipherStart = static_cast<quint16>(Config->MailCipherStart + 1);
        EXPECT_EQ(Config->Mail.EMailPassword, "p\u00e4ss;w=rd");
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}
