#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#include "SpecialFixture.h"
#include "data/store/TimeRecords.h"
#include "records/TimeHistory.h"
#include "security/Secure.h"

namespace {

// Every column of the record as stored, for a byte-equal comparison.
QVariantList StoredRecord(qint64 id)
{
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT * FROM TimeHist WHERE ID=?"), {id});
    QVariantList values;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    return values;
}

void MarkPrinted(qint64 id) { ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Printed=TRUE WHERE ID=?"), {id}); }

class PrintedLockTest : public SpecialClockFixture {
protected:
    // A closed charge of this run (09:00-10:30), printed by a report.
    qint64 PrintedCharge()
    {
        EXPECT_TRUE(logic.PunchIn(false));
        At(kDay, QTime(10, 30));
        EXPECT_TRUE(logic.PunchOut(v.project, false, false));
        const qint64 id = Config->LastTimeRecordID;
        MarkPrinted(id);
        return id;
    }
};

// Each way a person changes an existing time record, given the printed record's ID; the
// record is open for the punch-in path and closed for the others.
struct Path {
    const char* name;
    bool open;
    std::function<void(qint64)> change;
};

TEST_F(PrintedLockTest, APrintedRecordChangesOnlyWhereTheLockDoesNotHold)
{
    const Path paths[] = {
        {"time history save", false,
         [](qint64 id) {
             const std::optional<TimeRecord> r = TimeRecords::Read(id);
             TimeHistoryEdit e;
             e.id = QString::number(id);
             e.login = r->login;
             e.project = r->project;
             e.start = DateTimeFieldText(SQLDateTimeLiteral(r->start));
             e.end = DateTimeFieldText(SQLDateTimeLiteral(r->end));
             e.comments = QStringLiteral("rewritten after the invoice");
             e.printed = true;
             SaveTimeHistoryRecord(e);
         }},
        {"time history delete", false,
         [](qint64 id) {
             try {
                 DeleteTimeHistoryRecord(id);
             } catch (const DbError& e) {
                 Warn(e.message());
             }
         }},
        {"last charge edit", false,
         [this](qint64) {
             ASSERT_TRUE(last.BeginEdit());
             v.comment = QStringLiteral("rewritten after the invoice");
             last.SaveEdits();
         }},
        {"last charge cancel", false, [this](qint64) { last.CancelTimeCharge(); }},
        {"punch in over the open record", true,
         [](qint64) {
             TimeRecordFields f;
             f.comments = QStringLiteral("replaced");
             try {
                 TimeRecords::WriteOpen(QStringLiteral("P1"), true, f);
             } catch (const DbError& e) {
                 Warn(e.message());
             }
         }},
    };
    const struct {
        bool security, allowPrinted, locked;
    } settings[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};

    for (const Path& p : paths)
        for (const auto& s : settings) {
            SCOPED_TRACE(testing::Message() << p.name << " security " << s.security << " allow " << s.allowPrinted);
            ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
            v.caption = QStringLiteral("Hourvane");  // out of a refused edit mode
            Secure->Security = false;
            At(kDay, QTime(9, 0));
            qint64 id = -1;
            if (p.open) {
                ASSERT_TRUE(logic.PunchIn(false));
                id = OpenTimeRows().at(0).id;
                MarkPrinted(id);
            } else {
                id = PrintedCharge();
            }
            Secure->Security = s.security;
            Config->SecurityLevel = QLatin1Char('A');  // administrators follow the setting too
            Config->AllowPrintedEdits = s.allowPrinted;
            const QVariantList before = StoredRecord(id);
            env.messages.clear();

            p.change(id);

            if (s.locked) {
                EXPECT_EQ(StoredRecord(id), before);
                EXPECT_EQ(env.messageTexts(),
                          QStringList{"These time records are printed and were left unchanged: " + QString::number(id)});
                EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toInt(), 1)
                    << "nothing added in its place";
            } else {
                EXPECT_NE(StoredRecord(id), before);
            }
        }
}

}  // namespace
