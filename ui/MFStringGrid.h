#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

#include "base/AtomicFile.h"

// The cells behind TMFStringGrid. Row 0 is the title row when the grid has one; it shows in the
// horizontal header and never takes part in sorting.
class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
    friend class TMFStringGrid;  // the grid reshapes the cells and tells the views
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int fixedRows = 1;
    int cols = 5;
    QStringList titles;
    std::vector<QStringList> rows;  // data rows; short lists read as empty cells
    bool eolToSpace = true;
    // Rows this says are locked are shown greyed and cannot be edited.
    std::function<bool(const QStringList& row)> rowLocked;
    bool RowLocked(int row) const;

signals:
    void edited();
};

class TMFStringGrid : public QTableView {
    Q_OBJECT
public:
    enum NewRowMode { kdNever, kdAlways, kdLastRowNotEmpty };
    enum TitleClickSort { tcNone, tcAscending, tcDescending, tcBoth };

    explicit TMFStringGrid(QWidget* parent = nullptr);

    NewRowMode NewRowOnKeyDown = kdAlways;
    TitleClickSort SortOnTitleClick = tcBoth;
    bool Modified = false;
    bool EOLToSpace() const { return m_model->eolToSpace; }
    void SetEOLToSpace(bool on) { m_model->eolToSpace = on; }

    // Rows are counted with the title row (row 0 when there is one), as cells are addressed.
    int FixedRows() const { return m_model->fixedRows; }
    void SetFixedRows(int n);
    int RowCount() const { return m_model->fixedRows + int(m_model->rows.size()); }
    void SetRowCount(int n);
    int ColCount() const { return m_model->cols; }
    void SetColCount(int n);
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    QStringList RowCells(int row) const;
    // The grid back to its title row and one empty data row.
    void Clear();
    // Every cell at once (one reset of the view instead of a signal per cell).
    void SetContents(int cols, const QStringList& titles, std::vector<QStringList> rows);

    void Sort(int byColumn, bool ascending);
    void DeleteRow(int row);
    void DeleteColumn(int col);
    void InsertColumn(int col);
    void InsertColumnAfter(int col);
    void InsertRow(int row);
    void ExchangeRows(int i, int j);
    void AddRow();
    void CopyRow(int row);
    void PasteRow(int row);
    void MoveBlankRowsToBottom();
    void ResetSortIndicator();
    // Moves a column's cells (title included) to another place.
    void MoveColumn(int from, int to);

    // UTF-16LE with a byte-order mark; quoteDoubling writes a quote inside a cell twice
    // (for the import's own reader; the grid's files keep quotes as they are).
    AtomicFile::Result ExportToFile(const QString& fileName, QChar delimiter, bool firstRowHeader,
                                    bool quoteDoubling = false) const;
    AtomicFile::Result ExportToCSV(const QString& fileName, bool firstRowContainsFieldNames) const;
    QString ExportText(QChar delimiter, bool firstRowHeader, bool quoteDoubling = false) const;
    // False with a message naming the file when it cannot be read.
    bool ImportFromFile(const QString& fileName, QChar delimiter, bool append, bool firstRowHeader,
                        QString* error = nullptr);
    bool ImportFromCSV(const QString& fileName, bool append, QString* error = nullptr);

    // Widths under "ColWidth<n>" in the section named after the grid; a missing key keeps the width
    // and -1 hides the column. Saving throws std::runtime_error naming the file when it cannot write.
    void LoadColWidths(const QString& iniFile);
    void SaveColWidths(const QString& iniFile) const;

    TStringGridModel* Model() const { return m_model; }
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending; }

signals:
    void colWidthsChanged();  // OnColWidthsChanged

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void TitleClicked(int col);
    bool RowBlank(const QStringList& row) const;
    void KeepView(const std::function<void()>& change);
    TStringGridModel* m_model;
    int m_sortColumn = -1;
    bool m_ascending = true;
    bool m_nextAscending = true;  // the next title click's direction under tcBoth
};
