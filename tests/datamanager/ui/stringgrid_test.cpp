/*
 * Exercises TMFStringGrid on its own: delimited file export and import, sorting, title clicks,
 * adding rows from the keyboard, row and column edits, clipboard rows, edit handling and column
 * widths kept in a settings file. Fill builds a grid with titles in row 0 and data below, then
 * clears Modified. That way each test starts unmodified and only sees the changes it makes itself.
 * Cell and SetCell take the column first and the row second. Row 0 of the grid is the title row,
 * which the item model does not count, so model row 0 is grid row 1.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "base/AtomicFile.h"
#include "ui/MFStringGrid.h"

namespace {
// A grid with a title row and the given data rows.
void Fill(TMFStringGrid& g, const QStringList& titles, const std::vector<QStringList>& rows)
{
    // Rows shorter than the titles leave their remaining cells as they are.
    g.SetColCount(int(titles.size()));
    g.SetRowCount(int(rows.size()) + 1);
    for (int c = 0; c < titles.size(); ++c)
        g.SetCell(c, 0, titles[c]);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g.SetCell(c, int(r) + 1, rows[r][c]);
    // Clears the flag that SetCell has just raised, so later checks only see the test's own edits.
    g.Modified = false;
}

QStringList Column(const TMFStringGrid& g, int col)
{
    QStringList out;
    // Starts at FixedRows so the title row is skipped.
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        out << g.Cell(col, r);
    return out;
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened gives an empty array. The failure then shows up as a content
    // mismatch instead of an error here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(StringGrid, ExportWritesQuotedCellsAsUtf16AndSkipsBlankRows)
{
    QTemporaryDir dir;
    TMFStringGrid g;
    Fill(g, {"Client", "Project", "Hours"},
         {{"C1", "P \"x\"", "2"}, {"", " ", ""}, {"C2", "", "3,5"}, {"  ", "", "\t"}});
    const QString file = dir.filePath("grid.csv");
    ASSERT_TRUE(g.ExportToFile(file, u';', true));
    const QByteArray raw = ReadAll(file);
    ASSERT_TRUE(raw.startsWith("\xFF\xFE")) << "UTF-16LE with a byte-order mark";
    // Skips the two byte-order-mark bytes and reads the rest as UTF-16 units, half as many as
    // there are bytes.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    // The title line is not quoted, while data cells are. Quote marks inside a value are written
    // as they are, not doubled, and an empty cell is written as nothing. Lines end in CRLF.
    EXPECT_EQ(text, QStringLiteral("Client;Project;Hours\r\n\"C1\";\"P \"x\"\";\"2\"\r\n\"C2\";;\"3,5\"\r\n"));

    // Read back: the grid's own reader keeps quotes as they are and fills the title row.
    TMFStringGrid back;
    back.SetColCount(3);
    // With the last argument true, the file's first line fills the title row.
    ASSERT_TRUE(back.ImportFromFile(file, u';', false, true));
    EXPECT_EQ(back.RowCells(0), (QStringList{"Client", "Project", "Hours"}));
    EXPECT_EQ(back.RowCells(1), (QStringList{"C1", "P \"x\"", "2"}));
    EXPECT_EQ(back.RowCells(2), (QStringList{"C2", "", "3,5"}));
    // Three rows means the skipped blank rows do not come back.
    EXPECT_EQ(back.RowCount(), 3);
    EXPECT_TRUE(back.Modified);

    // ExportToCSV with false writes no title line. The import with false then puts the first
    // record in row 1.
    ASSERT_TRUE(g.ExportToCSV(file, false));
    TMFStringGrid csv;
    csv.SetColCount(3);
    ASSERT_TRUE(csv.ImportFromFile(file, u',', false, false));
    EXPECT_EQ(csv.RowCells(1), (QStringList{"C1", "P \"x\"", "2"})) << "no title line";
    EXPECT_EQ(csv.RowCells(2), (QStringList{"C2", "", "3,5"}));
}

TEST(StringGrid, ImportWithoutByteOrderMarkReadsTheWindowsCodePage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ansi.csv");
    // One byte outside ASCII and no byte-order mark make the reader fall back to the Windows code
    // page.
    ASSERT_TRUE(AtomicFile::Write(file, QByteArray("\"Caf\xE9\",\"2\"\r\n")));
    TMFStringGrid g;
    Fill(g, {"a", "b"}, {{"old", "row"}, {"x", "y"}});
    ASSERT_TRUE(g.ImportFromFile(file, u',', false, false));
    // Two rows is the title row plus the one imported line. The two rows filled in earlier are
    // gone.
    EXPECT_EQ(g.RowCount(), 2) << "the grid was cleared first";
    EXPECT_EQ(g.RowCells(1), (QStringList{QStringLiteral("Café"), "2"}));
}

TEST(StringGrid, SortIgnoresCaseAndMovesBlankRowsDown)
{
    TMFStringGrid g;
    Fill(g, {"Name", "N"}, {{"", ""}, {"beta", "2"}, {"Alpha", "1"}, {" ", ""}, {"gamma", "3"}});
    // The order ignores case, and rows that are empty or hold only spaces sort last. The second
    // column moves with its rows.
    g.Sort(0, true);
    EXPECT_EQ(Column(g, 0), (QStringList{"Alpha", "beta", "gamma", "", " "}));
    EXPECT_EQ(Column(g, 1), (QStringList{"1", "2", "3", "", ""}));
    EXPECT_TRUE(g.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(g.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    g.Sort(0, false);
    // Only the first three values are checked. Where the blank rows end up in descending order is
    // left open.
    EXPECT_EQ(Column(g, 0).mid(0, 3), (QStringList{"gamma", "beta", "Alpha"}));
    g.ResetSortIndicator();
    EXPECT_FALSE(g.horizontalHeader()->isSortIndicatorShown());
}

TEST(StringGrid, TitleClicksSortByTheChosenRule)
{
    struct Case {
        TMFStringGrid::TitleClickSort rule;
        QStringList afterFirst, afterSecond;
    };
    const Case cases[] = {
        {TMFStringGrid::tcBoth, {"a", "b", "c"}, {"c", "b", "a"}},
        {TMFStringGrid::tcAscending, {"a", "b", "c"}, {"a", "b", "c"}},
        {TMFStringGrid::tcDescending, {"c", "b", "a"}, {"c", "b", "a"}},
        {TMFStringGrid::tcNone, {"b", "c", "a"}, {"b", "c", "a"}},
    };
    for (const Case& c : cases) {
        TMFStringGrid g;
        Fill(g, {"T"}, {{"b"}, {"c"}, {"a"}});
        g.SortOnTitleClick = c.rule;
        // The grid must be shown so its header has a size to aim the click at.
        g.show();
        // A point 5 pixels into column 0 and halfway down the header, in the header viewport's
        // coordinates.
        const QPoint title(g.columnViewportPosition(0) + 5, g.horizontalHeader()->height() / 2);
        QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
        EXPECT_EQ(Column(g, 0), c.afterFirst) << int(c.rule);
        QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
        EXPECT_EQ(Column(g, 0), c.afterSecond) << int(c.rule);
    }
}

TEST(StringGrid, DownOnTheLastRowAddsARowByTheChosenRule)
{
    struct Case {
        TMFStringGrid::NewRowMode mode;
        const char* lastRowText;
        int rowsAfter;
    };
    const Case cases[] = {
        {TMFStringGrid::kdAlways, "", 4},
        {TMFStringGrid::kdNever, "x", 3},
        {TMFStringGrid::kdLastRowNotEmpty, "", 3},
        {TMFStringGrid::kdLastRowNotEmpty, "x", 4},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Tab}) {
            TMFStringGrid g;
            Fill(g, {"A", "B"}, {{"a", "b"}, {QString::fromUtf8(c.lastRowText), ""}});
            g.NewRowOnKeyDown = c.mode;
            g.show();
            g.setFocus();
            // Model row 1, column 1 is the last cell of the last grid row, so both Down and Tab
            // leave the grid's end.
            g.setCurrentIndex(g.model()->index(1, 1));
            QTest::keyClick(&g, key);
            EXPECT_EQ(g.RowCount(), c.rowsAfter) << int(c.mode) << " key " << key;
            if (c.rowsAfter == 4)
                EXPECT_EQ(g.currentIndex().row(), 2) << "the cursor moves into the new row";
        }
    }
}

TEST(StringGrid, RowAndColumnOperations)
{
    TMFStringGrid g;
    Fill(g, {"A", "B", "C"}, {{"a1", "b1", "c1"}, {"a2", "b2", "c2"}});
    g.DeleteRow(0);  // the title row
    // Deleting the title row leaves three rows, so nothing was removed.
    EXPECT_EQ(g.RowCount(), 3);
    // The empty row goes in before row 2 and pushes the a2 row down to row 3.
    g.InsertRow(2);
    EXPECT_EQ(g.RowCells(2), (QStringList{"", "", ""}));
    EXPECT_EQ(g.RowCells(3), (QStringList{"a2", "b2", "c2"}));
    g.DeleteRow(3);  // the last row shortens the grid
    EXPECT_EQ(g.RowCount(), 3);
    g.ExchangeRows(1, 2);
    EXPECT_EQ(g.RowCells(2), (QStringList{"a1", "b1", "c1"}));
    g.DeleteRow(1);
    g.DeleteRow(1);  // the only data row is cleared, not removed
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.RowCells(1), (QStringList{"", "", ""}));

    Fill(g, {"A", "B", "C"}, {{"a1", "b1", "c1"}});
    // Inserting at 1 puts the new column before the old column 1. InsertColumnAfter(3) adds one
    // after the last, which makes five.
    g.InsertColumn(1);
    EXPECT_EQ(g.RowCells(1), (QStringList{"a1", "", "b1", "c1"}));
    g.InsertColumnAfter(3);
    EXPECT_EQ(g.RowCells(0), (QStringList{"A", "", "B", "C", ""}));
    g.DeleteColumn(1);  // the cells move left, the last column is cleared
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCells(0), (QStringList{"A", "B", "C", "", ""}));
    EXPECT_EQ(g.RowCells(1), (QStringList{"a1", "b1", "c1", "", ""}));
    // Column 2 is moved to the front, and the columns before it shift one place right.
    g.MoveColumn(2, 0);
    EXPECT_EQ(g.RowCells(1), (QStringList{"c1", "a1", "b1", "", ""}));
    EXPECT_TRUE(g.Modified);

    g.AddRow();
    EXPECT_EQ(g.RowCount(), 3);
    g.CopyRow(1);
    // The row's cells are joined with tabs, empty cells included, with no line ending. Five cells
    // give four tabs.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("c1\ta1\tb1\t\t"));
    QApplication::clipboard()->setText(QStringLiteral("x\ty"));
    // The pasted text is split on tabs. Cells with no value pasted into them are left empty.
    g.PasteRow(2);
    EXPECT_EQ(g.RowCells(2), (QStringList{"x", "y", "", "", ""}));
}

TEST(StringGrid, EditingMarksModifiedAndTurnsLineBreaksIntoBlanks)
{
    TMFStringGrid g;
    Fill(g, {"A"}, {{"x"}});
    EXPECT_FALSE(g.Modified);
    // Goes through the model, as an in-place edit would. Each CRLF or LF becomes one space.
    g.model()->setData(g.model()->index(0, 0), QStringLiteral("two\r\nlines\nhere"), Qt::EditRole);
    EXPECT_TRUE(g.Modified);
    EXPECT_EQ(g.Cell(0, 1), QStringLiteral("two lines here"));
    // With the conversion off, the line break is kept.
    g.SetEOLToSpace(false);
    g.model()->setData(g.model()->index(0, 0), QStringLiteral("a\nb"), Qt::EditRole);
    EXPECT_EQ(g.Cell(0, 1), QStringLiteral("a\nb"));
}

TEST(StringGrid, ColumnWidthsGoToTheSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("user.ini");
    ASSERT_TRUE(AtomicFile::Write(ini, "[Other]\nKeep=1\n"));
    TMFStringGrid g;
    g.setObjectName(QStringLiteral("sgTimesheet"));
    Fill(g, {"A", "B", "C"}, {});
    g.setColumnWidth(0, 90);
    g.setColumnWidth(1, 30);
    g.setColumnHidden(2, true);
    // The other section in the file must survive, and a ColWidth key is written.
    g.SaveColWidths(ini);
    const QByteArray saved = ReadAll(ini);
    EXPECT_TRUE(saved.contains("Keep")) << saved.constData();
    EXPECT_TRUE(saved.contains("ColWidth0")) << saved.constData();

    TMFStringGrid h;
    h.setObjectName(QStringLiteral("sgTimesheet"));
    // h has the same object name as g and one extra column, to show how saved widths apply to a
    // wider grid.
    Fill(h, {"A", "B", "C", "D"}, {});
    h.setColumnWidth(3, 77);
    QSignalSpy spy(&h, &TMFStringGrid::colWidthsChanged);
    h.LoadColWidths(ini);
    EXPECT_EQ(h.columnWidth(0), 90);
    EXPECT_EQ(h.columnWidth(1), 30);
    EXPECT_TRUE(h.isColumnHidden(2)) << "-1 hides the column";
    EXPECT_EQ(h.columnWidth(3), 77) << "a missing key keeps the width";
    // Loading raises colWidthsChanged at least once.
    EXPECT_GE(spy.count(), 1);
}
