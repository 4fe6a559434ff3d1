#include "upkeep/Archive.h"

#include <QStringList>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"

namespace {

struct Tables {
    QString source, destination;
};

Tables TablesFor(ArchiveDirection d)
{
    const QString hist = QStringLiteral("TimeHist"), archive = QStringLiteral("Archive");
    return d == ArchiveDirection::Archive ? Tables{hist, archive} : Tables{archive, hist};
}

QString MovedColumns()
{
    QStringList cols;
    for (const ColumnInfo& c : TableColumns(QStringLiteral("TimeHist")))
        if (!c.autoKey)
            cols << c.name;
    return cols.join(QStringLiteral(", "));
}

// The per-login filter the data module puts on the two tables.
void AddLoginFilter(const QString& table, QString* where, QVariantList* values)
{
    if (!SecurityOn() || Config->SecurityLevel == QLatin1Char('A'))
        return;
    *where += QStringLiteral(" AND ") + (table == QLatin1String("TimeHist") ? Engine::EqualsNoCase(QStringLiteral("LoginID"))
                                                                             : QStringLiteral("LoginID = ?"));
    *values << Config->LoginID;
}

int Move(ArchiveDirection direction, const QString& where, const QVariantList& values)
{
    const Tables t = TablesFor(direction);
    const QSqlDatabase db = DM->Db();
    const QString cols = MovedColumns();
    TransactionGuard tx(db);
    // SQLite's write lock already covers both tables; the server needs them held against
    // writers, or a row written between the copy and the delete would go without being copied.
    if (Engine::IsPostgres(db))
        ExecSql(db, QStringLiteral("LOCK TABLE TimeHist, Archive IN SHARE ROW EXCLUSIVE MODE"));
    ExecSqlList(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 ORDER BY ID")
                        .arg(t.destination, cols, t.source, where),
                values);
    const int moved = ExecSqlList(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.source, where), values)
                          .numRowsAffected();
    tx.Commit();
    NotifyDataChanged(t.source);
    NotifyDataChanged(t.destination);
    return moved;
}

}  // namespace

int MoveTimeRecordsByDate(ArchiveDirection direction, const QDate& from, const QDate& to)
{
    QString where = QStringLiteral("StartTime >= ? AND StartTime < ?");
    QVariantList values{SQLDayStart(from), SQLDayStart(to.addDays(1))};
    AddLoginFilter(TablesFor(direction).source, &where, &values);
    return Move(direction, where, values);
}

int MoveTimeRecords(ArchiveDirection direction, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return 0;
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    QString where = QStringLiteral("ID IN (%1)").arg(marks.join(QLatin1Char(',')));
    AddLoginFilter(TablesFor(direction).source, &where, &values);
    return Move(direction, where, values);
}

int MoveInvoiceToArchive(const QString& invoice)
{
    if (invoice.isEmpty())
        return 0;
    return Move(ArchiveDirection::Archive, QStringLiteral("Invoice = ?"), {invoice});
}
