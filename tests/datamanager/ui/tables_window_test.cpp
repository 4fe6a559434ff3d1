/*
 * Tests the data manager window TfrmTables through the WindowTest fixture. It covers access by
 * login level, which table opens first, translation checks, the saved grid layout, the cut,
 * delete, paste and SQL-file commands, find and replace, detail pages, and the clock timers in the
 * main window. Seed helpers add rows directly. Results are read back with SQL through Column and
 * Count, and from the grid model through GridColumn. Answers for the window's questions are queued
 * in env.answers. Every message shown is collected in env.messages.
 */
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "app/fMain.h"
#include "clock/ClockPanel.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "datamanager/DataQuestions.h"
#include "datamanager/TableRules.h"
#include "datamanager/fTables.h"
#include "security/Passwords.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"

namespace {
// Takes the first column of each row. NULL shows as "<null>" so it can be told apart from an empty
// string.
QStringList Column(const QString& sql)
{
    QSqlQuery q = ExecSql(DM->Db(), sql);
    QStringList out;
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

// The table name goes straight into the SQL text, so only fixed names from the tests are passed.
int Count(const QString& table) { return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

// If the file cannot be opened, this is recorded as a non-fatal failure and the path is still
// returned.
QString WriteFile(const TestEnv& env, const char* name, const QString& text)
{
    const QString path = env.home() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

class DataManager : public WindowTest<TfrmTables> {
protected:
    DataManager()
    {
        // Points the backup folder into the test's home, so the shared Config never refers to a
        // folder outside it.
        Config->DataBackupPath = env.home() + "/backups/";
        InstallDataQuestions();
    }
    // Opens the window on a table-list entry, as the last one shown.
    TfrmTables& OpenOn(int entry)
    {
        // The window starts on Config->LastTable. LastTableTab is reset so the first tab page is
        // shown.
        Config->LastTable = quint16(entry);
        Config->LastTableTab = 0;
        return Open();
    }
    QStringList GridColumn(int column)
    {
        QStringList out;
        // Reads the display text of every row the grid model holds for that column.
        QAbstractItemModel* m = frm->GridModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, column).data().toString();
        return out;
    }
    // Ticks a row by setting the check state in the separate Ticks model. Cut and delete-selected
    // act on ticked rows.
    void Tick(int row) { frm->Ticks()->setData(frm->Ticks()->index(row, 0), Qt::Checked, Qt::CheckStateRole); }
    // Clicks the table-list radio button for that entry, as a user would.
    void Choose(int entry) { frm->TableChoice->button(entry)->click(); }
};

void LogInAs(const QString& login, QChar level)
{
    Secure->Security = true;
    Config->LoginID = login;
    Config->SecurityLevel = level;
    // Re-applies the login filter so later queries follow the new login and level.
    DM->ApplyLoginFilter();
}
}  // namespace

TEST_F(DataManager, AUserLoginSeesItsOwnHistoryAndIsRefusedTheAdministratorsTables)
{
    AddClient("C1", "Acme");
    AddTime("ann", "P1", {}, {}, {.comments = "mine"});
    AddTime("bob", "P1", {}, {}, {.comments = "not mine"});
    AddTime("ann", "P2", {}, {}, {.comments = "mine too"});
    LogInAs("ann", u'U');
    OpenOn(TableRules::kTimeHistory);
    EXPECT_EQ(frm->GridTable(), "TimeHist");
    // Two of the three history rows belong to ann.
    EXPECT_EQ(frm->GridModel()->rowCount(), 2);
    EXPECT_FALSE(frm->mnuExecuteSQL->isEnabled());
    EXPECT_FALSE(frm->mnuExecuteScript->isEnabled());
    QStringList visible;
    for (int i = 0; i < frm->pcTables->count(); ++i)
        if (frm->pcTables->isTabVisible(i))
            visible << frm->pcTables->tabText(i);
    EXPECT_FALSE(visible.contains("Projects"));
    EXPECT_FALSE(visible.contains("Estimates"));
    EXPECT_TRUE(visible.contains("Time History"));

    // For each refused entry, the window shows the message and leaves the grid empty. Entry 18 has
    // its own wording about SQL queries.
    for (const int entry : {0, 6, 7, 17, 18}) {
        env.messages.clear();
        Choose(entry);
        EXPECT_EQ(env.messageTexts(), QStringList{entry == 18 ? "Only administrators may view SQL queries."
                                                             : "Only administrators may view this table."})
            << entry;
        EXPECT_TRUE(frm->GridTable().isEmpty()) << entry;
        EXPECT_EQ(frm->GridModel()->rowCount(), 0) << entry;
    }
    // The tables a user may only read take no paste or delete.
    Choose(5);
    EXPECT_EQ(frm->GridTable(), "Items");
    EXPECT_FALSE(frm->mnuPaste->isEnabled());
    EXPECT_FALSE(frm->mnuDeleteAll->isEnabled());
    frm->close();
    // The read-only rule on Items only lasts while the window is open. Closing also stores the
    // last entry chosen.
    EXPECT_FALSE(TableRules::IsReadOnly("Items")) << "closing the window lifts the read-only rule";
    EXPECT_EQ(Config->LastTable, 5);
}

TEST_F(DataManager, TheLastTableSecurityOrSqlFileOpensOnClients)
{
    AddClient("C1", "Acme");
    // Entries 17 and 18 are not reopened. The window falls back to entry 0, Clients, and shows no
    // message.
    for (const int last : {17, 18}) {
        OpenOn(last);
        EXPECT_EQ(frm->ItemIndex(), 0) << last;
        EXPECT_EQ(frm->GridTable(), "Clients") << last;
        EXPECT_TRUE(frm->TableChoice->button(0)->isChecked());
        EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();
        frm->close();
    }
    // The work-group entry opens where it is asked to.
    Config->LastTable = 3;
    frm = std::make_unique<TfrmTables>();
    // StartOn takes precedence over the LastTable value set just above.
    frm->StartOn = TableRules::EntryOf("WorkGrp");
    frm->show();
    EXPECT_EQ(frm->GridTable(), "WorkGrp");
}

TEST_F(DataManager, AnOlderTranslationOfTheTableListIsReported)
{
    // This list names only ten tables, fewer than the window expects, so opening reports it.
    const QString shortList = WriteFile(env, "Old.lng",
                                        "[Translations]\nfrmTables.RadioGroup1.Items=Kunden;Währungen;Schätzungen;"
                                        "Ausgaben;Rechnungen;Artikel;Projekte;Aufgaben;Zeitverlauf;Archiv\n");
    Localizer->LanguageFile = shortList;
    Config->Language = "German";
    OpenOn(0);
    EXPECT_EQ(env.messageTexts(),
              QStringList{"Your translation of the table list is missing some tables. Please re-do."});
    frm->close();

    // The shipped translation is whole.
    env.messages.clear();
    Localizer->LanguageFile = QStringLiteral(HOURVANE_SOURCE_DIR "/share/German.lng");
    OpenOn(0);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();
    frm->close();
    // Config and Localizer are shared, so the language settings are put back for later tests.
    Localizer->LanguageFile.clear();
    Config->Language = "English";
}

TEST_F(DataManager, TheGridLayoutIsKeptPerTableAndIgnoredWhenTheColumnsChanged)
{
    AddItem("I1", "One", 2.5);
    OpenOn(5);
    QHeaderView* h = frm->DBGrid1->horizontalHeader();
    h->resizeSection(1, 321);
    h->moveSection(2, 0);
    // Read before closing, because Cost keeps its default width, which the test does not fix.
    const int costWidth = h->sectionSize(2);
    frm->close();
    {
        IniFile ini(Config->DefaultIniFile);
        ini.Load();
        // Entries are keyed by visual position and read "name,width,name,". After the move, Cost
        // is in position 0 and Description, with its new width, is in position 2.
        EXPECT_EQ(ini.ReadInteger("Grid-Items", "Count", 0), 3);
        EXPECT_EQ(ini.ReadString("Grid-Items", "0", {}), "Cost," + QString::number(costWidth) + ",Cost,");
        EXPECT_EQ(ini.ReadString("Grid-Items", "2", {}), "Description,321,Description,");
    }
    OpenOn(5);
    h = frm->DBGrid1->horizontalHeader();
    EXPECT_EQ(h->sectionSize(1), 321);
    EXPECT_EQ(h->visualIndex(2), 0);
    frm->close();

    // A layout kept before the table changed (another number of columns) is left alone.
    {
        IniFile ini(Config->DefaultIniFile);
        ini.Load();
        // A saved Count that differs from the table's three columns makes the window ignore the
        // whole layout. Width and order stay at their defaults.
        ini.WriteInteger("Grid-Items", "Count", 4);
        ini.WriteString("Grid-Items", "3", "Extra,50,Extra,");
        ini.Save();
    }
    OpenOn(5);
    h = frm->DBGrid1->horizontalHeader();
    EXPECT_NE(h->sectionSize(1), 321);
    EXPECT_EQ(h->visualIndex(2), 2);
}

TEST_F(DataManager, CutOfTickedProjectsAsksTheCascadeQuestionAndPutsTheRowsOnTheClipboard)
{
    AddProject("P1", "One", "C1");
    AddProject("P2", "Two", "C1");
    AddProject("P3", "Three", "C1");
    AddTime("ann", "P1");
    AddTime("ann", "P2");
    OpenOn(6);
    ASSERT_EQ(frm->GridModel()->rowCount(), 3);
    Tick(0);
    Tick(1);
    // One cascade question is asked per ticked project. No for P1 keeps its time record, and Yes
    // for P2 deletes P2's.
    env.answers = {Btn::No, Btn::Yes};
    frm->mnuCut->trigger();
    const QString question = "Do you wish to delete all records containing this project in all linked tables as well?";
    EXPECT_EQ(env.messageTexts(), (QStringList{question, question}));
    EXPECT_EQ(Column("SELECT ProjectID FROM Projects"), QStringList{"P3"});
    EXPECT_EQ(Column("SELECT ProjectID FROM TimeHist"), QStringList{"P1"});
    // Both cut rows are on the clipboard as quoted, comma-separated values split by CRLF.
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("\"P1\",\"One\",")) << lines[0].toStdString();
    EXPECT_EQ(frm->GridModel()->rowCount(), 1);

    // Without ticks, or away from the grid, the commands say why they do nothing.
    env.messages.clear();
    // With no rows ticked, the command explains how to select rows instead of acting.
    frm->mnuDeleteSelected->trigger();
    EXPECT_EQ(env.messageTexts(), QStringList{"No records are selected. Select records by checking to box to the left "
                                              "of the desired records."});
}

TEST_F(DataManager, DeleteAllOnProjectsAsksAndLeavesTheTimeRecords)
{
    AddProject("P1", "One");
    AddProject("P2", "Two");
    AddTime("ann", "P1");
    OpenOn(6);
    env.answers = {Btn::Cancel};
    // Cancel keeps every project. Ok then deletes them all but leaves the time record of P1 in
    // place.
    frm->mnuDeleteAll->trigger();
    EXPECT_EQ(env.messageTexts(), QStringList{"Delete all records in the Projects table?"});
    EXPECT_EQ(Count("Projects"), 2);
    env.answers = {Btn::Ok};
    frm->mnuDeleteAll->trigger();
    EXPECT_EQ(Count("Projects"), 0);
    EXPECT_EQ(Count("TimeHist"), 1);
    EXPECT_EQ(frm->GridModel()->rowCount(), 0);
}

TEST_F(DataManager, APastedShortLineLeavesTheOtherColumnsEmptyAndAPasswordIsHashed)
{
    // Lowers the hashing cost so the Security paste below runs quickly.
    SetCheapPasswordHashCost();
    OpenOn(0);
    // The space after the comma before a quoted value is dropped, and a comma inside quotes stays
    // in the value. The short first line leaves Contact NULL. Text ordering puts C10 before C9.
    QApplication::clipboard()->setText("\"C9\", \"Nine, Ltd\"\r\nC10,Ten,Jo");
    frm->mnuPaste->trigger();
    EXPECT_EQ(Column("SELECT Name FROM Clients ORDER BY ClientID"), (QStringList{"Ten", "Nine, Ltd"}));
    EXPECT_EQ(Column("SELECT Contact FROM Clients ORDER BY ClientID"), (QStringList{"Jo", "<null>"}));
    EXPECT_EQ(frm->GridModel()->rowCount(), 2);

    Choose(17);
    ASSERT_EQ(frm->GridTable(), "Security");
    QApplication::clipboard()->setText("zed,typed secret,U");
    frm->mnuPaste->trigger();
    const QString stored = Column("SELECT Password FROM Security WHERE LoginID = 'zed'").value(0);
    // The stored Password is a hash that verifies against the pasted text.
    EXPECT_TRUE(VerifyPassword(stored, "typed secret").match) << stored.toStdString();
    EXPECT_FALSE(GridColumn(1).join(' ').contains("typed")) << "the grid shows no password";
}

TEST_F(DataManager, ExecuteRefusesASelectAndOpenRefusesAWrite)
{
    AddItem("I1", "One");
    OpenOn(5);
    // ExecuteSQLClick and OpenSQLClick take the path of a .sql file.
    frm->ExecuteSQLClick(WriteFile(env, "q.sql", "SELECT * FROM Items"));
    EXPECT_EQ(env.messageTexts(), QStringList{"SELECT Queries cannot be executed only opened."});
    env.messages.clear();
    frm->OpenSQLClick(WriteFile(env, "w.sql", "INSERT INTO Items (ItemID) VALUES ('I2')"));
    EXPECT_EQ(env.messageTexts(), QStringList{"Execute queries can only be executed not opened."});
    // The refused INSERT was never run, so Items still has one row.
    EXPECT_EQ(Count("Items"), 1);

    env.messages.clear();
    frm->OpenSQLClick(WriteFile(env, "r.sql", "SELECT Description FROM Items"));
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();
    // Opening a SELECT moves the window to the SQL-file entry, where pasting is disabled.
    EXPECT_EQ(frm->ItemIndex(), TableRules::kSqlFile);
    EXPECT_EQ(GridColumn(0), QStringList{"One"});
    EXPECT_FALSE(frm->mnuPaste->isEnabled());

    frm->ExecuteSQLClick(WriteFile(env, "u.sql", "UPDATE Items SET Description = 'Uno'"));
    EXPECT_EQ(Column("SELECT Description FROM Items"), QStringList{"Uno"});
}

TEST_F(DataManager, ReplaceAllTakesQuotesAndPercentSignsAsTheyAreTyped)
{
    AddClient("C1", "50% o'clock \"x\"");
    AddClient("C2", "500 o'clock");
    OpenOn(0);
    // Selecting a cell in column 1 tells the find box which column to search. It is selected again
    // once the box is open.
    frm->DBGrid1->setCurrentIndex(frm->GridModel()->index(0, 1));
    frm->mnuReplace->trigger();
    ASSERT_TRUE(frm->gbFind->isVisible());
    ASSERT_TRUE(frm->btnReplaceAll->isVisible());
    frm->DBGrid1->setCurrentIndex(frm->GridModel()->index(0, 1));
    frm->edtFindText->setText("% o'clock \"x\"");
    frm->edtReplaceText->setText("' OR 1=1 --");
    frm->btnReplaceAll->click();
    // The quote marks, the percent sign and the SQL-like words are matched and stored literally.
    // Only the matching part of C1's name is replaced, and C2 is untouched.
    EXPECT_EQ(Column("SELECT Name FROM Clients ORDER BY ClientID"), (QStringList{"50' OR 1=1 --", "500 o'clock"}));
    EXPECT_EQ(GridColumn(1).value(0), "50' OR 1=1 --");
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('\n').toStdString();

    frm->edtFindText->setText("nowhere");
    frm->btnReplaceAll->click();
    EXPECT_EQ(env.messageTexts(), QStringList{"No matches found."});

    // Find goes down the selected column and comes back where it began when nothing matches.
    env.messages.clear();
    frm->mnuFind->trigger();
    frm->DBGrid1->setCurrentIndex(frm->GridModel()->index(0, 1));
    frm->edtFindText->setText("O'CLOCK");
    // The search ignores case and goes down from the current row to the first match, row 1. A
    // second search finds nothing else and leaves the cursor on row 1.
    EXPECT_TRUE(frm->FindNext());
    EXPECT_EQ(frm->DBGrid1->currentIndex().row(), 1);
    EXPECT_FALSE(frm->FindNext());
    EXPECT_EQ(env.messageTexts(), QStringList{"No matches found."});
    EXPECT_EQ(frm->DBGrid1->currentIndex().row(), 1);

    // A click on a column title sorts by it, a second click the other way round (the key column
    // is sorted ascending to begin with).
    QHeaderView* h = frm->DBGrid1->horizontalHeader();
    // The key column starts out ascending, so the first click on its title sorts it descending.
    emit h->sectionClicked(0);
    EXPECT_EQ(GridColumn(0), (QStringList{"C2", "C1"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    emit h->sectionClicked(0);
    EXPECT_EQ(GridColumn(0), (QStringList{"C1", "C2"}));
    EXPECT_EQ(h->sortIndicatorSection(), 0);
}

TEST_F(DataManager, ADetailPageShowsAnEmptyDateBlankAndPostsThroughTheNavigator)
{
    AddProject("P1", "One");
    AddTask("T1", "First", "P1");
    Config->TaskTerm = "Step";
    Config->LastTable = 0;
    // Tab index 8 is the Tasks detail page.
    Config->LastTableTab = 8;  // Tasks
    Open();
    ASSERT_EQ(frm->pcTables->tabText(frm->pcTables->currentIndex()), "Tasks");
    auto* issued = frm->findChild<QDateEdit*>("dtpTasks_IssueDate");
    ASSERT_TRUE(issued);
    // An empty IssueDate shows as a blank editor, not a default date.
    EXPECT_TRUE(issued->text().trimmed().isEmpty()) << issued->text().toStdString();
    // The label keeps "Project ID:" even though the task term was changed to "Step".
    EXPECT_EQ(frm->findChild<QLabel*>("lblTasks_ProjectID")->text(), "Project ID:");
    auto* description = frm->findChild<QLineEdit*>("edtTasks_Description");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), "First");

    description->setText("Renamed");
    issued->setDate(QDate(2026, 2, 3));
    frm->btnPost->click();
    EXPECT_EQ(Column("SELECT Description FROM Tasks"), QStringList{"Renamed"});
    EXPECT_EQ(Column("SELECT IssueDate FROM Tasks").value(0).left(10), "2026-02-03");

    frm->btnInsert->click();
    frm->findChild<QLineEdit*>("edtTasks_TaskID")->setText("T2");
    description->setText("Second");
    frm->btnPost->click();
    EXPECT_EQ(Column("SELECT TaskID FROM Tasks ORDER BY TaskID"), (QStringList{"T1", "T2"}));
    // T2's date editor was never touched, so its IssueDate is stored as NULL.
    EXPECT_EQ(Column("SELECT IssueDate FROM Tasks WHERE TaskID = 'T2'"), QStringList{"<null>"});

    // Find on a page reads the column of the editor that had the focus before the find box took it.
    frm->activateWindow();
    // The window has to be active before the editor can take focus. Find then searches the column
    // of that editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    description->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(description->hasFocus());
    frm->mnuFind->trigger();
    frm->edtFindText->setText("renam");
    EXPECT_TRUE(frm->FindNext());
    EXPECT_EQ(description->text(), "Renamed");
    frm->close();
    // Closing stores the tab page that was shown.
    EXPECT_EQ(Config->LastTableTab, 8);

    // The time-history page has the billing-type group.
    auto* group = frm->findChild<QGroupBox*>("rgBillingType");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->findChildren<QRadioButton*>().size(), 4);
}

TEST_F(DataManager, TheClockTimersStandStillWhileTheWindowIsOpen)
{
    // Stays off so that closing the main window in this test does not end the application.
    AllowClose = false;
    TfrmMain w;
    // Starts tmrUpdate and stops tmrPunchOut, so the test can check that both go back to these
    // states after the window closes.
    w.Clock()->tmrUpdate.start(60000);
    w.Clock()->tmrPunchOut.stop();
    QAction* entry = w.findChild<QAction*>("mnuDataManager");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->isEnabled());
    bool stopped = false;
    // The callback runs while the opened TfrmTables is showing. It records whether both clock
    // timers are stopped, then closes the window.
    OnModal<TfrmTables>([&](TfrmTables* dm) {
        stopped = !w.Clock()->tmrUpdate.isActive() && !w.Clock()->tmrPunchOut.isActive();
        dm->mnuClose->trigger();
    });
    entry->trigger();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(w.Clock()->tmrUpdate.isActive());
    EXPECT_FALSE(w.Clock()->tmrPunchOut.isActive());

    QString table;
    OnModal<TfrmTables>([&](TfrmTables* dm) {
        table = dm->GridTable();
        dm->mnuClose->trigger();
    });
    // The work-group command opens the data manager directly on the WorkGrp table.
    w.findChild<QAction*>("mnuManageWorkGroups")->trigger();
    EXPECT_EQ(table, "WorkGrp");
}

TEST_F(DataManager, ScreenshotsOfThreeTables)
{
    AddClient("C1", "Acme Industries", {.contact = "Jo Smith", .city = "Springfield"});
    AddClient("C2", "Bolt & Sons", {.contact = "Ann Lee", .city = "Shelbyville"});
    AddProject("P1", "Website", "C1");
    AddTask("T1", "Design", "P1");
    // Thirty records alternate between ann and bob. Their days run 1 to 28 and then wrap, so days
    // 1 and 2 each get two records.
    for (int i = 0; i < 30; ++i)
        AddTime(i % 2 ? "ann" : "bob", "P1", QDateTime(QDate(2026, 3, 1 + i % 28), QTime(8, 0)),
                QDateTime(QDate(2026, 3, 1 + i % 28), QTime(12, 30)), {.client = "C1", .task = "T1", .comments = "Work"});
    AddToWorkGroup("Design", "ann");
    AddToWorkGroup("Design", "bob");
    AddToWorkGroup("Support", "ann");
    OpenOn(0);
    // A fixed size keeps the screenshots the same from run to run.
    frm->resize(1280, 1024);
    Shoot(frm.get(), "datamanager-clients.png");
    Choose(TableRules::kTimeHistory);
    Shoot(frm.get(), "datamanager-timehistory.png");
    // Page 9 of the tab widget is the time-history detail page, captured after that table is
    // chosen.
    frm->pcTables->setCurrentIndex(9);
    Shoot(frm.get(), "datamanager-timehistory-page.png");
    frm->pcTables->setCurrentIndex(0);
    Choose(12);
    Shoot(frm.get(), "datamanager-workgroups.png");
}
