/*
 * Wraps QSqlTableModel with manual submit, so edits wait in the model's cache until Post or
 * DeleteRow writes them inside a TransactionGuard. A filter without values goes to setFilter. A
 * filter with values is handled by select and selectStatement: they first run an empty select,
 * then a prepared statement with the values bound. m_editRow, m_inserted and m_keyMove hold the
 * state of one edit and are cleared together by EndEdit. OpenTable adds a silent repair of damaged
 * tables around Open.
 */
#include "data/Table.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/DataEvents.h"
#include "data/DbFile.h"
#include "data/Engine.h"
#include "data/Repair.h"
#include "data/Sql.h"
#include "settings/Localizer.h"

TTable::TTable(const QString& tableName, QSqlDatabase db, QObject* parent)
    : QSqlTableModel(parent, db), m_name(tableName)
{
    // m_name keeps the plain name given, which is used in error texts and for RepairTable. The
    // model itself uses the engine's form of the name.
    setTable(Engine::TableName(db, tableName));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

void TTable::Open()
{
    // clear() empties the model's table name, so it is set again before selecting.
    if (tableName().isEmpty())
        setTable(Engine::TableName(database(), m_name));
    ApplyFilter();
    if (!select())
        ThrowSqlError(lastError(), m_name);
    // select() reads ahead; a damaged page met there leaves its error on the query only.
    const QSqlError ahead = query().lastError();
    if (ahead.isValid()) {
        // The rows that were read are dropped and the name is restored, so m_active stays false
        // and the table can be opened again.
        clear();
        setTable(Engine::TableName(database(), m_name));
        ThrowSqlError(ahead, m_name);
    }
    // Each Open forgets the earlier error, so fetchMore signals the first error of this opening.
    m_fetchError = QSqlError();
    m_active = true;
}

void TTable::Close()
{
    clear();
    setTable(Engine::TableName(database(), m_name));
    m_active = false;
}

void TTable::SetFilterText(const QString& text, const QVariantList& values)
{
    m_filterText = text;
    m_filterValues = values;
    // While the table is closed or unfiltered, the text is only stored; ApplyFilter uses it at the
    // next Open.
    if (m_active && m_filtered)
        ApplyFilter(), select();
}

void TTable::SetFiltered(bool on)
{
    m_filtered = on;
    if (m_active)
        ApplyFilter(), select();
}

void TTable::fetchMore(const QModelIndex& parent)
{
    QSqlTableModel::fetchMore(parent);
    const QSqlError err = query().lastError();
    // Only the first error is signalled, until the next Open resets m_fetchError.
    if (err.isValid() && !m_fetchError.isValid()) {
        m_fetchError = err;
        emit fetchFailed(err.databaseText().isEmpty() ? err.text() : err.databaseText());
    }
}

// A filter with values is added by selectStatement, which the model never sees as its own filter.
void TTable::ApplyFilter() { setFilter(m_filtered && m_filterValues.isEmpty() ? m_filterText : QString()); }

QString TTable::selectStatement() const
{
    QString sql = QSqlTableModel::selectStatement();
    // Only a filter that has values changes the statement.
    if (!BoundFilter() || sql.isEmpty())
        return sql;
    const QString order = orderByClause();
    // The ORDER BY clause is cut off so that the WHERE can go before it, then added back. For
    // example, "SELECT ... FROM T ORDER BY Name" becomes "SELECT ... FROM T WHERE (x = ?) ORDER BY
    // Name".
    if (!order.isEmpty() && sql.endsWith(order))
        sql.chop(order.size());
    sql = sql.trimmed() + QStringLiteral(" WHERE ") +
          (m_readNothing ? QStringLiteral("1 = 0") : QLatin1Char('(') + m_filterText + QLatin1Char(')'));
    return order.isEmpty() ? sql : sql + QLatin1Char(' ') + order;
}

bool TTable::select()
{
    if (!BoundFilter())
        return QSqlTableModel::select();
    // The model runs its own statement unprepared. Given one that reads no row, it empties its
    // rows and its cache of edits; the rows then come from the bound statement.
    m_readNothing = true;
    const bool emptied = QSqlTableModel::select();
    m_readNothing = false;
    // If the emptying select failed, the model's own lastError explains why.
    if (!emptied)
        return false;
    QSqlQuery q(database());
    // The values are bound in the order of the "?" places. A failed prepare or exec leaves q
    // inactive, so ok is false.
    if (q.prepare(selectStatement())) {
        for (const QVariant& v : m_filterValues)
            q.addBindValue(v);
        q.exec();
    }
    const bool ok = q.isActive();
    beginResetModel();
    // The bound query replaces the model's one between the reset calls, so views read the rows
    // again.
    QSqlQueryModel::setQuery(std::move(q));
    endResetModel();
    return ok && !lastError().isValid();
}

bool OpenTable(TTable* table)
{
    const bool wasClosed = !table->Active();
    // A table that is already open is left as it is and gives false.
    if (!wasClosed)
        return false;
    // The listener hears nothing of damage met here, because this function repairs it itself.
    const DamageRepairedByCaller silent;
    try {
        table->Open();
    } catch (const DbError& e) {
        if (!IsCorruptError(e)) {
            TellProblem(e.message(), Translate(QStringLiteral("Error")), true);
            // wasClosed is true here, so the caller learns that the table was closed, even though
            // it stays closed.
            return wasClosed;
        }
        // Damage is repaired silently; a repair that fails reaches the caller.
        table->Close();
        RepairTable(table->database(), table->Name());
        // This Open runs outside the try, so a DbError from it, or from RepairTable, reaches the
        // caller.
        table->Open();
    }
    return wasClosed;
}

QVariant TTable::Value(int row, const QString& column) const
{
    const int col = fieldIndex(column);
    // An unknown column name gives an invalid QVariant, not an error.
    return col < 0 ? QVariant() : QSqlTableModel::data(index(row, col), Qt::EditRole);
}

bool TTable::SetValue(int row, const QString& column, const QVariant& value)
{
    const int col = fieldIndex(column);
    return col >= 0 && setData(index(row, col), value, Qt::EditRole);
}

bool TTable::Edit(int row)
{
    // Asking again for the row already being edited calls no hooks.
    if (m_editRow == row)
        return true;
    if (row < 0 || row >= rowCount())
        return false;
    // Moving to another row posts the one being edited, as a grid does when it leaves a row.
    if (m_editRow >= 0 && !Post())
        return false;
    if (BeforeEdit && !BeforeEdit(row))
        return false;
    m_editRow = row;
    if (AfterEdit)
        AfterEdit(row);
    return true;
}

int TTable::Append()
{
    // Unlike Edit, a pending edit is dropped here and not posted.
    if (m_editRow >= 0)
        Cancel();
    if (BeforeInsert)
        BeforeInsert();
    const int row = rowCount();
    insertRow(row);
    // Marking the row keeps the key rule away from it and lets Inserting report it.
    m_inserted.insert(row);
    m_editRow = row;
    return row;
}

bool TTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || ReadOnly)
        return role == Qt::EditRole ? false : QSqlTableModel::setData(index, value, role);
    const int row = index.row();
    if (!Edit(row))
        return false;
    // Asked as the key changes; the linked rows move with the post, in its transaction.
    if (KeyChanged && !m_inserted.contains(row) && !KeyColumn.isEmpty() && index.column() == fieldIndex(KeyColumn)) {
        const QVariant old = QSqlTableModel::data(index, Qt::EditRole);
        if (old.toString() != value.toString()) {
            const QVariant stored = m_keyMove ? m_keyMove->first : old;
            if (KeyChanged(old, value) && stored.toString() != value.toString())
                m_keyMove = std::make_pair(stored, value);
            else
                m_keyMove.reset();
        }
    }
    return QSqlTableModel::setData(index, value, role);
}

QVariant TTable::data(const QModelIndex& index, int role) const
{
    const QVariant v = QSqlTableModel::data(index, role);
    // Only DisplayRole passes through DisplayText. EditRole and Value still give the stored value.
    if (role == Qt::DisplayRole && DisplayText)
        return DisplayText(index.column(), v);
    return v;
}

bool TTable::Post()
{
    // With nothing in edit, Post does nothing and succeeds.
    if (m_editRow < 0)
        return true;
    if (BeforePost && !BeforePost(m_editRow))
        return false;
    QStringList carried;
    {
        TransactionGuard tx(database());
        // CarryKey runs before submitAll in the same transaction. If submitAll throws, the guard
        // rolls both back and EndEdit is skipped, so the row stays in edit.
        if (m_keyMove && CarryKey)
            carried = CarryKey(m_keyMove->first, m_keyMove->second);
        if (!submitAll())
            ThrowSqlError(lastError(), m_name);
        tx.Commit();
    }
    // The edit state is cleared only after the commit, and the changed tables are announced after
    // the transaction has closed.
    EndEdit();
    for (const QString& table : carried)
        NotifyDataChanged(table);
    if (AfterPost)
        AfterPost();
    return true;
}

void TTable::Cancel()
{
    // revertAll drops every cached change, including an appended row.
    revertAll();
    EndEdit();
}

void TTable::EndEdit()
{
    m_keyMove.reset();
    m_editRow = -1;
    m_inserted.clear();
}

bool TTable::DeleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // The pending edit is cancelled, so submitAll writes only the removal.
    if (m_editRow >= 0)
        Cancel();
    if (BeforeDelete && !BeforeDelete(row))
        return false;
    TransactionGuard tx(database());
    if (!removeRow(row) || !submitAll()) {
        // The error is taken before revertAll and thrown after it. The row comes back in the
        // model, and the guard rolls back while the error propagates.
        const QSqlError err = lastError();
        revertAll();
        ThrowSqlError(err, m_name);
    }
    tx.Commit();
    return true;
}
