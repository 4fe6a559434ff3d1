#include "data/Table.h"

#include <QSqlError>

#include "base/Prompt.h"
#include "data/DbFile.h"
#include "data/Engine.h"
#include "data/Repair.h"
#include "data/Sql.h"
#include "settings/Localizer.h"

TTable::TTable(const QString& tableName, QSqlDatabase db, QObject* parent)
    : QSqlTableModel(parent, db), m_name(tableName)
{
    setTable(Engine::TableName(db, tableName));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

void TTable::Open()
{
    if (tableName().isEmpty())
        setTable(Engine::TableName(database(), m_name));
    ApplyFilter();
    if (!select())
        ThrowSqlError(lastError(), m_name);
    // select() reads ahead; a damaged page met there leaves its error on the query only.
    const QSqlError ahead = query().lastError();
    if (ahead.isValid()) {
        clear();
        setTable(Engine::TableName(database(), m_name));
        ThrowSqlError(ahead, m_name);
    }
    m_fetchError = QSqlError();
    m_active = true;
}

void TTable::Close()
{
    clear();
    setTable(Engine::TableName(database(), m_name));
    m_active = false;
}

void TTable::SetFilterText(const QString& text)
{
    m_filterText = text;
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
    if (err.isValid() && !m_fetchError.isValid()) {
        m_fetchError = err;
        emit fetchFailed(err.databaseText().isEmpty() ? err.text() : err.databaseText());
    }
}

void TTable::ApplyFilter() { setFilter(m_filtered ? m_filterText : QString()); }

bool OpenTable(TTable* table)
{
    const bool wasClosed = !table->Active();
    if (!wasClosed)
        return false;
    const DamageRepairedByCaller silent;
    try {
        table->Open();
    } catch (const DbError& e) {
        if (!IsCorruptError(e)) {
            ShowCaptionedBox(Translate(QStringLiteral("Error")), e.message(), MsgIcon::None);
            return wasClosed;
        }
        // Damage is repaired silently; a repair that fails reaches the caller.
        table->Close();
        RepairTable(table->database(), table->Name());
        table->Open();
    }
    return wasClosed;
}
