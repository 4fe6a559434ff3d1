#pragma once
#include <QIdentityProxyModel>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/RecordWindow.h"

class QAbstractTableModel;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TPagedList;
class TDetailPage;

// The grid's model with a check box in its first column, for ticking rows.
class TTickedRows : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setSourceModel(QAbstractItemModel* model) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QList<int> Ticked() const;
    void SetTicked(int row, bool on);

private:
    QSet<int> m_ticked;
};

// "Data Manager": any one table in a grid, one detail page per table, find and replace, the
// clipboard, deletes, SQL files, CSV, reindex, and the archive and backup commands.
class TfrmTables : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmTables(QWidget* parent = nullptr);
    ~TfrmTables() override;

    // Opens on this entry of the table list instead of the last one (the work-group entry).
    int StartOn = -1;

    // The file dialogs, replaceable by tests: the chosen file, empty on cancel.
    static std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter, bool save)>
        ChooseFile;

    QTabWidget* pcTables = nullptr;
    QWidget* tsDetail = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* TableChoice = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* lblTable = nullptr;
    // The navigator.
    QToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr,
                *btnInsert = nullptr, *btnDelete = nullptr, *btnPost = nullptr, *btnCancel = nullptr;
    // The find and replace box.
    QGroupBox* gbFind = nullptr;
    QLabel *lblFindText = nullptr, *lblReplaceText = nullptr;
    QLineEdit *edtFindText = nullptr, *edtReplaceText = nullptr;
    QRadioButton *rbDown = nullptr, *rbUp = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QToolButton *btnFindNext = nullptr, *btnReplace = nullptr, *btnReplaceAll = nullptr, *btnCloseFind = nullptr;

    QMenuBar* MainMenu = nullptr;
    QAction *mnuExportCSV = nullptr, *mnuImportCSV = nullptr, *mnuNewSQL = nullptr, *mnuEditSQL = nullptr,
            *mnuOpenSQL = nullptr, *mnuReindex = nullptr, *mnuExecuteSQL = nullptr, *mnuExecuteScript = nullptr,
            *mnuExploreBackup = nullptr, *mnuClose = nullptr;
    QAction *mnuFind = nullptr, *mnuReplace = nullptr;
    QAction *mnuCopy = nullptr, *mnuPaste = nullptr, *mnuCut = nullptr, *mnuInsert = nullptr,
            *mnuDeleteSelected = nullptr, *mnuDeleteAll = nullptr, *mnuArchive = nullptr,
            *mnuArchiveSelected = nullptr, *mnuUnarchive = nullptr, *mnuUnarchiveSelected = nullptr,
            *mnuBackup = nullptr, *mnuRestore = nullptr, *mnuEMailBackup = nullptr;
    QAction *mnuHelpDataManager = nullptr, *mnuEngineManual = nullptr;

    int ItemIndex() const { return m_entry; }
    // The table shown in the grid (empty for none or the SQL file).
    QString GridTable() const;
    QString CurrentProjectID() const;
    void ExportProjectClick();
    // The grid's rows and columns as shown (the check column is the first data column).
    QAbstractItemModel* GridModel() const;
    TTickedRows* Ticks() const { return m_ticks; }
    TDetailPage* Page(int tab) const;
    bool bGridChanged = false;

    // The table list (RadioGroup1Click) and the page change.
    void ChooseTable(int entry);
    void PageChange(int tab);
    // Menu commands; the file ones take a file instead of asking when given.
    void ExportCSVClick(const QString& file = {});
    void ImportCSVClick();
    void OpenSQLClick(const QString& file = {});
    void ExecuteSQLClick(const QString& file = {});
    void ExecuteScriptClick(const QString& file = {});
    void NewSQLClick();
    void EditSQLClick();
    void ReindexClick();
    void FindClick();
    void ReplaceClick();
    // The find box's buttons; true when a row matched.
    bool FindNext();
    bool ReplaceOne();
    void ReplaceAllClick();
    void CopyClick();
    void CutClick();
    void PasteClick();
    void InsertClick();
    void DeleteSelectedClick();
    void DeleteAllClick();
    void ArchiveSelectedClick(bool unArchive);

protected:
    void FormShow() override;
    void Closing() override;

private:
    void BuildMenus(QMenuBar* bar);
    QWidget* BuildDetailTab();
    QWidget* BuildNavigator();
    QWidget* BuildFindBox();
    void Navigate(QToolButton* which);
    void EnableCommands();
    void SaveGridLayout();
    void RestoreGridLayout();
    void ShowGrid(QAbstractTableModel* model);
    void RefreshGrid();
    // The current search column (grid's selected column, or the focused editor's on a page).
    int SearchColumn() const;
    QString CellText(int row, int column) const;
    QString TableCaption() const;
    QString FileInDataFolder(const char* caption, const char* filter, bool save, const QString& proposed = {});
    std::vector<std::vector<QVariant>> TickedValues(const QList<int>& rows) const;
    bool CheckTicked();
    void HeaderClicked(int section);

    int m_entry = -1;
    int m_shownEntry = -1;
    TPagedList* m_list = nullptr;
    QAbstractTableModel* m_query = nullptr;  // the SQL file's rows
    TTickedRows* m_ticks = nullptr;
    std::vector<TDetailPage*> m_pages;
    bool m_findNextStep = false;  // bFindNext
    int m_findStart = -1;
    bool m_replacing = false;
    bool m_readOnlyApplied = false;
    QString m_pendingSqlFile;
};

// Opens the data manager modally, on the given entry of the table list (-1: the last one shown).
void ShowDataManager(QWidget* parent, int entry = -1);
