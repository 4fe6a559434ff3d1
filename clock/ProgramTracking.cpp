/*
 * Records when tracked programs run. RunningPrograms lists executable file names from the proc
 * tree, IsTrackedRunning matches a tracked name against them, and TrackPrograms opens or closes
 * one run per tracked program for a login. TProgramTracker repeats that pass once a minute on the
 * main connection, and the last two functions guard and carry out the removal of a tracked
 * program.
 */
#include "clock/ProgramTracking.h"

#include <QDir>
#include <QFileInfo>
#include <set>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/store/ProgramRecords.h"
#include "data/Referential.h"
#include "data/Sql.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

QStringList RunningPrograms(const QString& procRoot)
{
    std::set<QString> paths;
    const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Only entries whose name parses as a number are processes; the others are skipped.
    for (const QString& pid : pids) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        QString target = QFileInfo(procRoot + QLatin1Char('/') + pid + QStringLiteral("/exe")).symLinkTarget();
        if (target.isEmpty())
            continue;
        // A program replaced on disk while it runs still runs under its name.
        if (target.endsWith(QLatin1String(" (deleted)")))
            target.chop(10);
        paths.insert(target);
    }
    // The set sorts and dedups full paths, so two programs with the same name in different folders
    // both appear.
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

bool IsTrackedRunning(const QString& tracked, const QStringList& running)
{
    const QString name = tracked.trimmed();
    if (name.isEmpty())
        return false;
    if (running.contains(name))
        return true;
    // "setup.exe" also matches a running "setup", and "setup" also matches "setup.exe".
    const QLatin1String exe(".exe");
    if (name.endsWith(exe))
        return running.contains(name.chopped(4));
    return running.contains(name + exe);
}

bool TrackPrograms(const QSqlDatabase& db, const QString& login, const QStringList& running, const QDateTime& now)
{
    // The clock's own writes come first; the next minute will do.
    if (Engine::WriteLockBusy(db))
        return false;
    for (const QString& program : ProgramRecords::Tracked(db)) {
        const QString name = program.trimmed();
        if (name.isEmpty())
            continue;
        const bool runs = IsTrackedRunning(name, running);
        const bool open = ProgramRecords::HasOpenRun(db, name, login);
        // A running program with no open run gets one, and a stopped program with an open run has
        // it closed; the other two cases need nothing.
        if (!runs && open)
            ProgramRecords::CloseOpenRuns(db, name, login, now);
        else if (runs && !open)
            ProgramRecords::OpenRun(db, name, login, now);
    }
    return true;
}

TProgramTracker::TProgramTracker(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &TProgramTracker::Tick);
}

void TProgramTracker::SetActive(bool on)
{
    // start() on a running QTimer would restart its minute, so the timer is started only when it
    // is idle.
    if (on && !m_timer.isActive())
        m_timer.start();
    else if (!on)
        m_timer.stop();
}

void TProgramTracker::RefreshPrograms() { Programs = RunningPrograms(ProcRoot); }

void TProgramTracker::Tick()
{
    if (!DM || !DM->Connected())
        return;
    RefreshPrograms();
    try {
        // The login ID is cut to 30 characters before the runs are looked up or written.
        TrackPrograms(DM->Db(), Config->LoginID.left(30), Programs, Now());
        // A success clears the flag, so the next failure is shown again.
        m_failing = false;
    } catch (const DbError& e) {
        if (!m_failing)
            ShowMessageBox(e.message(), MsgIcon::Error);
        m_failing = true;
    }
}

bool MayManagePrograms() { return !(RestrictedNotAdmin() && Config->DataReadOnly); }

bool DeleteTrackedProgram(const QString& name, const QDateTime& now)
{
    if (AskConfirmation(Translate(QStringLiteral("Are you sure you want to delete this program?"))) != Btn::Yes)
        return false;
    RunDeleteRule(*FindParentRule(QStringLiteral("Programs")), name);
    ProgramRecords::DeleteTracked(DM->Db(), name, now);
    return true;
}
