#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs fn in a forked child whose files cannot grow past limit bytes: with SIGXFSZ ignored a
// write past the limit fails with EFBIG, as on a full disk. Gives back the text fn returned.
inline QString InLimitedChild(rlim_t limit, const std::function<QString()>& fn)
{
    int p[2];
    if (pipe(p) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(p[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        const QByteArray out = fn().toUtf8();
        [[maybe_unused]] auto n = ::write(p[1], out.constData(), size_t(out.size()));
        ::close(p[1]);
        _exit(0);
    }
    ::close(p[1]);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return QString::fromUtf8(got);
}
