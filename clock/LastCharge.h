#pragma once
#include <QString>

#include "clock/ClockView.h"

// The caption that marks the window while the last charge is being edited, translated.
QString TimeChargeEditModeCaption();
// The window shows that caption: nothing may punch (project and task changes, the In and Out
// fields, SwitchProject, the previous account, the special punches).
bool InTimeChargeEditMode(const ClockView& view);

// "&Cancel time charge" and "&Edit last time charge" of the Clock menu. Both act on the
// charge named by Config->LastTimeRecordID, which a punch-out sets.
class TLastCharge {
public:
    explicit TLastCharge(ClockView& view) : m_view(view) {}

    // Deletes the last closed charge (only that row: the rows of following days stay).
    bool CancelTimeCharge();
    // The menu entry: enters the edit mode, or saves when already in it.
    bool EditLastTimeCharge();
    // First choice: edit mode; the cleared account comes back from the record when the
    // punch-out or a project change may have emptied it.
    bool BeginEdit();
    // Second choice: the window's account, times, item, amount and comment become the record,
    // as normal hours. A refused or failed save keeps the edit mode.
    bool SaveEdits();

private:
    void LeaveEditMode();
    ClockView& m_view;
};
