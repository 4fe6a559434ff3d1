// Start-up of the clock beside a bare Qt window program: process start to window shown, then
// quit. Hourvane starts on a blank data folder and on a firm-sized one (bench/support/FirmData.h:
// 2,000 clients, 5,000 projects, 20,000 tasks, 1,000,000 time records). The three programs are
// started in turn, round after round, so a busy moment of the machine falls on all of them alike.
// Reports the median time and the median peak memory (maximum resident set) of each, and the
// ratios to the bare window.
// Run: build/bench/startup_bench [rounds]   (offscreen unless DISPLAY is set; HOURVANE_UNDER_TEST
// names another build of the program to measure, an older one for a before-and-after figure)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "base/AtomicFile.h"
#include "data/DM.h"
#include "support/FirmData.h"

extern char** environ;

namespace {
struct RunResult {
    double ms = 0;
    double peakMB = 0;
};

RunResult RunOnce(const std::string& exe, const std::vector<std::string>& env)
{
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", exe.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", exe.c_str(), status);
        std::exit(1);
    }
    return {t.nsecsElapsed() / 1e6, ru.ru_maxrss / 1024.0};
}

// A private home whose default data folder holds the given database (none: a blank one).
struct Home {
    QTemporaryDir dir;
    QString messages() const { return dir.path() + QStringLiteral("/messages.txt"); }

    explicit Home(const QString& databaseFile)
    {
        const QString data = dir.path() + QStringLiteral("/share/Zandrel/Data/");
        QDir().mkpath(data);
        QDir().mkpath(dir.path() + QStringLiteral("/run"));
        // Qt refuses a runtime folder others may read, and would fall back to a shared one.
        QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (databaseFile.isEmpty()) {
            QString err;
            if (!CreateBlankDatabase(data, &err)) {
                std::fprintf(stderr, "blank database: %s\n", qPrintable(err));
                std::exit(1);
            }
        } else if (!AtomicFile::Copy(databaseFile, DatabaseFile(data))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(databaseFile));
            std::exit(1);
        }
    }

    std::vector<std::string> Env() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string s(*e);
            if (s.rfind("HOME=", 0) == 0 || s.rfind("XDG_", 0) == 0)
                continue;
            env.push_back(s);
        }
        const std::string home = dir.path().toStdString();
        env.push_back("HOME=" + home);
        env.push_back("XDG_CONFIG_HOME=" + home + "/config");
        env.push_back("XDG_DATA_HOME=" + home + "/share");
        env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
        env.push_back("HOURVANE_QUIT_WHEN_SHOWN=1");
        env.push_back("HOURVANE_MESSAGE_LOG=" + messages().toStdString());
        if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY"))
            env.push_back("QT_QPA_PLATFORM=offscreen");
        return env;
    }
};

struct Program {
    const char* name;
    std::string exe;
    std::vector<std::string> env;
    std::vector<RunResult> runs;

    RunResult Median() const
    {
        std::vector<double> ms, mb;
        for (const RunResult& r : runs) {
            ms.push_back(r.ms);
            mb.push_back(r.peakMB);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(mb.begin(), mb.end());
        return {ms[ms.size() / 2], mb[mb.size() / 2]};
    }
};

std::string Sibling(const char* name) { return (QCoreApplication::applicationDirPath() + "/" + name).toStdString(); }
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A start varies by ±15 % on a virtual machine; 31 rounds keep the medians steady.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 31;

    const std::string clock = qEnvironmentVariableIsSet("HOURVANE_UNDER_TEST")
                                  ? qEnvironmentVariable("HOURVANE_UNDER_TEST").toStdString()
                                  : std::string(HOURVANE_BINARY);
    const Home blank(QString{});
    const Home firm(DatabaseFile(CachedFirmDataFolder(QStringLiteral("startup-v2"))));
    std::vector<Program> programs = {
        {"bare window", Sibling("bare_window"), blank.Env(), {}},
        {"Hourvane, blank database", clock, blank.Env(), {}},
        {"Hourvane, firm database", clock, firm.Env(), {}},
    };
    // The first start of each home writes its settings files; it is not what a user waits for daily.
    for (const Program& p : programs)
        RunOnce(p.exe, p.env);
    for (const Home* h : {&blank, &firm})
        if (QFile f(h->messages()); f.open(QIODevice::ReadOnly) && f.size() > 0) {
            std::fprintf(stderr, "the clock showed messages, the figures would not be a normal start:\n%s\n",
                         f.readAll().constData());
            return 1;
        }

    for (int r = 0; r < rounds; ++r)
        for (Program& p : programs)
            p.runs.push_back(RunOnce(p.exe, p.env));

    const RunResult bare = programs[0].Median();
    std::printf("%d rounds, medians\n%-28s %10s %12s %10s %10s\n", rounds, "", "time ms", "peak MB", "time x",
                "memory x");
    for (const Program& p : programs) {
        const RunResult m = p.Median();
        std::printf("%-28s %10.1f %12.1f %10.2f %10.2f\n", p.name, m.ms, m.peakMB, m.ms / bare.ms, m.peakMB / bare.peakMB);
    }
    std::printf("targets: time x <= 1.5, memory x <= 2.0\n");
    return 0;
}
