/*
 * Tests the time-history window by driving its widgets against a seeded database. The fixture
 * fixes the locale and the date format, logs in as "ann" and seeds two records. The older record
 * is ann's on P1 and has an end time. The newer one is bob's on P2 and has none. Each test opens
 * the window, clicks buttons or sets text, and queues in env.answers the replies to the questions
 * it expects. It then checks the grid order, the edit fields, which buttons are enabled, the
 * messages shown in env.messages and the rows really stored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>

#include "StoredRows.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "records/fManageTimeHistory.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {
// Every field but login, project, times and comments gets a fixed value: client C1, task T1, item
// I1, 4 items, billing type 1 and invoice INV7. An end passed as a null QVariant leaves the record
// open.
qint64 AddRecord(const char* login, const char* project, const char* start, const QVariant& end, const char* comments = "")
{
    return AddTime(QString::fromLatin1(login), QString::fromLatin1(project), QString::fromLatin1(start), end,
                   {.client = "C1", .task = "T1", .comments = QString::fromUtf8(comments), .item = "I1", .numItems = 4,
                    .billingType = 1, .printed = false, .billable = true, .synch = true, .invoice = "INV7"});
}

// Counts rows straight from TimeHist rather than from the window's model, so a test sees what was
// really written.
qint64 StoredCount() { return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM TimeHist")).toLongLong(); }

class TimeHistoryWindow : public WindowTest<TfrmManageTimeHistory> {
protected:
    TimeHistoryWindow()
    {
        // QLocale::setDefault is process-wide, which is why the destructor puts the system locale
        // back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With dd/MM/yyyy and 24-hour time, a stored "2024-05-02 09:00:00.000" shows as
        // "02/05/2024 09:00:00".
        Config->ShortDateFormat = QStringLiteral("dd/MM/yyyy");
        Config->b24Hour = true;
        Config->IDsInFirstColumn = true;
        // New records are saved under this login. Under user-level security, only this login's
        // records are listed.
        Config->LoginID = QStringLiteral("ann");
        AddClient("C1", "Acme");
        AddProject("P1", "Roof");
        AddProject("P2", "Cellar");
        AddTask("T1", "Paint");
        AddItem("I1", "Ladder");
        // The end at 23:59:59.999 lets a test check that non-zero milliseconds show in the end
        // field. The newer record starts a day later, so it sorts first and the window opens on
        // it.
        older = AddRecord("ann", "P1", "2024-05-01 08:00:00.000", "2024-05-01 23:59:59.999", "older");
        newer = AddRecord("bob", "P2", "2024-05-02 09:00:00.000", QVariant(), "newer");
    }
    ~TimeHistoryWindow() override { QLocale::setDefault(QLocale::system()); }

    // Reads the IDs in the model's present row order, so the result follows sorting and filtering
    // and covers only the rows loaded so far.
    QList<qint64> GridIDs() const
    {
        QList<qint64> ids;
        for (int r = 0; r < frm->Model->rowCount(); ++r)
            ids << TimeHistoryRowAt(*frm->Model, r).id;
        return ids;
    }
    // Moving the current index alone is not enough. LoadCurrentRecord is called explicitly because
    // that is where the window asks about unsaved edits and fills the fields.
    void Choose(qint64 id)
    {
        frm->grdHist->setCurrentIndex(frm->Model->index(frm->Model->LoadedRow("ID", id), 0));
        frm->LoadCurrentRecord();
    }

    // These stay -1 until the constructor seeds the two records.
    qint64 older = -1, newer = -1;
};
}  // namespace

TEST_F(TimeHistoryWindow, OpensOnTheNewestRecordWithEveryFieldLocked)
{
    Open();
    Shoot(frm.get(), "timehistory.png");
    EXPECT_EQ(GridIDs(), (QList<qint64>{newer, older}));
    EXPECT_EQ(frm->Model->columnCount(), 15);
    EXPECT_EQ(frm->edtID->text(), QString::number(newer));
    EXPECT_EQ(frm->cboLoginID->currentText(), "bob");
    EXPECT_EQ(frm->AccountRows->SelectedProjectID(), "P2");
    EXPECT_EQ(frm->AccountRows->SelectedClientID(), "C1");
    EXPECT_EQ(GetSelectedID(frm->cboItem), "I1");
    // The start shows seconds but no milliseconds. The end is empty because the newer record has
    // no end time.
    EXPECT_EQ(frm->edtStartTime->text(), "02/05/2024 09:00:00");
    EXPECT_EQ(frm->edtEndTime->text(), "");
    EXPECT_EQ(frm->edtInvoice->text(), "INV7");
    EXPECT_EQ(frm->edtItemQuantity->text(), "4");
    EXPECT_EQ(frm->edtComments->text(), "newer");
    EXPECT_TRUE(frm->chkSynch->isChecked());
    EXPECT_FALSE(frm->chkPrinted->isChecked());
    EXPECT_TRUE(frm->chkBillable->isChecked());
    EXPECT_EQ(frm->BillingTypes->checkedId(), 1);
    EXPECT_EQ(frm->AccountRows->lblProject->text(), "Project ID:");

    // Opening puts the window in view mode. Edit and Delete are on, Save is off, and the fields
    // are read-only or disabled.
    EXPECT_TRUE(frm->btnEdit->isEnabled());
    EXPECT_TRUE(frm->btnDelete->isEnabled());
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_TRUE(frm->edtStartTime->isReadOnly());
    EXPECT_FALSE(frm->AccountRows->cboProject->isEnabled());
    EXPECT_FALSE(frm->rgBillingType->isEnabled());
    // The label's mnemonic moves focus to the start-time edit.
    EXPECT_EQ(frm->lblStartTime->buddy(), frm->edtStartTime);

    // Closing without edits asks nothing.
    frm->btnOK->click();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(TimeHistoryWindow, NewThenSaveInsertsAndASecondSaveChangesThatRecord)
{
    Open();
    frm->btnNew->click();
    EXPECT_TRUE(frm->edtID->text().isEmpty());
    // A new record starts with Printed partially checked and billing type 0. After saving, that
    // partial state is stored as false.
    EXPECT_EQ(frm->chkPrinted->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(frm->BillingTypes->checkedId(), 0);
    EXPECT_FALSE(frm->btnEdit->isEnabled());
    EXPECT_FALSE(frm->btnDelete->isEnabled());
    EXPECT_TRUE(frm->btnSave->isEnabled());
    EXPECT_FALSE(frm->edtStartTime->isReadOnly());

    // Only a project and times without seconds are given. The end is stored as "2024-05-03
    // 14:30:00.000", and the empty quantity shows as "0" after the save.
    frm->AccountRows->SelectProject(QStringLiteral("P1"));
    frm->edtStartTime->setText(QStringLiteral("03/05/2024 13:00"));
    frm->edtEndTime->setText(QStringLiteral("03/05/2024 14:30"));
    // btnSaveClick returns whether the save went through. On success the new ID appears in edtID.
    ASSERT_TRUE(frm->btnSaveClick());
    const qint64 id = frm->edtID->text().toLongLong();
    EXPECT_EQ(StoredCount(), 3);
    EXPECT_EQ(frm->edtItemQuantity->text(), "0");
    // The new record starts on 3 May, the latest start, so it comes first in the grid and stays
    // selected.
    EXPECT_EQ(GridIDs().first(), id);
    EXPECT_EQ(frm->grdHist->currentIndex().row(), 0);
    EXPECT_FALSE(frm->btnSave->isEnabled());
    const TimeRow row = ReadTimeRow(id);
    EXPECT_EQ(row.login, "ann");
    EXPECT_EQ(row.project, "P1");
    EXPECT_EQ(row.end, "2024-05-03 14:30:00.000");
    EXPECT_EQ(row.printed.toBool(), false);

    // A second save of the same record updates it in place, so the count stays at 3.
    frm->btnEdit->click();
    frm->edtComments->setText(QStringLiteral("second save"));
    ASSERT_TRUE(frm->btnSaveClick());
    EXPECT_EQ(StoredCount(), 3);
    EXPECT_EQ(ReadTimeRow(id).comments.toString(), "second save");
}

TEST_F(TimeHistoryWindow, ChoosingAnotherRecordWithUnsavedEditsAsksAndLoadsItWhateverTheAnswer)
{
    struct Case {
        int answer;
        const char* storedComment;
    };
    // Only Yes writes "edited". Whatever the answer, even Cancel, the older record is still loaded
    // afterwards.
    for (const Case& c : {Case{Btn::Yes, "edited"}, Case{Btn::No, "newer"}, Case{Btn::Cancel, "newer"}}) {
        SCOPED_TRACE(c.answer);
        // A Yes in an earlier pass stored "edited", so each pass first puts the original comment
        // back.
        ExecSql(DM->Db(), QStringLiteral("UPDATE TimeHist SET Comments='newer' WHERE ID=?"), {newer});
        Open();
        frm->btnEdit->click();
        frm->edtComments->setText(QStringLiteral("edited"));
        env.messages.clear();
        env.answers = {c.answer};
        Choose(older);
        EXPECT_EQ(env.messageTexts(), QStringList{"Save changes?"});
        EXPECT_EQ(ReadTimeRow(newer).comments.toString(), c.storedComment);
        EXPECT_EQ(frm->edtID->text(), QString::number(older));
        EXPECT_EQ(frm->edtComments->text(), "older");
        // The .999 milliseconds of the older record's end are kept in the text.
        EXPECT_EQ(frm->edtEndTime->text(), "01/05/2024 23:59:59.999");
        EXPECT_FALSE(frm->btnSave->isEnabled());
        EXPECT_EQ(frm->grdHist->currentIndex().row(), frm->Model->LoadedRow("ID", older));
        // Closing the window lets the next pass open a fresh one.
        frm.reset();
    }
}

TEST_F(TimeHistoryWindow, ARefusedSaveKeepsTheEditsAndPutsTheCursorOnTheField)
{
    struct Case {
        const char *quantity, *start, *end;
        const char* message;
        // Pointer to the QLineEdit member that should hold focus after the refusal. It is compared
        // through (*frm).*c.field.
        QLineEdit* TfrmManageTimeHistory::*field;
    };
    // In the second case the end is before the start, and the focus goes to the start field, not
    // the end field.
    const Case cases[] = {
        {"12a", "02/05/2024 10:00", "", "Item Quantity must be an unsigned integer.", &TfrmManageTimeHistory::edtItemQuantity},
        {"", "02/05/2024 10:00", "01/05/2024 10:00", "Your billing end time cannot be sooner that the billing start time.",
         &TfrmManageTimeHistory::edtStartTime},
        {"", "02/05/2024 10:00", "later", "'later' is not a valid date and time.", &TfrmManageTimeHistory::edtEndTime},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        env.messages.clear();
        frm->btnEdit->click();
        frm->edtItemQuantity->setText(QString::fromLatin1(c.quantity));
        frm->edtStartTime->setText(QString::fromLatin1(c.start));
        frm->edtEndTime->setText(QString::fromLatin1(c.end));
        // A refused save returns false, writes nothing (the newer record's end stays null), keeps
        // the typed text and leaves Save enabled.
        EXPECT_FALSE(frm->btnSaveClick());
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(frm->focusWidget(), (*frm).*c.field);
        EXPECT_TRUE(frm->btnSave->isEnabled());
        EXPECT_EQ(frm->edtItemQuantity->text(), QString::fromLatin1(c.quantity));
        EXPECT_TRUE(ReadTimeRow(newer).end.isNull());
        // Answering No discards the edits on reload, so the next case starts from the stored
        // values.
        env.answers = {Btn::No};
        frm->LoadCurrentRecord();
    }
}

TEST_F(TimeHistoryWindow, AUserSeesOnlyHisRecordsAndSavesUnderHisLogin)
{
    // Security on with level 'U' makes ann a plain user. Only her record is listed, and the login
    // pickers are disabled.
    Secure->Security = true;
    Config->SecurityLevel = QLatin1Char('U');
    Open();
    EXPECT_EQ(GridIDs(), QList<qint64>{older});
    EXPECT_FALSE(frm->cboLoginID->isEnabled());
    EXPECT_FALSE(frm->lblLoginID->isEnabled());
    EXPECT_EQ(frm->cboLoginID->currentText(), "ann");
    EXPECT_FALSE(frm->cboFilterLogin->isEnabled());

    frm->btnNew->click();
    EXPECT_FALSE(frm->cboLoginID->isEnabled());
    frm->edtStartTime->setText(QStringLiteral("04/05/2024 08:00"));
    ASSERT_TRUE(frm->btnSaveClick());
    EXPECT_EQ(ReadTimeRow(frm->edtID->text().toLongLong()).login, "ann");
    // Her new record joins the older one, so the grid shows 2 rows.
    EXPECT_EQ(GridIDs().size(), 2);

    // With the data read-only a user may look but not add, change or delete.
    Config->DataReadOnly = true;
    // The window is closed and opened again after DataReadOnly is set, before the buttons are
    // checked.
    frm.reset();
    Open();
    EXPECT_FALSE(frm->btnNew->isEnabled());
    EXPECT_FALSE(frm->btnEdit->isEnabled());
    EXPECT_FALSE(frm->btnDelete->isEnabled());
}

TEST_F(TimeHistoryWindow, DeleteAsksAndThenLoadsTheNextRecord)
{
    Open();
    // The first No leaves both records in place.
    env.answers = {Btn::No};
    frm->btnDelete->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"Are you sure you want to delete this record?"});
    EXPECT_EQ(StoredCount(), 2);

    // Unsaved edits: a No to the first question stops before the second.
    env.messages.clear();
    // With unsaved edits, Delete first asks about them. A No ends it there, with a single message.
    frm->btnEdit->click();
    env.answers = {Btn::No};
    frm->btnDelete->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"You have not saved changes made to this record. Do you still want to delete?"});
    EXPECT_EQ(StoredCount(), 2);

    env.messages.clear();
    // Two Yes answers are needed: one for the unsaved edits and one for the confirmation. Deleting
    // the newer record loads the older one in view mode.
    env.answers = {Btn::Yes, Btn::Yes};
    frm->btnDelete->click();
    EXPECT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(GridIDs(), QList<qint64>{older});
    EXPECT_EQ(frm->edtID->text(), QString::number(older));
    EXPECT_FALSE(frm->btnSave->isEnabled());
    EXPECT_TRUE(frm->btnEdit->isEnabled());

    // Without edits one Yes is enough. Deleting the last record leaves an empty ID and Delete
    // disabled.
    env.answers = {Btn::Yes};
    frm->btnDelete->click();
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_TRUE(frm->edtID->text().isEmpty());
    EXPECT_FALSE(frm->btnDelete->isEnabled());
}

TEST_F(TimeHistoryWindow, ClosingWithUnsavedEditsAsks)
{
    struct Case {
        int answer;
        const char* end;
        bool closes;
    };
    // Cancel keeps the window open. Yes with the end "yesterday" fails to save, so the window
    // stays open. Yes with an empty end saves and closes. No discards the edits and closes.
    const Case cases[] = {{Btn::Cancel, "", false}, {Btn::Yes, "yesterday", false}, {Btn::Yes, "", true}, {Btn::No, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Open();
        frm->btnEdit->click();
        frm->edtEndTime->setText(QString::fromLatin1(c.end));
        env.answers = {c.answer};
        frm->btnOK->click();
        EXPECT_EQ(frm->isVisible(), !c.closes);
        frm.reset();
    }
}

TEST_F(TimeHistoryWindow, TheQuickFilterNarrowsTheGridAndClearGivesEverythingBack)
{
    AddRecord("ann", "P2", "2024-06-11 10:00:00.000", "2024-06-11 11:00:00.000", "Call with the BANK");
    Open();
    // "bank" matches "Call with the BANK", so the quick filter ignores case.
    frm->edtFilterText->setText(QStringLiteral("bank"));
    frm->ApplyFilter();
    ASSERT_EQ(frm->Model->rowCount(), 1);
    EXPECT_EQ(TimeHistoryRowAt(*frm->Model, 0).comments, "Call with the BANK");

    frm->edtFilterText->clear();
    // The third record is also on P2 but in June, so the 2 May range leaves only the newer one.
    SelectByID(frm->cboFilterProject, QStringLiteral("P2"));
    frm->chkFrom->setChecked(true);
    frm->dtpFrom->setDate(QDate(2024, 5, 2));
    frm->chkTo->setChecked(true);
    frm->dtpTo->setDate(QDate(2024, 5, 2));
    frm->ApplyFilter();
    EXPECT_EQ(GridIDs(), QList<qint64>{newer});

    // The newer record belongs to bob, so adding the ann login empties the grid.
    frm->cboFilterLogin->setCurrentText(QStringLiteral("ann"));
    frm->ApplyFilter();
    EXPECT_TRUE(GridIDs().isEmpty());

    frm->ClearFilter();
    EXPECT_EQ(GridIDs().size(), 3);
}

TEST_F(TimeHistoryWindow, AHeaderClickSortsTheGridAndTheShownRecordStaysSelected)
{
    Open();
    ASSERT_EQ(GridIDs(), (QList<qint64>{newer, older}));
    // Sorting on the ID column moves the shown record to row 1, and it stays selected.
    frm->grdHist->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(GridIDs(), (QList<qint64>{older, newer}));
    EXPECT_EQ(frm->edtID->text(), QString::number(newer));
    EXPECT_EQ(frm->grdHist->currentIndex().row(), 1);
    // Descending on comments puts "older" before "newer". No question is asked, since nothing was
    // edited.
    frm->grdHist->sortByColumn(7, Qt::DescendingOrder);
    EXPECT_EQ(GridIDs(), (QList<qint64>{older, newer})) << "comments \"older\" before \"newer\"";
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(TimeHistoryWindow, TheGridReadsMoreRowsOnlyWhenScrolledToTheEnd)
{
    {
        TransactionGuard tx(DM->Db());
        // Twice the page size of records go in under one transaction. Minutes cycle with i % 60,
        // so start times repeat every 60 records.
        for (int i = 0; i < 2 * TPagedList::DefaultPageSize; ++i)
            AddRecord("ann", "P1", qPrintable(QStringLiteral("2023-01-01 08:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0'))),
                      QVariant());
        tx.Commit();
    }
    Open();
    // Opening loads one page only, and the count label says more rows come with scrolling.
    EXPECT_EQ(frm->Model->rowCount(), TPagedList::DefaultPageSize);
    EXPECT_TRUE(frm->lblCount->text().contains(QStringLiteral("more as you scroll")));
    frm->grdHist->scrollToBottom();
    // The next page is fetched while events are processed after the grid reaches its end.
    QCoreApplication::processEvents();
    EXPECT_GE(frm->Model->rowCount(), 2 * TPagedList::DefaultPageSize);
}
