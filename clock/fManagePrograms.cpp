/*
 * Lets an administrator pick running programs to track and remove tracked ones. The left list
 * holds running program names from the tracker, or from RunningPrograms without one; the right
 * grid holds tracked names read through ProgramRecords. Add writes every selected name and reloads
 * the grid; Delete removes the current row through DeleteTrackedProgram, reloads and keeps the
 * selection near the same place. ShowManagePrograms checks the permission first and runs the
 * window modally.
 */
#include "clock/fManagePrograms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "clock/ProgramTracking.h"
#include "data/DM.h"
#include "data/store/ProgramRecords.h"
#include "data/Sql.h"
#include "settings/Localizer.h"

TfrmManagePrograms::TfrmManagePrograms(TProgramTracker* tracker, QWidget* parent) : TRecordWindow(parent), m_tracker(tracker)
{
    setObjectName(QStringLiteral("frmManagePrograms"));
    setWindowTitle(QStringLiteral("Manage Programs"));
    resize(585, 374);

    lblRunning = new QLabel(QStringLiteral("&Running Programs"), this);
    lblRunning->setObjectName(QStringLiteral("lblRunning"));
    lstRunning = new QListWidget(this);
    lstRunning->setObjectName(QStringLiteral("lstRunning"));
    // Extended selection lets several programs be added at once.
    lstRunning->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstRunning->setSortingEnabled(true);
    lstRunning->setAccessibleName(QStringLiteral("Running Programs"));
    // The buddy lets the label's accelerator move focus to the list.
    lblRunning->setBuddy(lstRunning);

    lblTracked = new QLabel(QStringLiteral("&Tracked Programs"), this);
    lblTracked->setObjectName(QStringLiteral("lblTracked"));
    grdPrograms = new QTableWidget(0, 1, this);
    grdPrograms->setObjectName(QStringLiteral("grdPrograms"));
    grdPrograms->setHorizontalHeaderLabels({QStringLiteral("Program")});
    grdPrograms->horizontalHeader()->setStretchLastSection(true);
    grdPrograms->verticalHeader()->setVisible(false);
    grdPrograms->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, since Delete acts on the current row only.
    grdPrograms->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPrograms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPrograms->setAccessibleName(QStringLiteral("Tracked Programs"));
    lblTracked->setBuddy(grdPrograms);

    btnRefresh = new QPushButton(QStringLiteral("Re&fresh"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // No button takes Enter, so Enter in the list adds through itemActivated instead.
    for (QPushButton* b : {btnRefresh, btnAdd, btnDelete, btnClose})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblRunning, 0, 0);
    grid->addWidget(lblTracked, 0, 2);
    grid->addWidget(lstRunning, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(grdPrograms, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnClose);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    connect(btnRefresh, &QPushButton::clicked, this, &TfrmManagePrograms::btnRefreshClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmManagePrograms::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmManagePrograms::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Enter on a running program adds it, as the button would.
    connect(lstRunning, &QListWidget::itemActivated, this, [this] { btnAddClick(); });

    RestorePlace();
    // Add also follows the permission, as the window can be built without ShowManagePrograms'
    // check.
    btnAdd->setEnabled(MayManagePrograms());
}

void TfrmManagePrograms::btnRefreshClick()
{
    lstRunning->clear();
    // With a tracker its own list is refreshed and shown; without one, running programs are read
    // directly.
    if (m_tracker) {
        m_tracker->RefreshPrograms();
        lstRunning->addItems(m_tracker->Programs);
    } else {
        lstRunning->addItems(RunningPrograms());
    }
}

void TfrmManagePrograms::LoadTracked()
{
    // The language template makes this window with no database open.
    if (!DM || !DM->Connected())
        return;
    const QStringList tracked = ProgramRecords::Tracked(DM->Db());
    // Rows are sized before filling; a shorter list drops the surplus rows.
    grdPrograms->setRowCount(static_cast<int>(tracked.size()));
    for (int i = 0; i < tracked.size(); ++i)
        grdPrograms->setItem(i, 0, new QTableWidgetItem(tracked[i]));
}

void TfrmManagePrograms::btnAddClick()
{
    const QList<QListWidgetItem*> picked = lstRunning->selectedItems();
    if (picked.isEmpty()) {
        ShowMessageBox(Translate(QStringLiteral("You must select a program to add it.")), MsgIcon::Warning);
        return;
    }
    QStringList names;
    for (const QListWidgetItem* i : picked)
        names << i->text();
    try {
        // All picked names go in one call; on an error the message is shown and the grid is still
        // reloaded to show what was stored.
        ProgramRecords::AddTracked(DM->Db(), names);
    } catch (const DbError& e) {
        ShowMessageBox(e.message(), MsgIcon::Error);
    }
    LoadTracked();
}

void TfrmManagePrograms::btnDeleteClick()
{
    const int row = grdPrograms->currentRow();
    // Nothing is deleted without a current row holding an item.
    if (row < 0 || !grdPrograms->item(row, 0))
        return;
    try {
        // A false result returns without reloading the grid.
        if (!DeleteTrackedProgram(grdPrograms->item(row, 0)->text(), Now()))
            return;
    } catch (const DbError& e) {
        ShowMessageBox(e.message(), MsgIcon::Error);
    }
    LoadTracked();
    // Example: deleting row 4 of 5 leaves 4 rows, and the current cell moves to row min(4, 3) = 3.
    if (grdPrograms->rowCount() > 0)
        grdPrograms->setCurrentCell(std::min(row, grdPrograms->rowCount() - 1), 0);
}

void TfrmManagePrograms::FormShow()
{
    // Filled only now: program names are not texts to translate.
    btnRefreshClick();
    // Running list first, then the tracked grid from the database.
    LoadTracked();
}

void ShowManagePrograms(QWidget* owner, TProgramTracker* tracker)
{
    // Without the permission the window is not built at all.
    if (!MayManagePrograms()) {
        ShowMessageBox(Translate(QStringLiteral("Only administrators may view this table.")), MsgIcon::Warning);
        return;
    }
    // On the stack: exec blocks and the window is destroyed when it closes.
    TfrmManagePrograms frm(tracker, owner);
    frm.exec();
}
