/*
 * Drives the terminal commands (punch in, punch out, status, hours add) through ParseVerb and
 * RunVerb, and checks what they print and the time rows they store. Each Run builds and restores a
 * fresh THeadlessClock, as a new process would, on a fake clock that starts at 9:00 on kDay. Only
 * a successful command saves the selection. Other tests check parsing alone, a command handed over
 * encoded to a clock that answers, and, on SQLite, that statements reading TimeHist during status
 * and punches use an index rather than a full scan.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "StoredRows.h"
#include "TestEnv.h"
#include "app/HeadlessClock.h"
#include "app/Verbs.h"
#include "base/TimeText.h"
#include "data/store/Accounts.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"

namespace {
const QDate kDay(2024, 3, 11);

// One terminal command after another, each on a clock restored as a new process would.
class VerbTest : public ::testing::Test {
protected:
    // The settings make each refusal below come from one rule: a project is required, one open
    // charge, no project change while punched in, no minimum billing. Two projects share the text
    // Support under different clients to test ambiguous names.
    VerbTest() : clock(QDateTime(kDay, QTime(9, 0)))
    {
        SetTimeLocale(TTimeLocale{});
        Config->LoginID = QStringLiteral("alice");
        Config->b24Hour = true;
        Config->ForceProject = true;
        Config->AllowMultPunchIn = false;
        Config->AllowProjectChangeAfterPunchIn = false;
        Config->PunchOutOnNewProject = false;
        Config->SimultaneousBilling = false;
        Config->MinBill = 0;
        Add(AccountKind::Client, "C1", "Acme");
        Add(AccountKind::Client, "C2", "Borealis");
        Add(AccountKind::Project, "P1", "Website", "C1");
        Add(AccountKind::Project, "P2", "Support", "C2");
        Add(AccountKind::Project, "P3", "Support", "C1");
        Add(AccountKind::Task, "T1", "Design", "P1");
        Add(AccountKind::Task, "T2", "Build", "P1");
    }
    // Resets the time locale the constructor set.
    ~VerbTest() override { SetTimeLocale(std::nullopt); }

    static void Add(AccountKind kind, const char* id, const char* text, const char* parent = "")
    {
        ASSERT_TRUE(Accounts::Insert({.kind = kind, .id = id, .text = text, .parent = parent}));
    }

    // A parse failure is returned as ExitUsage with the error as its only message, without
    // touching the clock; otherwise the command runs on a newly restored clock.
    VerbOutcome Run(const QStringList& words)
    {
        QString error;
        const std::optional<VerbRequest> r = ParseVerb(words, &error);
        EXPECT_TRUE(r) << error.toStdString();
        if (!r)
            return {ExitUsage, {}, {error}};
        THeadlessClock c;
        c.Restore();
        ClockHost host{c.view, c.logic, c.commands, c.totals};
        VerbOutcome o = RunVerb(*r, host);
        // Only a successful command saves its selection, so a refused one leaves the remembered
        // project as it was.
        if (o.exitCode == ExitOk)
            c.SaveSelection();
        return o;
    }

    void At(const QDate& d, const QTime& t) { clock.set(QDateTime(d, t)); }

    // Members are built in declaration order, so the environment exists before the fake clock and
    // is destroyed after it.
    TestEnv env;
    FakeClock clock;
};

// Puts the output and every message on one line for failure reports.
std::string Said(const VerbOutcome& o) { return (o.out + " | " + o.messages.join(" | ")).toStdString(); }

TEST(VerbWords, UsageMistakesAreNamedAndGoodCommandsRead)
{
    struct Case {
        QStringList words;
        bool ok;
        const char* mistake;  // part of the message for a refused one
    };
    // Refused cases carry a fragment of the expected message; a time of 25:00 or noon, a date in
    // day/month/year form, and an option a verb does not take are all usage mistakes.
    const Case cases[] = {
        {{"punch", "in", "--project", "P1", "--task", "T1", "--at", "8:05", "--comment", "x"}, true, ""},
        {{"punch", "out", "--at", "17:30:10", "--yes"}, true, ""},
        {{"status", "--json"}, true, ""},
        {{"hours", "add", "--date", "2024-03-11", "--hours", "1:30", "--project", "Website"}, true, ""},
        {{"punch"}, false, "unknown command"},
        {{"punch", "sideways"}, false, "unknown command"},
        {{"punch", "in", "--project"}, false, "--project needs a value"},
        {{"punch", "in", "--at", "25:00"}, false, "--at needs a time"},
        {{"punch", "in", "--at", "noon"}, false, "--at needs a time"},
        {{"punch", "in", "--amount", "two", "--item", "I"}, false, "whole number"},
        {{"punch", "in", "--item", "I1"}, false, "--item needs --amount"},
        {{"punch", "out", "--project", "P1"}, false, "not an option"},
        {{"status", "--verbose"}, false, "not an option"},
        {{"hours", "add", "--hours", "2"}, false, "needs --date"},
        {{"hours", "add", "--date", "11/03/2024", "--hours", "2"}, false, "--date needs a date"},
    };
    for (const Case& c : cases) {
        QString error;
        const auto r = ParseVerb(c.words, &error);
        EXPECT_EQ(r.has_value(), c.ok) << c.words.join(' ').toStdString();
        if (!c.ok)
            EXPECT_TRUE(error.contains(c.mistake)) << error.toStdString();
    }
    QString error;
    const auto r = ParseVerb({"punch", "in", "--project", "P1", "--at", "8:05", "--comment", ""}, &error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, VerbKind::PunchIn);
    EXPECT_EQ(r->at, QTime(8, 5));
    EXPECT_EQ(r->comment, QString(""));  // an empty comment is still given
}

TEST_F(VerbTest, PunchInStatusAndPunchOutByNameWriteOneClosedRecord)
{
    VerbOutcome o = Run({"punch", "in", "--project", "Website", "--task", "Design", "--comment", "kick-off"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    // The fake clock stands at 9:00, so the punch is stamped 09:00:00; the names Website and
    // Design resolve to P1 and T1.
    EXPECT_EQ(o.out, "Punched in at 09:00:00 on P1 (Website)");
    ASSERT_TRUE(OneOpenRecord("alice"));
    TimeRow open = OpenTimeRows("alice").front();
    EXPECT_EQ(open.project, "P1");
    EXPECT_EQ(open.task, "T1");
    EXPECT_EQ(open.client, "C1");  // the project's client, as the window selects it
    EXPECT_EQ(open.start, "2024-03-11 09:00:00.000");
    EXPECT_EQ(open.comments.toString(), "kick-off");
    EXPECT_EQ(Config->CurrentProject, "P1");

    At(kDay, QTime(10, 15, 30));
    o = Run({"status", "--json"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    const QJsonObject s = QJsonDocument::fromJson(o.out.toUtf8()).object();
    EXPECT_TRUE(s.value("punchedIn").toBool());
    EXPECT_EQ(s.value("project").toString(), "P1");
    EXPECT_EQ(s.value("task").toString(), "T1");
    EXPECT_EQ(s.value("since").toString(), "2024-03-11 09:00:00");
    // At 10:15:30, the open charge has run 01:15:30 since 9:00.
    EXPECT_EQ(s.value("timeSoFar").toString(), "01:15:30");

    At(kDay, QTime(11, 0));
    o = Run({"punch", "out", "--comment", "done"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    // 9:00 to 11:00 gives 02:00:00, and the closing comment takes the place of kick-off in the
    // stored row.
    EXPECT_EQ(o.out, "Punched out at 11:00:00 on P1 (Website) after 02:00:00");
    const std::vector<TimeRow> rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end, "2024-03-11 11:00:00.000");
    EXPECT_EQ(rows[0].comments.toString(), "done");

    // The plain status reads the totals the clock shows.
    o = Run({"status"});
    ASSERT_EQ(o.exitCode, ExitOk);
    EXPECT_TRUE(o.out.contains("Not punched in")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("Today: 02:00:00")) << o.out.toStdString();
}

TEST_F(VerbTest, NamesThatFitSeveralAccountsAreRefusedWithTheCandidates)
{
    // Lower-case support matches both P2 and P3, so the name is matched regardless of case and
    // refused as ambiguous.
    VerbOutcome o = Run({"punch", "in", "--project", "support"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    ASSERT_EQ(o.messages.size(), 1) << Said(o);
    EXPECT_TRUE(o.messages[0].contains("P2 (Support)") && o.messages[0].contains("P3 (Support)")) << Said(o);
    EXPECT_TRUE(ReadTimeRows().empty());

    // Unknown names are named; a client narrows the name to one project.
    o = Run({"punch", "in", "--project", "Nowhere"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("\"Nowhere\"")) << Said(o);
    // Borealis is C2, and of its projects only P2 is named Support.
    o = Run({"punch", "in", "--client", "Borealis", "--project", "Support"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    EXPECT_EQ(OpenTimeRows("alice").front().project, "P2");
}

TEST_F(VerbTest, TheClocksRulesApplyAsInTheWindow)
{
    // Forced project.
    VerbOutcome o = Run({"punch", "in"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("You are missing a")) << Said(o);

    // One charge at a time.
    ASSERT_EQ(Run({"punch", "in", "--project", "P1"}).exitCode, ExitOk);
    // The same project again is refused because AllowMultPunchIn is off.
    o = Run({"punch", "in", "--project", "P1"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("Cannot punch in more than once.")) << Said(o);
    // Another project while punched in: the project lock.
    o = Run({"punch", "in", "--project", "P2"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("You have not punched out")) << Said(o);
    EXPECT_TRUE(OneOpenRecord("alice"));

    // A charge over 18 hours, past midnight: refused unless confirmed, then split per day.
    At(kDay.addDays(1), QTime(4, 0));
    o = Run({"punch", "out"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("--yes")) << Said(o);
    EXPECT_TRUE(OneOpenRecord("alice"));
    o = Run({"punch", "out", "--yes"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    const std::vector<TimeRow> rows = ReadTimeRows(TimeRowOrder::ByStart);
    ASSERT_EQ(rows.size(), 2u);
    // Once confirmed, the charge is split at midnight: the first day ends at 23:59:59.999 and the
    // next starts at 00:00.
    EXPECT_EQ(rows[0].end, "2024-03-11 23:59:59.999");
    EXPECT_EQ(rows[1].start, "2024-03-12 00:00:00.000");
    EXPECT_EQ(rows[1].end, "2024-03-12 04:00:00.000");

    // After closing, another punch out finds nothing open.
    o = Run({"punch", "out"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("You have not punched in.")) << Said(o);
}

TEST_F(VerbTest, TypedTimesFollowTheManualEditRuleAndMinimumBilling)
{
    // 0.25 hours is a 15-minute minimum, so a charge from 8:30 to 8:35 is stored as ending at
    // 8:45.
    Config->MinBill = 0.25;
    VerbOutcome o = Run({"punch", "in", "--project", "P1", "--at", "8:30"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    EXPECT_EQ(OpenTimeRows("alice").front().start, "2024-03-11 08:30:00.000");
    // A five-minute charge is billed for the minimum.
    At(kDay, QTime(8, 35));
    ASSERT_EQ(Run({"punch", "out"}).exitCode, ExitOk);
    EXPECT_EQ(ReadTimeRows().front().end, "2024-03-11 08:45:00.000");

    // With manual edits off, any --at time is refused and no record is opened.
    Config->AllowManualTimeEdits = false;
    o = Run({"punch", "in", "--project", "P1", "--at", "9:00"});
    EXPECT_EQ(o.exitCode, ExitFailed);
    EXPECT_TRUE(o.messages.join(' ').contains("Cannot manually enter time.")) << Said(o);
    EXPECT_TRUE(OpenTimeRows("alice").empty());
}

TEST_F(VerbTest, HoursAddBooksLikeTheAddHoursWindow)
{
    VerbOutcome o = Run({"hours", "add", "--date", "2024-03-08", "--hours", "1:30", "--project", "Website",
                         "--task", "Build", "--comment", "late entry"});
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    // 1:30 is one and a half hours; the row starts at midnight of the given date and runs that
    // long.
    EXPECT_EQ(o.out, "1.50 hours saved.");
    std::vector<TimeRow> rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, "2024-03-08 00:00:00.000");
    EXPECT_EQ(rows[0].end, "2024-03-08 01:30:00.000");
    EXPECT_EQ(rows[0].task, "T2");
    EXPECT_EQ(rows[0].comments.toString(), "late entry");

    struct Refusal {
        QStringList words;
        std::function<void()> setup;
        const char* message;
    };
    // Each refusal sets its own rule through a lambda, and earlier settings stay changed. The last
    // case therefore uses today's date, so it fails on manual edits alone and not on the date
    // rule.
    const Refusal refusals[] = {
        {{"hours", "add", "--date", "2024-03-11", "--hours", "24.01", "--project", "P1"}, [] {}, "more than 24 hours"},
        {{"hours", "add", "--date", "2024-03-11", "--hours", "0", "--project", "P1"}, [] {}, "zero hours"},
        {{"hours", "add", "--date", "2024-03-11", "--hours", "2"}, [] {}, "You are missing a"},
        {{"hours", "add", "--date", "2024-03-10", "--hours", "2", "--project", "P1"},
         [] { Config->AllowDateChange = false; }, "today only"},
        {{"hours", "add", "--date", "2024-03-11", "--hours", "2", "--project", "P1"},
         [] { Config->AllowManualTimeEdits = false; }, "Cannot manually enter time."},
    };
    for (const Refusal& r : refusals) {
        r.setup();
        o = Run(r.words);
        EXPECT_EQ(o.exitCode, ExitFailed) << r.message;
        EXPECT_TRUE(o.messages.join(' ').contains(r.message)) << Said(o);
    }
    // None of the refusals stored a row, so only the first booking is there.
    EXPECT_EQ(ReadTimeRows().size(), 1u);
}

TEST_F(VerbTest, AHandedOverCommandRunsOnTheClockThatAnswers)
{
    THeadlessClock c;
    c.Restore();
    ClockHost host{c.view, c.logic, c.commands, c.totals};
    // The call is encoded with the login and answered on this clock rather than a new one, so its
    // own view shows the 09:00:00 start.
    const VerbOutcome o = AnswerHandedVerb(EncodeVerbCall({"punch", "in", "--project", "P1"}, "alice"), host);
    ASSERT_EQ(o.exitCode, ExitOk) << Said(o);
    EXPECT_EQ(c.view.InText(), "09:00:00");  // the clock it ran on shows the charge
    // The answer travels as one line and comes back whole.
    const std::optional<VerbOutcome> back = DecodeOutcome(EncodeOutcome({ExitFailed, "a\nb", {"x", "y"}}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->exitCode, ExitFailed);
    EXPECT_EQ(back->out, "a\nb");
    EXPECT_EQ(back->messages, QStringList({"x", "y"}));
    // The encoded answer holds no line break even though out has one.
    EXPECT_FALSE(EncodeOutcome(*back).contains('\n'));
    // Usage mistakes come back as such.
    EXPECT_EQ(AnswerHandedVerb(EncodeVerbCall({"punch", "up"}, "alice"), host).exitCode, ExitUsage);
    // Text that cannot be read as an encoded call is a failure, not a usage mistake.
    EXPECT_EQ(AnswerHandedVerb("not json", host).exitCode, ExitFailed);
}
// Every statement the session runs, as SQLite expands it with its values.
int RecordStatement(unsigned, void* context, void* statement, void*)
{
    // Trace callback for SQLITE_TRACE_STMT, where the third argument is the statement about to
    // run. Its expanded text, with bound values filled in, is allocated by SQLite, so it is freed
    // after copying. The return value is ignored for this trace kind.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

TEST_F(VerbTest, StatusAndPunchesReachTimeRecordsOnlyThroughIndexes)
{
    // EXPLAIN QUERY PLAN and the trace hook are SQLite's own, so a Postgres run is skipped.
    if (TestOnPostgres())
        GTEST_SKIP() << "SQLite's query plans";
    QStringList statements;
    // The QSQLITE driver's handle is a QVariant holding the sqlite3 pointer.
    sqlite3* handle = *static_cast<sqlite3**>(DM->Db().driver()->handle().data());
    ASSERT_NE(handle, nullptr);
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &RecordStatement, &statements);
    Config->CurrentProject = QStringLiteral("P1");
    ASSERT_EQ(Run({"status"}).exitCode, ExitOk);
    ASSERT_EQ(Run({"punch", "in", "--project", "P1", "--task", "Design", "--comment", "c"}).exitCode, ExitOk);
    ASSERT_EQ(Run({"status", "--json"}).exitCode, ExitOk);
    At(kDay, QTime(10, 0));
    ASSERT_EQ(Run({"punch", "out"}).exitCode, ExitOk);
    // Tracing stops before the plans are requested, so EXPLAIN statements are not appended to the
    // list being walked.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    int planned = 0;
    // Collects aliases of TimeHist: FROM TimeHist t WHERE gives t and TimeHist AS h gives h.
    // TimeHist WHERE and TimeHist ( give none, since keywords and a parenthesis are excluded.
    static const QRegularExpression alias(QStringLiteral("\\bTimeHist\\s+(?:AS\\s+)?(?!WHERE\\b|JOIN\\b|ON\\b|SET\\b|ORDER\\b|GROUP\\b|LIMIT\\b|VALUES\\b|\\()(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& sql : statements) {
        // Inserts write rows without reading, and statements not naming TimeHist are not checked.
        if (!sql.contains(QLatin1String("TimeHist"), Qt::CaseInsensitive) || sql.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive))
            continue;
        QStringList names{QStringLiteral("TimeHist")};
        for (auto it = alias.globalMatch(sql); it.hasNext();)
            names << it.next().captured(1);
        QSqlQuery plan(DM->Db());
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) << sql.toStdString();
        ++planned;
        while (plan.next()) {
            // Column 3 of a query plan row holds SQLite's detail text.
            const QString detail = plan.value(3).toString();
            // Any detail that begins with SCAN and one of the names counts as a full pass over the
            // table, while SEARCH lines pass.
            for (const QString& name : names)
                EXPECT_FALSE(detail.startsWith(QStringLiteral("SCAN ") + name + QLatin1Char(' '))
                             || detail == QStringLiteral("SCAN ") + name)
                    << sql.toStdString() << " -> " << detail.toStdString();
        }
    }
    // At least one statement must have been checked, or the test proves nothing.
    EXPECT_GT(planned, 0) << statements.join('\n').toStdString();
}
}  // namespace
