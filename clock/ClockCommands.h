#pragma once
#include <QString>

#include "clock/AccountRules.h"
#include "clock/ClockLogic.h"
#include "clock/ClockView.h"
#include "clock/Totals.h"

// The main window's caption: "Hourvane", with " - " and the login when logins are forced.
QString NormalCaption();
// The caption while the date picker shows a day other than today, translated.
QString DateEditModeCaption();
bool InDateEditMode(const ClockView& view);

// What the settings and the login allow in the main window's menus. The window also keeps
// disabled the entries whose windows are not wired up yet.
struct TClockMenuRules {
    bool login = false, logout = false, changePassword = false, managePrograms = false, reports = false;
    bool manualTime = false;  // "Add Hou&rs" and "&Timesheet Entry"
};
TClockMenuRules ClockMenuRules();

// The clock's selection of client, project, task and item.
struct TSelectedAccount {
    QString client, project, task, item;
};

// What the clock's selectors, fields, picker and Clock-menu entries do. The panel forwards its
// controls' events here; tests drive the same routines through a plain view.
class TClockCommands {
public:
    TClockCommands(ClockView& view, TClockLogic& logic, TTotals& totals) : m_view(view), m_logic(logic), m_totals(totals) {}

    // The project chosen before the current one (the previous account).
    QString sLastProject;

    // "Punch &In" and "Punch &Out" of buttons and menus. While the last charge is being
    // corrected they make no punches: the fields hold the times being edited.
    void PunchIn();
    void PunchOut();
    // A person chose a row in a selector.
    void ProjectChosen() { ChangeProject(m_view.SelectedProjectID()); }
    void ClientChosen();
    void TaskChosen();
    // Makes another project current (TClockLogic::ChangeProject) and shows its running time.
    void ChangeProject(const QString& projectID);
    // The project lock sets the selector's enabled state.
    void ApplyProjectLock();
    // Entering the project selector while the lock applies: warns and selects the current
    // project again. True when refused (the focus then moves on).
    bool ProjectLockRefuses();
    // "Pre&vious Account" (fromMenu) and Ctrl+minus: swaps back to the project chosen before.
    void PreviousAccount(bool fromMenu);
    // "C&lear fields": empty selections and fields; an open record stays open.
    void ClearFields();
    // A quick-punch entry: out of the running charge, the row that shows the caption, in again.
    void QuickPunch(TAccountKind kind, const QString& caption);
    // Leaving the In or Out field after typing a time. True when it was punched.
    bool TimeTyped(bool inField);
    // The date picker closed up or lost the focus: the date edit mode, the totals of the day.
    void DateEditDone();
    void RestoreCaption();
    // Leaving the comment box: the text goes into the open record and the history file.
    void CommentsExit();

    TSelectedAccount Selection() const;
    // Refills the four selectors keeping their selections, then the quick-punch menus.
    void UpdateAccounts() { UpdateAccounts(Selection()); }
    void UpdateAccounts(const TSelectedAccount& keep);
    // Another window changed a table: the lists or the totals follow.
    void DataChanged(const QString& table);

private:
    ClockView& m_view;
    TClockLogic& m_logic;
    TTotals& m_totals;
};
