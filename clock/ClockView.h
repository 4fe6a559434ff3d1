#pragma once
#include <QDate>
#include <QString>

#include "clock/AccountRules.h"

// What the punch logic needs from the main window's clock area. The panel implements it with
// real widgets; tests implement it with plain fields, so a whole punch runs without a window.
// Texts are exactly what the widget shows; IDs are the selectors' ID-column texts ("" = none).
class ClockView : public AccountRowsView {
public:
    virtual ~ClockView() = default;

    // The working day (date picker).
    virtual QDate WorkingDay() const = 0;
    // The window caption; the edit modes are told apart by it.
    virtual QString CaptionText() const = 0;

    // In and Out fields.
    virtual QString InText() const = 0;
    virtual void SetInText(const QString& text) = 0;
    virtual QString OutText() const = 0;
    virtual void SetOutText(const QString& text) = 0;
    virtual void SetOutEnabled(bool enabled) = 0;

    // Account selectors: client, project and task as every account row (AccountRowsView),
    // and the clock's item selector and amount box.
    virtual QString SelectedItemID() const = 0;
    // The amount box's text as it stands.
    virtual QString AmountText() const = 0;
    virtual void SetAmountText(const QString& text) = 0;
    // Selects the row whose ID equals the text and returns true; an empty text selects none.
    virtual bool SelectItem(const QString& id) = 0;
    // Selects the amount entry with exactly this text; none (empty box) when it is not listed.
    virtual bool SelectAmount(const QString& text) = 0;
    // ClearFieldsOnPunchOut: no client, project, task or item, empty amount and comment.
    virtual void ClearAccountFields() = 0;
    // Refills the item selector (FillItems); throws DbError.
    virtual void FillItemList() = 0;
    // The quick-punch menus offer the rows the project and task selectors hold now.
    virtual void BuildQuickPunchMenus() = 0;
    // Selects the project or task row that shows exactly this text (its column 0).
    virtual void SelectShownRow(TAccountKind kind, const QString& text) = 0;
    // Project selector enabled state (the caller applies the project lock rule).
    virtual void SetProjectSelectorEnabled(bool enabled) = 0;
    // Description of a project for the tray hint.
    virtual QString ProjectDescription(const QString& projectID) const = 0;

    // Comment box.
    virtual QString CommentText() const = 0;
    virtual void SetCommentText(const QString& text) = 0;
    virtual void SetCommentsEnabled(bool enabled) = 0;  // label and box
    // The history list of the box.
    virtual bool CommentHistoryContains(const QString& text) const = 0;
    virtual void InsertCommentHistoryTop(const QString& text) = 0;
    // Selects the list entry equal to the text; otherwise leaves the box empty.
    virtual void SelectComment(const QString& text) = 0;

    // Totals fields.
    virtual QString TimeSpentText() const = 0;
    virtual void SetTimeSpentText(const QString& text) = 0;
    virtual QString DayTotalText() const = 0;
    virtual void SetDayTotalText(const QString& text) = 0;
    virtual QString ProjTotalText() const = 0;
    virtual void SetProjTotalText(const QString& text) = 0;
    // Refreshes the day and project totals from the database (the totals routine).
    virtual void RefreshTotals() = 0;

    // Tray icon: running or stopped, with its hint.
    virtual void SetTrayState(bool running, const QString& hint) = 0;

    // Menu entries and buttons.
    virtual void SetEditLastEnabled(bool enabled) = 0;        // "&Edit last time charge"
    virtual void SetCancelChargeEnabled(bool enabled) = 0;    // "&Cancel time charge"
    virtual void SetPreviousAccountEnabled(bool enabled) = 0; // "Pre&vious Account"
    virtual void SetPauseEnabled(bool enabled) = 0;           // both "&Pause" entries and the button

    // Pause in progress (bPause); EndPause clears it and puts captions and hint back.
    virtual bool PauseInProgress() const = 0;
    virtual void EndPause() = 0;

    // Automatic punch-out timer.
    virtual void StartAutoPunchOutTimer() = 0;
    virtual void StopAutoPunchOutTimer() = 0;
    // Totals timer: runs (when it has an interval) or stands.
    virtual void SetTotalsTimerRunning(bool run) = 0;

    // Recent accounts: add the account's line (the view keeps the file and the submenu).
    virtual void AddRecentAccount(const QString& clientID, const QString& projectID, const QString& taskID) = 0;

    // Used by the special punches, the totals and the last-charge edit. The defaults do
    // nothing, so a view that has no such control still works.
    // Moves the date picker (next-day rule, midnight); no caption change, no totals refresh.
    virtual void SetWorkingDay(const QDate& /*day*/) {}
    virtual void SetCaptionText(const QString& /*caption*/) {}
    // bPause := true; both pause entries and the button show PauseLook(true) (SpecialPunches.h).
    virtual void BeginPause() {}
    // Caption of the "&Edit last time charge" entry (its second choice while editing).
    virtual void SetEditLastCaption(const QString& /*caption*/) {}
    // Day-total colours: DayTotalColours(usedUp) of Totals.h.
    virtual void SetDepositWarning(bool /*usedUp*/) {}
    // Near-completion notices: only a view that can show the mail window takes them, since
    // preparing one marks its estimate as notified. Config->Mail then holds the notice.
    virtual bool ShowsCompletionNotices() const { return false; }
    virtual void ShowCompletionNotice() {}
};
