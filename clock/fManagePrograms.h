#pragma once
#include "ui/RecordWindow.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TProgramTracker;

// Picks programs to track from the running ones and keeps the tracked list.
class TfrmManagePrograms : public TRecordWindow {
    Q_OBJECT
public:
    // tracker: the main window's, whose list Refresh fills; without one the list is read here.
    explicit TfrmManagePrograms(TProgramTracker* tracker = nullptr, QWidget* parent = nullptr);

    // Handlers, public so that the window can be driven as a user would.
    void btnRefreshClick();
    void btnAddClick();
    void btnDeleteClick();
    void LoadTracked();

    QLabel *lblRunning = nullptr, *lblTracked = nullptr;
    QListWidget* lstRunning = nullptr;
    QTableWidget* grdPrograms = nullptr;
    QPushButton *btnRefresh = nullptr, *btnAdd = nullptr, *btnDelete = nullptr, *btnClose = nullptr;

protected:
    void FormShow() override;

private:
    TProgramTracker* m_tracker;
};

// "Manage P&rograms": refused with a message where the login may not, else the window, modal.
void ShowManagePrograms(QWidget* owner, TProgramTracker* tracker);
