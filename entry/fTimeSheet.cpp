/*
 * Runs the weekly timesheet window, a string grid of Sheet::Cols columns whose data rows start at
 * grid row 1 (model row 0). Client, project and task cells are edited through selectors taken from
 * a hidden TAccountRows and floated over the cell. LoadGrid first offers to save pending changes,
 * then snaps the picked date to its week start in dte. It reads that week through LoadWeek into
 * m_exact and row lines, and puts the decoded rows into the grid. SaveClick commits any open
 * editor and hands the rows and m_exact to SaveSheet. ARow and ACol follow the current cell in
 * grid rows, and m_placing is set around programmatic moves so that they open no selector.
 */
#include "entry/fTimeSheet.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/UndoAction.h"
#include "ui/Shell.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "ui/MFStringGrid.h"
#include "ui/Doors.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory with the language template. A window made that way has no database, which
// the constructor allows for.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmTimeSheet"), [] { return new TfrmTimeSheet; });

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// Widths used until LoadColWidths applies the stored ones, one per column in Sheet order.
constexpr int kDesignWidths[Sheet::Cols] = {128, 128, 128, 32, 32, 32, 30, 31, 32, 32, 147};
// The number of empty rows a grid gets when it does not yet have Sheet::Cols columns.
constexpr int kDesignRows = 9;

// The busy cursor for the length of a load.
class BusyCursor {
public:
    // The cursor is restored in the destructor, so it comes back on every way out of the scope,
    // exceptions included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Index of the selector row whose column 0 reads text; -1 when none does.
int RowOfText(const TAccountCombo* cbo, const QString& text)
{
    // An empty cell selects nothing, rather than matching an item whose first column is empty.
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < cbo->RowCount(); ++i)
        if (cbo->Cell(i, 0) == text)
            return i;
    return -1;
}
}  // namespace

TfrmTimeSheet::TfrmTimeSheet(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmTimeSheet"));
    setWindowTitle(Tr("Timesheet entry form"));
    resize(796, 346);
    BuildControls();
    dtpWeekStart->setEnabled(Config->AllowDateChange);

    ApplyColumnWidths();
    const QDate today = Today();
    // With DefaultPrevWeek the window opens on the week before today's. WeekStart then snaps the
    // date to the configured first day of the week.
    dte = WeekStart(Config->DefaultPrevWeek ? today.addDays(-7) : today, Config->wrdDOW);
    dtpWeekStart->setDate(dte);

    // The narrow column of the selectors is the ID column. Their lists are filled when a cell
    // first opens one (the project and task lists follow the row then anyway): a firm's
    // thousands of tasks cost nothing until they are needed.
    AccountRows->ApplyColumnOrder();

    WriteTitles();
    // With m_placing set, selecting the first day cell of row 1 opens no selector before the grid
    // is loaded.
    m_placing = true;
    sgTimesheet->setCurrentIndex(sgTimesheet->model()->index(0, Sheet::FirstDay));
    m_placing = false;
    // The language template makes the window without a database.
    if (DM && DM->Connected())
        LoadGrid();
    // Cleared after the load so that the window opens unmodified, whether or not a load took
    // place.
    sgTimesheet->Modified = false;
    bChanged = false;
    AccountRows->ApplyTypeAhead();
    sgTimesheet->setFocus();
    // ApplyColumnWidths shows every column, so the configured visibility of the client and task
    // columns must be applied after it.
    sgTimesheet->setColumnHidden(0, !Config->ClientVis);
    sgTimesheet->setColumnHidden(2, !Config->TaskVis);

    if (parent)
        move(parent->window()->geometry().center() - rect().center());
    RestorePlace();
}

void TfrmTimeSheet::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 6, 8, 8);
    main->setSpacing(6);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    main->setMenuBar(MainMenu);
    QMenu* mnuFile = AddNamedMenu(MainMenu, "mnuFile", "&File");
    mnuExit = AddNamedAction(mnuFile, "mnuExit", "E&xit", this, &QDialog::reject);
    QMenu* mnuEdit = AddNamedMenu(MainMenu, "mnuEdit", "&Edit");
    AddUndoAction(this, mnuEdit, [this] { LoadGrid(); });
    QMenu* mnuTools = AddNamedMenu(MainMenu, "mnuTools", "&Tools");
    mnuManageClients = AddNamedAction(mnuTools, "mnuManageClients", "Manage &Clients", this,
                                      [this] { ManagerClick(TAccountKind::Client); });
    mnuManageProjects = AddNamedAction(mnuTools, "mnuManageProjects", "Manage &Projects", this,
                                       [this] { ManagerClick(TAccountKind::Project); });
    mnuManageTasks = AddNamedAction(mnuTools, "mnuManageTasks", "Manage &Tasks", this,
                                    [this] { ManagerClick(TAccountKind::Task); });
    QMenu* mnuHelp = AddNamedMenu(MainMenu, "mnuHelp", "&Help");
    mnuTimesheetHelp = AddNamedAction(mnuHelp, "mnuTimesheetHelp", "Help with &Timesheet", this,
                                      [] { OpenHelpTopic(QStringLiteral("timesheet")); });

    auto* top = new QHBoxLayout;
    lblWeekStart = new QLabel(Tr("Week start date:"), this);
    lblWeekStart->setObjectName(QStringLiteral("lblWeekStart"));
    dtpWeekStart = new QDateEdit(this);
    dtpWeekStart->setObjectName(QStringLiteral("dtpWeekStart"));
    dtpWeekStart->setCalendarPopup(true);
    dtpWeekStart->setAccessibleName(Tr("Week start date"));
    // The user's short date, as every day picker of the program shows it.
    if (!Config->ShortDateFormat.isEmpty())
        dtpWeekStart->setDisplayFormat(Config->ShortDateFormat);
    lblWeekStart->setBuddy(dtpWeekStart);
    top->addWidget(lblWeekStart);
    top->addWidget(dtpWeekStart);
    top->addStretch(1);
    main->addLayout(top);

    sgTimesheet = new TMFStringGrid(this);
    sgTimesheet->setObjectName(QStringLiteral("sgTimesheet"));
    sgTimesheet->setAccessibleName(Tr("Timesheet"));
    sgTimesheet->SortOnTitleClick = TMFStringGrid::tcNone;
    sgTimesheet->NewRowOnKeyDown = TMFStringGrid::kdNever;
    sgTimesheet->setContextMenuPolicy(Qt::CustomContextMenu);
    main->addWidget(sgTimesheet, 1);
    // Model rows become grid rows by adding 1, because the grid counts its title row as row 0.
    connect(sgTimesheet->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& at) {
        if (at.isValid())
            CellSelected(at.column(), at.row() + 1);
    });

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    mnuAddRow = AddNamedAction(pmGrid, "mnuAddRow", "&Add row", this, &TfrmTimeSheet::AddRowClick);
    mnuDeleteRow = AddNamedAction(pmGrid, "mnuDeleteRow", "&Delete row", this, &TfrmTimeSheet::DeleteRowClick);
    connect(sgTimesheet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmGrid->popup(sgTimesheet->viewport()->mapToGlobal(at)); });

    // The rows widget stays hidden: only its selectors are used, floating over the grid's cells.
    AccountRows = new TAccountRows(this, 128);
    // Reparented into the viewport, the selectors scroll with the grid and are placed by
    // visualRect. The event filter commits or cancels them on keys and on loss of focus.
    AccountRows->hide();
    for (TAccountCombo* c : {AccountRows->cboClient, AccountRows->cboProject, AccountRows->cboTask}) {
        c->setParent(sgTimesheet->viewport());
        c->setMinimumWidth(0);  // it takes the cell's size
        c->hide();
        c->installEventFilter(this);
    }
    AccountRows->cboClient->setAccessibleName(Config->ClientTerm);
    AccountRows->cboProject->setAccessibleName(Config->ProjectTerm);
    AccountRows->cboTask->setAccessibleName(Config->TaskTerm);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(Tr("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(Tr("Save time"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(Tr("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // The window closes only when SaveClick reports success; a refused or failed save keeps it
    // open.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (SaveClick())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dtpWeekStart->calendarWidget(), &QCalendarWidget::clicked, this, [this] {
        // The picker takes the date when the calendar closes; reload after that.
        QMetaObject::invokeMethod(this, &TfrmTimeSheet::dtpCloseUp, Qt::QueuedConnection);
    });
    // Key presses and focus loss on the picker drive the reload rules in eventFilter.
    dtpWeekStart->installEventFilter(this);
    setTabOrder(dtpWeekStart, sgTimesheet);
    setTabOrder(sgTimesheet, btnSave);
    setTabOrder(btnSave, btnCancel);
}

void TfrmTimeSheet::WriteTitles()
{
    // The titles follow dte, so this must run after dte changes. The day columns show DayTitle of
    // each of the seven dates from dte onwards.
    QStringList titles{Config->ClientTerm, Config->ProjectTerm, Config->TaskTerm};
    for (int d = 0; d < 7; ++d)
        titles << DayTitle(dte.addDays(d));
    titles << Tr("Comment");
    sgTimesheet->Model()->titles = titles;
    // The titles are set directly on the model, so the header has to be told that every column
    // changed.
    emit sgTimesheet->Model()->headerDataChanged(Qt::Horizontal, 0, Sheet::Cols - 1);
}

void TfrmTimeSheet::ApplyColumnWidths()
{
    // A grid with another column count is reset to Sheet::Cols columns and kDesignRows empty rows.
    // The Modified flag that this sets is cleared.
    if (sgTimesheet->ColCount() != Sheet::Cols)
    {
        sgTimesheet->SetContents(Sheet::Cols, {}, std::vector<QStringList>(kDesignRows, QStringList()));
        sgTimesheet->Modified = false;
    }
    for (int c = 0; c < Sheet::Cols; ++c)
        sgTimesheet->setColumnWidth(c, kDesignWidths[c]);
    // Stored widths from the ini file replace the design widths where the file has them.
    sgTimesheet->LoadColWidths(Config->DefaultIniFile);
    // A stored -1 hid the column when it was switched off; shown again it gets a usable width.
    for (int c = 0; c < Sheet::Cols; ++c) {
        if (sgTimesheet->isColumnHidden(c))
            sgTimesheet->setColumnHidden(c, false);
        if (sgTimesheet->columnWidth(c) < 1)
            sgTimesheet->setColumnWidth(c, 128);
    }
}

void TfrmTimeSheet::Closing()
{
    // A failure to write the widths is only warned about; the window still closes.
    try {
        sgTimesheet->SaveColWidths(Config->DefaultIniFile);
    } catch (const std::exception& e) {
        Warn(QString::fromUtf8(e.what()));
    }
}

// Returns whether the caller may go on. That is true when nothing changed or when the user
// declines to save, in which case the changes are dropped. Otherwise the result is whether
// SaveClick succeeded.
bool TfrmTimeSheet::SaveIfModified()
{
    // Open selectors and editors are committed first, so that their text counts toward Modified.
    EndCellEdit();
    if (!sgTimesheet->Modified)
        return true;
    if (AskConfirmation(Tr("Time sheet has been modified, save now?")) != Btn::Yes)
        return true;
    return SaveClick();
}

// ---------------------------------------------------------------------------------------------
// The week

void TfrmTimeSheet::LoadGrid()
{
    // A failed or refused save keeps the grid and puts the picker back on the week that is shown.
    // The blocker stops that reset from starting another load.
    if (!SaveIfModified()) {
        const QSignalBlocker still(dtpWeekStart);
        dtpWeekStart->setDate(dte);
        return;
    }
    BusyCursor busy;
    // Example: with weeks starting on Monday, a picked Thursday becomes the Monday before it, and
    // the picker then shows that Monday.
    dte = WeekStart(dtpWeekStart->date(), Config->wrdDOW);
    {
        const QSignalBlocker still(dtpWeekStart);
        dtpWeekStart->setDate(dte);
    }
    QStringList list;
    try {
        LoadWeek(list, dte, &m_exact);
    } catch (const DbError& e) {
        Warn(e.message());
    }
    // The grid never shrinks on a reload. With 12 data rows shown and a week of 10 rows, the grid
    // gets 12 rows and the last two are blank; at least one row is always kept.
    const int shown = std::max(sgTimesheet->RowCount() - 1, int(list.size()));
    std::vector<QStringList> rows(size_t(std::max(shown, 1)), QStringList(Sheet::Cols, QString()));
    for (int i = 0; i < list.size(); ++i)
        rows[size_t(i)] = DecodeSheetRow(list[i]);
    WriteTitles();
    m_placing = true;
    // Rows whose RowKey is in printedRows are locked in the model. The lambda holds its own copy
    // of the set, so a later load replaces the lock rather than changing it.
    if (m_exact.printedRows.isEmpty())
        sgTimesheet->Model()->rowLocked = nullptr;
    else
        sgTimesheet->Model()->rowLocked = [printed = m_exact.printedRows](const QStringList& row) {
            return printed.contains(TSheetExact::RowKey(row));
        };
    sgTimesheet->SetContents(Sheet::Cols, sgTimesheet->Model()->titles, std::move(rows));
    sgTimesheet->scrollToTop();
    // The current cell is kept across weeks, clamped into the new grid: a previous ARow of 15 in a
    // grid of 12 data rows becomes 12.
    const int row = std::clamp(ARow, 1, sgTimesheet->RowCount() - 1);
    sgTimesheet->setCurrentIndex(sgTimesheet->model()->index(row - 1, std::clamp(ACol, 0, Sheet::Cols - 1)));
    m_placing = false;
    // Cleared after SetContents so that the load itself does not count as a change.
    sgTimesheet->Modified = false;
}

void TfrmTimeSheet::dtpCloseUp()
{
    // Marks the load just done, so the focus loss that follows the calendar does not trigger
    // another reload.
    bChanged = true;
    LoadGrid();
}

void TfrmTimeSheet::dtpExit()
{
    // Leaving the picker on the week already shown reloads nothing.
    if (!bChanged && WeekStart(dtpWeekStart->date(), Config->wrdDOW) != dte)
        LoadGrid();
    // The flag flips on every exit, and a key press in the picker clears it again. Typing a date
    // from another week and then leaving the picker therefore reloads.
    bChanged = !bChanged;
}

void TfrmTimeSheet::dtpKeyPress() { bChanged = false; }

bool TfrmTimeSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dtpWeekStart) {
        // Focus moving to the calendar popup is not an exit; a click in the popup reloads through
        // dtpCloseUp instead.
        if (event->type() == QEvent::KeyPress)
            dtpKeyPress();
        else if (event->type() == QEvent::FocusOut &&
                 static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            dtpExit();
        return TRecordWindow::eventFilter(watched, event);
    }
    auto* cbo = qobject_cast<TAccountCombo*>(watched);
    // Only the selectors floated over the grid are handled here.
    if (cbo && cbo->parentWidget() == sgTimesheet->viewport()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) {
                const QModelIndex at = sgTimesheet->currentIndex();
                // Escape hides the selector without writing anything; Tab and Backtab commit its
                // choice and move on.
                if (key == Qt::Key_Escape)
                    cbo->hide();  // leaves the cell as it was
                else
                    SelectorExit(cbo);
                sgTimesheet->setFocus(Qt::TabFocusReason);
                if (key != Qt::Key_Escape && at.isValid()) {
                    const int step = key == Qt::Key_Tab ? 1 : -1;
                    // Cells are numbered row by row. At model row 2, column 10, Tab gives 2 × 11 +
                    // 10 + 1 = 33, which is row 3, column 0. A step before the first cell or past
                    // the last one leaves the current cell where it is.
                    const int next = at.row() * Sheet::Cols + at.column() + step;
                    if (next >= 0 && next < sgTimesheet->model()->rowCount() * Sheet::Cols)
                        sgTimesheet->setCurrentIndex(sgTimesheet->model()->index(next / Sheet::Cols, next % Sheet::Cols));
                }
                // The key is consumed so that the selector does not handle it as well.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // Focus leaving for anything other than the selector's own popup commits the choice.
            SelectorExit(cbo);
        }
    }
    return TRecordWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Cells and selectors

TAccountCombo* TfrmTimeSheet::Selector(int col) const
{
    // Any column other than 0 or 1 maps to the task selector; callers pass only 0 to 2.
    return col == 0 ? AccountRows->cboClient : col == 1 ? AccountRows->cboProject : AccountRows->cboTask;
}

void TfrmTimeSheet::CellSelected(int col, int row)
{
    // Every move of the current cell updates ARow and ACol, even while m_placing keeps the
    // selectors closed.
    ARow = row;
    ACol = col;
    if (!m_placing && col >= 0 && col <= 2)
        EditAccountCell(col, row);
}

void TfrmTimeSheet::EditAccountCell(int col, int row)
{
    // Only data rows, 1 to RowCount - 1, can be edited.
    if (row < 1 || row >= sgTimesheet->RowCount())
        return;
    TAccountCombo* cbo = Selector(col);
    try {
        if (col == 0) {
            // Clients are loaded once, on the first open. Projects and tasks are refilled on every
            // open from the row's client or project cell.
            if (cbo->RowCount() == 0)
                FillClients(cbo);
        } else if (col == 1) {
            const QString client = GetClientID(sgTimesheet->Cell(0, row).trimmed());
            // The second argument is true only when the row's client cell yields an ID.
            FillProjects(cbo, client, !client.isEmpty());
        } else if (col == 2) {
            // This clears only the choices held by the selectors, not any grid cell.
            if (Config->ClearFieldsOnNewProject) {
                AccountRows->cboTask->SetItemIndex(-1);
                AccountRows->cboClient->SetItemIndex(-1);
            }
            FillTasks(cbo, GetProjectID(sgTimesheet->Cell(1, row).trimmed()));
        }
    } catch (const DbError& e) {
        // A failed fill is shown, and the selector still opens with whatever list it already has.
        Warn(e.message());
    }
    // The selector starts on the item whose first column matches the cell's text, or on no item.
    cbo->SetItemIndex(RowOfText(cbo, sgTimesheet->Cell(col, row).trimmed()));
    const QModelIndex index = sgTimesheet->model()->index(row - 1, col);
    sgTimesheet->scrollTo(index);
    // After the cell is scrolled into view, the selector is sized to cover it exactly.
    cbo->setGeometry(sgTimesheet->visualRect(index));
    cbo->show();
    cbo->raise();
    cbo->setFocus(Qt::OtherFocusReason);
}

void TfrmTimeSheet::SelectorExit(TAccountCombo* cbo)
{

    // A hidden selector has nothing to commit, so repeated calls from EndCellEdit and from focus
    // loss write at most once.
    if (!cbo->isVisible())
        return;
    cbo->hide();
    const int col = cbo == AccountRows->cboClient ? 0 : cbo == AccountRows->cboProject ? 1 : 2;
    const int index = cbo->ItemIndex();
    // With no choice made, or no valid current row, the cell stays unchanged.
    if (index < 0 || ARow < 1 || ARow >= sgTimesheet->RowCount())
        return;
    const QString text = cbo->Cell(index, 0);
    // The cell takes the chosen item's first column, the same text that RowOfText matches on the
    // next open. A choice equal to the cell's text writes nothing.
    if (sgTimesheet->Cell(col, ARow) != text)
        sgTimesheet->Model()->setData(sgTimesheet->model()->index(ARow - 1, col), text, Qt::EditRole);
}

void TfrmTimeSheet::EndCellEdit()
{
    for (int col = 0; col < 3; ++col)
        SelectorExit(Selector(col));
    // Moving the current cell away and back commits an open editor.
    const QModelIndex at = sgTimesheet->currentIndex();
    if (at.isValid()) {
        m_placing = true;
        // The detour uses the next column of the same row, wrapping from the comment column to
        // column 0.
        sgTimesheet->setCurrentIndex(sgTimesheet->model()->index(at.row(), (at.column() + 1) % Sheet::Cols));
        sgTimesheet->setCurrentIndex(at);
        m_placing = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Rows

void TfrmTimeSheet::AddRowClick()
{
    EndCellEdit();
    // The new row goes below the current one, and clamping to RowCount appends it when the current
    // row is the last.
    const int at = std::clamp(ARow + 1, 1, sgTimesheet->RowCount());
    sgTimesheet->InsertRow(at);
}

void TfrmTimeSheet::DeleteRowClick()
{
    EndCellEdit();
    if (ARow < 1 || ARow >= sgTimesheet->RowCount())
        return;
    const int deleted = ARow;
    // Deleting the last data row moves the cursor up one row, unless that row was row 1. Otherwise
    // the same row number now shows the row that followed. Example: with 10 data rows and ARow 10,
    // the cursor moves to row 9.
    const int after = deleted == sgTimesheet->RowCount() - 1 && deleted > 1 ? deleted - 1 : deleted;
    m_placing = true;
    sgTimesheet->DeleteRow(deleted);
    // Set explicitly, so that the deletion is offered for saving.
    sgTimesheet->Modified = true;
    ARow = std::min(after, sgTimesheet->RowCount() - 1);
    sgTimesheet->setCurrentIndex(sgTimesheet->model()->index(ARow - 1, std::clamp(ACol, 0, Sheet::Cols - 1)));
    m_placing = false;
}

// ---------------------------------------------------------------------------------------------
// Managers

void TfrmTimeSheet::ManagerClick(TAccountKind kind)
{
    EndCellEdit();
    // The project and task managers are refused to non-administrators when security is on and the
    // data is read-only; the client manager is not.
    if (kind != TAccountKind::Client && SecurityOn() && Config->DataReadOnly && !Config->IsAdmin()) {
        Warn(QStringLiteral("Only administrators may view this table."));
        return;
    }
    const ManagerKind manager = kind == TAccountKind::Client    ? ManagerKind::Clients
                                : kind == TAccountKind::Project ? ManagerKind::Projects
                                                                : ManagerKind::Tasks;
    // Without a registered accountManager nothing opens, but the selector is still refreshed
    // below.
    if (Doors().accountManager)
        Doors().accountManager(this, manager);
    TAccountCombo* cbo = AccountRows->Selector(kind);
    if (cbo->RowCount() == 0)
        return;  // not opened yet: it fills when it is
    // The selected ID is taken before the refill and chosen again after it.
    const QString kept = GetSelectedID(cbo);
    try {
        // Projects are refilled with the default arguments of FillProjects, and tasks with an
        // empty project.
        if (kind == TAccountKind::Client)
            FillClients(cbo);
        else if (kind == TAccountKind::Project)
            FillProjects(cbo);
        else
            FillTasks(cbo, {});
    } catch (const DbError& e) {
        Warn(e.message());
    }
    SelectByID(cbo, kept);
}

// ---------------------------------------------------------------------------------------------
// Save

bool TfrmTimeSheet::SaveClick()
{
    EndCellEdit();
    sgTimesheet->setFocus();
    std::vector<QStringList> rows;
    // Only data rows are collected, so grid row 1 becomes rows[0] and a result row from SaveSheet
    // is a model row index.
    for (int r = 1; r < sgTimesheet->RowCount(); ++r)
        rows.push_back(sgTimesheet->RowCells(r));
    const std::vector<QStringList> before = rows;
    const TSheetSaveResult result = SaveSheet(rows, dte, &m_exact);
    // Cells the check changed (over 24 hours) show what a second save writes.
    const bool modified = sgTimesheet->Modified;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < Sheet::Cols; ++c)
            if (rows[r][c] != before[r][c])
                sgTimesheet->SetCell(c, int(r) + 1, rows[r][c]);
    sgTimesheet->Modified = modified;
    // A refusal or failure that names a cell moves the current cell there without opening a
    // selector. A missing column points at column 0.
    if (result.row >= 0) {
        m_placing = true;
        sgTimesheet->setCurrentIndex(sgTimesheet->model()->index(result.row, std::max(result.col, 0)));
        m_placing = false;
        ARow = result.row + 1;
        ACol = std::max(result.col, 0);
    }
    // Only a completed save clears Modified; Refused and Failed leave the edits pending.
    if (result.result != TSheetSave::Saved)
        return false;
    sgTimesheet->Modified = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The main window's command

bool ShowTimeSheet(QWidget* owner, bool punchedIn)
{
    // While the user is punched in, the timesheet is not opened. The return value tells the caller
    // whether the window was shown.
    if (punchedIn) {
        Warn(QStringLiteral("You must punch out before accessing the timesheet entry screen."));
        return false;
    }
    // The window is modal and lives on the stack; it ends when the user saves successfully,
    // cancels or exits.
    TfrmTimeSheet frm(owner);
    frm.exec();
    return true;
}
