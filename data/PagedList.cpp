/*
 * A read-only table model that loads one table's rows a page at a time by keyset paging: each page
 * continues after the last loaded row's sort value and key instead of skipping an offset. The
 * constructor fixes the selected columns and their kinds from the stored schema, adding the key as
 * a hidden trailing column when it is not shown. Show stores a condition and reads the first page;
 * fetchMore adds pages while m_more says the last read filled its limit; sort, Refresh and Clear
 * start over. Rows hold values already normalised by kind (bool, qlonglong or stored text), which
 * data formats through DisplayText or a column's own text function.
 */
#include "data/PagedList.h"

#include <QDate>
#include <QTime>
#include <QLocale>
#include <QSqlQuery>
#include <QStringList>

#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "settings/Config.h"

TPagedList::TPagedList(const QString& table, const QString& key, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
    const std::vector<ColumnInfo> stored = TableColumns(table);
    // Kinds come from the schema by case-blind name; a name the table lacks counts as Text.
    const auto kindOf = [&stored](const QString& name) {
        for (const ColumnInfo& c : stored)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c.kind;
        return ColumnKind::Text;
    };
    if (columns.empty())
        for (const ColumnInfo& c : stored)
            columns.push_back({c.name});
    for (Column& c : columns) {
        const ColumnKind kind = kindOf(c.name);
        m_select.push_back({std::move(c), kind});
    }
    // Only the first m_shown columns reach the grid; a key appended after them stays hidden but is
    // still read, so pages can continue from it.
    m_shown = int(m_select.size());
    m_key = IndexOf(key);
    if (m_key < 0) {
        m_select.push_back({{key}, kindOf(key)});
        m_key = int(m_select.size()) - 1;
    }
    m_sort = m_key;
}

int TPagedList::IndexOf(const QString& column) const
{
    for (size_t i = 0; i < m_select.size(); ++i)
        if (m_select[i].column.name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TPagedList::Show(const SqlCondition& condition)
{
    m_condition = condition;
    m_active = true;
    // ReadFirst empties the rows before reading, so a read that throws leaves the list empty.
    ReadFirst(PageSize);
}

void TPagedList::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_condition = {};
    m_active = false;
    m_more = false;
    endResetModel();
}

void TPagedList::Refresh()
{
    if (m_active)
        ReadFirst(std::max<int>(PageSize, int(m_rows.size())));
}

void TPagedList::ReadFirst(int rows)
{
    // Read continues from m_rows.back(), so emptying the rows makes it start from the top.
    beginResetModel();
    m_rows.clear();
    m_more = false;
    endResetModel();
    Read(rows);
}

void TPagedList::SetSort(const QString& column, Qt::SortOrder order)
{
    const int i = IndexOf(column);
    // Only sets the order; an unknown name falls back to the key, and the next Show or Refresh
    // reads with it.
    m_sort = i >= 0 ? i : m_key;
    m_order = order;
}

void TPagedList::sort(int column, Qt::SortOrder order)
{
    // Only shown columns can be sorted; asking for the current order again reads nothing.
    if (column < 0 || column >= m_shown || (column == m_sort && order == m_order))
        return;
    m_sort = column;
    m_order = order;
    if (!m_active)
        return;
    try {
        ReadFirst(PageSize);
    } catch (const DbError& e) {
        emit fetchFailed(e.message());
    }
}

void TPagedList::Read(int limit)
{
    const QSqlDatabase db = DM->Db();
    QStringList select;
    for (const Selected& s : m_select)
        select << (s.kind == ColumnKind::Timestamp ? Engine::TimestampText(db, s.column.name)
                   : s.kind == ColumnKind::Date    ? Engine::DateText(db, s.column.name)
                                                   : s.column.name);
    const QString head = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), m_table);
    const bool down = m_order == Qt::DescendingOrder;
    const QString past = down ? QStringLiteral("<") : QStringLiteral(">");
    const QString direction = down ? QStringLiteral(" DESC") : QString();
    const QString key = m_select[size_t(m_key)].column.name;
    const QString by = m_select[size_t(m_sort)].column.name;
    // The row each page continues after; null for the first page.
    const Row* last = m_rows.empty() ? nullptr : &m_rows.back();

    std::vector<Row> page;
    // May run twice per page, so each call asks only for the rows the page still lacks. The list's
    // condition is parenthesised so an OR inside it cannot swallow the continuation.
    const auto run = [&](const QString& where, const QVariantList& values, const QString& order) {
        QString condition = m_condition.text.isEmpty() ? QString() : QStringLiteral("(%1)").arg(m_condition.text);
        if (!where.isEmpty())
            condition = AddAnd(condition, where);
        QVariantList bound = m_condition.values;
        bound << values;
        // The limit written out: the planner weighs an index that serves the order against a
        // sort of the whole table by it, which a bound limit hides.
        QSqlQuery q = ExecSqlList(db,
                                  head + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) +
                                      QStringLiteral(" ORDER BY ") + order +
                                      QStringLiteral(" LIMIT %1").arg(limit - int(page.size())),
                                  bound);
        while (q.next()) {
            Row row(m_select.size());
            for (size_t i = 0; i < m_select.size(); ++i) {
                const QVariant v = q.value(int(i));
                // NULL stays an invalid QVariant; the paging below tests isValid to know a row
                // lies in the group without a sort value.
                if (v.isNull())
                    continue;
                switch (m_select[i].kind) {
                case ColumnKind::Boolean: row[i] = v.toBool(); break;
                case ColumnKind::Integer: row[i] = v.toLongLong(); break;
                default: row[i] = Engine::StoredText(v);
                }
            }
            page.push_back(std::move(row));
        }
    };

    if (m_sort == m_key) {
        if (last)
            run(key + past + QLatin1Char('?'), {(*last)[size_t(m_key)]}, key + direction);
        else
            run({}, {}, key + direction);
    } else {
        // Rows with a value in the sort column first, through the column's index where it has
        // one; those without follow in key order. Both engines agree on that, whatever their
        // own place for NULLs.
        const bool withValue = !last || (*last)[size_t(m_sort)].isValid();
        if (withValue) {
            if (last) {
                const QVariant at = (*last)[size_t(m_sort)];
                // Ascending by Name after ("Smith", 42) gives "Name>=? AND (Name>? OR Id>?)" bound
                // to Smith, Smith and 42: later names, or Smith with a larger key. The leading
                // "Name>=?" lets an index on the column bound the range.
                run(QStringLiteral("%1%2=? AND (%1%2? OR %3%2?)").arg(by, past, key), {at, at, (*last)[size_t(m_key)]},
                    by + direction + QStringLiteral(", ") + key + direction);
            } else {
                run(by + QStringLiteral(" IS NOT NULL"), {}, by + direction + QStringLiteral(", ") + key + direction);
            }
        }
        if (int(page.size()) < limit) {
            // A last row without a value means paging is already inside the NULL group, so it
            // continues by key; otherwise that group is read from its start.
            if (last && !withValue)
                run(by + QStringLiteral(" IS NULL AND ") + key + past + QLatin1Char('?'), {(*last)[size_t(m_key)]},
                    key + direction);
            else
                run(by + QStringLiteral(" IS NULL"), {}, key + direction);
        }
    }

    // A full page means more rows may follow; when the total is an exact multiple, one extra read
    // finds nothing.
    m_more = int(page.size()) == limit;
    if (page.empty())
        return;
    // Rows are inserted, not reset, so the view keeps its scroll position.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    for (Row& row : page)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

int TPagedList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TPagedList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

QVariant TPagedList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= m_shown)
        return {};
    const QVariant& v = m_rows[size_t(index.row())][size_t(index.column())];
    const Selected& s = m_select[size_t(index.column())];
    // Yes and no as check marks, never as "true" or "false".
    if (s.kind == ColumnKind::Boolean && !s.column.text) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::ToolTipRole && s.column.toolTip)
        return v.toString();
    if (role == Qt::TextAlignmentRole && (s.kind == ColumnKind::Float || s.kind == ColumnKind::Integer) && !s.column.text)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (s.column.text)
        return s.column.text(v);
    // NULL shows as empty unless the column's text function says otherwise.
    return v.isValid() ? DisplayText(s.kind, v) : QString();
}

QString TPagedList::DisplayText(ColumnKind kind, const QVariant& v)
{
    const QLocale loc;
    // The configured short date format wins when set; otherwise the locale's.
    const QString dayFormat = Config && !Config->ShortDateFormat.isEmpty() ? Config->ShortDateFormat
                                                                         : loc.dateFormat(QLocale::ShortFormat);
    switch (kind) {
    case ColumnKind::Date: {
        // The zero date stands for "no date".
        if (v.toString() == QLatin1String("1899-12-30"))
            return {};
        // Only the first ten characters are parsed, so a date followed by a time still reads; text
        // that does not parse is shown as stored.
        const QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(dayFormat) : v.toString();
    }
    case ColumnKind::Timestamp: {
        // Day and time apart: a stored time the local clock skipped still shows as stored.
        const QString text = v.toString().trimmed();
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        // Tried with milliseconds first, then without, so "08:15:00" reads too.
        QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss.zzz"));
        if (!time.isValid())
            time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        if (!day.isValid() || !time.isValid())
            return text;
        return day.toString(dayFormat) + QLatin1Char(' ') + loc.toString(time, QLocale::ShortFormat);
    }
    case ColumnKind::Float: {
        bool ok = false;
        const double x = v.toString().toDouble(&ok);
        // Float values arrive as text: "1234.5" shows as "1,234.50" in an English locale;
        // unparseable text shows as stored.
        return ok ? loc.toString(x, 'f', 2) : v.toString();
    }
    default:
        return v.toString();
    }
}

QVariant TPagedList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_shown)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& c = m_select[size_t(section)].column;
    return c.caption.isEmpty() ? c.name : c.caption;
}

bool TPagedList::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void TPagedList::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more)
        return;
    try {
        Read(PageSize);
    } catch (const DbError& e) {
        // Stops paging so the view does not keep retrying a read that fails.
        m_more = false;
        emit fetchFailed(e.message());
    }
}

QVariant TPagedList::Value(int row, const QString& column) const
{
    // Finds the key by name even when it is a hidden column.
    const int i = IndexOf(column);
    if (row < 0 || row >= int(m_rows.size()) || i < 0)
        return {};
    return m_rows[size_t(row)][size_t(i)];
}

int TPagedList::LoadedRow(const QString& column, const QVariant& value) const
{
    const int i = IndexOf(column);
    if (i < 0)
        return -1;
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r][size_t(i)] == value)
            return int(r);
    return -1;
}

int TPagedList::FindRow(const QString& column, const QVariant& value)
{
    const int i = IndexOf(column);
    if (i < 0)
        return -1;
    for (int row = 0;; ++row) {
        if (row >= int(m_rows.size())) {
            if (!m_more)
                return -1;
            // Each pass reads one more page; it stops when no page is left or a read adds no rows.
            Read(PageSize);
            if (row >= int(m_rows.size()))
                return -1;
        }
        if (m_rows[size_t(row)][size_t(i)] == value)
            return row;
    }
}
