// Edit → Undo (Ctrl+Z) of the windows that change time records.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/store/UndoJournal.h"
#include "records/fManageTimeHistory.h"
#include "settings/Config.h"

namespace {
// Each TimeHist row becomes its columns joined with '|', ordered by ID. NULL becomes "<null>" so
// it differs from an empty string, and comparing lists checks that an undo restored every column.
QStringList StoredRows()
{
    QStringList rows;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT * FROM TimeHist ORDER BY ID"));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

class UndoWindow : public WindowTest<TfrmManageTimeHistory> {
protected:
    UndoWindow()
    {
        // The journal is cleared here and again in the destructor, so no change left by another
        // test can be undone here.
        UndoJournal::Clear();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Config->ShortDateFormat = QStringLiteral("dd/MM/yyyy");
        Config->b24Hour = true;
        Config->IDsInFirstColumn = true;
        Config->LoginID = QStringLiteral("ann");
        AddProject("P1", "Roof");
        // The older record's end has .500 milliseconds, so a restore that lost them would fail the
        // row comparison.
        older = AddTime("ann", "P1", "2024-05-01 08:00:00.000", "2024-05-01 12:00:00.500",
                        {.comments = "older", .numItems = 4, .billable = true, .invoice = "INV7"});
        newer = AddTime("ann", "P1", "2024-05-02 09:00:00.000", "2024-05-02 10:00:00.000", {.comments = "newer"});
    }
    ~UndoWindow() override
    {
        UndoJournal::Clear();
        QLocale::setDefault(QLocale::system());
    }
    void CtrlZ() { QTest::keyClick(frm->grdHist, Qt::Key_Z, Qt::ControlModifier); }

    qint64 older = -1, newer = -1;
};

TEST_F(UndoWindow, CtrlZPutsBackADeletedRecordAndAnEditedOne)
{
    const QStringList start = StoredRows();
    Open();
    QApplication::setActiveWindow(frm.get());
    env.answers = {Btn::Yes};
    frm->btnDelete->click();  // the newest, shown first
    ASSERT_EQ(StoredRows().size(), 1);
    CtrlZ();
    EXPECT_EQ(StoredRows(), start);
    EXPECT_EQ(frm->Model->rowCount(), 2);

    // An edit saved in the window, taken back with its button.
    frm->btnEdit->click();
    frm->edtComments->setText(QStringLiteral("changed"));
    ASSERT_TRUE(frm->btnSaveClick());
    ASSERT_NE(StoredRows(), start);
    // The window's undo button takes back the saved edit, just as Ctrl+Z took back the delete.
    frm->btnUndo->click();
    EXPECT_EQ(StoredRows(), start);

    // Nothing left: said so.
    env.messages.clear();
    frm->btnUndo->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"There is no change to a time record to undo."});
}

TEST_F(UndoWindow, AChangeFromAnotherWorkstationSinceIsRefusedWithAMessage)
{
    Open();
    env.answers = {Btn::Yes};
    frm->btnDelete->click();
    // Another workstation puts a record of its own under that ID.
    AddTime("bob", "P1", "2024-06-01 08:00:00.000", "2024-06-01 09:00:00.000", {.id = newer});
    const QStringList theirs = StoredRows();
    env.messages.clear();
    frm->btnUndo->click();
    EXPECT_EQ(StoredRows(), theirs);
    EXPECT_EQ(env.messageTexts(), QStringList{UndoJournal::ChangedElsewhereText()});
}
}  // namespace
