#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QTreeView>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "data/DataFns.h"  // ListFor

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
// A list can wait to be read until its rows are needed (ListLater): until then the box holds
// the blank row and the selected row only, which is all a closed box shows.
class TAccountCombo : public QComboBox {
    Q_OBJECT
public:
    // A list to read later: read fills the rows (through BeginUpdate ... EndUpdate); row gives
    // the row the list holds for an ID, or none, and may throw.
    struct LaterList {
        std::function<void()> read;
        std::function<std::optional<TAccountModel::Row>(const QString& id)> row;
    };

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

    int ItemIndex() const;
    // -1 leaves no row selected. Never emits change signals, as a fill does not.
    void SetItemIndex(int index);

    // A fill sets column 0's width from the rows, so a pending list is read first.
    TColumnDef& Column(int i)
    {
        ReadPendingList();
        return m_model->Columns[static_cast<size_t>(i)];
    }
    const TColumnDef& Column(int i) const
    {
        ReadPendingList();
        return m_model->Columns[static_cast<size_t>(i)];
    }
    void SetColumnWidth(int column, int width);
    // Width each column gets in the popup: its own width, column 2 at least its longest text.
    int DisplayWidth(int column) const;

    // Type-ahead: typed text selects the first row whose column 0 starts with it.
    bool AutoFill() const { return m_autoFill; }
    void SetAutoFill(bool on);

    TAccountModel* Model() const
    {
        ReadPendingList();
        return m_model;
    }

    // Whether the fills (FillClients, FillProjects, FillTasks) leave the list to be read when
    // its rows are first needed; off, they read it at once.
    bool ReadsWhenNeeded() const { return m_readWhenNeeded; }
    void SetReadWhenNeeded(bool on);
    // Replaces the rows by a list read when first needed; nothing is selected.
    void ListLater(LaterList list);
    bool Pending() const { return m_later.has_value(); }
    // Reads a pending list now; the selection stays, without change signals.
    void ReadPendingList() const;
    // The rows the box holds now, without reading a pending list.
    int HeldRowCount() const { return m_model->rowCount(); }
    // ID-column text of the selection, pending list or not.
    QString SelectedID() const;
    // Selects the row of an ID, asking a pending list for that one row; none and false when
    // it is not listed. Never emits change signals.
    bool SelectID(const QString& id);
    // Whether the list holds the ID (never an empty one), asking a pending list for that one row.
    bool ListsID(const QString& id) const;
    // The drop-down list, made when first needed (thousands of windows' worth of selectors
    // are never opened).
    TAccountView* View() const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void ApplyColumnWidths(bool measure = false);
    // The pending list's row of an ID when it holds that very ID. A failing look-up reads the
    // whole list instead, which then is no longer pending.
    std::optional<TAccountModel::Row> PendingRow(const QString& id) const;
    TAccountModel* m_model;
    mutable TAccountView* m_view = nullptr;
    // Widest text of column 2 and the rows it was measured on.
    mutable int m_widest = 0;
    mutable quint64 m_widestOf = ~quint64(0);
    int m_updating = 0;
    std::vector<TAccountModel::Row> m_pending;
    bool m_autoFill = true;
    bool m_readWhenNeeded = false;
    std::optional<LaterList> m_later;
};

// Text of the ID column of the selected row; empty when nothing (or the blank row) is selected.
// A pending list is not read for it.
QString GetSelectedID(const TAccountCombo* cbo);
// Index of the last row whose ID column equals text; -1 when none matches or text is empty.
int FindListIndex(const QString& text, const TAccountCombo* cbo);
// Selects the row whose ID column equals id (none when it is not listed); true when found.
// A pending list is not read for it.
bool SelectByID(TAccountCombo* cbo, const QString& id);
// Selects a record's account; one the list does not offer (inactive, or not assigned to this
// login) is added for the record, so saving the record does not drop it. None for an empty id.
void SelectKeeping(TAccountCombo* cbo, const QString& id);
// Exchanges the definitions of two columns and empties the rows; the caller refills.
void SwapListColumns(TAccountCombo* cbo, int a, int b);
// The column holding IDs: 0 when IDs come first, else 2.
int IDColumn();

class QComboBox;
// Type-ahead of an editable comment box from its own list, on or off with AutoFill.
void SetCommentTypeAhead(QComboBox* box, bool on);

// Account lists into a selector: a blank first row, then the active records the login may use.
// Errors and records without a text are shown in a warning box (FillItems passes errors on);
// a selector that reads when needed shows them when its list is read.
void FillClients(TAccountCombo* cbo, ListFor use = ListFor::Clock);
void FillProjects(TAccountCombo* cbo, const QString& clientID = {}, bool limitToClient = false, ListFor use = ListFor::Clock);
void FillTasks(TAccountCombo* cbo, const QString& projectID, ListFor use = ListFor::Clock);
void FillItems(TAccountCombo* cbo);
// Login lists into a plain drop-down.
void FillLogins(QComboBox* cbo);
void FillReportLogins(QComboBox* cbo);
