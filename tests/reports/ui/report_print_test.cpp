// The report paginator: pages, repeated table headers, page numbers and the shipped templates' look.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <gtest/gtest.h>

#include "base/AtomicFile.h"
#include "reports/ReportPrint.h"
#include "reports/ReportScript.h"
#include "reports/ReportTemplate.h"
#include "reports/fReports.h"

namespace {

// The text of each page (pdftotext puts a form feed after every page).
QStringList PdfPages(const QByteArray& pdf, const char* keepAs = nullptr)
{
    // The temporary directory and the PDF in it go away when the function returns, so pdftotext
    // has to finish first; waitForFinished blocks for up to 60 seconds.
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    EXPECT_TRUE(AtomicFile::Write(path, pdf).ok);
    // When the screenshots environment variable names a folder and the caller passed a name, a
    // copy of the PDF is kept there as that name plus ".pdf" for viewing by hand. Otherwise
    // nothing else is written.
    const QByteArray shots = qgetenv("HOURVANE_SCREENSHOTS");
    if (keepAs && !shots.isEmpty())
        AtomicFile::Write(QDir(QString::fromLocal8Bit(shots)).filePath(QLatin1String(keepAs) + ".pdf"), pdf);
    QProcess p;
    p.start("pdftotext", {path, "-"});
    p.waitForFinished(60000);
    // With "-" as the output, pdftotext writes to standard output. Splitting on form feeds gives
    // one piece per page, plus a trailing piece after the last feed.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
    // Only a blank last piece is dropped, so a three-page PDF yields three strings and empty
    // output yields an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Each word of the PDF with its page and place, from pdftotext's bounding boxes.
struct Word {
    // Pages count from 1, and x and y are the xMin and yMin of the word's box.
    int page;
    double x, y;
    QString text;
};
// Reads pdftotext's bounding-box listing line by line and keeps every word with its page and box
// corner, in the order the listing gives them.
std::vector<Word> PdfWords(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    EXPECT_TRUE(AtomicFile::Write(path, pdf).ok);
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    p.waitForFinished(60000);
    std::vector<Word> words;
    int page = 0;
    // Captures xMin, yMin and the word text, and skips the remaining attributes with [^>]*. The
    // text stays as escaped in the listing, so an ampersand arrives as an entity in both layouts
    // that are compared.
    const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>");
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        // The page counter moves on at each page element, before that line's words are matched, so
        // every word after it carries the new page.
        if (line.contains("<page "))
            ++page;
        if (const auto m = word.match(line); m.hasMatch())
            words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    return words;
}

// An A5 page keeps each page short, so modest bodies already run over several pages. The footer's
// {page} and {pages} turn into the "Page N of M" text that the tests look for.
ReportPage Page()
{
    ReportPage page;
    page.size = "A5";
    page.header = "<p class=\"sub\">Head band</p>";
    page.footer = "<p align=\"right\">Page {page} of {pages}</p>";
    return page;
}

// Wraps ready-made HTML as a successful script result, so the paginator runs without a template
// script.
ScriptResult Html(const QString& html)
{
    ScriptResult r;
    r.ok = true;
    r.html = html;
    return r;
}

// The numbers of the "row N" texts in order of appearance.
std::vector<int> RowNumbers(const QString& text, const QString& word = "row")
{
    std::vector<int> numbers;
    // The \b on both sides stops the match at whole words and whole numbers; for example "row 12
    // text 12" gives {12}, and "narrow 3" gives nothing.
    const QRegularExpression re("\\b" + word + " (\\d+)\\b");
    for (auto it = re.globalMatch(text); it.hasNext();)
        numbers.push_back(it.next().captured(1).toInt());
    return numbers;
}

// Builds a heading, a subtitle and a table with a thead row, then body rows "row i", "text i" and
// i*7, a total row and a closing paragraph after the table.
QString LongTable(int rows, int groupEvery = 0)
{
    QString html = "<h1>Long list</h1><p class=\"sub\">Some lines</p>"
                   "<table width=\"100%\" cellspacing=\"0\"><thead><tr><th align=\"left\">Alpha</th><th align=\"left\">Beta</th>"
                   "<th align=\"right\">Gamma</th></tr></thead>\n";
    for (int i = 0; i < rows; ++i) {
        // With groupEvery 3, group titles 0, 1, 2 come before rows 0, 3, 6; a groupEvery of 0 adds
        // no titles.
        if (groupEvery > 0 && i % groupEvery == 0)
            html += QString("<tr class=\"group\"><td colspan=\"3\">group %1</td></tr>\n").arg(i / groupEvery);
        // Odd rows get the class "odd" and even rows an empty class; %2 appears twice, so both
        // cells show the same i.
        html += QString("<tr class=\"%1\"><td>row %2</td><td>text %2</td><td align=\"right\">%3</td></tr>\n")
                    .arg(i % 2 ? "odd" : "")
                    .arg(i)
                    .arg(i * 7);
    }
    return html + "<tr class=\"total\"><td colspan=\"2\">Total</td><td align=\"right\">42</td></tr></table><p>closing words</p>";
}

}  // namespace

TEST(ReportPrint, ColumnsFitTheirWidestValueTotalsAndLateRowsIncluded)
{
    // Short numbers at first; a long one late in the body and a longer total, in narrow columns.
    QString html = "<table width=\"100%\" cellspacing=\"0\"><thead><tr><th align=\"left\">Name</th>"
                   "<th align=\"right\" width=\"12%\">Hours</th><th align=\"right\" width=\"12%\">Decimal</th>"
                   "<th align=\"right\" width=\"12%\">Share</th></tr></thead>\n";
    for (int i = 0; i < 400; ++i)
        html += QString("<tr><td>name %1</td><td align=\"right\">%2</td><td align=\"right\">%3</td><td align=\"right\">1 %</td></tr>\n")
                    .arg(i)
                    .arg(i == 350 ? "4,812,345:07" : "1:07")
                    .arg(i == 350 ? "4,812,345.12" : "1.12");
    html += "<tr class=\"total\"><td>Total</td><td align=\"right\">59,146,740:29</td>"
            "<td align=\"right\">59,146,740.49</td><td></td></tr></table>";
    // Only row 350 and the total hold the wide values, far below what the first page shows, so the
    // columns must be sized from every row.
    const ReportDocument doc(Html(html), Page());
    QStringList found;
    for (const Word& w : PdfWords(ReportPdfBytes(doc)))
        if (w.text.contains(','))  // a value cut in two leaves its first part here
            found << w.text;
    // Each wide value has to come out as one word; if its column were too narrow, only a cut piece
    // would appear among the words found.
    for (const char* whole : {"4,812,345:07", "4,812,345.12", "59,146,740:29", "59,146,740.49"})
        EXPECT_TRUE(found.contains(whole)) << whole << " is not one word: " << found.join(" ").toStdString();
}

TEST(ReportPrint, TableOverPagesRepeatsItsHeaderAndKeepsEveryRowOnce)
{
    // 300 rows on A5 need at least five pages.
    const ReportDocument doc(Html(LongTable(300)), Page());
    // The page count at 96 dpi has to match the PDF's page count, because it is the M that every
    // footer prints.
    const int pages = doc.PageCount(96);
    const QStringList texts = PdfPages(ReportPdfBytes(doc), "paginator_long_table");
    ASSERT_EQ(texts.size(), pages);
    ASSERT_GE(pages, 5);
    std::vector<int> all;
    // Each page has to carry the header band and its own "Page i of M" footer.
    for (int i = 0; i < pages; ++i) {
        const QString& t = texts[i];
        EXPECT_TRUE(t.contains("Head band")) << i;
        EXPECT_TRUE(t.contains(QString("Page %1 of %2").arg(i + 1).arg(pages))) << t.toStdString();
        const auto rows = RowNumbers(t);
        if (!rows.empty())  // every page that continues the table shows its header row
            EXPECT_TRUE(t.contains("Alpha") && t.contains("Gamma")) << "page " << i + 1 << "\n" << t.toStdString();
        // Joining the row numbers page after page and comparing them with 0 to 299 catches rows
        // that a page break lost or printed twice.
        all.insert(all.end(), rows.begin(), rows.end());
    }
    ASSERT_EQ(all.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(all[i], i);
    // The total and the paragraph after the table end up on the last page, and the heading on the
    // first.
    EXPECT_TRUE(texts.last().contains("Total"));
    EXPECT_TRUE(texts.last().contains("closing words"));
    EXPECT_TRUE(texts.first().contains("Long list"));
}

TEST(ReportPrint, PagesKeepTheirOrderOverTablesAndParagraphs)
{
    // Text between tables, a table without a header, rows without their closing tags, and a style of its own.
    QString html = "<style>td.mine { color: #800; }</style><p>para 0</p><table><tr><td class=\"mine\">cell 0</td></tr>";
    // These rows leave their td and tr unclosed and add a second cell "x", so the paginator has to
    // close the rows itself.
    for (int i = 1; i < 60; ++i)
        html += QString("<tr><td>cell %1<td>x").arg(i);
    html += "</table>";
    for (int i = 1; i < 80; ++i)
        html += QString("<p>para %1</p>").arg(i);
    html += "<table><tr><th>Only</th></tr><tr><td>cell 60</td></tr></table><p>para 80</p>";
    const ReportDocument doc(Html(html), Page());
    const QStringList texts = PdfPages(ReportPdfBytes(doc));
    // The page count has to agree with the PDF here as well, though the body mixes loose
    // paragraphs with tables.
    EXPECT_EQ(texts.size(), doc.PageCount(96));
    EXPECT_GE(texts.size(), 3);
    const QString joined = texts.join("\n");
    const auto cells = RowNumbers(joined, "cell");
    const auto paras = RowNumbers(joined, "para");
    ASSERT_EQ(cells.size(), 61u);
    ASSERT_EQ(paras.size(), 81u);
    // Cells 0 to 60 and paragraphs 0 to 80 must each appear exactly once and in their source
    // order.
    for (int i = 0; i < 61; ++i)
        EXPECT_EQ(cells[i], i);
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(paras[i], i);
    // The newline in "para 1\n" keeps it from matching para 10 to 19. The first table has to end
    // before the loose paragraphs, and they have to end before the second table.
    EXPECT_LT(joined.indexOf("cell 59"), joined.indexOf("para 1\n"));
    EXPECT_LT(joined.indexOf("para 79"), joined.indexOf("cell 60"));
}

TEST(ReportPrint, GroupTitlesAreNotLeftAtTheBottomOfAPage)
{
    // Three group spacings put the group titles at different points against the page breaks.
    for (const int groupEvery : {3, 7, 11}) {
        const ReportDocument doc(Html(LongTable(200, groupEvery)), Page());
        const QStringList texts = PdfPages(ReportPdfBytes(doc));
        ASSERT_GE(texts.size(), 3);
        int rows = 0;
        for (const QString& t : texts) {
            // Keeps the kind of the last group or row text on the page; a page ending on "group"
            // would have a title cut off from its rows.
            const QRegularExpression last("(group|row) (\\d+)");
            QString kind;
            for (auto it = last.globalMatch(t); it.hasNext();)
                kind = it.next().captured(1);
            EXPECT_NE(kind.toStdString(), "group") << groupEvery << "\n" << t.toStdString();
            // "group N" does not match the row pattern, so only the 200 body rows add up here.
            rows += int(RowNumbers(t).size());
        }
        EXPECT_EQ(rows, 200) << groupEvery;
    }
}

TEST(ReportPrint, ARowTallerThanAPageRunsOnToTheNextPages)
{
    // 150 lines in one cell make a single row taller than an A5 page.
    QString tall;
    for (int i = 0; i < 150; ++i)
        tall += QString("line %1<br>").arg(i);
    const QString html = "<table><thead><tr><th>Head</th></tr></thead><tr><td>row 0</td></tr><tr><td>" + tall +
                         "</td></tr><tr><td>row 1</td></tr></table><p>the end</p>";
    const ReportDocument doc(Html(html), Page());
    const int pages = doc.PageCount(96);
    EXPECT_GE(pages, 3);
    const QStringList texts = PdfPages(ReportPdfBytes(doc), "paginator_tall_row");
    ASSERT_EQ(texts.size(), pages);
    const QString joined = texts.join("\n");
    EXPECT_TRUE(joined.contains("line 0") && joined.contains("line 149") && joined.contains("the end"));
    // Only "row 0" and "row 1" match, and the "line N" text does not; a short row printed twice
    // would push the count to 3.
    EXPECT_EQ(RowNumbers(joined).size(), 2u);
    // With one argument, %1 fills both places with the page count, which matches only the last
    // page's footer.
    EXPECT_TRUE(texts.last().contains(QString("Page %1 of %1").arg(pages)));
}

TEST(ReportPrint, AnEmptyBodyStillGivesOnePage)
{
    // A null string, whitespace and a table with no rows must each still give exactly one page
    // with its footer.
    for (const QString& html : {QString(), QString("  \n "), QString("<table></table>")}) {
        const ReportDocument doc(Html(html), Page());
        EXPECT_EQ(doc.PageCount(96), 1);
        const QStringList texts = PdfPages(ReportPdfBytes(doc));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains("Page 1 of 1"));
    }
}

TEST(ReportPrint, ShippedTemplatesFillTheirPages)
{
    // A made-up month of rows through the two long templates; the pages are kept as pictures when asked.
    InstallShippedReports({});
    // Values the template scripts read as variables: the terms for project, task and client, the
    // date range and an empty login.
    QVariantMap vars{{"varTermCharge", "Project"}, {"varTermProject", "Task"}, {"varTermClient", "Client"},
                     {"varDateFrom", "3/1/2024"},  {"varDateTo", "3/31/2024"},  {"varLogin", ""}};
    ReportDataset detail;
    detail.columns = {"ProjectID", "ProjectName", "TaskID", "LoginID", "StartTime", "EndTime", "Comments", "Seconds"};
    for (int i = 0; i < 400; ++i) {
        const QString day = QString("2024-03-%1").arg(1 + i % 28, 2, 10, QChar('0'));
        // The project id changes every 37 rows, so 400 rows fall into 11 projects. Every 13th
        // comment is long enough to wrap, and every comment ends in "row i", so RowNumbers counts
        // each detail row once.
        detail.rows.push_back({QString("P%1").arg(i / 37, 3, 10, QChar('0')), QString("Project %1").arg(i / 37), "T1", "ann",
                               day + " 09:00:00.000", day + " 10:30:00.000",
                               i % 13 == 0 ? QString("A longer comment that wraps over more than one line of the comment "
                                                     "column, number row %1").arg(i)
                                           : QString("row %1").arg(i),
                               5400});
    }
    ReportDataset summary;
    summary.columns = {"ClientID", "ClientName", "Records", "Seconds"};
    // 150 clients, C0000 to C0149, with 10+i records and i+1 hours each.
    for (int i = 0; i < 150; ++i)
        summary.rows.push_back({QString("C%1").arg(i, 4, 10, QChar('0')), QString("Client %1").arg(i), 10 + i, 3600 * (i + 1)});
    const struct {
        const char* name;
        const ReportDataset* data;
        int rows;
    } cases[] = {{"Time Detail by Project", &detail, 400}, {"Summary by Client", &summary, 150}};
    for (const auto& c : cases) {
        // Each template is read from the resources by its name plus the report extension.
        const auto t = ReadReportTemplate(QString(":/reports/") + c.name + kReportExtension, nullptr);
        ASSERT_TRUE(t.has_value()) << c.name;
        const ScriptResult s = RunReportScript(*t, *c.data, {}, vars);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
        // Page size, header and footer come from the template here, not from Page().
        const ReportDocument doc(s, t->page);
        const QStringList texts = PdfPages(ReportPdfBytes(doc), c.name);
        ASSERT_EQ(texts.size(), doc.PageCount(96)) << c.name;
        EXPECT_GE(texts.size(), 3) << c.name;
        int seen = 0;
        // Detail rows are counted by their "row N" comments and summary rows by their "Client N"
        // names; each sum must equal the row count, so no row is lost or doubled.
        for (const QString& text : texts) {
            EXPECT_TRUE(text.contains("Hours")) << c.name << "\n" << text.toStdString();  // the repeated header row
            seen += QString(c.name).startsWith("Time") ? int(RowNumbers(text).size()) : int(RowNumbers(text, "Client").size());
        }
        EXPECT_EQ(seen, c.rows) << c.name;
        EXPECT_TRUE(texts.last().contains("Total")) << c.name;
    }
}

TEST(ReportPrint, RowsOfTextLookAsQtLaysThemOut)
{
    // The same table twice: once in rows of plain text, once with an empty anchor in each row that
    // sends every row through Qt's own table layout. Every word lands in the same place.
    const auto table = [](bool anchored) {
        QString html = "<h2>Rows</h2><table width=\"100%\" cellspacing=\"0\"><thead><tr><th align=\"left\">Name</th>"
                       "<th align=\"left\">Note</th><th align=\"right\">Hours</th></tr></thead>";
        for (int i = 0; i < 120; ++i) {
            // Every ninth note wraps over two lines. The other notes carry a non-breaking space
            // and an escaped ampersand, so entities have to come out the same in both layouts.
            const QString note = i % 9 == 0 ? QString("a note long enough to wrap over two lines in its column of the table, "
                                                      "with more words after it number %1").arg(i)
                                            : QString("note&nbsp;%1 &amp; more").arg(i);
            // The two-argument arg fills %1 with the row class and %2 with the anchor or nothing.
            // Odd rows get "odd", even rows that are multiples of 5 get "group", and the hours are
            // bold, i%13 followed by ":30".
            html += QString("<tr class=\"%1\"><td>%2row %3</td><td valign=\"middle\">%4</td><td align=\"right\"><b>%5:30</b></td></tr>")
                        .arg(i % 2 ? "odd" : (i % 5 == 0 ? "group" : ""), anchored ? "<a name=\"r\"></a>" : "")
                        .arg(i)
                        .arg(note)
                        .arg(i % 13);
        }
        return html + "<tr class=\"total\"><td colspan=\"2\">Total</td><td align=\"right\">99:0</td></tr></table>";
    };
    const ReportDocument plain(Html(table(false)), Page()), qt(Html(table(true)), Page());
    // A different page count would already show that the two paths measured the rows differently.
    ASSERT_EQ(plain.PageCount(96), qt.PageCount(96));
    // Words in reading order: the two draw their cells in different orders.
    const auto read = [](std::vector<Word> words) {
        std::sort(words.begin(), words.end(), [](const Word& l, const Word& r) {
            // Sorting by page, then y rounded to a whole point, then x puts both word lists in the
            // same reading order.
            return std::make_tuple(l.page, std::lround(l.y), l.x) < std::make_tuple(r.page, std::lround(r.y), r.x);
        });
        return words;
    };
    const auto a = read(PdfWords(ReportPdfBytes(plain))), b = read(PdfWords(ReportPdfBytes(qt)));
    ASSERT_EQ(a.size(), b.size());
    // More than 1000 words means the comparison covers the whole table, not a nearly empty render.
    ASSERT_GT(a.size(), 1000u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].text.toStdString(), b[i].text.toStdString()) << i;
        EXPECT_EQ(a[i].page, b[i].page) << a[i].text.toStdString();
        // The 0.3 point tolerance leaves room for rounding in the two layouts but catches a word
        // that has moved.
        EXPECT_NEAR(a[i].x, b[i].x, 0.3) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].y, b[i].y, 0.3) << a[i].text.toStdString();
    }
}
