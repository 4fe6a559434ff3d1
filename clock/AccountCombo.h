#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QTreeView>
#include <array>
#include <vector>

// One column of an account selector: width in pixels, background colour and font.
struct TColumnDef {
    int Width = 0;
    QColor Color;
    QFont Font;
};

// Rows of three texts behind an account selector.
class TAccountModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = std::array<QString, 3>;
    explicit TAccountModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Row& RowAt(int row) const { return m_rows[static_cast<size_t>(row)]; }
    void ReplaceRows(std::vector<Row> rows);
    void AppendRow(Row row);
    // Changes with every change of the rows: whoever copies them can tell a stale copy.
    quint64 Generation() const { return m_generation; }

    std::array<TColumnDef, 3> Columns;

private:
    std::vector<Row> m_rows;
    quint64 m_generation = 0;
};

// The popup list; its type-ahead can be switched off.
class TAccountView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    bool SearchEnabled = true;
    void keyboardSearch(const QString& search) override;
};

// A drop-down of three columns: column 0 (shown in the closed box), a one-pixel divider
// column 1 and column 2. The first row of a filled list is blank and means "none".
class TAccountCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DesignWidth0 = 80;
    static constexpr int DesignWidth2 = 175;

    explicit TAccountCombo(QWidget* parent = nullptr);

    // Rows added between these two reach the list in one step; nesting is allowed.
    void BeginUpdate();
    void EndUpdate();
    void ClearRows();
    void AddRow(const QString& c0, const QString& c1, const QString& c2);
    int RowCount() const;
    QString Cell(int row, int column) const;

    int ItemIndex() const { return currentIndex(); }
    // -1 leaves no row selected. Never emits change signals, as a fill does not.
    void SetItemIndex(int index);

    TColumnDef& Column(int i) { return m_model->Columns[static_cast<size_t>(i)]; }
    const TColumnDef& Column(int i) const { return m_model->Columns[static_cast<size_t>(i)]; }
    void SetColumnWidth(int column, int width);
    // Width each column gets in the popup: its own width, column 2 at least its longest text.
    int DisplayWidth(int column) const;

    // Type-ahead: typed text selects the first row whose column 0 starts with it.
    bool AutoFill() const { return m_autoFill; }
    void SetAutoFill(bool on);

    TAccountModel* Model() const { return m_model; }
    // The drop-down list, made when first needed (thousands of windows' worth of selectors
    // are never opened).
    TAccountView* View() const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ApplyColumnWidths(bool measure = false);
    TAccountModel* m_model;
    mutable TAccountView* m_view = nullptr;
    // Widest text of column 2 and the rows it was measured on.
    mutable int m_widest = 0;
    mutable quint64 m_widestOf = ~quint64(0);
    int m_updating = 0;
    std::vector<TAccountModel::Row> m_pending;
    bool m_autoFill = true;
};

// Text of the ID column of the selected row; empty when nothing (or the blank row) is selected.
QString GetSelectedID(const TAccountCombo* cbo);
// Index of the last row whose ID column equals text; -1 when none matches or text is empty.
int FindListIndex(const QString& text, const TAccountCombo* cbo);
// Selects the row whose ID column equals id (none when it is not listed); true when found.
bool SelectByID(TAccountCombo* cbo, const QString& id);
// Exchanges the definitions of two columns and empties the rows; the caller refills.
void SwapListColumns(TAccountCombo* cbo, int a, int b);
// The column holding IDs: 0 when IDs come first, else 2.
int IDColumn();

class QComboBox;
// Type-ahead of an editable comment box from its own list, on or off with AutoFill.
void SetCommentTypeAhead(QComboBox* box, bool on);

// Account lists into a selector: a blank first row, then the active records the login may use.
// Errors and records without a text are shown in a warning box (FillItems passes errors on).
void FillClients(TAccountCombo* cbo);
void FillProjects(TAccountCombo* cbo, const QString& clientID = {}, bool limitToClient = false);
void FillTasks(TAccountCombo* cbo, const QString& projectID);
void FillItems(TAccountCombo* cbo);
// Login lists into a plain drop-down.
void FillLogins(QComboBox* cbo);
void FillReportLogins(QComboBox* cbo);
