/*
 * Drives the CSV import wizard from start to finish. Each test loads a file and checks what the
 * wizard detected, such as the delimiter, date order and time format. It then sets options on the
 * early pages and walks to the arrange page with WalkTo. Finally it presses Finish and reads the
 * stored rows back with Rows. PrivateRuntime has to be created after TestEnv and before the
 * wizard, so the wizard's working file goes into the test's own home folder. A rejected import is
 * checked two ways: by the message text TestEnv collected, and by the target table still being
 * empty.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>

#include "base/AtomicFile.h"
#include "data/CsvWriter.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "ui/MFStringGrid.h"
#include "datamanager/fImportCSV.h"
#include "settings/Config.h"
#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"

namespace {
// The import's working file has a fixed name in the user's runtime folder; tests running side
// by side each get a folder of their own.
class PrivateRuntime {
public:
    // Keeps the old value of XDG_RUNTIME_DIR so the destructor can put it back after the test.
    explicit PrivateRuntime(const TestEnv& env) : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        const QString dir = env.home() + QStringLiteral("/run");
        QDir().mkpath(dir);
        // Gives the folder owner-only read, write and search rights, which is what QStandardPaths
        // expects of a runtime folder.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    ~PrivateRuntime()
    {
        // An empty saved value is treated as "was not set", so the variable is removed. A variable
        // that was set to an empty string before the test also ends up unset.
        if (m_old.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }

private:
    // The value of XDG_RUNTIME_DIR at construction. It is empty when the variable was unset.
    QByteArray m_old;
};

// Appends the name unchanged to the csv folder under the test data directory that is compiled in
// as HOURVANE_TEST_DATA.
QString Fixture(const char* name) { return QStringLiteral(HOURVANE_TEST_DATA "/csv/") + QLatin1String(name); }

void ChooseTable(TfrmImportCSV& w, const QString& table)
{
    // The match must be exact and unique. A missing or repeated entry fails the test here. Because
    // the check is inside a void helper, callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto items = w.lstTables->findItems(table, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << table.toStdString();
    w.lstTables->setCurrentItem(items.first());
}

// From the delimiter page through to the arrange page.
void WalkTo(TfrmImportCSV& w, const QString& table, const char* shots = nullptr)
{
    // With shots given, each page is captured under that prefix and a numbered suffix, for example
    // "semicolon-1-delimiter.png".
    if (shots)
        Shoot(&w, QLatin1String(shots) + QStringLiteral("-1-delimiter.png"));
    w.btnNextClick();
    ASSERT_EQ(w.CurrentPage(), TfrmImportCSV::pgDates);
    if (shots)
        Shoot(&w, QLatin1String(shots) + QStringLiteral("-2-dates.png"));
    w.btnNextClick();
    ASSERT_EQ(w.CurrentPage(), TfrmImportCSV::pgTable);
    // This third Next comes before any table is picked, so the wizard must stay on the table page.
    w.btnNextClick();
    EXPECT_EQ(w.CurrentPage(), TfrmImportCSV::pgTable) << "no table chosen yet";
    ChooseTable(w, table);
    if (shots)
        Shoot(&w, QLatin1String(shots) + QStringLiteral("-3-table.png"));
    w.btnNextClick();
    ASSERT_EQ(w.CurrentPage(), TfrmImportCSV::pgArrange);
}

// Returns each result row as its values joined with '|'. NULL becomes "-", a boolean becomes "0"
// or "1", and other values go through Engine::StoredText. For example, the row (ben, NULL, true)
// gives "ben|-|1".
QStringList Rows(const QString& sql)
{
    QSqlQuery q = ExecSql(DM->Db(), sql);
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            row << (v.isNull()                               ? QStringLiteral("-")
                    : v.metaType().id() == QMetaType::Bool ? QString::number(int(v.toBool()))
                                                           : Engine::StoredText(v));
        }
        out << row.join(u'|');
    }
    return out;
}
}  // namespace

TEST(ImportCSV, SemicolonFileWithDayMonthYearAndCommaDecimals)
{
    TestEnv env;
    PrivateRuntime run(env);
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(Fixture("expenses_semicolon_dmy.csv")));
    // Semicolons, DMY order and the '.' date delimiter are all detected from the file. The
    // first-row, decimal and year options are then set by hand before walking on.
    EXPECT_TRUE(w.rbSemicolon->isChecked());
    EXPECT_EQ(w.FieldDelimiter, u';');
    EXPECT_EQ(w.sgPreview->RowCells(0).value(5), QStringLiteral("Description"));
    EXPECT_EQ(w.sgPreview->RowCells(2).value(5), QStringLiteral("Hotel; zwei Nächte")) << "Windows code page read";
    EXPECT_EQ(w.cboDateOrder->currentText(), QStringLiteral("DMY"));
    EXPECT_EQ(w.edtDateDelimiter->text(), QStringLiteral("."));
    w.chkFirstRow->setChecked(true);
    w.edtDecimal->setText(QStringLiteral(","));
    w.chkFourDigitYears->setChecked(true);
    w.chkLeadingZerosDates->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("Expenses"), "semicolon"));
    // The date pattern is built from the choices made above: DMY order, '.' as delimiter,
    // four-digit years and leading zeros give "dd.mm.yyyy".
    EXPECT_EQ(w.DateFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(w.sgData->RowCells(0).value(0), QStringLiteral("LoginID")) << "names in the title row";
    EXPECT_EQ(w.sgData->RowCells(3).value(0), QStringLiteral("ben"));
    EXPECT_EQ(w.sgData->RowCount(), 5) << "the file's four lines and one more; the blank line is gone";
    // The file has no key column: the user inserts an empty one before the first.
    w.sgData->InsertColumn(0);
    // The inserted empty first column lines the file's values up one column to the right of the
    // table's key column.
    Shoot(&w, QStringLiteral("semicolon-4-arrange.png"));
    w.btnFinishClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << env.messageTexts().join(u'\n').toStdString();
    // The working file is named _TC1.TMP and sits in the private runtime folder. It is still there
    // after a successful import.
    EXPECT_TRUE(QFile::exists(w.TempFileName)) << "kept after the import";
    EXPECT_EQ(w.TempFileName, env.home() + QStringLiteral("/run/_TC1.TMP"));
    // Ordering by ExpenseDate puts the 2023 row first. The first row has no Currency and shows
    // "-". A quoted semicolon inside a field stays part of its value.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LoginID, ClientID, ProjectID, TaskID, Description, Amount, ExpenseDate, "
                                  "Currency FROM Expenses ORDER BY ExpenseDate")),
              (QStringList{"ben|C2|P7|T1|Taxi|12|2023-12-31|-", "anna|C1|P1|-|Zugfahrt Berlin|125.5|2024-04-03|1",
                           QStringLiteral("anna|C1|P1|-|Hotel; zwei Nächte|89.9|2024-04-13|1")}));
}

TEST(ImportCSV, TabFileWithIsoDatesAndTwentyFourHourTimes)
{
    TestEnv env;
    PrivateRuntime run(env);
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(Fixture("timehist_tab_iso.txt")));
    // Tab is chosen even though the comment fields contain commas. YMD order, '-' and "h:m" come
    // from the file itself.
    EXPECT_TRUE(w.rbTab->isChecked()) << "tabs win over the commas in the comments";
    EXPECT_EQ(w.cboDateOrder->currentText(), QStringLiteral("YMD"));
    EXPECT_EQ(w.cboTimeFormat->currentText(), QStringLiteral("h:m"));
    EXPECT_EQ(w.edtDateDelimiter->text(), QStringLiteral("-"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("TimeHist"), "tab"));
    EXPECT_EQ(w.TimeFormat, QStringLiteral("hh:mm"));
    Shoot(&w, QStringLiteral("tab-4-arrange.png"));
    w.btnFinishClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << env.messageTexts().join(u'\n').toStdString();
    // Times are stored with seconds and milliseconds, and Billable is stored as 1 or 0. Quote
    // marks inside a comment survive.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LoginID, ProjectID, TaskID, StartTime, EndTime, Comments, Billable "
                                  "FROM TimeHist ORDER BY StartTime")),
              (QStringList{"anna|P1|T1|2024-03-04 08:05:00.000|2024-03-04 12:30:00.000|Morning, planning|1",
                           "ben|P7|-|2024-03-04 13:45:00.000|2024-03-04 17:00:00.000|Review, \"final\"|0"}));
}

TEST(ImportCSV, SpreadsheetExportWithQuotedLineBreaks)
{
    TestEnv env;
    PrivateRuntime run(env);
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(Fixture("clients_quoted_linebreaks.csv")));
    EXPECT_TRUE(w.rbComma->isChecked());
    // slFile holds logical records. A quoted line break joins two physical lines into one record,
    // which leaves three records.
    EXPECT_EQ(w.slFile.size(), 3) << "the quoted line break joins two lines";
    w.chkFirstRow->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("Clients"), "quoted"));
    // Cell takes the column first and the row second. Row 1 is the first record, because row 0
    // holds the titles.
    EXPECT_EQ(w.sgData->Cell(1, 1), QStringLiteral("Acme \"Tools\""));
    w.btnFinishClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << env.messageTexts().join(u'\n').toStdString();
    // The line break inside Address1 is stored as it is, and the empty Contact and City fields
    // come back as NULL.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ClientID, Name, Contact, Address1, City FROM Clients ORDER BY ClientID")),
              (QStringList{"C1|Acme \"Tools\"|Ann Lee|1 Main St\nSuite 4|Springfield", "C2|Brown & Co|-|2 Side Rd|-"}));
}

TEST(ImportCSV, Utf16FileWithByteOrderMark)
{
    TestEnv env;
    PrivateRuntime run(env);
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(Fixture("projects_utf16_bom.csv")));
    w.chkFirstRow->setChecked(true);
    w.edtDecimal->setText(QStringLiteral("."));
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("Projects")));
    w.btnFinishClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << env.messageTexts().join(u'\n').toStdString();
    // Text with non-Latin characters survives the UTF-16 read. The Active flag comes back as 1 or
    // 0.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ProjectID, Description, Rate, ClientID, Active FROM Projects ORDER BY ProjectID")),
              (QStringList{QStringLiteral("P1|Überprüfung 日本|45.5|C1|1"), QStringLiteral("P2|Café rollout|60|C2|0")}));
}

TEST(ImportCSV, ABadValueIsNamedAndNothingIsImported)
{
    TestEnv env;
    PrivateRuntime run(env);
    const QString file = env.home() + QStringLiteral("/bad.csv");
    // The file has two records and no title row. The second record's Cost value, "cheap", cannot
    // be read as a number.
    ASSERT_TRUE(AtomicFile::Write(file, "I1,Pen,1.5\nI2,Ink,cheap\n"));
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(file));
    w.edtDecimal->setText(QStringLiteral("."));
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("Items")));
    w.btnFinishClick();
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The message names the file line, the column number and the column name of the first bad
    // value.
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Line 2, column 3 (Cost): \"cheap\" is not a number.")))
        << env.messageTexts().join(u'\n').toStdString();
    // The count of zero shows the valid first line was not stored either.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM Items")).toInt(), 0);
    // The user mends the cell on the arrange page and tries again.
    w.sgData->SetCell(2, 2, QStringLiteral("2.25"));
    // The same dialog can be finished again after a failed attempt.
    w.btnFinishClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Rows(QStringLiteral("SELECT ItemID, Cost FROM Items ORDER BY ItemID")), (QStringList{"I1|1.5", "I2|2.25"}));
}

TEST(ImportCSV, RoughFilesImportOrSayWhy)
{
    TestEnv env;
    PrivateRuntime run(env);
    const QString big(10000, u'x');
    const QString file = env.home() + QStringLiteral("/rough.csv");
    // A byte-order mark, mixed line endings, blank lines, a 10,000-character field and a quote
    // left open on the last line.
    const QString text = QStringLiteral("\xFEFF,ann,C1,P1,,2024-03-04 08:05,,\"") + big +
                         QStringLiteral("\"\r\n\r\n,ben,C2,P2,,2024-03-04 09:00,,short\r   \n,cy,C3,P3,,2024-03-04 10:00,,\"open\n");
    ASSERT_TRUE(AtomicFile::Write(file, text.toUtf8()));
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(file));
    EXPECT_EQ(w.slFile.size(), 3);
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("TimeHist")));
    w.btnFinishClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << env.messageTexts().join(u'\n').toStdString();
    // The long field keeps all 10,000 characters. The last value is 5 characters long because the
    // unclosed quote mark stays in front of "open".
    EXPECT_EQ(Rows(QStringLiteral("SELECT LoginID, StartTime, LENGTH(Comments) FROM TimeHist ORDER BY StartTime")),
              (QStringList{"ann|2024-03-04 08:05:00.000|10000", "ben|2024-03-04 09:00:00.000|5",
                           "cy|2024-03-04 10:00:00.000|5"}))
        << "the open quote stays part of the last value";

    // The same long field where the column is narrower: named, and nothing imported.
    const QString items = env.home() + QStringLiteral("/items.csv");
    ASSERT_TRUE(AtomicFile::Write(items, (QStringLiteral("I1,Pen,1\nI2,") + big + QStringLiteral(",2\n")).toUtf8()));
    TfrmImportCSV v(DM, Config->DataPath);
    ASSERT_TRUE(v.Import(items));
    v.edtDecimal->setText(QStringLiteral("."));
    ASSERT_NO_FATAL_FAILURE(WalkTo(v, QStringLiteral("Items")));
    v.btnFinishClick();
    EXPECT_NE(v.result(), QDialog::Accepted);
    // Only the start of the quoted value is matched, so the check holds however much of the long
    // value the message shows.
    EXPECT_TRUE(env.messageTexts().join(u'\n').contains(QStringLiteral("Line 2, column 2 (Description): \"xxxx")))
        << env.messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM Items")).toInt(), 0);
}

TEST(ImportCSV, RoundTripOfATableExportedWithTheWriter)
{
    TestEnv env;
    PrivateRuntime run(env);
    AddTime("ann", "P1", "2024-03-04 08:05:00.000", "2024-03-04 12:30:15.250",
            {.comments = "Plan, \"draft\" 1", .billable = true});
    // This record has no end time. The round trip therefore has to bring an empty value back as it
    // was.
    AddTime("ben", "P2", "2024-03-05 13:00:00.000", {}, {.comments = "open", .billable = false});
    const QString sel = QStringLiteral("SELECT * FROM TimeHist ORDER BY ID");
    const QStringList before = Rows(sel);
    QSqlQuery q(DM->Db());
    ASSERT_TRUE(q.exec(sel));
    const QString file = env.home() + QStringLiteral("/timehist.csv");
    // Writes every column, including ID, using the writer's own quoting and timestamp format. The
    // true argument goes with the first-row option that is set on import.
    ASSERT_TRUE(SaveDataSetAsCSV(file, q, true));
    // Ends the open SELECT so its result set is no longer active when the table is emptied.
    q.finish();
    ExecSql(DM->Db(), QStringLiteral("DELETE FROM TimeHist"));

    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(file));
    EXPECT_EQ(w.cboDateOrder->currentText(), QStringLiteral("YMD"));
    // The writer's millisecond timestamps lead the wizard to detect "h:m:s.z" with leading zeros.
    EXPECT_EQ(w.cboTimeFormat->currentText(), QStringLiteral("h:m:s.z"));
    EXPECT_TRUE(w.chkLeadingZerosTimes->isChecked());
    w.chkFirstRow->setChecked(true);
    w.edtDecimal->setText(QStringLiteral("."));
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("TimeHist")));
    w.btnFinishClick();
    ASSERT_EQ(w.result(), QDialog::Accepted) << env.messageTexts().join(u'\n').toStdString();
    // The rows must match the ones read before the export exactly, ID column included.
    EXPECT_EQ(Rows(sel), before);
}

TEST(ImportCSV, PagesAndButtons)
{
    TestEnv env;
    PrivateRuntime run(env);
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(Fixture("clients_quoted_linebreaks.csv")));
    EXPECT_EQ(w.CurrentPage(), TfrmImportCSV::pgDelimiter);
    EXPECT_FALSE(w.btnBack->isEnabled());
    EXPECT_FALSE(w.btnFinish->isEnabled());
    // Back on the first page does nothing, and the wizard stays on the delimiter page.
    w.btnBackClick();
    EXPECT_EQ(w.CurrentPage(), TfrmImportCSV::pgDelimiter) << "never before the delimiter page";
    // Another delimiter refreshes the preview.
    w.rbOther->setChecked(true);
    w.edtOther->setText(QStringLiteral("|"));
    // The click comes after the text is set, so the wizard reads '|' as the new delimiter and
    // splits the preview again. No field holds '|', so each line stays one column. Switching back
    // to comma gives six columns.
    w.rbOther->click();
    EXPECT_EQ(w.FieldDelimiter, u'|');
    EXPECT_EQ(w.sgPreview->ColCount(), 1);
    w.rbComma->click();
    EXPECT_EQ(w.sgPreview->ColCount(), 6);
    w.cboQualifier->setCurrentText(QStringLiteral("{none}"));
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("Clients")));
    // The test expects TextQualifier to hold '{' once "{none}" is chosen.
    EXPECT_EQ(w.TextQualifier, u'{');
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_TRUE(w.btnFinish->isEnabled());
    // The grid above the arrange page lists the target table's 16 columns, not the file's six.
    EXPECT_EQ(w.grdTable->model()->columnCount(), 16) << "the target table's columns above";
    w.btnBackClick();
    EXPECT_EQ(w.CurrentPage(), TfrmImportCSV::pgTable);
    // A table that is gone.
    w.ImportTableName = QStringLiteral("Vanished");
    w.btnFinishClick();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Error: table Vanished not found."))) << env.messageTexts().join(u'\n').toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST(ImportCSV, DraggingAColumnMovesItsCells)
{
    TestEnv env;
    PrivateRuntime run(env);
    TfrmImportCSV w(DM, Config->DataPath);
    ASSERT_TRUE(w.Import(Fixture("clients_quoted_linebreaks.csv")));
    ASSERT_NO_FATAL_FAILURE(WalkTo(w, QStringLiteral("Clients")));
    QHeaderView* h = w.sgData->horizontalHeader();
    // Dragging a header moves the cell data rather than the view. The header is put back in its
    // plain order. Row 1 is the file's own header line, because the first-row option is left off.
    h->moveSection(1, 0);
    EXPECT_EQ(h->logicalIndex(0), 0) << "the view keeps its plain order";
    EXPECT_EQ(w.sgData->RowCells(1).mid(0, 2), (QStringList{"Name", "ClientID"}));
}
