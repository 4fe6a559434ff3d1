#pragma once
#include <QSqlError>
#include <QSqlTableModel>
#include <functional>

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

    // Filter text applies only while Filtered is on (as the login filter wants).
    void SetFilterText(const QString& text);
    const QString& FilterText() const { return m_filterText; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }

    bool ReadOnly = false;
    std::function<bool(int row)> BeforeEdit;
    std::function<bool(int row)> BeforePost;
    std::function<bool(int row)> BeforeDelete;
    std::function<void(const QString& oldKey, const QString& newKey)> KeyChanged;

    // Rows fetched after Open (while a grid scrolls) can still meet a damaged page; the
    // first such error is kept here and signalled, since the model itself drops it.
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    const QSqlError& FetchError() const { return m_fetchError; }

signals:
    void fetchFailed(const QString& message);

private:
    void ApplyFilter();
    QString m_name;
    QString m_filterText;
    bool m_filtered = false;
    bool m_active = false;
    QSqlError m_fetchError;
};

// Opens a table object; true when it was closed before the call. A table SQLite reports
// damaged is repaired and opened again (a failed repair throws DbError); any other error
// shows the "Error" box and leaves the table closed.
bool OpenTable(TTable* table);
