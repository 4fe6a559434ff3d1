/*
 * Reads time records and presence rows back through DM's connection for tests to compare. Read
 * builds one SELECT of fixed TimeHist columns from an optional WHERE fragment, bound values and an
 * ORDER BY. Its text columns are converted through Engine::StoredText. The public readers only
 * choose condition and order. ReadTimeRow and OneOpenRecord report problems as gtest failures.
 */
#include "StoredRows.h"

#include <QSqlQuery>

#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"

namespace {
QString Text(const QVariant& v)
{
    // NULL stays a null QString, and a non-null value whose stored text is null becomes an empty
    // non-null one, so the two stay distinct.
    if (v.isNull())
        return {};
    const QString s = Engine::StoredText(v);
    return s.isNull() ? QString(QLatin1String("")) : s;
}

// NULL becomes an invalid QVariant. Any other value becomes its stored text.
QVariant Stored(const QVariant& v) { return v.isNull() ? QVariant() : QVariant(Engine::StoredText(v)); }

std::vector<TimeRow> Read(const QString& condition, const QVariantList& values, const QString& order)
{
    std::vector<TimeRow> rows;
    QSqlQuery q = ExecSqlList(DM->Db(),
                              QStringLiteral("SELECT ID,LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,Item,"
                                             "NumItems,Comments,Printed,BillingType FROM TimeHist") +
                                  condition + QStringLiteral(" ORDER BY ") + order,
                              values);
    // NumItems, Comments and Printed stay raw variants. BillingType goes through toInt, so a NULL
    // reads as 0.
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), Text(q.value(1)), Text(q.value(2)), Text(q.value(3)),
                        Text(q.value(4)), Text(q.value(5)), Text(q.value(6)), Text(q.value(7)), q.value(8), q.value(9),
                        q.value(10), q.value(11).toInt()});
    return rows;
}

std::vector<TimeRow> ByState(const char* state, const QString& login)
{
    // The state fragment comes only from the two callers below, never from test data. Only the
    // login is bound.
    QString condition = QStringLiteral(" WHERE EndTime ") + QLatin1String(state);
    QVariantList values;
    if (!login.isEmpty()) {
        condition += QStringLiteral(" AND LoginID=?");
        values << login;
    }
    return Read(condition, values, QStringLiteral("ID"));
}
}  // namespace

std::vector<TimeRow> ReadTimeRows(TimeRowOrder order)
{
    // ByStart breaks ties on ID, so records with equal starts keep a fixed order.
    return Read({}, {}, order == TimeRowOrder::ByStart ? QStringLiteral("StartTime, ID") : QStringLiteral("ID"));
}

std::vector<TimeRow> OpenTimeRows(const QString& login) { return ByState("IS NULL", login); }

std::vector<TimeRow> ClosedTimeRows(const QString& login) { return ByState("IS NOT NULL", login); }

TimeRow ReadTimeRow(qint64 id)
{
    std::vector<TimeRow> rows = Read(QStringLiteral(" WHERE ID=?"), {id}, QStringLiteral("ID"));
    if (rows.empty()) {
        // A non-fatal failure: the test goes on with a default row whose id is -1.
        ADD_FAILURE() << "no time record " << id;
        return {};
    }
    return rows.front();
}

::testing::AssertionResult OneOpenRecord(const QString& login)
{
    const std::vector<TimeRow> open = OpenTimeRows(login);
    if (open.size() == 1)
        return ::testing::AssertionSuccess();
    // The message gives the count, then each open record's ID, login, project and start.
    auto failure = ::testing::AssertionFailure() << open.size() << " open records";
    for (const TimeRow& r : open)
        failure << "\n  " << r.id << ' ' << r.login.toStdString() << ' ' << r.project.toStdString() << ' '
                << r.start.toStdString();
    return failure;
}

std::vector<UserRow> ReadUserRows()
{
    std::vector<UserRow> rows;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT LoginID,LastIn,LastOut FROM Users ORDER BY LoginID"));
    while (q.next())
        rows.push_back({q.value(0).toString(), Stored(q.value(1)), Stored(q.value(2))});
    return rows;
}
