/*
 * Moves time records by building a WHERE clause and its bound values for each kind of move, then
 * handing both to TimeRecords::MoveArchived, whose boolean picks the direction. The date and ID
 * variants add the per-login filter for the source table. The invoice variant does not add it.
 */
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
    // Archive reads from TimeHist and writes to Archive; Unarchive swaps the two.
    return d == ArchiveDirection::Archive ? Tables{hist, archive} : Tables{archive, hist};
}

// The per-login filter the data module puts on the two tables.
void AddLoginFilter(const QString& table, QString* where, QVariantList* values)
{
    // With security off or at level 'A', no filter is added. Otherwise LoginID must equal the
    // current login, through Engine::EqualsNoCase on TimeHist and plain equality on Archive.
    if (!SecurityOn() || Config->SecurityLevel == QLatin1Char('A'))
        return;
    *where += QStringLiteral(" AND ") + (table == QLatin1String("TimeHist") ? Engine::EqualsNoCase(QStringLiteral("LoginID"))
                                                                             : QStringLiteral("LoginID = ?"));
    *values << Config->LoginID;
}

int Move(ArchiveDirection direction, const QString& where, const QVariantList& values)
{
    return TimeRecords::MoveArchived(direction == ArchiveDirection::Archive, where, values);
}

}  // namespace

int MoveTimeRecordsByDate(ArchiveDirection direction, const QDate& from, const QDate& to)
{
    QString where = QStringLiteral("StartTime >= ? AND StartTime < ?");
    // The upper bound is the start of the day after to, so the range is half-open: from day 1 to
    // day 3 covers StartTime from day 1 at 00:00 up to, but not including, day 4 at 00:00.
    QVariantList values{SQLDayStart(from), SQLDayStart(to.addDays(1))};
    AddLoginFilter(TablesFor(direction).source, &where, &values);
    return Move(direction, where, values);
}

int MoveTimeRecords(ArchiveDirection direction, const QList<qint64>& ids)
{
    // An empty list returns 0 without any query, which also keeps an empty IN () out of the SQL.
    if (ids.isEmpty())
        return 0;
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    // One placeholder per ID, so three IDs give ID IN (?,?,?), bound in list order ahead of any
    // login value appended after.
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
