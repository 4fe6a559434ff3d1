#pragma once
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

// The file names of the programs running now, in the sorted order of their full paths, without
// repeats of a path. Processes whose executable cannot be read (other users') are skipped.
QStringList RunningPrograms(const QString& procRoot = QStringLiteral("/proc"));

// True when a tracked name is among the running file names: as it stands, or with or without
// ".exe" (names tracked on another system carry it). Letter case counts, as in file names.
bool IsTrackedRunning(const QString& tracked, const QStringList& running);

// One tracking pass for a login: a run is opened for every tracked program that runs without an
// open run, and the open run of every tracked program that no longer runs is ended, at now.
// False when the pass was skipped because another writer holds the database.
bool TrackPrograms(const QSqlDatabase& db, const QString& login, const QStringList& running, const QDateTime& now);

// The main window's tracking: a pass a minute while TrackPrograms is on.
class TProgramTracker : public QObject {
    Q_OBJECT
public:
    explicit TProgramTracker(QObject* parent = nullptr);
    // Starts or stops the minute timer.
    void SetActive(bool on);
    bool Active() const { return m_timer.isActive(); }
    // Refills Programs from the running processes.
    void RefreshPrograms();
    // One pass now; errors go to the user once and the timer keeps running.
    void Tick();

    QStringList Programs;  // file names of the running programs
    QString ProcRoot = QStringLiteral("/proc");

private:
    QTimer m_timer;
    bool m_failing = false;  // a failure is said once, not every minute
};

// Deleting a tracked program: asks first; then the program rule (its recorded runs go too when
// the user says so, after a backup); then every run still open ends at now and the program is
// removed. False when the user said No. Throws DbError, leaving the program tracked.
bool DeleteTrackedProgram(const QString& name, const QDateTime& now);

// The Manage Programs window may be opened: refused to a non-administrator while security and
// DataReadOnly are on. Adding follows the same rule.
bool MayManagePrograms();
