#pragma once
#include <QPointer>

class QDialog;
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "clock/ClockCommands.h"
#include "clock/ClockLogic.h"
#include "clock/ClockView.h"
#include "clock/IdleWatch.h"
#include "clock/LastCharge.h"
#include "clock/SpecialPunches.h"
#include "clock/Totals.h"
#include "clock/RecentAccounts.h"

class TAccountCombo;
class TAccountRows;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;

// The clock: account rows, In/Out area, comments and totals of the main window. It builds and
// shows them; what they do is TClockCommands' and TClockLogic's. The main window frame owns it as
// its central widget and calls it at these points.
class TClockPanel : public QWidget, public ClockView {
    Q_OBJECT
public:
    // The frame is the main window (TfrmMain); any top-level window serves in tests.
    explicit TClockPanel(QWidget* frame = nullptr);
    ~TClockPanel() override;

    // Adds the clock's entries to the frame's "&Clock" menu and its part of the tray menu
    // (punches, quick punches and pause, between the frame's help and restore entries).
    void BuildMenus(QMenu* clockMenu, QMenu* trayMenu);
    // Start-up: recent-accounts menu, the date, the open charge of the login, the lists.
    void BuildRecentAccountsMenu();
    void RestoreClock();
    void RefreshControls();
    void PunchInOnStart();
    void LoadComments();
    // The comment history as another window left it; the text being typed stays.
    QStringList CommentList() const;
    void SetCommentList(const QStringList& items);
    // Shutdown: timers stop, the selection goes back into the settings.
    void StopTimers();
    void SaveSelection();
    // In-time shown and no out-time.
    bool IsPunchedIn() const { return m_logic.IsPunchedIn(); }
    // Shows the open charge of a project, or a clean state.
    void SwitchProject(const QString& projectID);
    // Icon that the tray shows for the current state.
    QIcon TrayIconForState() const;
    QString TrayHint() const { return m_trayHint; }

    // Totals timer: follows midnight, then the running time and the day totals.
    void TotalsTimerTick();
    // Running time of the open charge into the time-spent field and the tray hint.
    void UpdateTime(bool bPunchedOut);
    void SelectRecentAccount(const QString& line);
    // Menu of the recent accounts, and the lines it holds (oldest first).
    QMenu* RecentAccountsMenu() const { return m_mnuRecent; }
    QMenu* ProjectQuickPunchMenu() const { return m_mnuProjectQuick; }
    QMenu* TaskQuickPunchMenu() const { return m_mnuTaskQuick; }

    TClockLogic& Logic() { return m_logic; }
    TClockCommands& Commands() { return m_commands; }
    bool bPause = false;
    QTimer tmrUpdate;    // totals
    QTimer tmrPunchOut;  // automatic punch-out
    QTimer tmrIdle;      // the away-time watch

    // ClockView
    QDate WorkingDay() const override;
    QString CaptionText() const override;
    QString InText() const override;
    void SetInText(const QString& text) override;
    QString OutText() const override;
    void SetOutText(const QString& text) override;
    void SetOutEnabled(bool enabled) override;
    QString SelectedClientID() const override;
    QString SelectedProjectID() const override;
    QString SelectedTaskID() const override;
    bool SelectClient(const QString& id) override;
    bool SelectProject(const QString& id) override;
    bool SelectTask(const QString& id) override;
    bool Lists(TAccountKind kind, const QString& id) const override;
    void FillClientList() override;
    void FillProjectList(const QString& clientID, bool limitToClient) override;
    void FillTaskList(const QString& projectID) override;
    QString SelectedItemID() const override;
    QString AmountText() const override;
    void SetAmountText(const QString& text) override;
    bool SelectItem(const QString& id) override;
    bool SelectAmount(const QString& text) override;
    void ClearAccountFields() override;
    void FillItemList() override;
    void BuildQuickPunchMenus() override;
    void SelectShownRow(TAccountKind kind, const QString& text) override;
    void SetProjectSelectorEnabled(bool enabled) override;
    QString ProjectDescription(const QString& projectID) const override;
    QString CommentText() const override;
    void SetCommentText(const QString& text) override;
    void SetCommentsEnabled(bool enabled) override;
    bool CommentHistoryContains(const QString& text) const override;
    void InsertCommentHistoryTop(const QString& text) override;
    void SelectComment(const QString& text) override;
    QString TimeSpentText() const override;
    void SetTimeSpentText(const QString& text) override;
    QString DayTotalText() const override;
    void SetDayTotalText(const QString& text) override;
    QString ProjTotalText() const override;
    void SetProjTotalText(const QString& text) override;
    void RefreshTotals() override;
    void SetTrayState(bool running, const QString& hint) override;
    void SetEditLastEnabled(bool enabled) override;
    void SetCancelChargeEnabled(bool enabled) override;
    void SetPreviousAccountEnabled(bool enabled) override;
    void SetPauseEnabled(bool enabled) override;
    bool PauseInProgress() const override { return bPause; }
    void EndPause() override;
    void StartAutoPunchOutTimer() override;
    void StopAutoPunchOutTimer() override;
    void SetTotalsTimerRunning(bool run) override;
    void AddRecentAccount(const QString& clientID, const QString& projectID, const QString& taskID) override;
    void SetWorkingDay(const QDate& day) override;
    void SetCaptionText(const QString& caption) override;
    void BeginPause() override;
    void SetEditLastCaption(const QString& caption) override;
    void SetDepositWarning(bool usedUp) override;
    bool ShowsCompletionNotices() const override { return true; }
    void ShowCompletionNotice() override { emit completionNoticeReady(); }
    TSpecialPunches& Special() { return m_special; }
    TTotals& Totals() { return m_totals; }
    TLastCharge& LastCharge() { return m_last; }

    // Controls, named as the language files and tests know them.
    QLabel* lblDate = nullptr;
    QDateEdit* DateEdit1 = nullptr;
    QFrame* spBox = nullptr;
    TAccountRows* AccountRows = nullptr;  // client, project and task
    QLabel *lbItem = nullptr, *lbAmount = nullptr;
    TAccountCombo* cboItem = nullptr;
    QToolButton* btnExpenses = nullptr;
    QComboBox* cboNumItems = nullptr;
    QFrame* spDivider = nullptr;
    QLineEdit *edtIn = nullptr, *edtOut = nullptr;
    QPushButton *btnIn = nullptr, *btnOut = nullptr;
    QLabel* lblComments = nullptr;
    QComboBox* cboComments = nullptr;
    QToolButton* btnPause = nullptr;
    QLabel *lblTimeSpent = nullptr, *lblProjTotal = nullptr, *lblDayTotal = nullptr;
    QLineEdit *edtTimeSpent = nullptr, *edtProjTotal = nullptr, *edtDayTotal = nullptr;

    // Clock and tray menu entries.
    QAction *mnuPunchIn = nullptr, *mnuPunchOut = nullptr, *mnuCancelTimeCharge = nullptr,
            *mnuEditLastTimeCharge = nullptr, *mnuPreviousAccount = nullptr, *mnuAddHours = nullptr,
            *mnuTimesheetEntry = nullptr, *mnuPause = nullptr, *mnuBreakForLunch = nullptr,
            *mnuDayPunch = nullptr, *mnuHolidayPunch = nullptr, *mnuSickdayPunch = nullptr,
            *mnuClearFields = nullptr;
    // The tray's own entries (help, restore, close) are the frame's.
    QAction *tmnuPunchIn = nullptr, *tmnuPunchOut = nullptr, *tmnuPause = nullptr;

signals:
    void trayIconChanged();
    // Commands whose windows belong to other parts of the program; the frame opens them.
    void addHoursRequested();
    void timesheetRequested();
    void cancelTimeChargeRequested();
    void editLastTimeChargeRequested();
    void expensesRequested();
    // The shared mail object holds a near-completion notice for the mail window.
    void completionNoticeReady();
    void pauseRequested();
    void lunchRequested();
    void dayPunchRequested();
    void holidayPunchRequested();
    void sickdayPunchRequested();
    // For the session bus and the desktop's notifications: a punch in or out (not the state a
    // start finds), the day's deposit used up, an automatic punch-out.
    void punched(bool in);
    void depositUsedUp();
    void autoPunchedOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void RefreshControls(const TSelectedAccount& keep);
    void FillQuickPunchMenu(TAccountKind kind);
    void ApplyMenuRules();
    QAction* FrameAction(const QString& name) const;
    void SetActionEnabled(QAction* a, bool on);
    void AddRecentMenuEntry(const QString& line);

    QWidget* m_frame = nullptr;
    TClockLogic m_logic;
    TSpecialPunches m_special;
    TTotals m_totals;
    TLastCharge m_last;
    TClockCommands m_commands;
    std::unique_ptr<IdleSource> m_idleSource;
    std::unique_ptr<AwayQuestion> m_awayQuestion;
    std::unique_ptr<TIdleWatch> m_idle;
    // Account tables changed while another window was open over the clock.
    void AccountsChanged(const QString& table);
    void ApplyPendingChanges();
    QStringList m_pendingTables;
    QPointer<QDialog> m_waitingFor;
    std::unique_ptr<TRecentAccounts> m_recent;
    QWidget* m_rowItem = nullptr;
    QPointer<QMenu> m_mnuRecent, m_mnuProjectQuick, m_mnuTaskQuick;
    // The selector rows (their generation) each quick-punch menu holds.
    static constexpr quint64 kNotBuilt = ~quint64(0);
    std::array<quint64, 2> m_quickMenuRows{kNotBuilt, kNotBuilt};
    // Set while the task list already holds this project's tasks from the same step.
    std::optional<QString> m_taskListJustFilled;
    bool m_running = false;
    bool m_trayStateKnown = false;
    bool m_depositUsedUp = false;
    QWidget* m_calendar = nullptr;  // the date picker's calendar, once it exists
    void HookCalendar();
    QString m_trayHint = QStringLiteral("Hourvane");
};
