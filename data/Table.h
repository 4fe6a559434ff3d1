#pragma once
#include <QSqlError>
#include <QSqlTableModel>
#include <QSet>
#include <functional>
#include <optional>
#include <utility>

// One table's data object: the model grids and record windows use. It carries the
// filter, the sort order, the read-only flag and the hooks the rename and delete rules use.
class TTable : public QSqlTableModel {
    Q_OBJECT
public:
    TTable(const QString& tableName, QSqlDatabase db, QObject* parent = nullptr);

    const QString& Name() const { return m_name; }
    bool Active() const { return m_active; }
    void Open();   // selects the rows; throws DbError on failure
    void Close();  // drops the rows

    // Filter text applies only while Filtered is on (as the login filter wants). Its "?" places
    // take the values in order, bound to the statement, never written into its text.
    void SetFilterText(const QString& text, const QVariantList& values = {});
    const QString& FilterText() const { return m_filterText; }
    const QVariantList& FilterValues() const { return m_filterValues; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }

    bool ReadOnly = false;
    // The key column whose change fires KeyChanged (empty: none).
    QString KeyColumn;
    // A false return cancels the edit, post or delete silently; a thrown DbError goes on.
    std::function<bool(int row)> BeforeEdit;
    std::function<void(int row)> AfterEdit;
    std::function<void()> BeforeInsert;
    std::function<bool(int row)> BeforePost;
    std::function<void()> AfterPost;
    std::function<bool(int row)> BeforeDelete;
    // A stored row's key changed: true when the linked rows are to follow it (asked here).
    std::function<bool(const QVariant& oldKey, const QVariant& newKey)> KeyChanged;
    // Moves the linked rows to the new key inside the post's transaction, so the parent row and
    // its links commit together or not at all; the tables it changed.
    std::function<QStringList(const QVariant& oldKey, const QVariant& newKey)> CarryKey;
    // What a grid shows for a column's value (the stored value stays whole).
    std::function<QVariant(int column, const QVariant& value)> DisplayText;

    // Puts a stored row into edit mode; false when BeforeEdit refused it.
    bool Edit(int row);
    // Appends a new row in insert mode; its row number.
    int Append();
    // Writes the row being edited or inserted in one transaction, with the linked rows of a
    // changed key; false when BeforePost refused it. Throws DbError when the write fails (the
    // row stays in edit, nothing is written).
    bool Post();
    // Drops the pending edit or insert.
    void Cancel();
    // Deletes a stored row in one transaction, after BeforeDelete; false when refused.
    // Throws DbError when the rule or the write fails, leaving the row in place.
    bool DeleteRow(int row);
    bool Editing() const { return m_editRow >= 0; }
    bool Inserting(int row) const { return m_inserted.contains(row); }
    // A column's value by name, pending changes included.
    QVariant Value(int row, const QString& column) const;
    // Sets a column by name through setData, so the edit and key rules fire.
    bool SetValue(int row, const QString& column, const QVariant& value);

    bool select() override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Rows fetched after Open (while a grid scrolls) can still meet a damaged page; the
    // first such error is kept here and signalled, since the model itself drops it.
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    const QSqlError& FetchError() const { return m_fetchError; }

signals:
    void fetchFailed(const QString& message);

protected:
    QString selectStatement() const override;

private:
    void ApplyFilter();
    bool BoundFilter() const { return m_filtered && !m_filterValues.isEmpty(); }
    QString m_name;
    QString m_filterText;
    QVariantList m_filterValues;
    bool m_readNothing = false;  // the statement of the emptying select
    bool m_filtered = false;
    bool m_active = false;
    QSqlError m_fetchError;
    int m_editRow = -1;      // the row in edit or insert mode
    QSet<int> m_inserted;    // rows appended and not yet posted
    // The stored key and the key the linked rows follow at the next post, when agreed to.
    std::optional<std::pair<QVariant, QVariant>> m_keyMove;
    void EndEdit();
};

// Opens a table object; true when it was closed before the call. A table SQLite reports
// damaged is repaired and opened again (a failed repair throws DbError); any other error
// shows the "Error" box and leaves the table closed.
bool OpenTable(TTable* table);
