/*
 * Tests TAccountCombo, a three-column selector, together with the free helpers GetSelectedID,
 * FindListIndex and SwapListColumns. Every test starts a TestEnv before it touches Config or a
 * box. The local Fill helper then loads rows so that the ID sits in column 0 or column 2,
 * depending on Config->IDsInFirstColumn. The tests check lookups by ID, how column definitions are
 * swapped, that filling is silent, type-ahead, and the drop-down view. That view is a separate
 * top-level popup, and it is only made once the box is opened or typed into.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "TestEnv.h"
#include "ui/AccountCombo.h"
#include "settings/Config.h"

namespace {
// A list as the fills leave it: blank row, then [text, "", ID] or [ID, "", text].
void Fill(TAccountCombo& c, const std::vector<std::pair<QString, QString>>& rows)
{
    // The rows are wrapped in BeginUpdate and EndUpdate. FillingEmitsNoChange relies on a refill
    // sending no currentIndexChanged and leaving no row selected.
    c.BeginUpdate();
    c.ClearRows();
    // Row 0 is always the blank row, so data rows start at index 1 and every index expected below
    // counts it.
    c.AddRow("", "", "");
    for (const auto& [id, text] : rows) {
        // Column 1 is always empty. The tests expect it to be one pixel wide, so it only separates
        // the ID from the text.
        if (Config->IDsInFirstColumn)
            c.AddRow(id, "", text);
        else
            c.AddRow(text, "", id);
    }
    c.EndUpdate();
}
}  // namespace

TEST(AccountCombo, SelectedIdAndListIndexReadTheIdColumn)
{
    TestEnv env(false);
    // The same checks run with the ID in column 2 and then in column 0. Lookups must give the same
    // answers with either layout.
    for (bool idsFirst : {false, true}) {
        Config->IDsInFirstColumn = idsFirst;
        TAccountCombo c;
        // Data rows are 1 = P1/Alpha, 2 = P2 with the text "P1", and 3 = P1/Again. The duplicate
        // ID and the text that looks like an ID prove that only the ID column is searched.
        Fill(c, {{"P1", "Alpha"}, {"P2", "P1"}, {"P1", "Again"}});
        EXPECT_EQ(GetSelectedID(&c), "");  // nothing selected
        // P1 is in rows 1 and 3. The expected 3 shows that the search keeps the later match rather
        // than the first one.
        EXPECT_EQ(FindListIndex("P1", &c), 3) << "the last match wins";
        EXPECT_EQ(FindListIndex("P2", &c), 2);
        EXPECT_EQ(FindListIndex("Alpha", &c), -1) << "names are not IDs";
        EXPECT_EQ(FindListIndex("", &c), -1) << "the blank row is no match";
        c.SetItemIndex(2);
        EXPECT_EQ(GetSelectedID(&c), "P2");
        // Row 2 holds ID P2 and text P1, so column 0 shows P2 when IDs come first and P1
        // otherwise.
        EXPECT_EQ(c.currentText(), idsFirst ? "P2" : "P1");  // the closed box shows column 0
        c.SetItemIndex(0);
        EXPECT_EQ(GetSelectedID(&c), "");
        // -1 means no row at all, which is different from the blank row 0. Both give an empty
        // selected ID.
        c.SetItemIndex(-1);
        EXPECT_EQ(c.ItemIndex(), -1);
        EXPECT_EQ(GetSelectedID(&c), "");
    }
}

TEST(AccountCombo, SwapListColumnsExchangesDefinitionsAndEmptiesTheRows)
{
    TestEnv env(false);
    TAccountCombo c;
    Fill(c, {{"P1", "Alpha"}});
    // A width set by hand on column 0 must move with the column when it is swapped.
    c.SetColumnWidth(0, 123);
    const QColor c0 = c.Column(0).Color, c2 = c.Column(2).Color;
    // The defaults are a white column 0 and a black column 1 that is one pixel wide. These are
    // compared after the swap.
    EXPECT_EQ(c0, QColor(Qt::white));
    EXPECT_EQ(c.Column(1).Color, QColor(Qt::black));
    EXPECT_EQ(c.Column(1).Width, 1);
    // The swap exchanges width and colour between columns 0 and 2. It also empties every row, so
    // no selection is left.
    SwapListColumns(&c, 0, 2);
    // Column 2 started at TAccountCombo::DesignWidth2, so column 0 now has that width, and column
    // 2 gets the hand-set 123.
    EXPECT_EQ(c.Column(0).Width, TAccountCombo::DesignWidth2);
    EXPECT_EQ(c.Column(2).Width, 123);
    EXPECT_EQ(c.Column(0).Color, c2);
    EXPECT_EQ(c.Column(2).Color, c0);
    EXPECT_EQ(c.RowCount(), 0);
    EXPECT_EQ(c.ItemIndex(), -1);
}

TEST(AccountCombo, FillingEmitsNoChange)
{
    TestEnv env(false);
    TAccountCombo c;
    int changes = 0;
    // Counts every currentIndexChanged for the whole test.
    QObject::connect(&c, &QComboBox::currentIndexChanged, [&] { ++changes; });
    Fill(c, {{"P1", "Alpha"}, {"P2", "Beta"}});
    // The count stays at zero across both fills and this direct SetItemIndex call. The second fill
    // also drops the selection back to -1.
    c.SetItemIndex(1);
    Fill(c, {{"P3", "Gamma"}});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c.ItemIndex(), -1);
}

TEST(AccountCombo, TypeAheadOnColumnZeroOnlyWithAutoFill)
{
    TestEnv env(false);
    TAccountCombo c;
    Fill(c, {{"P1", "Alpha"}, {"P2", "Beta"}, {"P3", "Bravo"}});
    c.show();
    c.setFocus();
    // "br" picks Bravo over Beta, so the typed prefix is matched whole against the column-0 text.
    // The ID of the row found is P3.
    QTest::keyClicks(&c, "br");
    EXPECT_EQ(GetSelectedID(&c), "P3");

    // Waiting past the keyboard input interval makes the next key start a new search instead of
    // extending "br".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    c.SetItemIndex(-1);
    // With auto-fill off, the keystroke selects nothing and the index stays at -1.
    c.SetAutoFill(false);
    QTest::keyClicks(&c, "b");
    EXPECT_EQ(c.ItemIndex(), -1);
}

TEST(AccountCombo, PopupShowsAllColumnsSideBySide)
{
    TestEnv env(false);
    QWidget w;
    w.setObjectName("frmMain");
    w.resize(260, 90);
    auto* lay = new QVBoxLayout(&w);
    auto* c = new TAccountCombo(&w);
    c->setObjectName("cboProject");
    lay->addWidget(c);
    lay->addStretch();
    Fill(*c, {{"P100", "Annual report for the regional water authority"},
              {"P101", "Bridge inspection, northern section, phase two"},
              {"P102", "Customer portal redesign"},
              {"P103", "Data migration to the new accounting platform"}});
    // Column 0 gets an explicit width derived from the font size. The check below expects the
    // popup's view to use exactly this width.
    c->SetColumnWidth(0, (c->font().pointSize() + 2) * 47);
    c->SetItemIndex(3);
    w.show();
    const QPixmap closed = w.grab();
    // Opening the popup creates the view, then processEvents lets it lay out before widths are
    // read.
    c->showPopup();
    QApplication::processEvents();
    // The popup must be its own window, not the form that holds the box.
    QWidget* popup = c->View()->window();
    ASSERT_NE(popup, &w);
    int total = 0;
    for (int col = 0; col < 3; ++col)
        total += c->View()->columnWidth(col);
    // The view's widths follow the column definitions: column 0 as set, column 1 one pixel, and
    // column 2 at least DesignWidth2. The popup must be at least as wide as the three columns
    // together.
    EXPECT_EQ(c->View()->columnWidth(0), c->Column(0).Width);
    EXPECT_EQ(c->View()->columnWidth(1), 1);
    EXPECT_GE(c->View()->columnWidth(2), TAccountCombo::DesignWidth2);
    EXPECT_GE(popup->width(), total);
    // Row 3 is P102, and because descriptions are in column 0 here, the closed box shows its text.
    EXPECT_EQ(c->currentText(), "Customer portal redesign");

    // A picture for people to look at: the closed box, and the open list under it.
    const QString dir = qEnvironmentVariable("HOURVANE_SHOT_DIR");
    // This runs only when HOURVANE_SHOT_DIR is set. It stacks the closed form above the open popup
    // with an 8-pixel dark gap and saves the image. No assertion depends on it.
    if (!dir.isEmpty()) {
        const QPixmap open = popup->grab();
        QImage img(std::max(closed.width(), open.width()), closed.height() + open.height() + 8, QImage::Format_ARGB32);
        img.fill(Qt::darkGray);
        QPainter p(&img);
        p.drawPixmap(0, 0, closed);
        p.drawPixmap(0, closed.height() + 8, open);
        p.end();
        img.save(QDir(dir).filePath("account_selector_open.png"));
    }
    // The popup is closed before the widgets are destroyed.
    c->hidePopup();
}

TEST(AccountCombo, DropDownListIsMadeWhenFirstNeeded)
{
    TestEnv env(false);
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* c = new TAccountCombo(&w);
    lay->addWidget(c);
    std::vector<std::pair<QString, QString>> rows;
    // 500 rows with IDs P000 to P499, zero-padded to three digits, and texts Project0 to
    // Project499. Typing "Project42" later must land on ID P042.
    for (int i = 0; i < 500; ++i)
        rows.push_back({QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Project%1").arg(i)});
    Fill(*c, rows);
    c->SetItemIndex(7);
    w.show();
    QApplication::processEvents();
    // Filled, selected and shown: still no list view behind the box.
    EXPECT_EQ(w.findChild<QAbstractItemView*>(), nullptr);
    // The box has been laid out and has a size without any view behind it.
    EXPECT_GT(c->width(), 0);

    // The two ways the view must come into being are opening the box and typing into it. Each gets
    // a fresh box with the same rows and row 7 selected.
    for (const auto& [what, use] : std::vector<std::pair<const char*, std::function<void(TAccountCombo*)>>>{
             {"opened", [](TAccountCombo* b) { b->showPopup(); }},
             {"typed into", [](TAccountCombo* b) { QTest::keyClicks(b, "Project42"); }}}) {
        SCOPED_TRACE(what);
        TAccountCombo b(&w);
        Fill(b, rows);
        b.SetItemIndex(7);
        int changes = 0;
        QObject::connect(&b, &QComboBox::currentIndexChanged, [&] { ++changes; });
        b.show();
        b.setFocus();
        use(&b);
        // The three-column list, made on the spot, with the selection it had.
        EXPECT_EQ(b.view(), b.View());
        // After either use, view() is the three-column View(), with the one-pixel spacer column in
        // place.
        EXPECT_EQ(b.View()->columnWidth(1), 1);
        // Opening must keep row 7 selected and send no index change.
        if (std::string(what) == "opened") {
            EXPECT_EQ(b.ItemIndex(), 7);
            EXPECT_EQ(changes, 0);
            // The list drops below the box rather than over it (placing it over the box visits every row).
            EXPECT_GE(b.View()->window()->y(), b.mapToGlobal(QPoint(0, b.height() / 2)).y());
            b.hidePopup();
        } else {
            // "Project42" matches the column-0 text of row 43 (index 42 plus the blank row).
            // Column 2 there holds P042.
            EXPECT_EQ(b.Cell(b.ItemIndex(), 2), "P042") << "type-ahead through the new list";
        }
    }
}
