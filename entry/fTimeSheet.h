#pragma once
#include <QDate>

#include "clock/AccountRules.h"
#include "entry/TimeSheet.h"
#include "ui/RecordWindow.h"

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class TAccountCombo;
class TAccountRows;
class TMFStringGrid;

// One week of the login's time as a grid: a row per client, project, task and comment, a
// column per day. Saving replaces the login's records of the week by the grid.
class TfrmTimeSheet : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmTimeSheet(QWidget* parent = nullptr);

    int ARow = 1, ACol = 3;  // the last selected cell
    bool bChanged = false;   // the week was already reloaded for the date entered
    QDate dte;               // the first day of the week shown

    // Handlers, public so that the window can be driven as a user would.
    void LoadGrid();            // the week of the picked date (asks first when the grid was changed)
    void dtpCloseUp();          // a date picked from the calendar
    void dtpExit();             // the picker left
    void dtpKeyPress();         // a key typed in the picker
    void AddRowClick();
    void DeleteRowClick();
    void ManagerClick(TAccountKind kind);
    // True when the week was saved.
    bool SaveClick();
    // Places the selector of column col (0 client, 1 project, 2 task) over the cell and focuses it.
    void EditAccountCell(int col, int row);
    // The selector is left: it hides and the cell takes its choice.
    void SelectorExit(TAccountCombo* cbo);
    TAccountCombo* Selector(int col) const;
    bool MayClose() override { return SaveIfModified(); }

    QMenuBar* MainMenu = nullptr;
    QAction *mnuExit = nullptr, *mnuManageClients = nullptr, *mnuManageProjects = nullptr, *mnuManageTasks = nullptr,
            *mnuTimesheetHelp = nullptr, *mnuAddRow = nullptr, *mnuDeleteRow = nullptr;
    QMenu* pmGrid = nullptr;
    QLabel* lblWeekStart = nullptr;
    QDateEdit* dtpWeekStart = nullptr;
    TMFStringGrid* sgTimesheet = nullptr;
    TAccountRows* AccountRows = nullptr;  // its selectors float over the grid's account cells
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;

protected:
    void Closing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void WriteTitles();
    void ApplyColumnWidths();
    void CellSelected(int col, int row);
    // Ends a cell edit, so the grid holds what was typed.
    void EndCellEdit();
    // Asks to save a changed grid; false when the question was answered Yes and the save failed.
    bool SaveIfModified();

    TSheetExact m_exact;  // the loaded week's hours before rounding
    bool m_placing = false;  // the program moves the selection: no selector opens
};

// The main window's command: refused while punched in, otherwise the window runs modally.
// True when the window was shown.
bool ShowTimeSheet(QWidget* owner, bool punchedIn);
