/*
 * A spreadsheet-like grid of strings. TStringGridModel keeps the data rows as a vector of string
 * lists and the title row as a separate list; TMFStringGrid, a QTableView, addresses cells by grid
 * row, where rows below fixedRows are the titles and grid row = model row + fixedRows. With a
 * fixed row the titles are shown as the horizontal header. Stored rows may be shorter than the
 * column count, and every read pads them with empty strings. Every shown operation keeps at least
 * one data row. The grid's setters and the model's edited signal set Modified, and column widths
 * are saved to and loaded from an INI section named after the grid's objectName.
 */
#include "ui/MFStringGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

#include "base/DelimitedText.h"
#include "base/TextFileCodec.h"
#include "settings/IniFile.h"

// A flat table: any valid parent has no children.
int TStringGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows.size()); }
int TStringGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols; }

// Locked rows draw with the palette's disabled text colour; this test comes before the role
// filter, which would drop ForegroundRole.
QVariant TStringGridModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && role == Qt::ForegroundRole && RowLocked(index.row()))
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QStringList& r = rows[size_t(index.row())];
    // A column past the stored end of a short row reads as empty.
    return index.column() < r.size() ? r[index.column()] : QString();
}

// Locked rows refuse edits. With eolToSpace, "a\r\nb" becomes "a b": the pair is replaced first,
// so it gives one space, not two.
bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || RowLocked(index.row()))
        return false;
    QString text = value.toString();
    if (eolToSpace)
        text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    QStringList& r = rows[size_t(index.row())];
    // A short row is padded before the write, so the index exists.
    while (r.size() <= index.column())
        r << QString();
    // An unchanged text reports success without emitting edited, so Modified is not set.
    if (r[index.column()] == text)
        return true;
    r[index.column()] = text;
    emit dataChanged(index, index);
    emit edited();
    return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return section < titles.size() ? titles[section] : QString();
    return QAbstractTableModel::headerData(section, o, role);
}

bool TStringGridModel::RowLocked(int row) const
{
    // rowLocked is a callable test on a data row's contents; when none is set, no row is locked.
    return rowLocked && row >= 0 && row < int(rows.size()) && rowLocked(rows[size_t(row)]);
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every cell is editable except those of locked rows.
    return index.isValid() && RowLocked(index.row()) ? f : f | Qt::ItemIsEditable;
}

// The model is a child of the grid, so it is deleted with it; it starts with one empty data row.
TMFStringGrid::TMFStringGrid(QWidget* parent) : QTableView(parent), m_model(new TStringGridModel(this))
{
    m_model->rows.resize(1);
    setModel(m_model);
    verticalHeader()->hide();
    // Row height is the font's line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setSectionsClickable(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    // Only edits through setData emit edited; the grid's own setters set Modified directly.
    connect(m_model, &TStringGridModel::edited, this, [this] { Modified = true; });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TMFStringGrid::TitleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { emit colWidthsChanged(); });
}

// Going from 1 to 0 turns the titles into the first data row; from 0 to 1 the first data row
// becomes the titles, and an empty row is added if none remains. Other counts only store the
// value; no rows move.
void TMFStringGrid::SetFixedRows(int n)
{
    m_model->beginResetModel();
    if (n == 0 && m_model->fixedRows == 1) {
        m_model->rows.insert(m_model->rows.begin(), m_model->titles);
        m_model->titles.clear();
    } else if (n == 1 && m_model->fixedRows == 0 && !m_model->rows.empty()) {
        m_model->titles = m_model->rows.front();
        m_model->rows.erase(m_model->rows.begin());
        if (m_model->rows.empty())
            m_model->rows.resize(1);
    }
    m_model->fixedRows = n;
    m_model->endResetModel();
    horizontalHeader()->setVisible(n > 0);
}

void TMFStringGrid::SetRowCount(int n)
{
    // n counts fixed rows too: with one fixed row SetRowCount(5) leaves 4 data rows, and any n up
    // to 1 still leaves one.
    const int data = std::max(1, n - m_model->fixedRows);
    const int now = int(m_model->rows.size());
    if (data > now) {
        m_model->beginInsertRows({}, now, data - 1);
        m_model->rows.resize(size_t(data));
        m_model->endInsertRows();
    } else if (data < now) {
        m_model->beginRemoveRows({}, data, now - 1);
        m_model->rows.resize(size_t(data));
        m_model->endRemoveRows();
    }
}

// Shrinking discards the cut cells and titles, so growing again shows empty cells, not the old
// values.
void TMFStringGrid::SetColCount(int n)
{
    n = std::max(1, n);
    const int now = m_model->cols;
    if (n > now) {
        m_model->beginInsertColumns({}, now, n - 1);
        m_model->cols = n;
        m_model->endInsertColumns();
    } else if (n < now) {
        m_model->beginRemoveColumns({}, n, now - 1);
        m_model->cols = n;
        for (QStringList& r : m_model->rows)
            while (r.size() > n)
                r.removeLast();
        while (m_model->titles.size() > n)
            m_model->titles.removeLast();
        m_model->endRemoveColumns();
    }
}

QString TMFStringGrid::Cell(int col, int row) const
{
    const QStringList r = RowCells(row);
    return col >= 0 && col < r.size() ? r[col] : QString();
}

QStringList TMFStringGrid::RowCells(int row) const
{
    if (row < 0 || row >= RowCount())
        return {};
    // Grid rows below fixedRows read the titles; the result is cut or padded to exactly cols
    // entries.
    const QStringList& r = row < m_model->fixedRows ? m_model->titles : m_model->rows[size_t(row - m_model->fixedRows)];
    QStringList out = r.mid(0, m_model->cols);
    while (out.size() < m_model->cols)
        out << QString();
    return out;
}

// Changing a title emits headerDataChanged; Modified is set even when the text was already the
// same.
void TMFStringGrid::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    if (row < m_model->fixedRows) {
        while (m_model->titles.size() <= col)
            m_model->titles << QString();
        m_model->titles[col] = text;
        emit m_model->headerDataChanged(Qt::Horizontal, col, col);
    } else {
        QStringList& r = m_model->rows[size_t(row - m_model->fixedRows)];
        while (r.size() <= col)
            r << QString();
        r[col] = text;
        const QModelIndex i = m_model->index(row - m_model->fixedRows, col);
        emit m_model->dataChanged(i, i);
    }
    Modified = true;
}

void TMFStringGrid::Clear()
{
    m_model->beginResetModel();
    m_model->titles.clear();
    // The column count is kept; only texts and rows go.
    m_model->rows.assign(1, QStringList());
    m_model->endResetModel();
    Modified = true;
}

void TMFStringGrid::SetContents(int cols, const QStringList& titles, std::vector<QStringList> rows)
{
    m_model->beginResetModel();
    m_model->cols = std::max(1, cols);
    // Titles are dropped when the grid has no fixed row.
    m_model->titles = m_model->fixedRows > 0 ? titles : QStringList();
    m_model->rows = std::move(rows);
    if (m_model->rows.empty())
        m_model->rows.resize(1);
    m_model->endResetModel();
    Modified = true;
}

// Structural changes keep the scroll position and the selected cell.
void TMFStringGrid::KeepView(const std::function<void()>& change)
{
    // Scroll positions are restored after the change because a model reset moves them; the current
    // cell is clamped to the new bounds, so row 9 becomes row 4 after a shrink to 5 rows.
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    const QModelIndex cur = currentIndex();
    change();
    if (cur.isValid()) {
        const int r = std::min(cur.row(), m_model->rowCount() - 1), c = std::min(cur.column(), ColCount() - 1);
        setCurrentIndex(m_model->index(r, c));
    }
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
    Modified = true;
}

bool TMFStringGrid::RowBlank(const QStringList& row) const
{
    // A row is blank when every cell is empty after TrimBlanks; an empty list is blank too.
    for (const QString& c : row)
        if (!TrimBlanks(c).isEmpty())
            return false;
    return true;
}

void TMFStringGrid::Sort(int byColumn, bool ascending)
{
    if (byColumn < 0 || byColumn >= ColCount())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    KeepView([&] {
        m_model->beginResetModel();
        const auto cell = [byColumn](const QStringList& r) { return byColumn < r.size() ? r[byColumn] : QString(); };
        // stable_sort keeps equal keys in order, and cells compare without letter case.
        std::stable_sort(m_model->rows.begin(), m_model->rows.end(), [&](const QStringList& a, const QStringList& b) {
            return cell(a).compare(cell(b), Qt::CaseInsensitive) < 0;
        });
        // Descending reverses the whole sorted list, so rows with equal keys end in reverse order.
        if (!ascending)
            std::reverse(m_model->rows.begin(), m_model->rows.end());
        m_model->endResetModel();
    });
    // Blank rows that sorting put on top are moved down afterwards.
    MoveBlankRowsToBottom();
    m_sortColumn = byColumn;
    m_ascending = ascending;
    // The indicator is shown only with a header and more than two data rows; otherwise the
    // header's indicator is left as it was.
    if (m_model->fixedRows > 0 && m_model->rows.size() > 2) {
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setSortIndicator(byColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

// tcBoth alternates direction on each click, on any column; other settings always sort one way.
void TMFStringGrid::TitleClicked(int col)
{
    if (m_model->fixedRows == 0 || SortOnTitleClick == tcNone)
        return;
    bool ascending = SortOnTitleClick != tcDescending;
    if (SortOnTitleClick == tcBoth) {
        ascending = m_nextAscending;
        m_nextAscending = !m_nextAscending;
    }
    Sort(col, ascending);
}

void TMFStringGrid::ResetSortIndicator()
{
    horizontalHeader()->setSortIndicatorShown(false);
    m_sortColumn = -1;
}

void TMFStringGrid::MoveBlankRowsToBottom()
{
    auto& rows = m_model->rows;
    // Only the run of blank rows at the top moves: [blank, blank, A, B] becomes [A, B, blank,
    // blank], while blanks between filled rows stay; no leading blank, or all blank, changes
    // nothing.
    auto firstFilled = std::find_if(rows.begin(), rows.end(), [this](const QStringList& r) { return !RowBlank(r); });
    if (firstFilled == rows.begin() || firstFilled == rows.end())
        return;
    m_model->beginResetModel();
    std::rotate(rows.begin(), firstFilled, rows.end());
    m_model->endResetModel();
}

void TMFStringGrid::DeleteRow(int row)
{
    // Title rows cannot be deleted; when one data row is left it is emptied instead of removed.
    if (row < m_model->fixedRows || row >= RowCount())
        return;
    KeepView([&] {
        const int r = row - m_model->fixedRows;
        if (m_model->rows.size() == 1) {
            m_model->rows[0].clear();
            emit m_model->dataChanged(m_model->index(0, 0), m_model->index(0, ColCount() - 1));
            return;
        }
        m_model->beginRemoveRows({}, r, r);
        m_model->rows.erase(m_model->rows.begin() + r);
        m_model->endRemoveRows();
    });
}

void TMFStringGrid::DeleteColumn(int col)
{
    if (col < 0 || col >= ColCount())
        return;
    // The count stays: the cells move left and the last column is left empty.
    KeepView([&] {
        m_model->beginResetModel();
        // Padding first keeps removeAt in range: with 3 columns, deleting 0 from [a, b, c] gives
        // [b, c, ""].
        const auto shift = [&](QStringList& r) {
            while (r.size() < ColCount())
                r << QString();
            r.removeAt(col);
            r << QString();
        };
        shift(m_model->titles);
        for (QStringList& r : m_model->rows)
            shift(r);
        m_model->endResetModel();
    });
}

void TMFStringGrid::InsertColumn(int col)
{
    // Clamped, so ColCount itself appends a column at the right.
    col = std::clamp(col, 0, ColCount());
    KeepView([&] {
        m_model->beginInsertColumns({}, col, col);
        const auto insert = [&](QStringList& r) {
            // Padding before the insert keeps the cells to the right in their columns.
            while (r.size() < ColCount())
                r << QString();
            r.insert(col, QString());
        };
        insert(m_model->titles);
        for (QStringList& r : m_model->rows)
            insert(r);
        // The count grows between begin and end, as Qt's insertion protocol requires.
        ++m_model->cols;
        m_model->endInsertColumns();
        setColumnWidth(col, 64);
    });
}

void TMFStringGrid::InsertColumnAfter(int col) { InsertColumn(col + 1); }

void TMFStringGrid::InsertRow(int row)
{
    // A row inside the title rows inserts at the top, and a row past the end appends.
    const int r = std::clamp(row - m_model->fixedRows, 0, int(m_model->rows.size()));
    KeepView([&] {
        m_model->beginInsertRows({}, r, r);
        m_model->rows.insert(m_model->rows.begin() + r, QStringList());
        m_model->endInsertRows();
    });
}

void TMFStringGrid::AddRow() { InsertRow(RowCount()); }

void TMFStringGrid::ExchangeRows(int i, int j)
{
    const int a = i - m_model->fixedRows, b = j - m_model->fixedRows;
    const int n = int(m_model->rows.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return;
    // No KeepView: the current cell stays where it was and now shows the other row.
    std::swap(m_model->rows[size_t(a)], m_model->rows[size_t(b)]);
    emit m_model->dataChanged(m_model->index(std::min(a, b), 0), m_model->index(std::max(a, b), ColCount() - 1));
    Modified = true;
}

void TMFStringGrid::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= ColCount() || to >= ColCount() || from == to)
        return;
    KeepView([&] {
        m_model->beginResetModel();
        const auto move = [&](QStringList& r) {
            while (r.size() < ColCount())
                r << QString();
            // QList::move shifts the cells in between: moving 0 to 2 in [a, b, c] gives [b, c, a].
            r.move(from, to);
        };
        move(m_model->titles);
        for (QStringList& r : m_model->rows)
            move(r);
        m_model->endResetModel();
    });
}

void TMFStringGrid::CopyRow(int row)
{
    // Cells are joined with tabs; with a fixed row, grid row 0 copies the titles.
    QApplication::clipboard()->setText(RowCells(row).join(u'\t'));
}

void TMFStringGrid::PasteRow(int row)
{
    const QStringList parts = QApplication::clipboard()->text().split(u'\t');
    // Parts past the last column are dropped; SetCell ignores an invalid row.
    for (int c = 0; c < parts.size() && c < ColCount(); ++c)
        SetCell(c, row, parts[c]);
}

void TMFStringGrid::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex cur = currentIndex();
    const bool lastRow = cur.isValid() && cur.row() == m_model->rowCount() - 1;
    // Down on the last row, or Tab on its last cell, with no modifier keys, may append a row.
    const bool grow = (e->key() == Qt::Key_Down || (e->key() == Qt::Key_Tab && cur.column() == ColCount() - 1)) &&
                      lastRow && e->modifiers() == Qt::NoModifier;
    // kdAlways always appends; any other value except kdNever appends only when the current row
    // has text.
    if (grow && NewRowOnKeyDown != kdNever &&
        (NewRowOnKeyDown == kdAlways || !RowBlank(m_model->rows[size_t(cur.row())]))) {
        AddRow();
        // Tab moves to the first column of the new row; Down keeps the column.
        setCurrentIndex(m_model->index(cur.row() + 1, e->key() == Qt::Key_Tab ? 0 : cur.column()));
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

QString TMFStringGrid::ExportText(QChar delimiter, bool firstRowHeader, bool quoteDoubling) const
{
    QString out;
    if (firstRowHeader)
        out += RowCells(0).join(delimiter) + QLatin1String("\r\n");
    for (int r = m_model->fixedRows; r < RowCount(); ++r) {
        QStringList cells = RowCells(r);
        // Blank rows are left out of the export.
        if (RowBlank(cells))
            continue;
        for (QString& c : cells)
            if (!c.isEmpty())
                c = u'"' + (quoteDoubling ? QString(c).replace(QLatin1String("\""), QLatin1String("\"\"")) : c) + u'"';
        out += cells.join(delimiter) + QLatin1String("\r\n");
    }
    return out;
}

AtomicFile::Result TMFStringGrid::ExportToFile(const QString& fileName, QChar delimiter, bool firstRowHeader,
                                               bool quoteDoubling) const
{
    TextFileEncoding enc;
    // Exports are written as UTF-16 little endian with a byte-order mark.
    enc.encoding = QStringConverter::Utf16LE;
    enc.bom = true;
    return AtomicFile::Write(fileName, EncodeText(ExportText(delimiter, firstRowHeader, quoteDoubling), enc, true));
}

AtomicFile::Result TMFStringGrid::ExportToCSV(const QString& fileName, bool firstRowContainsFieldNames) const
{
    return ExportToFile(fileName, u',', firstRowContainsFieldNames);
}

bool TMFStringGrid::ImportFromFile(const QString& fileName, QChar delimiter, bool append, bool firstRowHeader,
                                   QString* error)
{
    QByteArray data;
    QString why;
    // A read failure returns false and passes the reason through error, if one is given.
    if (!AtomicFile::Read(fileName, &data, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // A byte-order mark picks the encoding; without one the Windows code page, as the grid writes.
    TextFileEncoding enc = DetectTextEncoding(data);
    if (!enc.bom) {
        enc.encoding = QStringConverter::Latin1;
        enc.windows1252 = true;
    }
    const QStringList lines = DelimitedTextLines(DecodeText(data, enc));
    m_model->beginResetModel();
    if (!append) {
        m_model->titles.clear();
        m_model->rows.clear();
    } else if (m_model->rows.size() == 1 && RowBlank(m_model->rows[0])) {
        m_model->rows.clear();
    }
    // The column count grows to the widest line and never shrinks here.
    int maxCols = m_model->cols;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = SplitDelimitedLine(lines[i], delimiter, false);
        maxCols = std::max(maxCols, int(cells.size()));
        // The first line becomes the titles only when the grid has a fixed row, in append mode
        // too; otherwise it is kept as data.
        if (i == 0 && firstRowHeader && m_model->fixedRows > 0)
            m_model->titles = cells;
        else
            m_model->rows.push_back(cells);
    }
    if (m_model->rows.empty())
        m_model->rows.resize(1);
    m_model->cols = maxCols;
    m_model->endResetModel();
    Modified = true;
    return true;
}

bool TMFStringGrid::ImportFromCSV(const QString& fileName, bool append, QString* error)
{
    return ImportFromFile(fileName, u',', append, true, error);
}

void TMFStringGrid::LoadColWidths(const QString& iniFile)
{
    IniFile ini(iniFile);
    try {
        // A file that Load cannot read leaves every width as it is.
        ini.Load();
    } catch (const std::runtime_error&) {
        return;
    }
    for (int c = 0; c < ColCount(); ++c) {
        const QString key = QStringLiteral("ColWidth%1").arg(c);
        if (!ini.HasKey(objectName(), key))
            continue;
        const int w = ini.ReadInteger(objectName(), key, columnWidth(c));
        // A stored -1 hides the column; columns without a key, and keys past ColCount, are left
        // alone.
        setColumnHidden(c, w < 0);
        if (w >= 0)
            setColumnWidth(c, w);
    }
    emit colWidthsChanged();
}

void TMFStringGrid::SaveColWidths(const QString& iniFile) const
{
    IniFile ini(iniFile);
    // Unlike LoadColWidths, an exception from Load or Save reaches the caller.
    ini.Load();
    for (int c = 0; c < ColCount(); ++c)
        ini.WriteInteger(objectName(), QStringLiteral("ColWidth%1").arg(c), isColumnHidden(c) ? -1 : columnWidth(c));
    ini.Save();
}
