#pragma once
#include "ui/RecordWindow.h"

class QDateEdit;
class QLabel;
class QPushButton;

// Moves the time records of a date range to the archive table, or back from it.
class TfrmArchive : public TRecordWindow {
    Q_OBJECT
public:
    TfrmArchive(bool unArchive, QWidget* parent = nullptr);

    bool UnArchive = false;
    QLabel *lblText = nullptr, *lblFrom = nullptr, *lblTo = nullptr;
    QDateEdit *dtpFrom = nullptr, *dtpTo = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

    // Moves the rows; the dialog closes when they moved or the move failed, stays on a bad range.
    void btnOKClick();
    int Moved() const { return m_moved; }

protected:
    void FormShow() override;

private:
    int m_moved = 0;
};

// "A&rchive History Data": a silent backup first, then the dialog. True when rows moved.
bool ArchiveHistoryData(QWidget* parent);
// "U&narchive Archived Data": the dialog the other way round, no backup.
bool UnarchiveArchivedData(QWidget* parent);
// "Archive Se&lected Records" / "Unarchive Selec&ted Archived Records" for the rows ticked in a
// grid: asks, then moves them in one transaction. True when they moved.
bool MoveSelectedRecords(bool unArchive, const QList<qint64>& ids);
