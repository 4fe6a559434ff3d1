#pragma once
#include <QWidget>

class TfrmMain;
class QMenu;

// The clock: account rows, In/Out area, comments and totals of the main window.
// The main window frame owns it as its central widget and calls it at these points.
class TClockPanel : public QWidget {
    Q_OBJECT
public:
    explicit TClockPanel(TfrmMain* frame);

    // Adds the clock's entries to the frame's "&Clock" menu and to the tray menu.
    void BuildMenus(QMenu* clockMenu, QMenu* trayMenu);
    // Start-up: recent-accounts menu, the date, the open charge of the login, the lists.
    void BuildRecentAccountsMenu();
    void RestoreClock();
    void RefreshControls();
    void PunchInOnStart();
    void LoadComments();
    // Shutdown: timers stop, the selection goes back into the settings.
    void StopTimers();
    void SaveSelection();
    // In-time shown and no out-time.
    bool IsPunchedIn() const;
    // Quiet punch-out used by program close and the end of the desktop session.
    void QuietPunchOut(bool onCurrentProject);
    // Shows the open charge of a project, or a clean state.
    void SwitchProject(const QString& projectID);
    // Icon that the tray shows for the current state.
    QIcon TrayIconForState() const;

signals:
    void trayIconChanged();
};
