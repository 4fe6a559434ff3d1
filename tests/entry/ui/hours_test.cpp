/*
 * Checks the hours-entry window, which books a typed number of hours starting at midnight of the
 * chosen date for the chosen client, project and task. HoursTest builds on ClockFixture's clock
 * panel, window and seeded accounts, and sets the clock's current accounts, which the window opens
 * on. Tests drive the window through its widgets or by calling btnSaveClick directly, then check
 * stored records with ReadTimeRows and shown messages through env. Other tests cover reading typed
 * hours, filtering the account lists, row ranking and hiding, permissions, translation, and how
 * comments and new accounts reach the clock panel.
 */
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "StoredRows.h"
#include "../../clock/ui/ClockFixture.h"
#include "ui/fAddField.h"
#include "entry/fHours.h"
#include "security/Secure.h"
#include "WindowTest.h"

namespace {
// Text of every item in the combo, in list order.
QStringList Items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// Reads the ID column from row 1 onward; row 0 is skipped.
QStringList IDs(const TAccountCombo* c)
{
    QStringList l;
    for (int i = 1; i < c->RowCount(); ++i)
        l << c->Cell(i, IDColumn());
    return l;
}

// The user leaves the hours field.
void LeaveHours(TfrmHours& frm)
{
    // Sending the focus-out event directly runs the field's leave handling without moving focus,
    // which reformats the text (for example, 1:30 becomes 1.50).
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(frm.edtHours, &out);
}

// Security on at one level for the length of a test.
class SecurityScope {
public:
    // Saves the global Secure pointer and installs its own object with security on; the destructor
    // puts the old pointer back. SecurityLevel is set but is not put back.
    explicit SecurityScope(QChar level) : m_old(Secure)
    {
        m_secure.Security = true;
        Secure = &m_secure;
        Config->SecurityLevel = level;
    }
    ~SecurityScope() { Secure = m_old; }

private:
    TSecure m_secure;
    TSecure* m_old;
};
}  // namespace

// The clock's accounts and its window (RestoreClock when a test needs the clock running).
class HoursTest : public ClockFixture {
protected:
    void SetUp() override
    {
        // The fixture's setup runs first; then the clock's current accounts C1, P1 and T2 become
        // what a new window selects.
        ClockFixture::SetUp();
        Config->CurrentClient = QStringLiteral("C1");
        Config->CurrentProject = QStringLiteral("P1");
        Config->CurrentTask = QStringLiteral("T2");
    }
};

// "h:mm" reads minutes as fractions of an hour: 2:05 is 2 + 5/60 = 2.083, shown as 2.08. A leading
// minus is kept, text around a number is skipped ("about 3.25 hours" gives 3.25), and text with no
// number reads as 0. FormatHours always shows two decimals.
TEST(HoursText, ReadingsOfTheHoursField)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"1:30", "1.50"}, {"2:05", "2.08"}, {"0:45", "0.75"}, {":15", "0.25"},  {"24:00", "24.00"},
        {"-0:30", "-0.50"}, {"7", "7.00"}, {"1.5h", "1.50"}, {"abc", "0.00"}, {"", "0.00"},
        {"about 3.25 hours", "3.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FormatHours(ReadHoursText(QString::fromLatin1(c.typed))), QString::fromLatin1(c.shown));
    }
}

TEST_F(HoursTest, OpensOnTheClocksAccountsWithNamesFirst)
{
    Config->ProjectTerm = QStringLiteral("Matter");
    // The fake clock fixes today as 2024-03-05, which the date picker opens on.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    TfrmHours frm;
    EXPECT_EQ(frm.objectName(), QStringLiteral("frmHours"));
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Hours Entry"));
    EXPECT_EQ(frm.dtpDate->date(), QDate(2024, 3, 5));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboClient), QStringLiteral("C1"));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboProject), QStringLiteral("P1"));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboTask), QStringLiteral("T2"));
    // Filled before a project was selected: every task is offered.
    EXPECT_EQ(IDs(frm.AccountRows->cboTask), (QStringList{"T2", "T4", "T1", "T3"}));
    // Names first, IDs in column 2.
    EXPECT_EQ(frm.AccountRows->cboProject->Cell(frm.AccountRows->cboProject->ItemIndex(), 0), QStringLiteral("Website"));
    EXPECT_EQ(frm.AccountRows->cboProject->Cell(frm.AccountRows->cboProject->ItemIndex(), 2), QStringLiteral("P1"));
    EXPECT_EQ(frm.AccountRows->lblProject->text(), QStringLiteral("Matter"));
    EXPECT_EQ(frm.AccountRows->lblTask->text(), QStringLiteral("Task"));
    EXPECT_TRUE(frm.btnSave->isDefault());
    EXPECT_EQ(frm.btnSave->toolTip(), QStringLiteral("Save time"));
    EXPECT_EQ(frm.AccountRows->btnNewTask->toolTip(), QStringLiteral("New task"));
    EXPECT_FALSE(frm.UpdatedAccounts);
}

TEST_F(HoursTest, DatePickerFollowsAllowDateChange)
{
    Config->AllowDateChange = false;
    TfrmHours frm;
    EXPECT_FALSE(frm.dtpDate->isEnabled());
}

// The picked date, 2024-02-29, overrides today. 1:30 is reformatted to 1.50 on leaving the field
// and then saved as 00:00 to 01:30 on that date, with billing type 0. After saving, the status bar
// reports the hours and the field is emptied.
TEST_F(HoursTest, OneAndAHalfHoursBookNinetyMinutesFromMidnight)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    TfrmHours frm;
    frm.dtpDate->setDate(QDate(2024, 2, 29));
    frm.cboComments->setEditText(QStringLiteral("Kick-off call"));
    frm.edtHours->setText(QStringLiteral("1:30"));
    LeaveHours(frm);
    EXPECT_EQ(frm.edtHours->text(), QStringLiteral("1.50"));

    QTest::mouseClick(frm.btnSave, Qt::LeftButton);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join(QStringLiteral("|")).toStdString();
    const auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].login, QStringLiteral("alice"));
    EXPECT_EQ(rows[0].client, QStringLiteral("C1"));
    EXPECT_EQ(rows[0].project, QStringLiteral("P1"));
    EXPECT_EQ(rows[0].task, QStringLiteral("T2"));
    EXPECT_EQ(rows[0].start, QStringLiteral("2024-02-29 00:00:00.000"));
    EXPECT_EQ(rows[0].end, QStringLiteral("2024-02-29 01:30:00.000"));
    EXPECT_EQ(rows[0].comments.toString(), QStringLiteral("Kick-off call"));
    EXPECT_EQ(rows[0].billingType, 0);
    EXPECT_EQ(frm.StatusBar1->currentMessage(), QStringLiteral("1.50 hours saved."));
    EXPECT_TRUE(frm.edtHours->text().isEmpty());
}

// The save runs without the focus-out, and "2:15" is still read as 2 hours 15 minutes (2.25), not
// 2.15.
TEST_F(HoursTest, EnterOnATypedTimeStillReadsHoursAndMinutes)
{
    TfrmHours frm;
    frm.dtpDate->setDate(QDate(2024, 3, 5));
    frm.edtHours->setText(QStringLiteral("2:15"));
    // The default button without leaving the field.
    ASSERT_TRUE(frm.btnSaveClick());
    const auto rows = ReadTimeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end, QStringLiteral("2024-03-05 02:15:00.000"));
    EXPECT_EQ(frm.StatusBar1->currentMessage(), QStringLiteral("2.25 hours saved."));
}

TEST_F(HoursTest, HoursLimits)
{
    struct Case {
        const char* typed;
        const char* message;  // empty: saved
        const char* end;
    };
    const Case cases[] = {
        {"24", "", "2024-03-06 00:00:00.000"},
        {"24.01", "You cannot enter more than 24 hours.", ""},
        {"0", "You cannot enter zero hours.", ""},
        {"-1", "You cannot enter negative hours.", ""},
        {"0.01", "", "2024-03-05 00:00:36.000"},
        {"abc", "'abc' is not a valid floating point value", ""},
        {"", "'' is not a valid floating point value", ""},
    };
    TfrmHours frm;
    frm.dtpDate->setDate(QDate(2024, 3, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        env.messages.clear();
        // The table is emptied in each case so rows holds only this case's record.
        ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));
        frm.edtHours->setText(QString::fromLatin1(c.typed));
        const bool saved = frm.btnSaveClick();
        const auto rows = ReadTimeRows();
        if (*c.message == 0) {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(env.messages.empty());
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].end, QString::fromLatin1(c.end));
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.message)});
            ASSERT_EQ(env.messages.size(), 1u);
            EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
            EXPECT_TRUE(rows.empty());
            // A refused entry stays for correction.
            EXPECT_EQ(frm.edtHours->text(), QString::fromLatin1(c.typed));
        }
    }
}

// Required fields are checked in the order project, task, client, comment, and each message uses
// the configured term. Each step fills in the field just named, so the next save names the next
// one.
TEST_F(HoursTest, ForcedFieldsInOrder)
{
    Config->ProjectTerm = QStringLiteral("Matter");
    Config->TaskTerm = QStringLiteral("Step");
    Config->ClientTerm = QStringLiteral("Customer");
    Config->ForceProject = Config->ForceTask = Config->ForceClient = Config->ForceComments = true;
    TfrmHours frm;
    // Index -1 clears the selections that came from the clock's accounts.
    frm.AccountRows->cboProject->SetItemIndex(-1);
    frm.AccountRows->cboTask->SetItemIndex(-1);
    frm.AccountRows->cboClient->SetItemIndex(-1);
    frm.edtHours->setText(QStringLiteral("1"));
    // Each save names the first missing field; choosing it moves on to the next.
    const QStringList expected{"You are missing a Matter.", "You are missing a Step.", "You are missing a Customer.",
                               "You are missing a comment."};
    for (int step = 0; step < 4; ++step) {
        env.messages.clear();
        EXPECT_FALSE(frm.btnSaveClick());
        EXPECT_EQ(env.messageTexts(), QStringList{expected[step]});
        if (step == 0)
            frm.AccountRows->cboProject->SetItemIndex(FindListIndex(QStringLiteral("P2"), frm.AccountRows->cboProject));
        if (step == 1)
            frm.AccountRows->cboTask->SetItemIndex(FindListIndex(QStringLiteral("T3"), frm.AccountRows->cboTask));
        if (step == 2)
            frm.AccountRows->cboClient->SetItemIndex(FindListIndex(QStringLiteral("C2"), frm.AccountRows->cboClient));
    }
    EXPECT_TRUE(ReadTimeRows().empty());
    frm.cboComments->setEditText(QStringLiteral("Audit prep"));
    env.messages.clear();
    EXPECT_TRUE(frm.btnSaveClick());
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(ReadTimeRows().size(), 1u);
}

// No current accounts, and a project is not required. The record is stored with client, project,
// task and comment as empty but non-null text; emptyText rejects a null QString, so a NULL column
// would not count.
TEST_F(HoursTest, NoChoiceIsWrittenAsEmptyText)
{
    Config->ForceProject = false;
    Config->CurrentClient.clear();
    Config->CurrentProject.clear();
    Config->CurrentTask.clear();
    TfrmHours frm;
    frm.edtHours->setText(QStringLiteral("3"));
    ASSERT_TRUE(frm.btnSaveClick());
    const auto emptyText = [](const QString& s) { return s.isEmpty() && !s.isNull(); };
    const auto rows = ReadTimeRows();
    const auto n = std::count_if(rows.begin(), rows.end(), [&](const TimeRow& r) {
        return emptyText(r.client) && emptyText(r.project) && emptyText(r.task) && !r.comments.isNull() &&
               r.comments.toString().isEmpty();
    });
    EXPECT_EQ(n, 1);
}

TEST_F(HoursTest, SameCommentTwiceGoesTwiceToTheTopAndIntoTheClock)
{
    // The fixture's setup runs first; then the clock panel gets two comments and text still being
    // typed. Only its list is passed to the window, so the window's comment field starts empty.
    panel->RestoreClock();
    panel->cboComments->addItems({QStringLiteral("Older"), QStringLiteral("Oldest")});
    panel->cboComments->setEditText(QStringLiteral("typing in the clock"));
    TfrmHours frm(win.get(), panel->CommentList());
    // Each change to the window's comment list is copied into the clock panel's list.
    QObject::connect(&frm, &TfrmHours::commentsChanged, panel, &TClockPanel::SetCommentList);
    EXPECT_EQ(Items(frm.cboComments), (QStringList{"Older", "Oldest"}));
    EXPECT_TRUE(frm.cboComments->currentText().isEmpty());

    // Each save puts its comment at the top without removing the earlier copy, so "Review" appears
    // twice in both lists.
    for (int i = 0; i < 2; ++i) {
        frm.cboComments->setEditText(QStringLiteral("Review"));
        frm.edtHours->setText(QStringLiteral("1"));
        ASSERT_TRUE(frm.btnSaveClick());
    }
    const QStringList expected{"Review", "Review", "Older", "Oldest"};
    EXPECT_EQ(Items(frm.cboComments), expected);
    EXPECT_EQ(Items(panel->cboComments), expected);
    // The clock keeps what was being typed there.
    EXPECT_EQ(panel->cboComments->currentText(), QStringLiteral("typing in the clock"));

    // An empty comment does not reach the lists.
    frm.cboComments->setEditText(QString());
    frm.edtHours->setText(QStringLiteral("1"));
    ASSERT_TRUE(frm.btnSaveClick());
    EXPECT_EQ(Items(frm.cboComments), expected);
    EXPECT_EQ(ReadTimeRows().size(), 3u);
}

TEST_F(HoursTest, RanksAndHiddenRowsCloseUp)
{
    // All rows shown, design order: where the first row and the box sit.
    TfrmHours full;
    full.show();
    QApplication::processEvents();
    const int firstRowTop = full.AccountRows->rowClient->y();
    const int secondRowTop = full.AccountRows->rowProject->y();
    const int boxHeight = full.spBox->height();
    ASSERT_LT(firstRowTop, secondRowTop);

    struct Case {
        int projRank, taskRank, clientRank;
        bool taskVis, clientVis;
        // Pointers to members pick the row widget out of each new window, listed from top to
        // bottom.
        std::vector<QWidget* TAccountRows::*> shown;  // top to bottom
    };
    const Case cases[] = {
        {2, 1, 3, false, true, {&TAccountRows::rowProject, &TAccountRows::rowClient}},
        {1, 2, 3, true, true, {&TAccountRows::rowProject, &TAccountRows::rowTask, &TAccountRows::rowClient}},
        {3, 1, 2, true, false, {&TAccountRows::rowTask, &TAccountRows::rowProject}},
        {1, 2, 3, false, false, {&TAccountRows::rowProject}},
    };
    // Rows shown take the reference positions in rank order, and hidden rows close up. The box
    // shrinks by one row pitch for each of the three account rows that is hidden.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.projRank << c.taskRank << c.clientRank << c.taskVis << c.clientVis);
        Config->ProjRank = quint16(c.projRank);
        Config->TaskRank = quint16(c.taskRank);
        Config->ClientRank = quint16(c.clientRank);
        Config->TaskVis = c.taskVis;
        Config->ClientVis = c.clientVis;
        TfrmHours frm;
        frm.show();
        QApplication::processEvents();
        EXPECT_EQ(frm.AccountRows->rowTask->isVisible(), c.taskVis);
        EXPECT_EQ(frm.AccountRows->rowClient->isVisible(), c.clientVis);
        ASSERT_FALSE(c.shown.empty());
        EXPECT_EQ((frm.AccountRows->*c.shown[0])->y(), firstRowTop);
        if (c.shown.size() > 1)
            EXPECT_EQ((frm.AccountRows->*c.shown[1])->y(), secondRowTop);
        const int hidden = 3 - int(c.shown.size());
        EXPECT_EQ(frm.spBox->height(), boxHeight - hidden * (secondRowTop - firstRowTop));
        // The tab order follows the rows shown.
        std::vector<QWidget*> expectedOrder, order;
        for (QWidget* TAccountRows::*row : c.shown)
            expectedOrder.push_back((frm.AccountRows->*row)->findChild<TAccountCombo*>());
        // Walks the focus chain from the date picker to the hours field, keeping the visible
        // account combos; their order must match the rows shown.
        for (QWidget* w = frm.dtpDate->nextInFocusChain(); w != frm.edtHours; w = w->nextInFocusChain())
            if (qobject_cast<TAccountCombo*>(w) && w->isVisible())
                order.push_back(w);
        EXPECT_EQ(order, expectedOrder);
    }
}

// Choosing a project limits tasks to that project's tasks. T2 stays selected because P1 offers it;
// with P2 only T3 is offered and the task is cleared, while the client stays.
TEST_F(HoursTest, ProjectChangeRefillsTasksKeepingTheChoice)
{
    TfrmHours frm;
    Choose(frm.AccountRows->cboProject, QStringLiteral("P1"));
    EXPECT_EQ(IDs(frm.AccountRows->cboTask), (QStringList{"T2", "T1"}));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboTask), QStringLiteral("T2"));
    Choose(frm.AccountRows->cboProject, QStringLiteral("P2"));
    EXPECT_EQ(IDs(frm.AccountRows->cboTask), QStringList{"T3"});
    EXPECT_TRUE(GetSelectedID(frm.AccountRows->cboTask).isEmpty());
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboClient), QStringLiteral("C1"));
}

TEST_F(HoursTest, ProjectChangeClearsFieldsWhenAsked)
{
    // With this setting on, choosing a project, even the one already selected, empties the task,
    // the client and the comment.
    Config->ClearFieldsOnNewProject = true;
    TfrmHours frm;
    frm.cboComments->setEditText(QStringLiteral("note"));
    Choose(frm.AccountRows->cboProject, QStringLiteral("P1"));
    EXPECT_TRUE(GetSelectedID(frm.AccountRows->cboTask).isEmpty());
    EXPECT_TRUE(GetSelectedID(frm.AccountRows->cboClient).isEmpty());
    EXPECT_TRUE(frm.cboComments->currentText().isEmpty());
    EXPECT_EQ(IDs(frm.AccountRows->cboTask), (QStringList{"T2", "T1"}));
}

// P9 has no client, so every client offers it. Choosing C2 drops P1, clears the project selection,
// and also empties the clock's CurrentProject. The task list is not refilled and still shows P1's
// tasks.
TEST_F(HoursTest, ClientChangeLimitsProjectsAndMayEmptyTheClocksProject)
{
    AddProject("P9", "Shared");
    TfrmHours frm;
    // The project stays when the client offers it.
    Choose(frm.AccountRows->cboClient, QStringLiteral("C1"));
    EXPECT_EQ(IDs(frm.AccountRows->cboProject), (QStringList{"P9", "P1"}));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboProject), QStringLiteral("P1"));
    EXPECT_EQ(Config->CurrentProject, QStringLiteral("P1"));

    Choose(frm.AccountRows->cboClient, QStringLiteral("C2"));
    EXPECT_EQ(IDs(frm.AccountRows->cboProject), (QStringList{"P2", "P9"}));
    EXPECT_TRUE(GetSelectedID(frm.AccountRows->cboProject).isEmpty());
    EXPECT_TRUE(Config->CurrentProject.isEmpty());
    // The tasks follow the project that was selected before the change.
    EXPECT_EQ(IDs(frm.AccountRows->cboTask), (QStringList{"T2", "T1"}));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboTask), QStringLiteral("T2"));
}

TEST_F(HoursTest, NewRecordButtonsRefuseUserLevel)
{
    // At user level 'U', each of the three new-record buttons shows a refusal, and UpdatedAccounts
    // stays false.
    SecurityScope security(QLatin1Char('U'));
    TfrmHours frm;
    QTest::mouseClick(frm.AccountRows->btnNewClient, Qt::LeftButton);
    QTest::mouseClick(frm.AccountRows->btnNewProject, Qt::LeftButton);
    QTest::mouseClick(frm.AccountRows->btnNewTask, Qt::LeftButton);
    EXPECT_EQ(env.messageTexts(), (QStringList{"You lack permission to add clients.",
                                               "You lack permission to add projects.", "You lack permission to add task."}));
    EXPECT_FALSE(frm.UpdatedAccounts);
}

namespace {
// Answers the next quick-add dialog with an ID and a description (empty ID: cancel).
void AnswerAddField(const QString& id, const QString& description, QString* parentShown = nullptr)
{
    // Handles the next TfrmAddField shown modally. The lambda captures by value because it runs
    // after this function returns, so parentShown must point at a string that outlives the dialog.
    OnModal<TfrmAddField>([=](TfrmAddField* dlg) {
        if (parentShown && dlg->cboParent)
            *parentShown = GetSelectedID(dlg->cboParent);
        if (id.isEmpty()) {
            dlg->reject();
            return;
        }
        dlg->edtID->setText(id);
        dlg->edtDescription->setText(description);
        dlg->btnOKClick();
    });
}
}  // namespace

// The first answer cancels and marks nothing. The second adds T9 under the project shown in the
// dialog (P2); T9 is selected and UpdatedAccounts becomes true, while project and client are
// refilled from the clock's accounts and go back to P1 and C1.
TEST_F(HoursTest, NewTaskFromHereIsSelectedAndMarksTheAccounts)
{
    TfrmHours frm;
    frm.show();
    Choose(frm.AccountRows->cboProject, QStringLiteral("P2"));
    AnswerAddField(QString(), QString());
    QTest::mouseClick(frm.AccountRows->btnNewTask, Qt::LeftButton);
    EXPECT_FALSE(frm.UpdatedAccounts);

    QString parentShown;
    AnswerAddField(QStringLiteral("T9"), QStringLiteral("Extra"), &parentShown);
    QTest::mouseClick(frm.AccountRows->btnNewTask, Qt::LeftButton);
    EXPECT_EQ(parentShown, QStringLiteral("P2"));
    EXPECT_TRUE(frm.UpdatedAccounts);
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboTask), QStringLiteral("T9"));
    // The other lists start again from the clock's accounts.
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboProject), QStringLiteral("P1"));
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboClient), QStringLiteral("C1"));
}

TEST_F(HoursTest, ProjectAddedHereReachesTheClockAfterClosing)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    panel->RestoreClock();
    ASSERT_EQ(FindListIndex(QStringLiteral("P7"), panel->AccountRows->cboProject), -1);
    const QString dayTotalBefore = panel->edtDayTotal->text();

    bool sawWindow = false;
    // ShowAddHours opens the window modally, and this handler works inside it: it adds P7, saves 2
    // hours and closes the window. While the window is open, the clock panel's list does not have
    // P7.
    OnModal<TfrmHours>([&](TfrmHours* frm) {
        sawWindow = true;
        AnswerAddField(QStringLiteral("P7"), QStringLiteral("Rebrand"));
        QTest::mouseClick(frm->AccountRows->btnNewProject, Qt::LeftButton);
        EXPECT_EQ(GetSelectedID(frm->AccountRows->cboProject), QStringLiteral("P7"));
        // The clock's lists wait for the window to close.
        EXPECT_EQ(FindListIndex(QStringLiteral("P7"), panel->AccountRows->cboProject), -1);
        frm->edtHours->setText(QStringLiteral("2"));
        EXPECT_TRUE(frm->btnSaveClick());
        QTest::mouseClick(frm->btnCancel, Qt::LeftButton);
    });
    ShowAddHours(win.get(), panel->CommentList());
    ASSERT_TRUE(sawWindow);
    // The clock catches up in the event loop, as after any window that closes.
    QCoreApplication::processEvents();
    EXPECT_GT(FindListIndex(QStringLiteral("P7"), panel->AccountRows->cboProject), 0);
    // The clock's selection survives the refill, and the day total counts the new hours.
    EXPECT_EQ(GetSelectedID(panel->AccountRows->cboProject), QStringLiteral("P1"));
    EXPECT_NE(panel->edtDayTotal->text(), dayTotalBefore);
    EXPECT_TRUE(panel->edtDayTotal->text().startsWith(QStringLiteral("02"))) << panel->edtDayTotal->text().toStdString();
}

// With no handler assigned, both menu items are disabled. Once handlers are set, Reports is
// disabled only under security at a level other than 'A' with UsersViewReports off ('M' is treated
// like 'U' here), and Data Manager is always enabled. Each trigger calls its handler once, and the
// static handlers are reset so later windows do not see them.
TEST_F(HoursTest, ViewMenuNeedsItsWindowsAndTheReportsGate)
{
    {
        TfrmHours frm;
        EXPECT_FALSE(frm.mnuReports->isEnabled());
        EXPECT_FALSE(frm.mnuDataManager->isEnabled());
    }
    int reports = 0, dataManager = 0;
    TfrmHours::OpenReports = [&](QWidget*) { ++reports; };
    TfrmHours::OpenDataManager = [&](QWidget*) { ++dataManager; };
    struct Case {
        bool security;
        char level;
        bool usersViewReports;
        bool enabled;
    };
    const Case cases[] = {{false, 'U', false, true}, {true, 'A', false, true}, {true, 'U', true, true},
                          {true, 'U', false, false}, {true, 'M', false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.security << c.level << c.usersViewReports);
        // The security scope exists only for cases with security on, and is destroyed at the end
        // of each pass so Secure is restored.
        std::unique_ptr<SecurityScope> scope;
        if (c.security)
            scope = std::make_unique<SecurityScope>(QLatin1Char(c.level));
        Config->UsersViewReports = c.usersViewReports;
        TfrmHours frm;
        EXPECT_EQ(frm.mnuReports->isEnabled(), c.enabled);
        EXPECT_TRUE(frm.mnuDataManager->isEnabled());
    }
    TfrmHours frm;
    frm.mnuReports->trigger();
    frm.mnuDataManager->trigger();
    TfrmHours::OpenReports = nullptr;
    TfrmHours::OpenDataManager = nullptr;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(dataManager, 1);
}

TEST_F(HoursTest, ExitAndCancelClose)
{
    // The Exit menu item and the Cancel button both hide the window.
    for (const char* how : {"exit", "cancel"}) {
        SCOPED_TRACE(how);
        TfrmHours frm;
        frm.show();
        if (QLatin1String(how) == QLatin1String("exit"))
            frm.mnuExit->trigger();
        else
            QTest::mouseClick(frm.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(frm.isVisible());
    }
}

TEST_F(HoursTest, TranslatedOnShowWithRowLabelsFromTheLanguageFile)
{
    // The language file goes in AppPath under the language's name, with a Translations section of
    // form.widget.Caption keys, and is applied when the window is shown.
    Config->AppPath = env.home() + QStringLiteral("/app/");
    ASSERT_TRUE(QDir().mkpath(Config->AppPath));
    QFile lng(Config->AppPath + QStringLiteral("Testish.lng"));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    lng.write("[Translations]\n"
              "frmHours.btnSave.Caption=&Speichern\n"
              "frmHours.lblHours.Caption=Stunden\n"
              "frmHours.lblProject.Caption=Projekt\n"
              "frmHours.mnuExit.Caption=&Beenden\n");
    lng.close();
    Config->Language = QStringLiteral("Testish");
    Config->ProjectTerm = QStringLiteral("Matter");
    TfrmHours frm;
    frm.show();
    EXPECT_EQ(frm.btnSave->text(), QStringLiteral("&Speichern"));
    EXPECT_EQ(frm.lblHours->text(), QStringLiteral("Stunden"));
    EXPECT_EQ(frm.mnuExit->text(), QStringLiteral("&Beenden"));
    // Another language labels the rows from its file, as the clock does; in English the
    // firm's own term stands.
    EXPECT_EQ(frm.AccountRows->lblProject->text(), QStringLiteral("Projekt"));
    Config->Language = QStringLiteral("English");
    TfrmHours english;
    english.show();
    EXPECT_EQ(english.AccountRows->lblProject->text(), QStringLiteral("Matter"));
}

// Rejecting the window stores its position, and the next window's constructor restores it before
// the window is shown.
TEST_F(HoursTest, ClosingKeepsThePlaceForNextTime)
{
    {
        TfrmHours frm;
        frm.show();
        frm.move(140, 90);
        QApplication::processEvents();
        frm.reject();
    }
    TfrmHours again;
    EXPECT_EQ(again.pos(), QPoint(140, 90));
}
