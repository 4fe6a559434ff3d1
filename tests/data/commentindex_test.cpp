#include <QSqlQuery>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "data/CommentIndex.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/Upgrade.h"
#include "data/store/TimeRecords.h"

namespace {
QList<qint64> Ids(const QString& condition, const QVariantList& values)
{
    QList<qint64> ids;
    QSqlQuery q = ExecSqlList(DM->Db(), QStringLiteral("SELECT ID FROM TimeHist WHERE ") + condition +
                                            QStringLiteral(" ORDER BY ID"), values);
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// The scan every search must agree with: the comment holds the text, letter case lowered by the engine.
QList<qint64> Scanned(const QString& text)
{
    QString pattern;
    for (QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            pattern += u'!';
        pattern += c;
    }
    return Ids(QStringLiteral("lower(Comments) LIKE lower(?) ESCAPE '!'"), {u'%' + pattern + u'%'});
}

QList<qint64> Searched(const QString& text)
{
    const SqlCondition c = CommentIndex::Contains(DM->Db(), text);
    return Ids(c.text, c.values);
}

const char* const kComments[] = {"Bridge inspection north", "bridge", "BRIDGES and roads", "Brücke über den Fluss",
                                 "ÜBER alles", "50% done_now", "said \"quote\" it's", "ab", "", "migration audit",
                                 "Kelvin \u212A units", "north-bridge review"};
const char* const kTexts[] = {"bridge", "BRIDGE", "ridg", "über", "ÜBER", "% d", "_n", "\"quote\"", "it's", "ab", "b",
                              "k u", "nothing like it", "north", "e r", "audit"};

void ExpectSameAsScan(const char* when)
{
    for (const char* t : kTexts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(Searched(text), Scanned(text)) << when << ": " << t;
    }
}

TimeRecordFields Comment(const char* text)
{
    TimeRecordFields f;
    f.comments = QString::fromUtf8(text);
    return f;
}
}  // namespace

// The index follows every write in its transaction, so a search through it names the very records
// the scan names: after inserts, updates, deletes, a rolled-back write and a rebuild.
TEST(CommentIndex, FindsWhatTheScanFindsAfterEveryKindOfWrite)
{
    TestEnv env;
    ASSERT_TRUE(CommentIndex::Present(DM->Db())) << "the engine here has trigram search";
    QList<qint64> ids;
    for (const char* c : kComments)
        ids << AddTime(QStringLiteral("ann"), QStringLiteral("P1"), QStringLiteral("2024-03-04 09:00:00.000"),
                       QStringLiteral("2024-03-04 10:00:00.000"), {.comments = QString::fromUtf8(c)});
    ASSERT_FALSE(Scanned(QStringLiteral("bridge")).isEmpty());
    ExpectSameAsScan("inserted");

    ASSERT_TRUE(TimeRecords::Update(ids[0], Comment("roads only")));
    ASSERT_TRUE(TimeRecords::Update(ids[7], Comment("now a bridge too")));
    ASSERT_TRUE(TimeRecords::Update(ids[8], Comment("ÜBERall")));
    ExpectSameAsScan("updated");

    ASSERT_TRUE(TimeRecords::Delete(ids[1]));
    ASSERT_TRUE(TimeRecords::Delete(ids[3]));
    ExpectSameAsScan("deleted");

    {
        TransactionGuard tx(DM->Db());
        ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Comments = 'bridge' WHERE ID = ?"), {ids[9]});
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist WHERE ID = ?"), {ids[2]});
    }  // rolled back
    ExpectSameAsScan("rolled back");

    {
        TransactionGuard tx(DM->Db());
        CommentIndex::Drop(DM->Db());
        tx.Commit();
    }
    ASSERT_FALSE(CommentIndex::Present(DM->Db()));
    ExpectSameAsScan("without the index");
    UpgradeSchema(DM->Db());  // the next start builds it from the records
    ASSERT_TRUE(CommentIndex::Present(DM->Db()));
    ExpectSameAsScan("rebuilt");
}

// The search is answered from the index, not by reading every record.
TEST(CommentIndex, TheSearchUsesTheIndex)
{
    TestEnv env;
    for (int i = 0; i < 50; ++i)
        AddTime(QStringLiteral("ann"), QStringLiteral("P1"), QStringLiteral("2024-03-04 09:00:00.000"),
                QStringLiteral("2024-03-04 10:00:00.000"), {.comments = QStringLiteral("visit %1").arg(i)});
    const SqlCondition c = CommentIndex::Contains(DM->Db(), QStringLiteral("visit 7"));
    QStringList plan;
    if (Engine::IsPostgres(DM->Db())) {
        // So few rows would be read whole; without that way out the planner shows whether the index serves.
        TransactionGuard tx(DM->Db());
        ExecSql(DM->Db(), QStringLiteral("SET LOCAL enable_seqscan = off"));
        // The server prepares no EXPLAIN: the test's own constant goes in as a literal.
        ASSERT_EQ(c.values.size(), 1);
        QString condition = c.text;
        condition.replace(u'?', u'\'' + c.values.first().toString() + u'\'');
        QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("EXPLAIN SELECT COUNT(*) FROM TimeHist WHERE ") + condition);
        while (q.next())
            plan << q.value(0).toString();
    } else {
        QSqlQuery q = ExecSqlList(DM->Db(), QStringLiteral("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM TimeHist WHERE ") + c.text,
                                  c.values);
        while (q.next())
            plan << q.value(3).toString();
    }
    const QString index = Engine::IsPostgres(DM->Db()) ? QStringLiteral("TimeHist_CommentText") : QStringLiteral("CommentIndex");
    EXPECT_TRUE(plan.join(u'\n').contains(index)) << plan.join(u'\n').toStdString();
    EXPECT_EQ(Searched(QStringLiteral("visit 7")).size(), 1);
}
