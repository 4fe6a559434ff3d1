#include "data/Table.h"

#include <QSqlError>

#include "app/Messages.h"
#include "data/Sql.h"

TTable::TTable(const QString& tableName, QSqlDatabase db, QObject* parent)
    : QSqlTableModel(parent, db), m_name(tableName)
{
    setTable(tableName);
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

void TTable::Open()
{
    if (tableName().isEmpty())
        setTable(m_name);
    ApplyFilter();
    if (!select())
        ThrowSqlError(lastError(), m_name);
    m_active = true;
}

void TTable::Close()
{
    clear();
    setTable(m_name);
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

void TTable::ApplyFilter() { setFilter(m_filtered ? m_filterText : QString()); }

bool OpenTable(TTable* table)
{
    const bool wasClosed = !table->Active();
    if (!wasClosed)
        return false;
    try {
        table->Open();
    } catch (const DbError& e) {
        ShowCaptionedBox(QStringLiteral("Error"), e.message(), MsgIcon::None);
    }
    return wasClosed;
}
