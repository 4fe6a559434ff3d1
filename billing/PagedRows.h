#pragma once
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "data/Schema.h"

// A table's rows for a read-only grid, in key order, a page at a time as the grid scrolls:
// a list of a firm's whole history costs one page until someone scrolls through it.
class TPagedRows : public QAbstractTableModel {
    Q_OBJECT
public:
    // key: a column whose values are unique and never NULL among the rows shown.
    TPagedRows(const QString& table, const QString& key, QObject* parent = nullptr);

    // The rows the condition selects ("" every row), its values bound; loads the first page.
    // Throws DbError, leaving the list empty.
    void Show(const QString& condition, const QVariantList& values = {});
    void Clear();
    // Shows the same rows again, as many pages as were loaded.
    void Refresh();
    const QString& Condition() const { return m_condition; }
    const QVariantList& ConditionValues() const { return m_values; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A stored value as the grid shows it: dates and times in the user's format, amounts with two
    // decimals in the locale's figures.
    static QString DisplayText(ColumnKind kind, const QVariant& stored);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    // A column's value by name: texts as stored, booleans as bool, empty for NULL.
    QVariant Value(int row, const QString& column) const;
    // The loaded row whose column equals value, loading further pages until found; -1 when none.
    int FindRow(const QString& column, const QVariant& value);

    static constexpr int PageSize = 200;

signals:
    // A page fetched while scrolling failed; the list stops there.
    void fetchFailed(const QString& message);

private:
    void FetchPage(int rows);
    QString m_table, m_key;
    std::vector<ColumnInfo> m_columns;
    int m_keyColumn = 0;
    QString m_condition;
    QVariantList m_values;
    std::vector<std::vector<QVariant>> m_rows;
    bool m_more = false;
};
