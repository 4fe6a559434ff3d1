/*
 * Exercises the estimate records: how the share of estimated hours already charged is worked out
 * and when an estimate gets marked as notified, how a punch on the clock raises a completion
 * notice and fills the shared mail settings, how the sender address and box texts are formed, and
 * how estimates are saved, listed and deleted. Each test builds its own TestEnv, seeds rows
 * through the helpers below or Seed.h, then calls the code under test. It checks the return value
 * and also what was left in the database, in Config or among the recorded message boxes.
 * env.answers scripts the user's replies, used in the order the questions are asked.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeClockView.h"
#include "Seed.h"
#include "TestEnv.h"
#include "base/TimeText.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "records/Estimates.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// Forwards to the Seed helper's field-struct form so a test can give an estimate in one line.
// Client and task default to C1 and T1, the same account AddCharge books to, so charges count
// against the estimate unless a test picks other IDs.
void AddEstimate(const QString& login, const QString& project, double hours, const QString& mail, bool notified = false,
                 const QString& client = QStringLiteral("C1"), const QString& task = QStringLiteral("T1"))
{
    AddEstimate(login, project, {.client = client, .task = task, .hours = hours, .email = mail, .notified = notified});
}

// Books a charge for login ann on client C1 with billing type 0. An empty end is passed as a null
// QVariant, which stores a running charge whose time does not count as spent.
void AddCharge(const QString& project, const QString& start, const QString& end, const QString& task = QStringLiteral("T1"))
{
    AddTime("ann", project, start, end.isEmpty() ? QVariant() : QVariant(end),
            {.client = "C1", .task = task, .billingType = 0});
}

// Reads the stored Notified flag straight from the table rather than through the records code.
bool Notified(const QString& project)
{
    return ScalarSql(DM->Db(), QStringLiteral("SELECT Notified FROM Estimate WHERE ProjectID=?"), {project}).toBool();
}

// Builds an edit that passes every check of SaveEstimate, so each refusal case can break exactly
// one field. Hours and cost carry more digits than are stored, to show the rounding: 12.50 is kept
// as 12 and 99.999 as 100.
EstimateEdit ValidEdit()
{
    EstimateEdit e;
    e.description = QStringLiteral("Redesign");
    e.loginID = QStringLiteral("ann");
    e.clientID = QStringLiteral("C1");
    e.projectID = QStringLiteral("P1");
    e.taskID = QStringLiteral("T1");
    e.estHrs = QStringLiteral("12.50");
    e.estCost = QStringLiteral("99.999");
    // Estimated and actual spans use the same dates, so both start-before-finish checks pass until
    // a case moves one finish.
    e.estStart = e.actStart = QDate(2024, 3, 1);
    e.estFinish = e.actFinish = QDate(2024, 3, 31);
    return e;
}
}  // namespace

// The hours spent against the first estimate not yet notified, and when it is marked.
TEST(EstimateCompletion, RatioOfSpentToEstimatedHours)
{
    // Each case charges one day from 09:00 to the given end, so 17:00 gives 8 of 10 hours, a ratio
    // of 0.8. The mark is set at 0.75 (16:30, 7.5 hours) but not at 16:29 (about 7.48 hours). A
    // zero estimate reports 0, and with no address the ratio is still given but nothing is marked.
    struct Case {
        double estimated;
        QString end;  // of one charge from 09:00
        QString mail;
        double ratio;
        bool due;
    } cases[] = {
        {10, "17:00", "pm@firm.example", 0.8, true},
        {10, "16:30", "pm@firm.example", 0.75, true},
        {10, "16:29", "pm@firm.example", 7.4833333333 / 10, false},
        {0, "17:00", "pm@firm.example", 0, false},   // no estimate, never a notice
        {10, "18:00", "", 0.9, false},               // nobody to tell
    };
    for (const Case& c : cases) {
        // A fresh environment per case, so each estimate starts unnotified and charges from
        // earlier cases do not add up.
        TestEnv env;
        AddEstimate("ann", "P1", c.estimated, c.mail);
        // Only this closed charge counts: the open one on the next day and the one booked to P2
        // must leave the ratio unchanged.
        AddCharge("P1", "2024-03-04 09:00:00.000", "2024-03-04 " + c.end + ":00.000");
        AddCharge("P1", "2024-03-05 09:00:00.000", "");       // open: not spent yet
        AddCharge("P2", "2024-03-04 09:00:00.000", "2024-03-04 12:00:00.000");  // another account
        // The call itself sets Notified, which the last check reads back.
        const Completion got = EstimateCompletion("C1", "P1", "T1");
        EXPECT_NEAR(got.ratio, c.ratio, 1e-9) << c.end.toStdString();
        EXPECT_EQ(got.address, c.mail) << c.end.toStdString();
        EXPECT_EQ(Notified("P1"), c.due) << c.end.toStdString();
    }
}

TEST(EstimateCompletion, ANotifiedEstimateIsSkippedAndTheNextOneMarked)
{
    TestEnv env;
    // This estimate is already notified and is passed over although it was added first. Bob's
    // 8-hour estimate is measured instead, so the same 8 charged hours give 1.0 and his address.
    AddEstimate("ann", "P1", 10, "old@firm.example", true);
    AddEstimate("bob", "P1", 8, "new@firm.example");
    AddCharge("P1", "2024-03-04 09:00:00.000", "2024-03-04 17:00:00.000");
    const Completion first = EstimateCompletion("C1", "P1", "T1");
    EXPECT_DOUBLE_EQ(first.ratio, 1.0);
    EXPECT_EQ(first.address, "new@firm.example");
    // Both rows are marked now: the first one already was, and this call marked the second.
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Estimate WHERE Notified=?", {true}).toInt(), 2);
    // Every estimate of the account has had its notice.
    const Completion second = EstimateCompletion("C1", "P1", "T1");
    // With no unnotified estimate left, the call reports ratio 0 and an empty address.
    EXPECT_DOUBLE_EQ(second.ratio, 0.0);
    EXPECT_TRUE(second.address.isEmpty());
}

TEST(EstimateCompletion, AnAccountWithoutClientOrTaskMatchesItsEmptyIDs)
{
    TestEnv env;
    AddEstimate("ann", "P1", 10, "pm@firm.example", false, "", "");
    AddTime("ann", "P1", "2024-03-04 09:00:00.000", "2024-03-04 17:00:00.000",
            {.client = "", .task = "", .billingType = 0});
    // The clock hands a selector's "none" on as a null text.
    const Completion c = EstimateCompletion(QString(), "P1", QString());
    // The null QStrings match the empty stored IDs, giving 8 of 10 hours.
    EXPECT_DOUBLE_EQ(c.ratio, 0.8);
    EXPECT_EQ(c.address, "pm@firm.example");
}

namespace {
// A clock view that counts completion notices instead of opening a mail window. showsNotices lets
// a test act as a clock that has no such window.
struct NoticeView : FakeClockView {
    int notices = 0;
    bool showsNotices = true;
    bool ShowsCompletionNotices() const override { return showsNotices; }
    void ShowCompletionNotice() override { ++notices; }
};

// Drives TClockLogic with a fake clock for login ann on C1/P1/T1. Members are built in declaration
// order, so env exists first and logic receives v only after v is constructed. The mail host
// supplies the sender's domain, and the left-over attachment lets a test see that preparing a
// notice clears it.
class CompletionNotice : public ::testing::Test {
protected:
    CompletionNotice() : clock(QDateTime(QDate(2024, 3, 11), QTime(9, 0))), logic(v)
    {
        // A default time locale is set here and cleared in the destructor, so later tests see
        // none.
        SetTimeLocale(TTimeLocale{});
        Config->LoginID = QStringLiteral("ann");
        Config->NotifyOnNearProjectCompletion = true;
        Config->Mail.HostAddress = QStringLiteral("smtp.firm.example");
        Config->Mail.Attachment = QStringLiteral("/tmp/left-over.zip");
        v.day = QDate(2024, 3, 11);
        v.clients = {QStringLiteral("C1")};
        v.tasks = {QStringLiteral("T1")};
        v.client = QStringLiteral("C1");
        v.project = QStringLiteral("P1");
        v.task = QStringLiteral("T1");
    }
    ~CompletionNotice() override { SetTimeLocale(std::nullopt); }

    // Moves the fake clock to each full hour of the view's day before punching in and out, so the
    // charge lasts exactly toHour - fromHour hours.
    void Charge(int fromHour, int toHour)
    {
        clock.set(QDateTime(v.day, QTime(fromHour, 0)));
        ASSERT_TRUE(logic.PunchIn(false));
        clock.set(QDateTime(v.day, QTime(toHour, 0)));
        ASSERT_TRUE(logic.PunchOut(v.project, false, false));
    }

    TestEnv env;
    FakeClock clock;
    NoticeView v;
    TClockLogic logic;
};
}  // namespace

TEST_F(CompletionNotice, PunchOutPastThreeQuartersPreparesOneNotice)
{
    AddEstimate("ann", "P1", 10, "pm@firm.example");
    // 8 of 10 hours passes three quarters, so one notice is prepared and the estimate is marked.
    Charge(9, 17);
    EXPECT_EQ(v.notices, 1);
    const TMail& m = Config->Mail;
    EXPECT_EQ(m.Too, "pm@firm.example");
    EXPECT_EQ(m.Subject, "Project nearing completion notice");
    // The percentage is printed with two decimals: 8/10 shows as 80.00.
    EXPECT_EQ(m.Body, "Project P1 is 80.00 % complete.");
    EXPECT_TRUE(m.CC.isEmpty());
    EXPECT_TRUE(m.Attachment.isEmpty());
    // No default sender is configured, so the address is made from the login and the mail host's
    // domain.
    EXPECT_TRUE(PassesQuickAddressTest(m.From)) << m.From.toStdString();
    EXPECT_TRUE(m.From.endsWith("@firm.example")) << m.From.toStdString();
    EXPECT_TRUE(Notified("P1"));

    // The estimate is notified now: more work prepares nothing.
    Config->Mail.Too.clear();
    // Brings the total to 9 of 10 hours, yet the notified estimate is skipped.
    Charge(18, 19);
    EXPECT_EQ(v.notices, 1);
    EXPECT_TRUE(Config->Mail.Too.isEmpty());
}

TEST_F(CompletionNotice, NothingWhenTheSettingIsOffOrTheEstimateNotReached)
{
    AddEstimate("ann", "P1", 10, "pm@firm.example");
    // A configured default sender takes the place of the address made from the login.
    Config->DefaultFromEMailAddress = QStringLiteral("clock@firm.example");
    Config->NotifyOnNearProjectCompletion = false;
    // With the setting off, 8 charged hours bring neither a notice nor a mark.
    Charge(9, 17);
    EXPECT_EQ(v.notices, 0);
    EXPECT_FALSE(Notified("P1"));

    Config->NotifyOnNearProjectCompletion = true;
    // A clock without a mail window (the command line's) leaves the estimate armed.
    v.showsNotices = false;
    // Brings the total to 9 of 10 hours, past the three-quarter mark, so only the missing window
    // holds the notice back.
    Charge(17, 18);
    EXPECT_EQ(v.notices, 0);
    EXPECT_FALSE(Notified("P1"));

    v.showsNotices = true;
    Charge(18, 19);  // 10 of 10 hours
    EXPECT_EQ(v.notices, 1);
    EXPECT_EQ(Config->Mail.From, "clock@firm.example");
    EXPECT_EQ(Config->Mail.Body, "Project P1 is 100.00 % complete.");
}

TEST(CompletionNoticeText, SenderFromTheUserAndTheMailHostsDomain)
{
    // For a host of three or more labels the first label is dropped; a trailing dot is removed and
    // the domain lower-cased. Spaces in the user become underscores, and stray dots are collapsed
    // and trimmed. An IP host is bracketed, and with neither user nor host a fixed fallback is
    // returned.
    struct Case {
        const char *user, *host, *expected;
    } cases[] = {
        {"ann", "smtp.firm.example", "ann@firm.example"},
        {"ann", "firm.example", "ann@firm.example"},
        {"ann", "mail.eu.firm.example.", "ann@eu.firm.example"},
        {"Ann Lee", "SMTP.Firm.Example", "Ann_Lee@firm.example"},
        {".ann..lee.", "smtp.firm.example", "ann.lee@firm.example"},
        {"ann", "192.168.1.5", "ann@[192.168.1.5]"},
        {"", "", "hourvane@localhost"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultSenderAddress(QString::fromUtf8(c.user), QString::fromUtf8(c.host)), c.expected) << c.user << " " << c.host;
}

TEST(EstimateBoxes, QuickAddressTest)
{
    // Refused: blanks, spaces, brackets, empty labels, a second @, a domain without a dot or one
    // that starts or ends with a dot, and letters outside ASCII.
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"pm@firm.example", true}, {"a.b@x.io", true}, {"", false},          {"   ", false},
        {"p m@firm.example", false}, {"pm@firm..example", false}, {"pm(x)@firm.example", false},
        {"pm@", false},             {"@firm.example", false},   {"pm@a@firm.example", false},
        {"pm@x", false},            {"pm@firm", false},         {"pm@.firm", false},
        {"pm@firm.", false},        {"jörg@firm.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesQuickAddressTest(QString::fromUtf8(c.address)), c.ok) << c.address;
}

TEST(EstimateBoxes, HoursAndCostsAsTheWindowRewritesThem)
{
    // Non-digit text is dropped before formatting, so "abc 7" reads as 7 and empty text as zero;
    // the whole-number form cuts 12.50 to 12.
    EXPECT_EQ(TwoDecimalsText("12.5"), "12.50");
    EXPECT_EQ(TwoDecimalsText("abc 7"), "7.00");
    EXPECT_EQ(TwoDecimalsText(""), "0.00");
    EXPECT_EQ(WholeNumberText("12.50"), "12");
    EXPECT_EQ(WholeNumberText(""), "0");
}

TEST(SaveEstimate, RefusalsPointAtTheirBoxAndStoreNothing)
{
    TestEnv env;
    struct Case {
        // Each case breaks one field of a valid edit. The refusal must name that field's box and
        // raise only that warning, and a finish before its start is reported against the start
        // box.
        std::function<void(EstimateEdit&)> change;
        EstimateField field;
        const char* warning;
    } cases[] = {
        {[](EstimateEdit& e) { e.priority = "-1"; }, EstimateField::Priority, "Priority must be an unsigned integer."},
        {[](EstimateEdit& e) { e.priority = "1.5"; }, EstimateField::Priority, "Priority must be an unsigned integer."},
        {[](EstimateEdit& e) { e.status = "x"; }, EstimateField::Status, "Status must be an unsigned integer."},
        {[](EstimateEdit& e) { e.estFinish = e.estStart.addDays(-1); }, EstimateField::EstStart,
         "Your estimate start date cannot be sooner that the estimate end date."},
        {[](EstimateEdit& e) { e.actFinish = e.actStart.addDays(-1); }, EstimateField::ActStart,
         "Your actual start date cannot be sooner that the actual end date."},
        {[](EstimateEdit& e) { e.eMail = "pm at firm"; }, EstimateField::EMail, "This is not a valid email address."},
    };
    for (const Case& c : cases) {
        // Cleared per case so the message list holds only this case's warning.
        env.messages.clear();
        EstimateEdit e = ValidEdit();
        c.change(e);
        const EstimateSave s = SaveEstimate(e, false);
        EXPECT_EQ(s.refused, c.field) << c.warning;
        EXPECT_FALSE(s.Saved());
        EXPECT_EQ(env.messageTexts(), QStringList{c.warning});
    }
    // None of the six refused saves wrote a row.
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Estimate").toInt(), 0);
}

TEST(SaveEstimate, StoresWholeHoursCentsAndZeroForEmptyNumbers)
{
    TestEnv env;
    EstimateEdit e = ValidEdit();
    e.eMail = "pm@firm.example";
    // Empty priority and status are saved as 0; hours keep only their whole part and the cost is
    // rounded to cents.
    const EstimateSave s = SaveEstimate(e, false);
    ASSERT_TRUE(s.Saved());
    const auto row = Estimates::Find(s.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->estHrs, 12.0);
    EXPECT_EQ(row->estCost, 100.0);
    EXPECT_EQ(row->priority, 0);
    EXPECT_EQ(row->status, 0);
    EXPECT_EQ(row->estStart, QDate(2024, 3, 1));
    EXPECT_EQ(row->actFinish, QDate(2024, 3, 31));
    EXPECT_EQ(row->loginID, "ann");
    EXPECT_EQ(row->eMail, "pm@firm.example");
    // A newly saved estimate starts unnotified, so it can raise a completion notice later.
    EXPECT_FALSE(row->notified);
    EXPECT_TRUE(env.messages.empty());
}

TEST(SaveEstimate, AStoredEstimateShownWithoutDeleteAsksBeforeItIsReplaced)
{
    TestEnv env;
    EstimateEdit e = ValidEdit();
    // With no idText the save stores a new row. Its ID is then put into idText, as when a stored
    // estimate is on show.
    const qint64 id = SaveEstimate(e, false).id;
    e.idText = QString::number(id);
    e.description = "Changed";

    // The replacement question is answered No, so the stored description must stay.
    env.answers = {Btn::No};
    const EstimateSave declined = SaveEstimate(e, false);
    EXPECT_TRUE(declined.declined);
    EXPECT_EQ(Estimates::Find(id)->description, "Redesign");
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].caption, "Confirmation");

    env.messages.clear();
    // With true as the second argument the estimate counts as being edited: it is replaced in
    // place without a question, and the row count stays at 1.
    EXPECT_EQ(SaveEstimate(e, true).id, id);  // while editing: no question
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Estimates::Find(id)->description, "Changed");
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Estimate").toInt(), 1);
}

TEST(EstimateList, ANonAdministratorSeesOnlyHisOwn)
{
    TestEnv env;
    AddEstimate("ann", "P1", 10, "");
    AddEstimate("bob", "P2", 10, "");
    // Without security everyone sees every estimate. With security only level A does, while M and
    // U see just the rows of Config->LoginID.
    struct Case {
        bool security;
        char level;
        QStringList projects;
    } cases[] = {{false, 'U', {"P1", "P2"}}, {true, 'A', {"P1", "P2"}}, {true, 'M', {"P1"}}, {true, 'U', {"P1"}}};
    for (const Case& c : cases) {
        Secure->Security = c.security;
        Config->SecurityLevel = QLatin1Char(c.level);
        Config->LoginID = "ann";
        std::unique_ptr<TPagedList> list(Estimates::NewList());
        list->Show(Estimates::ListCondition());
        QStringList projects;
        for (int r = 0; r < list->rowCount(); ++r)
            projects << list->index(r, 4).data().toString();
        EXPECT_EQ(projects, c.projects) << c.security << c.level;
    }
    // Switched off again so security does not carry into later tests.
    Secure->Security = false;
}

TEST(EstimateDelete, TheButtonAsksTwiceWithChangesAndTheListMenuOnce)
{
    TestEnv env;
    AddEstimate("ann", "P1", 10, "");
    const qint64 id = ScalarSql(DM->Db(), "SELECT EstID FROM Estimate").toLongLong();

    // With unsaved changes the button asks two questions in turn; Yes to the first and No to the
    // second keeps the row.
    env.answers = {Btn::Yes, Btn::No};
    EXPECT_FALSE(DeleteShownEstimate(id, true));
    EXPECT_EQ(env.messageTexts(), (QStringList{"You have not saved changes made to this estimate. Do you still want to delete?",
                                               "Are you sure you want to delete this estimate?"}));
    EXPECT_TRUE(Estimates::Find(id));

    env.messages.clear();
    env.answers = {Btn::No};
    // The list menu asks once and names the record ID.
    EXPECT_FALSE(DeleteListedEstimate(QString::number(id)));
    EXPECT_EQ(env.messageTexts(), QStringList{QString("Are you sure you want to delete record %1?").arg(id)});
    // An empty ID text deletes nothing.
    EXPECT_FALSE(DeleteListedEstimate(""));
    // Once the scripted No has been used, this call goes through and the row is gone.
    EXPECT_TRUE(DeleteListedEstimate(QString::number(id)));
    EXPECT_FALSE(Estimates::Find(id));
}
