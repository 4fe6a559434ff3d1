#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TProgramTracker;

// Picks programs to track from the running ones and keeps the tracked list.
class TfrmManagePrograms : public QDialog {
    Q_OBJECT
public:
    TfrmManagePrograms(TProgramTracker* tracker, QWidget* parent = nullptr);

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
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    TProgramTracker* m_tracker;
    bool m_shown = false;
};

// "Manage P&rograms": refused with a message where the login may not, else the window, modal.
void ShowManagePrograms(QWidget* owner, TProgramTracker* tracker);
