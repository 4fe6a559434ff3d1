#pragma once
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

#include "clock/ClockView.h"
#include "data/DataFns.h"  // FindOpenRecord

enum TBillingType : quint16 { btNormal = 0, btHoliday = 1, btSickDay = 2 };

// Punching in and out of the main window's clock. Every write is one transaction; when it
// fails, the database and the view stay as they were and the error is shown as a warning.
class TClockLogic {
public:
    explicit TClockLogic(ClockView& view) : m_view(view) {}

    // True when a record was written.
    bool PunchIn(bool bManual);
    // True when a charge was closed.
    bool PunchOut(const QString& sProject, bool bQuiet, bool bManual, TBillingType wBillingType = btNormal);
    // Punches out as the button does, at a moment already past (where an away time began).
    bool PunchOutAt(const QString& sProject, const QDateTime& when);
    // Closes record id (and adds the rows of following days); throws DbError. Used by PunchOut.
    void CloseTimeRecord(qint64 id, const QString& project, TBillingType billingType, QDateTime end,
                         QDateTime start, const QTime& t);
    // Shows the open charge of a project, or a clean state when it has none.
    void SwitchProject(const QString& sProjectID);
    // Makes another project current: the punch-out and field clearing the settings ask for,
    // lastProject := the project left, then SwitchProject. False when nothing changed (the
    // same project, or the last charge is being edited); the caller then refreshes the time.
    bool ChangeProject(const QString& projectID, QString& lastProject);

    // In field holds text and Out field is empty.
    bool IsPunchedIn() const;
    // Enabled state of the project selector by the project lock.
    bool ProjectSelectorEnabled() const;
    // Quiet punch-out of the selected project, only when punched in (program close, session end).
    bool QuietPunchOut();
    // Start-up: the project of the login's open record (if any) becomes Config->CurrentProject.
    // True when there was one. The panel then selects it and calls SwitchProject.
    static bool AdoptOpenProject();

    // The time of day a punch uses now: the network time server when security is on and one
    // is set, else the clock. Throws std::runtime_error with the message to show.
    static QTime PunchTime();

private:
    ClockView& m_view;
    // Account written into the last closed record (for the near-completion notice).
    QString m_lastClient, m_lastTask;
    // Set only during PunchOutAt: the day and time the punch-out takes instead of now.
    std::optional<QDateTime> m_outAt;
};

// FindOpenRecord (the open record of the login, per project with simultaneous billing)
// comes from the query library.
// The warning for the first forced account field left empty (project, task, client in that
// order), or an empty text when every forced field is chosen.
QString MissingForcedField(const QString& project, const QString& task, const QString& client);

// Start of a record; an invalid date-time when the row is missing.
QDateTime GetRecordStartTime(qint64 id);
// Project of the login's open record; empty when none.
QString GetOpenProject();
// The login as the LoginID column holds it in lookups (its first 30 characters).
QString LookupLoginID();

// Whether punching out of this charge brought its project near its estimate, with the notice
// prepared when it did. The estimates fill it in when their code is linked; unset, no notice.
using CompletionCheck = bool (*)(const QString& client, const QString& project, const QString& task);
void SetCompletionCheck(CompletionCheck check);
