/*
 * Tests the estimates management window, and the main window's links to it, against a seeded
 * database. The fixture seeds client C1, projects P1 and P2 and task T1 under login "ann". The
 * local AddEstimate helper fixes every other field of a stored estimate, so a test varies only the
 * login, description, project and hours. Each test builds a TfrmManageEstimates, shows it and
 * flushes events before reading widgets, then drives buttons, menu actions or signals and checks
 * both the widgets and the Estimate table. Questions are answered from the queued env.answers and
 * every shown text is recorded in env.messages, so answers are set before the action that asks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/fMain.h"
#include "base/TimeText.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "clock/ClockPanel.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "records/Estimates.h"
#include "records/fExpenses.h"
#include "records/fManageEstimates.h"
#include "mail/fMail.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// Stores an estimate with client C1, task T1, cost 250.5, dates 1 to 29 March 2024, priority 2 and
// status 1, and returns its ID; the first test's expected boxes ("250.50", 29 March, "2") come
// from these values.
qint64 AddEstimate(const QString& login, const QString& description, const QString& project, double hours)
{
    return AddEstimate(login, project,
                       {.description = description, .client = "C1", .task = "T1", .hours = hours, .cost = 250.5,
                        .start = "2024-03-01", .finish = "2024-03-29", .priority = 2, .status = 1,
                        .email = "pm@firm.example", .notified = false});
}

class EstimatesWindow : public ::testing::Test {
protected:
    EstimatesWindow()
    {
        Config->LoginID = "ann";
        AddClient("C1", "Acme");
        for (const char* p : {"P1", "P2"})
            AddProject(p, QString("Project ") + p, "C1");
        AddTask("T1", "Design", "P1");
    }
    // Tests turn security on, so it is reset here to keep the next test starting with security
    // off.
    ~EstimatesWindow() override { Secure->Security = false; }

    // Row count of Estimate, used to prove that a refused save or a declined delete stored
    // nothing.
    int Stored() { return ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Estimate").toInt(); }

    // Members are initialized before the constructor body runs, so env exists before the seed
    // calls above.
    TestEnv env;
};
}  // namespace

TEST_F(EstimatesWindow, TheFirstEstimateIsShownLockedForBrowsing)
{
    const qint64 first = AddEstimate("ann", "Redesign", "P1", 10);
    AddEstimate("bob", "Rollout", "P2", 4);
    // The window is opened on P2, yet the first stored estimate (P1) is loaded, so the shown
    // account comes from the record and not from the arguments.
    TfrmManageEstimates frm(nullptr, "C1", "P2", "T1");
    frm.resize(760, 620);
    frm.show();
    QApplication::processEvents();

    EXPECT_EQ(frm.ListRowCount(), 2);
    EXPECT_EQ(frm.lblEstIDValue->text(), QString::number(first));
    EXPECT_EQ(frm.edtDescription->text(), "Redesign");
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboProject), "P1");
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboClient), "C1");
    // Hours of 10 show as "10" while the cost of 250.5 shows with two decimals as "250.50".
    EXPECT_EQ(frm.edtEstHrs->text(), "10");
    EXPECT_EQ(frm.edtEstCost->text(), "250.50");
    EXPECT_EQ(frm.dtpEstFinish->date(), QDate(2024, 3, 29));
    EXPECT_EQ(frm.edtPriority->text(), "2");
    // A loaded record starts in browse mode: boxes read-only, account rows and dates disabled,
    // Edit and Delete on, Save off.
    EXPECT_TRUE(frm.edtDescription->isReadOnly());
    EXPECT_FALSE(frm.AccountRows->isEnabled());
    EXPECT_FALSE(frm.dtpEstStart->isEnabled());
    EXPECT_TRUE(frm.btnEdit->isEnabled());
    EXPECT_TRUE(frm.btnDelete->isEnabled());
    EXPECT_FALSE(frm.btnSave->isEnabled());
    // Security off: the login is the current one and cannot be changed.
    EXPECT_FALSE(frm.cboLoginID->isEnabled());
    EXPECT_FALSE(frm.lblLoginID->isEnabled());
    // Every box is reached by its label's mnemonic.
    for (QLabel* l : {frm.lblDescription, frm.lblEstHrs, frm.lblEstStart, frm.lblPriority, frm.lblEMail})
        EXPECT_NE(l->buddy(), nullptr) << l->objectName().toStdString();
    Shoot(&frm, "frmManageEstimates.png");

    // Loading the other row by the list.
    frm.grdEstimates->selectRow(1);
    // The list's load action puts the selected row, the second estimate, into the boxes.
    frm.mnuLoadEstimate->trigger();
    EXPECT_EQ(frm.edtDescription->text(), "Rollout");
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboProject), "P2");
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(EstimatesWindow, ANewEstimateIsStoredWithWholeHoursAndShownFromTheList)
{
    // With no estimates stored, the window opens editable on the account it was given.
    TfrmManageEstimates frm(nullptr, "C1", "P1", "T1");
    frm.show();
    QApplication::processEvents();
    // Nothing stored yet: the main window's account waits for a new estimate.
    EXPECT_EQ(GetSelectedID(frm.AccountRows->cboProject), "P1");
    EXPECT_FALSE(frm.edtDescription->isReadOnly());

    // New clears the account rows, so the project has to be chosen again before saving.
    frm.btnNewClick();
    EXPECT_TRUE(frm.btnSave->isEnabled());
    EXPECT_FALSE(frm.btnEdit->isEnabled());
    EXPECT_TRUE(GetSelectedID(frm.AccountRows->cboProject).isEmpty());
    frm.edtDescription->setText("Redesign");
    SelectByID(frm.AccountRows->cboClient, "C1");
    SelectByID(frm.AccountRows->cboProject, "P1");
    SelectByID(frm.AccountRows->cboTask, "T1");
    frm.edtEstHrs->setText("12.5");
    // The test emits editingFinished itself; the handler reformats the typed hours to two
    // decimals.
    emit frm.edtEstHrs->editingFinished();
    EXPECT_EQ(frm.edtEstHrs->text(), "12.50");
    frm.edtEstCost->setText("1200");
    emit frm.edtEstCost->editingFinished();
    EXPECT_EQ(frm.edtEstCost->text(), "1200.00");
    frm.edtEMail->setText("pm@firm.example");

    // Trace of the hours: typed 12.5, shown as "12.50", stored as 12.0 and shown after the save as
    // "12", since only whole hours are kept.
    ASSERT_TRUE(frm.SaveEstimate());
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
    const qint64 id = ScalarSql(DM->Db(), "SELECT EstID FROM Estimate").toLongLong();
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT EstHrs FROM Estimate").toDouble(), 12.0);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT ProjectID FROM Estimate").toString(), "P1");
    // The login is not typed; it comes from Config->LoginID.
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT LoginID FROM Estimate").toString(), "ann");
    EXPECT_EQ(frm.lblEstIDValue->text(), QString::number(id));
    EXPECT_EQ(frm.edtEstHrs->text(), "12");
    EXPECT_EQ(frm.ListRowCount(), 1);
    EXPECT_FALSE(frm.btnSave->isEnabled());
    EXPECT_TRUE(frm.btnEdit->isEnabled());
    EXPECT_TRUE(frm.edtDescription->isReadOnly());

    // Editing it again changes that row, with no replace question.
    frm.btnEditClick();
    frm.edtDescription->setText("Redesign, phase 2");
    ASSERT_TRUE(frm.SaveEstimate());
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Description FROM Estimate").toString(), "Redesign, phase 2");
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(EstimatesWindow, PriorityMinusOneIsRefusedAndAnEmptyOneStoredAsZero)
{
    TfrmManageEstimates frm;
    frm.show();
    QApplication::processEvents();
    frm.btnNewClick();
    frm.edtDescription->setText("Audit");
    // "-1" is refused with a message, the text is selected for retyping, Save stays enabled and
    // nothing is stored.
    frm.edtPriority->setText("-1");
    EXPECT_FALSE(frm.SaveEstimate());
    EXPECT_EQ(env.messageTexts(), QStringList{"Priority must be an unsigned integer."});
    EXPECT_EQ(frm.edtPriority->selectedText(), "-1");
    EXPECT_TRUE(frm.btnSave->isEnabled());
    EXPECT_EQ(Stored(), 0);

    // An empty priority is accepted, stored as 0 and shown back as "0".
    frm.edtPriority->clear();
    ASSERT_TRUE(frm.SaveEstimate());
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Priority FROM Estimate").toInt(), 0);
    EXPECT_EQ(frm.edtPriority->text(), "0");
}

TEST_F(EstimatesWindow, ANonAdministratorSeesOnlyHisOwnAndCannotPickAnotherLogin)
{
    AddEstimate("ann", "Redesign", "P1", 10);
    AddEstimate("bob", "Rollout", "P2", 4);
    // With security on, levels 'U' and 'M' see only ann's row and a one-entry login box, while 'A'
    // sees both rows and may pick a login.
    Secure->Security = true;
    struct Case {
        char level;
        int rows;
        bool pickLogin;
    } cases[] = {{'U', 1, false}, {'M', 1, false}, {'A', 2, true}};
    for (const Case& c : cases) {
        Config->SecurityLevel = QLatin1Char(c.level);
        TfrmManageEstimates frm;
        frm.show();
        QApplication::processEvents();
        EXPECT_EQ(frm.ListRowCount(), c.rows) << c.level;
        EXPECT_EQ(frm.cboLoginID->isEnabled(), c.pickLogin) << c.level;
        EXPECT_EQ(frm.cboLoginID->currentText(), "ann");
        if (!c.pickLogin)
            EXPECT_EQ(frm.cboLoginID->count(), 1);
    }

    // Read-only data keeps the window shut for everyone but administrators.
    Config->DataReadOnly = true;
    Config->SecurityLevel = QLatin1Char('U');
    bool opened = false;
    IfModal([&](QWidget* w) {
        opened = true;
        w->close();
    });
    ShowManageEstimates(nullptr, "C1", "P1", "T1");
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(env.messageTexts(), QStringList{"Only administrators may view this table."});
}

TEST_F(EstimatesWindow, DeleteButtonAsksAndTheListMenuAsksOnce)
{
    const qint64 first = AddEstimate("ann", "Redesign", "P1", 10);
    const qint64 second = AddEstimate("ann", "Rollout", "P2", 4);
    TfrmManageEstimates frm;
    frm.show();
    QApplication::processEvents();

    // The first question is answered No and both rows stay; the second click has no No queued, so
    // the first estimate is deleted and the second one is loaded.
    env.answers = {Btn::No};
    frm.btnDelete->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"Are you sure you want to delete this estimate?"});
    EXPECT_EQ(Stored(), 2);

    env.messages.clear();
    frm.btnDelete->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"Are you sure you want to delete this estimate?"});
    EXPECT_FALSE(Estimates::Find(first));
    EXPECT_EQ(frm.ListRowCount(), 1);
    EXPECT_EQ(frm.lblEstIDValue->text(), QString::number(second));

    env.messages.clear();
    // The list menu's question names the record ID; No keeps the row, and the next trigger,
    // without a No queued, deletes the last row.
    env.answers = {Btn::No};
    frm.grdEstimates->selectRow(0);
    frm.mnuDeleteEstimate->trigger();
    EXPECT_EQ(env.messageTexts(), QStringList{QString("Are you sure you want to delete record %1?").arg(second)});
    EXPECT_EQ(Stored(), 1);
    frm.mnuDeleteEstimate->trigger();
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(frm.ListRowCount(), 0);
}

TEST_F(EstimatesWindow, ClosingWithUnsavedChangesAsks)
{
    AddEstimate("ann", "Redesign", "P1", 10);
    TfrmManageEstimates frm;
    frm.show();
    QApplication::processEvents();
    frm.btnEditClick();
    frm.edtDescription->setText("Changed");
    // Both a typed change and a date change are pending when the window is closed.
    frm.dtpEstStart->setDate(QDate(2024, 2, 1));

    // Cancel to "Save changes?" keeps the window open; Yes saves the pending description and then
    // closes.
    env.answers = {Btn::Cancel};
    frm.reject();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(env.messageTexts(), QStringList{"Save changes?"});

    env.answers = {Btn::Yes};
    frm.reject();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(ScalarSql(DM->Db(), "SELECT Description FROM Estimate").toString(), "Changed");
}

TEST_F(EstimatesWindow, TypingOrADateChangeIsAChangeToSave)
{
    // An empty list opens ready for a new estimate, with nothing to save until something changes.
    struct Case {
        // Each case opens an empty window with Save disabled, makes one change and expects Save
        // enabled; the close is answered No, so nothing is ever stored.
        const char* what;
        std::function<void(TfrmManageEstimates&)> change;
    } cases[] = {
        {"date", [](TfrmManageEstimates& f) { f.dtpActFinish->setDate(QDate(2030, 4, 2)); }},
        {"typing", [](TfrmManageEstimates& f) { emit f.edtDescription->textEdited("A"); }},
        {"notified", [](TfrmManageEstimates& f) { f.chkNotified->setChecked(true); }},
    };
    for (const Case& c : cases) {
        TfrmManageEstimates frm;
        frm.show();
        QApplication::processEvents();
        EXPECT_FALSE(frm.btnSave->isEnabled()) << c.what;
        c.change(frm);
        EXPECT_TRUE(frm.btnSave->isEnabled()) << c.what;
        env.answers = {Btn::No};
        frm.reject();
    }
    EXPECT_EQ(Stored(), 0);
}

// The main window: both Tools entries open their windows on the clock's account and day, and a
// punch-out past three quarters of an estimate opens the mail window with the notice.
TEST(EstimatesMainWindow, ToolsEntriesAndTheCompletionNotice)
{
    // Main-window test on a fake clock set to 9:00 on 11 March 2024, with the default time locale,
    // which is reset at the end.
    TestEnv env;
    FakeClock clock(QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
    SetTimeLocale(TTimeLocale{});
    Config->LoginID = "ann";
    Config->NotifyOnNearProjectCompletion = true;
    Config->ForceTask = false;
    AddProject("P1", "Website");
    // A 10-hour estimate for P1 with a mail address and not yet notified, the source of the
    // completion notice below.
    AddEstimate("ann", "P1", {.client = "", .task = "", .hours = 10, .email = "pm@firm.example", .notified = false});
    AllowClose = false;
    TfrmMain w;
    TClockPanel* panel = w.Clock();
    panel->FillProjectList({}, false);
    ASSERT_TRUE(panel->SelectProject("P1"));
    panel->SetWorkingDay(QDate(2024, 3, 11));

    QString project;
    QDate day;
    // The expenses entry opens TfrmExpenses on the clock's selected project and working day.
    IfModal<TfrmExpenses>([&](TfrmExpenses* frm) {
        project = frm->Project;
        day = frm->Day;
        frm->close();
    });
    w.Action("mnuManageExpenses")->trigger();
    EXPECT_EQ(project, "P1");
    EXPECT_EQ(day, QDate(2024, 3, 11));

    project.clear();
    // The estimates entry must be enabled and opens on the clock's project.
    IfModal<TfrmManageEstimates>([&](TfrmManageEstimates* frm) {
        project = frm->Project;
        frm->close();
    });
    ASSERT_TRUE(w.Action("mnuManageEstimates")->isEnabled());
    w.Action("mnuManageEstimates")->trigger();
    EXPECT_EQ(project, "P1");

    // Punched in at 9:00 and out at 17:00 gives 8 hours; 8 of the 10 estimated hours is 80 %, past
    // three quarters, so the mail window opens addressed to the estimate's mail with the
    // percentage in its body.
    ASSERT_TRUE(panel->Logic().PunchIn(false));
    clock.set(QDateTime(QDate(2024, 3, 11), QTime(17, 0)));
    QString to, body;
    IfModal<TfrmMail>([&](TfrmMail* mail) {
        to = mail->edtEMail->text();
        body = mail->memBody->toPlainText();
        // Rejecting the mail window lets the punch-out finish without sending.
        mail->reject();
    });
    ASSERT_TRUE(panel->Logic().PunchOut("P1", false, false));
    EXPECT_EQ(to, "pm@firm.example");
    EXPECT_EQ(body, "Project P1 is 80.00 % complete.");
    SetTimeLocale(std::nullopt);
}
