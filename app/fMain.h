#pragma once
#include <QAction>
#include <QDateTime>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <optional>

class QMenu;
class TClockPanel;
class TProgramTracker;
struct TLoginCommandHost;

// The main window's frame: menus, tray icon, caption, start-up and shutdown.
// The clock itself lives in TClockPanel, the central widget.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const QStringList& args = {});
    ~TfrmMain() override;

    // Runs after the database is connected; false when the program must end (failed login,
    // command-line SQL, missing work group).
    bool Initialize();
    void UpdateCaption();
    void HideToTray();
    void MinimizeWindow();
    void RestoreWindow();
    // The window as start-up leaves it: shown, or minimised the way StartMinimized asks.
    void ShowOnStart();
    // A tray that appeared or went away since the last look: the icon follows the tray rules.
    void FollowTray();
    // Session end: quiet punch-out when asked, then a real close.
    void EndSession();
    // Re-applies every setting to the window (menus, tray, clock).
    void RefreshControls();

    TClockPanel* Clock() const { return m_clock; }
    TProgramTracker* Tracker = nullptr;  // programs' running times, while TrackPrograms is on
    QAction* Action(const QString& objectName) const;  // any menu entry by its objectName

    QMenu* mnuFile = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuClock = nullptr;
    QMenu* mnuHelp = nullptr;
    QMenu* mnuLanguage = nullptr;
    QMenu* TrayMenu = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

    QDateTime ProgramStartTime;
    // Tests stand in for a desktop tray; otherwise the platform says whether one exists.
    static std::optional<bool> TrayAvailableOverride;
    static bool TrayAvailable();
    QString HelpFile;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildMenus();
    void ApplyFrameSettings();
    void BuildLanguageMenu();
    void ShowTrayIcon(bool show);
    void OnClosing();
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void FeedbackClick();
    TLoginCommandHost LoginHost();
    void AboutClick();

    QStringList m_args;
    TClockPanel* m_clock = nullptr;
    bool m_closingDone = false;
    bool m_trayAvailable = false;
    QTimer m_trayWatch;
    bool m_placeRestored = false;
};

extern TfrmMain* frmMain;
// A close request really ends the program (otherwise it may only hide to the tray).
extern bool AllowClose;
