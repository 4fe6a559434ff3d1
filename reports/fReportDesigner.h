#pragma once
#include <QString>

#include "reports/ReportFilters.h"
#include "reports/ReportRunner.h"
#include "ui/RecordWindow.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;
class QTimer;

// The report designer: the template's source with its colours, its variables, and a preview
// that follows the typing. A script error shows its line and message under the preview.
class TfrmReportDesigner : public TRecordWindow {
    Q_OBJECT
public:
    // fileName empty: a new report over the time records.
    TfrmReportDesigner(QWidget* parent, const QString& fileName, const ReportFilters& filters);

    bool Save() override;
    bool SaveAs(const QString& fileName);
    // Runs the preview at once (the typing waits a moment first).
    void RefreshPreview();
    QString FileName() const { return m_file; }

    // Asked for a file name by Save As; tests answer it here.
    static std::function<QString(QWidget* owner, const QString& folder)> AskSaveName;

    QPlainTextEdit* memSource;
    QTableWidget* sgVariables;
    QTextBrowser* preview;
    QLabel* lblStatus;
    QPushButton *btnSave, *btnSaveAs, *btnClose;

protected:
    void FormShow() override;

private:
    void UpdateCaption();
    QString m_file;
    ReportFilters m_filters;
    PreparedReport m_data;
    QString m_dataStatements;  // the statements m_data was run for
    QTimer* m_timer;
    bool m_modified = false;
};
