#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

#include "data/Schema.h"

// A condition of a list's statement ("" for every row) with its values, bound in order.
struct SqlCondition {
    QString text;
    QVariantList values;
};

// The rows of one table for a read-only grid, read a page at a time as the grid scrolls: a list
// of a firm's whole history costs one page until someone scrolls through it. Pages follow on
// from the last row read (sort column, then key) instead of counting an offset, so a statement
// reads through an index what it shows and no more.
class TPagedList : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString name;     // the table's column
        QString caption;  // the header; the name when empty
        // The cell's text from the value Value() gives; by the column's kind when empty.
        std::function<QString(const QVariant&)> text = {};
        bool toolTip = false;  // the whole stored text as the cell's tooltip
    };

    // key: a column whose values are unique and never NULL. columns: empty for every column
    // of the table, headed by its name. Sorted by the key, ascending, until told otherwise.
    TPagedList(const QString& table, const QString& key, std::vector<Column> columns = {}, QObject* parent = nullptr);

    static constexpr int DefaultPageSize = 200;
    int PageSize = DefaultPageSize;

    // The rows the condition selects, its values bound; reads the first page. Throws DbError,
    // leaving the list empty.
    void Show(const SqlCondition& condition);
    void Show(const QString& condition, const QVariantList& values = {}) { Show(SqlCondition{condition, values}); }
    void Clear();
    // Reads the same rows again, as many as were read (so a view keeps its place). Throws DbError.
    void Refresh();
    const SqlCondition& Condition() const { return m_condition; }

    // Sorts by a column; ties (and, after the rows with a value, the rows without one) follow
    // the key in the same direction. Reads the first page again when rows are shown; a failed
    // read is reported by fetchFailed.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void SetSort(const QString& column, Qt::SortOrder order);
    int SortColumn() const { return m_sort; }
    Qt::SortOrder SortOrder() const { return m_order; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    // A column's value by name: texts (stamps, dates and numbers with a fraction too) as
    // stored, booleans as bool, whole numbers as qlonglong, invalid for NULL.
    QVariant Value(int row, const QString& column) const;
    // The row read so far whose column equals value; -1 when none.
    int LoadedRow(const QString& column, const QVariant& value) const;
    // The same, reading further pages until it is found. Throws DbError.
    int FindRow(const QString& column, const QVariant& value);

    // A stored value as a grid shows it: dates and times in the user's format, amounts with two
    // decimals in the locale's figures.
    static QString DisplayText(ColumnKind kind, const QVariant& stored);

signals:
    // A page read while scrolling or sorting failed; the list stops there.
    void fetchFailed(const QString& message);

private:
    struct Selected {
        Column column;
        ColumnKind kind = ColumnKind::Text;
    };
    using Row = std::vector<QVariant>;
    int IndexOf(const QString& column) const;
    void ReadFirst(int rows);
    void Read(int rows);

    QString m_table;
    std::vector<Selected> m_select;  // the shown columns, then the key when it is not one of them
    int m_shown = 0;
    int m_key = 0, m_sort = 0;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    SqlCondition m_condition;
    bool m_active = false;
    std::vector<Row> m_rows;
    bool m_more = false;
};
