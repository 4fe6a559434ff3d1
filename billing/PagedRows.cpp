/*
 * Shows one table as a read-only model that loads rows a page at a time in key order, for a grid
 * that scrolls. Show sets a condition and its values and reads the first page; fetchMore, Refresh
 * and FindRow read further through FetchPage, which continues after the last key read. Values are
 * stored by column kind and turned into text only in data, through DisplayText. m_more records
 * whether the last page came back full.
 */
#include "billing/PagedRows.h"

#include <QLocale>
#include <QSqlQuery>
#include <QStringList>

#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Config.h"

TPagedRows::TPagedRows(const QString& table, const QString& key, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_key(key), m_columns(TableColumns(table))
{
    // The name match ignores case; if several columns match, the last one wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(key, Qt::CaseInsensitive) == 0)
            m_keyColumn = int(i);
}

void TPagedRows::Show(const QString& condition, const QVariantList& values)
{
    // The reset drops the old rows from the view first; the first page then arrives as an insert.
    beginResetModel();
    m_rows.clear();
    m_condition = condition;
    m_values = values;
    m_more = false;
    endResetModel();
    FetchPage(PageSize);
}

void TPagedRows::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_condition.clear();
    m_values.clear();
    m_more = false;
    endResetModel();
}

void TPagedRows::Refresh()
{
    // Reloads as many rows as were loaded, at least one page, in one query. After three pages the
    // limit is 3 × PageSize.
    const int loaded = std::max<int>(PageSize, int(m_rows.size()));
    beginResetModel();
    m_rows.clear();
    m_more = false;
    endResetModel();
    FetchPage(loaded);
}

void TPagedRows::FetchPage(int rows)
{
    const QSqlDatabase db = DM->Db();
    QStringList select;
    // Timestamp and date columns are selected as text through Engine, and DisplayText parses them
    // later.
    for (const ColumnInfo& c : m_columns)
        select << (c.kind == ColumnKind::Timestamp ? Engine::TimestampText(db, c.name)
                   : c.kind == ColumnKind::Date    ? Engine::DateText(db, c.name)
                                                   : c.name);
    QString condition = m_condition;
    QVariantList values = m_values;
    // The parentheses keep an OR inside the condition from escaping the key test: "A OR B" becomes
    // "(A OR B)" joined to "key > ?". Rows are ordered by the key alone, so rows sharing a key
    // value with the last row read are skipped.
    if (!m_rows.empty()) {
        // The next page starts after the last key read: no offset to count through.
        condition = AddAnd(condition.isEmpty() ? QString() : QStringLiteral("(%1)").arg(condition),
                           m_key + QStringLiteral(" > ?"));
        values << m_rows.back()[size_t(m_keyColumn)];
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), m_table);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(m_key).arg(rows);
    QSqlQuery q = ExecSqlList(db, sql, values);
    std::vector<std::vector<QVariant>> page;
    while (q.next()) {
        std::vector<QVariant> row(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const QVariant v = q.value(int(i));
            // A NULL leaves an invalid QVariant, which data shows as empty and Value returns as it
            // is.
            if (v.isNull())
                continue;
            switch (m_columns[i].kind) {
            case ColumnKind::Boolean: row[i] = v.toBool(); break;
            case ColumnKind::Integer: row[i] = v.toLongLong(); break;
            default: row[i] = Engine::StoredText(v);
            }
        }
        page.push_back(std::move(row));
    }
    // A page that ends exactly at the last row still sets m_more; the next fetch returns nothing
    // and clears it.
    m_more = int(page.size()) == rows;
    if (page.empty())
        return;
    // With 100 rows loaded and 50 new, this inserts rows 100 to 149.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    for (auto& row : page)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

int TPagedRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TPagedRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TPagedRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const QVariant& v = m_rows[size_t(index.row())][size_t(index.column())];
    const ColumnKind kind = m_columns[size_t(index.column())].kind;
    // Yes and no as check marks, never as "true" or "false".
    if (kind == ColumnKind::Boolean) {
        // A NULL boolean shows as unchecked.
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::TextAlignmentRole && (kind == ColumnKind::Float || kind == ColumnKind::Integer))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !v.isValid())
        return {};
    return DisplayText(kind, v);
}

QString TPagedRows::DisplayText(ColumnKind kind, const QVariant& v)
{
    const QLocale loc;
    // Config is checked for null; without it, or without a format, the locale's short date format
    // is used.
    const QString dayFormat = Config && !Config->ShortDateFormat.isEmpty() ? Config->ShortDateFormat
                                                                         : loc.dateFormat(QLocale::ShortFormat);
    switch (kind) {
    case ColumnKind::Date: {
        // The zero date stands for "no date".
        if (v.toString() == QLatin1String("1899-12-30"))
            return {};
        // The first ten characters are the date part; text that does not parse is shown as stored.
        const QDate d = SQLTextToDate(v.toString().left(10));
        return d.isValid() ? d.toString(dayFormat) : v.toString();
    }
    case ColumnKind::Timestamp: {
        const QDateTime t = SQLTextToTimestamp(v.toString());
        if (!t.isValid())
            return v.toString();
        return t.date().toString(dayFormat) + QLatin1Char(' ') + loc.toString(t.time(), QLocale::ShortFormat);
    }
    case ColumnKind::Float: {
        bool ok = false;
        // The stored text "12.5" shows as "12.50" in an English locale.
        const double x = v.toString().toDouble(&ok);
        return ok ? loc.toString(x, 'f', 2) : v.toString();
    }
    default:
        return v.toString();
    }
}

QVariant TPagedRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns[size_t(section)].name;
}

bool TPagedRows::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void TPagedRows::fetchMore(const QModelIndex& parent)
{
    // A DbError stops further fetching and is reported through fetchFailed rather than thrown into
    // the view.
    if (parent.isValid() || !m_more)
        return;
    try {
        FetchPage(PageSize);
    } catch (const DbError& e) {
        m_more = false;
        emit fetchFailed(e.message());
    }
}

QVariant TPagedRows::Value(int row, const QString& column) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return m_rows[size_t(row)][i];
    return {};
}

// Walks the loaded rows in order and reads further pages as needed, so a search that finds nothing
// can load the whole selection.
int TPagedRows::FindRow(const QString& column, const QVariant& value)
{
    for (int row = 0;; ++row) {
        if (row >= int(m_rows.size())) {
            if (!m_more)
                return -1;
            FetchPage(PageSize);
            // A fetch that adds no rows ends the search.
            if (row >= int(m_rows.size()))
                return -1;
        }
        if (Value(row, column) == value)
            return row;
    }
}
