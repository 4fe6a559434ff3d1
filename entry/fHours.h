#pragma once
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QVBoxLayout;
class TAccountCombo;
class TClockPanel;
class TfrmMain;

#include "entry/HoursEntry.h"

// Manual entry of whole hours on a day: each save books one finished time record that
// starts at midnight of the picked day. Stays open for further entries until closed.
class TfrmHours : public QDialog {
    Q_OBJECT
public:
    // clock is the main window's clock (comment list, current accounts); may be null.
    explicit TfrmHours(QWidget* parent = nullptr, TClockPanel* clock = nullptr);

    // Set when a client, project or task was added from here: the clock's lists need a refill.
    bool UpdatedAccounts = false;

    // Windows of other parts of the program; a View entry without its hook stays disabled.
    static std::function<void(QWidget* owner)> OpenReports;
    static std::function<void(QWidget* owner)> OpenDataManager;

    // Handlers, public so that the window can be driven like a user would.
    void cboProjectChange();
    void cboClientChange();
    void edtHoursExit();
    // 1 project, 2 task, 3 client.
    void NewRecord(int iTerm);
    // True when a record was written.
    bool btnSaveClick();

    QMenuBar* MainMenu = nullptr;
    QAction *mnuExit = nullptr, *mnuReports = nullptr, *mnuDataManager = nullptr, *mnuAddHoursHelp = nullptr,
            *mnuContents = nullptr, *mnuKeywordSearch = nullptr;
    QLabel* lblDate = nullptr;
    QDateEdit* dtpDate = nullptr;
    QFrame* spBox = nullptr;
    QWidget *rowClient = nullptr, *rowProject = nullptr, *rowTask = nullptr;
    QLabel *lblClient = nullptr, *lblProject = nullptr, *lblTask = nullptr;
    TAccountCombo *cboClient = nullptr, *cboProject = nullptr, *cboTask = nullptr;
    QToolButton *btnNewClient = nullptr, *btnNewProject = nullptr, *btnNewTask = nullptr;
    QFrame* spDivider = nullptr;
    QLabel* lblComments = nullptr;
    QComboBox* cboComments = nullptr;
    QLabel* lblHours = nullptr;
    QLineEdit* edtHours = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillLists();
    void PlaceRows();
    void ApplyTerms();
    void SetTabOrder();
    QStringList CommentItems() const;

    TClockPanel* m_clock = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    bool m_shown = false;
};

// The "Add Hou&rs" command of the main window: the window runs modally; when it closes the
// clock's lists are refilled if accounts were added, and the day totals are refreshed.
void ShowAddHours(QWidget* owner, TClockPanel* clock);
void ShowAddHours(TfrmMain* frame);
