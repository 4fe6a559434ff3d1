#include <QRegularExpression>
#include <QSqlQuery>

#include "SentStatements.h"
#include "SpecialFixture.h"

namespace {

class ClockStatementsTest : public SpecialClockFixture {
protected:
    ClockStatementsTest()
    {
        AddProject(QStringLiteral("P1"), QStringLiteral("Desc P1"), QStringLiteral("C1"), {.depositHours = 2});
        // A history on other days, which the timers must not read.
        for (int d = 1; d <= 30; ++d)
            AddCharge(QLatin1String(d % 2 ? "P1" : "P2"), Stamp(kDay.addDays(-d), "08:00:00.000"),
                      Stamp(kDay.addDays(-d), "09:00:00.000"));
    }
    void PunchPair(const QTime& in, const QTime& out)
    {
        At(kDay, in);
        ASSERT_TRUE(logic.PunchIn(false)) << env.messageTexts().join('\n').toStdString();
        At(kDay, out);
        ASSERT_TRUE(logic.PunchOut(v.project, false, false)) << env.messageTexts().join('\n').toStdString();
    }
};

// The plan lines of a statement as run, values included.
QStringList Plan(const QString& statement)
{
    QStringList lines;
    QSqlQuery q(DM->Db());
    const QString sql = (TestOnPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + statement;
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next())
        lines << q.value(TestOnPostgres() ? 0 : 3).toString();
    return lines;
}

// Why a plan reads more of the time table than one day, the open records or rows by their key;
// empty when it does not.
QString UnboundedRead(const QStringList& plan)
{
    if (TestOnPostgres()) {
        for (qsizetype i = 0; i < plan.size(); ++i) {
            const QString& line = plan[i];
            if (line.contains(QLatin1String("Seq Scan on timehist")))
                return line;
            static const QRegularExpression indexScan(QStringLiteral("Index (Only )?Scan (using |on )(timehist_\\w+)"));
            const QRegularExpressionMatch m = indexScan.match(line);
            if (!m.hasMatch() || m.captured(3) == QLatin1String("timehist_open"))
                continue;
            const QString cond = i + 1 < plan.size() ? plan[i + 1] : QString();
            if (!cond.contains(QLatin1String("Index Cond:")) ||
                !(cond.contains(QLatin1String("starttime >")) || cond.contains(QLatin1String("id ="))))
                return line + QLatin1Char(' ') + cond;
        }
        return {};
    }
    for (const QString& line : plan) {
        if (!line.contains(QLatin1String("TimeHist")))
            continue;
        const bool bounded = line.startsWith(QLatin1String("SEARCH")) &&
                             (line.contains(QLatin1String("StartTime>")) || line.contains(QLatin1String("rowid=")) ||
                              line.contains(QLatin1String("TimeHist_Open")));
        if (!bounded)
            return line;
    }
    return {};
}

bool IsQuery(const QString& statement)
{
    static const QRegularExpression query(QStringLiteral("^\\s*(SELECT|WITH|UPDATE|DELETE|EXECUTE)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return query.match(statement).hasMatch();
}

}  // namespace

// A punch in and out reaches the server three times: the new open record, the look-up of it
// with its start, and the update that closes it; the totals that follow are one more. On
// SQLite each write keeps its transaction.
TEST_F(ClockStatementsTest, APunchPairTakesThreeRoundTripsAndItsTotalsOne)
{
    // The statements are prepared once per session.
    PunchPair(QTime(9, 0), QTime(9, 30));
    totals.UpdateDayTotal();
    QStringList sent;
    {
        SentStatements s(DM->Db());
        PunchPair(QTime(10, 0), QTime(10, 45));
        sent = s.Texts();
    }
    const QString listed = sent.join(QStringLiteral("\n"));
    if (TestOnPostgres()) {
        EXPECT_EQ(sent.size(), 3) << listed.toStdString();
    } else {
        ASSERT_EQ(sent.size(), 7) << listed.toStdString();
        for (int i : {0, 4})
            EXPECT_EQ(sent[i], "BEGIN IMMEDIATE") << listed.toStdString();
        for (int i : {2, 6})
            EXPECT_EQ(sent[i], "COMMIT") << listed.toStdString();
    }
    {
        SentStatements s(DM->Db());
        totals.UpdateDayTotal();
        EXPECT_EQ(s.Texts().size(), 1) << s.Texts().join('\n').toStdString();
    }
    EXPECT_EQ(v.dayTotal, "01:15:00");
    EXPECT_EQ(v.projTotal, "01:15:00");
    EXPECT_TRUE(v.depositWarning);  // 15 hours of P1 before today, against a deposit of 2
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[30].end, Stamp(kDay, "09:30:00.000"));
    EXPECT_EQ(rows[31].end, Stamp(kDay, "10:45:00.000"));
}

// The statements the totals timer and the automatic punch-out run read one day, the open
// records, rows by key or the running totals; never a project's or a login's whole history.
TEST_F(ClockStatementsTest, TheTimersReadTheDayOrARunningTotalOnly)
{
    At(kDay, QTime(9, 0));
    ASSERT_TRUE(logic.PunchIn(false));
    Config->PunchOutAfterXHours = 1;
    At(kDay, QTime(10, 0));
    QStringList sent;
    {
        SentStatements s(DM->Db());
        totals.TotalsTick();
        ASSERT_TRUE(totals.AutoPunchOutTick()) << env.messageTexts().join('\n').toStdString();
        totals.TotalsTick();
        sent = s.Texts();
    }
    sent.removeIf([](const QString& s) { return !IsQuery(s); });
    ASSERT_GE(sent.size(), 4) << sent.join('\n').toStdString();
    QSqlQuery q(DM->Db());
    if (TestOnPostgres())
        q.exec(QStringLiteral("SET enable_seqscan = off"));  // a few rows are read whole whatever the indexes
    for (const QString& statement : sent) {
        const QStringList plan = Plan(statement);
        EXPECT_EQ(UnboundedRead(plan), QString()) << statement.toStdString() << "\n" << plan.join('\n').toStdString();
    }
    if (TestOnPostgres())
        q.exec(QStringLiteral("RESET enable_seqscan"));
    EXPECT_EQ(v.dayTotal, "01:00:00");
}
