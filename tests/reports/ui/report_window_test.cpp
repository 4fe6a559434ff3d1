// The report window, the shipped templates, the PDF they make and the designer.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QTableWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

#include "Seed.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "base/AtomicFile.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "reports/ReportPrint.h"
#include "reports/ReportRunner.h"
#include "reports/fReportDesigner.h"
#include "mail/fMail.h"
#include "reports/ReportFilters.h"
#include "reports/fReports.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// -layout keeps each table row on one text line with its columns in place, which the line patterns
// of the hours test depend on. The temporary file goes away on return.
QString PdfText(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    EXPECT_TRUE(AtomicFile::Write(path, pdf));
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads a PDF written elsewhere, such as a mail attachment, and returns its text. A failed read
// fails the test, and the text is then taken from whatever was read.
QString PdfTextOfFile(const QString& path)
{
    QByteArray data;
    QString error;
    EXPECT_TRUE(AtomicFile::Read(path, &data, &error));
    return PdfText(data);
}

// Wraps the fixture's AddTime. An empty end time is stored as null, which leaves the record open,
// and an empty comment is also null. Task T1, billing type 0 and not printed are always set.
qint64 AddTime(const QString& login, const QString& client, const QString& project, const QString& start,
               const QString& end, const QString& comment = {})
{
    return AddTime(login, project, start, end.isEmpty() ? QVariant() : QVariant(end),
                   {.client = client, .task = "T1", .comments = comment.isEmpty() ? QVariant() : QVariant(comment),
                    .billingType = 0, .printed = false});
}

// Searches every level of the tree for an exact match and returns the first one, or null when
// there is none.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global security pointer refers to this fixture's member and is cleared in TearDown,
        // before the member is destroyed.
        Secure = &m_secure;
        QDir().mkpath(Config->ReportsPath);
        // One client has an address and the other has none; the expense, estimate and program-time
        // rows feed the templates of those names.
        AddClient("C1", "Acme Ltd", {.address1 = "1 Main Street", .city = "Springfield"});
        AddClient("C2", "Globex", {.address1 = "", .city = ""});
        AddProject("P1", "Website", "C1", {.rate = 80});
        AddProject("P2", "Support", "C2", {.rate = 60});
        AddTask("T1", "Design", "P1");
        AddExpense("ann", {.client = "C1", .project = "P1", .description = "Train ticket", .amount = 42.5,
                           .date = "2024-03-05"});
        // 12.5 actual hours against 10 estimated is the 125.00 % that the estimates template
        // shows.
        AddEstimate({}, "P1",
                    {.description = "Launch", .task = "T1", .hours = 10, .actualHours = 12.5, .cost = 800, .actualCost = 1000});
        AddRow("ProgramTime", {{"LoginID", "ann"},
                               {"Program", "editor"},
                               {"StartTime", "2024-03-04 09:00:00.000"},
                               {"EndTime", "2024-03-04 10:15:00.000"}});
        // A closed 1:30 record for C1, a closed 2:15 record for C2 under a second login, and an
        // open C1 record. Their ids let the tests read back the printed and invoice fields.
        m_monday = AddTime("ann", "C1", "P1", "2024-03-04 09:00:00.000", "2024-03-04 10:30:00.000", "Design review");
        m_sunday = AddTime("bob", "C2", "P2", "2024-03-10 13:00:00.000", "2024-03-10 15:15:00.000", "Phone support");
        m_open = AddTime("ann", "C1", "P1", "2024-03-10 16:00:00.000", "");
    }
    void TearDown() override
    {
        // Tests swap ShowMail for lambdas that capture their locals. Putting back a handler that
        // opens the real mail dialog keeps a later test from calling a lambda whose captures are
        // gone.
        TfrmReports::ShowMail = [](QWidget* owner) {
            TfrmMail mail(owner);
            mail.exec();
        };
        Secure = nullptr;
    }

    void SetWeek(TfrmReports& w)
    {
        // Monday to Sunday, the week that holds all three fixture records.
        w.dtpFrom->setDate(QDate(2024, 3, 4));
        w.dtpTo->setDate(QDate(2024, 3, 10));
    }

    TestEnv m_env;
    TSecure m_secure;
    qint64 m_monday = 0, m_sunday = 0, m_open = 0;
};

}  // namespace

TEST_F(ReportWindow, ListsTheShippedTemplatesAndEnablesWhatTheStatementUses)
{
    // Two templates whose names differ only in case. The tree lists a single "RSummary", and its
    // filter state below matches the statement on Clients.
    ASSERT_TRUE(AtomicFile::Write(Config->ReportsPath + "rSummary.hvr", "[body]\n"));
    ASSERT_TRUE(AtomicFile::Write(Config->ReportsPath + "RSummary.hvr", "[var SQL]\nSELECT * FROM Clients\n[body]\n"));
    TfrmReports w(nullptr);
    w.show();
    QStringList names;
    // The templates are the children of the first top-level item, in name order.
    for (int i = 0; i < w.tvReports->topLevelItem(0)->childCount(); ++i)
        names << w.tvReports->topLevelItem(0)->child(i)->text(0);
    EXPECT_EQ(names, QStringList({"Estimates vs Actuals", "Expenses", "Invoice Report", "Program Usage", "RSummary",
                                  "Summary by Client", "Summary by Login", "Time Detail by Project", "Weekly Timesheet"}));

    w.tvReports->setCurrentItem(FindItem(w.tvReports, "RSummary"));
    // A statement on Clients enables only the client box; the time-detail template also enables
    // the dates, the task and the user.
    EXPECT_TRUE(w.rows->cboClient->isEnabled());
    EXPECT_FALSE(w.rows->cboProject->isEnabled());
    EXPECT_FALSE(w.rows->cboTask->isEnabled());
    EXPECT_FALSE(w.dtpFrom->isEnabled());
    EXPECT_FALSE(w.cboUser->isEnabled());
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Time Detail by Project"));
    EXPECT_TRUE(w.dtpFrom->isEnabled());
    EXPECT_TRUE(w.rows->cboTask->isEnabled());
    EXPECT_TRUE(w.cboUser->isEnabled());
    Shoot(&w, "report_window.png");
}

TEST_F(ReportWindow, TheTreeRootReadsReportsAndTheUserBoxIsBlankUntilChosen)
{
    // A login is set but security is off, so the user box must not preselect it.
    Config->LoginID = QStringLiteral("ann");
    TfrmReports w(nullptr);
    w.show();
    EXPECT_EQ(w.tvReports->topLevelItem(0)->text(0), "Reports");
    EXPECT_EQ(QDir::cleanPath(w.tvReports->topLevelItem(0)->toolTip(0)), QDir::cleanPath(Config->ReportsPath));
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Time Detail by Project"));
    ASSERT_TRUE(w.cboUser->isEnabled());
    EXPECT_EQ(w.cboUser->currentText(), "") << "no login filter applies without security";
    const QString statement = QStringLiteral("SELECT * FROM TimeHist");
    // With the blank user, no LoginID condition is built. Choosing the last entry adds "LoginID =
    // :Login", bound to exactly the text shown.
    EXPECT_FALSE(BuildFilterConditions(statement, w.CurrentFilters()).strWhere.contains("LoginID"));
    ASSERT_GT(w.cboUser->count(), 1);
    w.cboUser->setCurrentIndex(w.cboUser->count() - 1);
    const FilterConditions chosen = BuildFilterConditions(statement, w.CurrentFilters());
    EXPECT_TRUE(chosen.strWhere.contains("LoginID = :Login"));
    EXPECT_EQ(chosen.values.value(":Login").toString(), w.cboUser->currentText());
}

TEST_F(ReportWindow, RefusesWhatCannotRun)
{
    TfrmReports w(nullptr);
    SetWeek(w);
    // The root item is the folder, not a report, so printing is refused.
    w.tvReports->setCurrentItem(w.tvReports->topLevelItem(0));
    w.PrintSelected(TPrintType::ptPreview);
    EXPECT_TRUE(m_env.sawMessage("You must select a report first."));
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Expenses"));
    // A From date after the To date is refused before anything runs.
    w.dtpFrom->setDate(QDate(2024, 3, 11));
    w.PrintSelected(TPrintType::ptPreview);
    EXPECT_TRUE(m_env.sawMessage("The From date should be earlier than the To date."));
    EXPECT_TRUE(w.lastPreview.isNull());

    // A broken script names its line and nothing is shown.
    ASSERT_TRUE(AtomicFile::Write(Config->ReportsPath + "Broken.hvr", "[body]\n<p>\n<%= nothing.here %>\n"));
    // The tree is filled again so that the new file is listed.
    w.FillReportTree();
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Broken"));
    SetWeek(w);
    w.PrintSelected(TPrintType::ptPreview);
    EXPECT_TRUE(m_env.messageTexts().join("|").contains("line 3: ReferenceError")) << m_env.messageTexts().join("|").toStdString();
    EXPECT_TRUE(w.lastPreview.isNull());
}

TEST_F(ReportWindow, PreviewShowsTheReport)
{
    TfrmReports w(nullptr);
    w.show();
    SetWeek(w);
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Time Detail by Project"));
    w.PrintSelected(TPrintType::ptPreview);
    // The preview dialog stays open after PrintSelected returns, so the test can picture it and
    // then close it.
    ASSERT_FALSE(w.lastPreview.isNull());
    EXPECT_TRUE(w.lastPreview->isVisible());
    QApplication::processEvents();
    Shoot(w.lastPreview, "report_preview.png");
    // Looking does not mark anything printed.
    EXPECT_EQ(ReadTimeRow(m_monday).printed.toInt(), 0);
    w.lastPreview->close();
}

TEST_F(ReportWindow, EMailedPdfHoldsTheReportAndIsDeletedAfter)
{
    // With no default sender, the From address is built from the mail host.
    Config->DefaultFromEMailAddress = "";
    Config->Mail.HostAddress = "mail.example.org";
    QString attachment, pdfText, subject, from;
    // The attachment is read inside the callback, because the test then expects the file to be
    // gone once PrintSelected returns.
    TfrmReports::ShowMail = [&](QWidget*) {
        attachment = Config->Mail.Attachment;
        subject = Config->Mail.Subject;
        from = Config->Mail.From;
        pdfText = PdfTextOfFile(attachment);
    };
    TfrmReports w(nullptr);
    SetWeek(w);
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Time Detail by Project"));
    // Only C1's records go in, so the C2 comment must be missing from the PDF.
    w.rows->SelectClient("C1");
    w.PrintSelected(TPrintType::ptEMail);
    EXPECT_TRUE(attachment.endsWith("/Time Detail by Project.pdf")) << attachment.toStdString();
    EXPECT_FALSE(QFile::exists(attachment));
    EXPECT_EQ(subject, "Report for your review");
    EXPECT_TRUE(from.endsWith("@mail.example.org")) << from.toStdString();
    EXPECT_TRUE(pdfText.contains("Time detail by project")) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains("Design review"));
    EXPECT_TRUE(pdfText.contains("1:30"));
    EXPECT_FALSE(pdfText.contains("Phone support"));  // the other client's
    EXPECT_TRUE(pdfText.contains("running"));         // the open record is shown
    // Mailing ends the document: the client's closed records are marked printed.
    EXPECT_EQ(ReadTimeRow(m_monday).printed.toInt(), 1);
    // The open record stays unprinted though it was shown, and so does the other client's record,
    // which was not mailed.
    EXPECT_EQ(ReadTimeRow(m_open).printed.toInt(), 0);
    EXPECT_EQ(ReadTimeRow(m_sunday).printed.toInt(), 0);
}

TEST_F(ReportWindow, EveryShippedTemplateRunsToPdf)
{
    // This time the templates are installed into the reports folder and read back from there as
    // files.
    InstallShippedReports(Config->ReportsPath);
    Config->wrdDOW = 0;  // the week starts on Sunday
    const struct {
        const char* name;
        QStringList texts;
    } cases[] = {
        {"Time Detail by Project", {"Time detail by project", "Design review", "Phone support", "Total (3 records)"}},
        {"Summary by Client", {"Hours by client", "Acme Ltd", "Globex", "2:15", "3:45"}},
        {"Summary by Login", {"Hours by login", "ann", "bob", "3:45"}},
        {"Weekly Timesheet", {"Weekly timesheet", "Sun", "Sat", "2:15"}},
        {"Expenses", {"Expenses", "Train ticket", "42.50"}},
        {"Estimates vs Actuals", {"Estimates vs actuals", "Launch", "125.00 %"}},
        {"Program Usage", {"Program usage", "editor", "1:15"}},
        {"Invoice Report", {"INVOICE", "Acme Ltd", "Design review", "Total due"}},
    };
    ReportFilters f;
    f.from = QDate(2024, 3, 4);
    f.to = QDate(2024, 3, 10);
    for (const auto& c : cases) {
        const QString file = Config->ReportsPath + c.name + ".hvr";
        auto t = ReadReportTemplate(file, nullptr);
        ASSERT_TRUE(t.has_value()) << c.name;
        // Each template's filters are enabled from its own SQL; only the invoice gets a client,
        // C1.
        f.enabled = EnableFilters(t->Statement("SQL"), true);
        f.client = QString(c.name) == "Invoice Report" ? "C1" : "";
        const auto r = PrepareReport(file, f, {});
        ASSERT_TRUE(r.has_value()) << c.name;
        // Preparing must not raise any message. The list is cleared so that one template's message
        // cannot fail the next.
        EXPECT_TRUE(m_env.messages.empty()) << c.name << ": " << m_env.messageTexts().join("|").toStdString();
        m_env.messages.clear();
        const ScriptResult s = RenderReport(*r);
        ASSERT_TRUE(s.ok) << c.name << " line " << s.errorLine << ": " << s.error.toStdString();
        ReportDocument doc(s, r->report.page);
        const QByteArray pdf = ReportPdfBytes(doc);
        // When the screenshots environment variable is set, each template's PDF is kept there
        // under its name.
        if (!qgetenv("HOURVANE_SCREENSHOTS").isEmpty())
            AtomicFile::Write(QDir(qgetenv("HOURVANE_SCREENSHOTS")).filePath(QString(c.name) + ".pdf"), pdf);
        const QString text = PdfText(pdf);
        for (const QString& expected : c.texts)
            EXPECT_TRUE(text.contains(expected)) << c.name << " lacks " << expected.toStdString() << "\n" << text.toStdString();
        // The fixture data fits one page for every template.
        EXPECT_TRUE(text.contains("Page 1 of 1")) << c.name;
        if (QString(c.name) == "Weekly Timesheet")  // Sunday's column comes first
            EXPECT_LT(text.indexOf("Sun"), text.indexOf("Mon")) << text.toStdString();
    }
}

TEST_F(ReportWindow, LongReportsRunOverPagesWithTheirNumbers)
{
    // 150 half-hour records spread over four days and the hours 10 to 18. With the fixture's three
    // records they give the 153 in the total line.
    for (int i = 0; i < 150; ++i)
        AddTime("ann", "C1", "P1", QString("2024-03-0%1 %2:00:00.000").arg(5 + i % 4).arg(10 + i % 9, 2, 10, QChar('0')),
                QString("2024-03-0%1 %2:30:00.000").arg(5 + i % 4).arg(10 + i % 9, 2, 10, QChar('0')), QString("Line %1").arg(i));
    InstallShippedReports(Config->ReportsPath);
    ReportFilters f;
    f.from = QDate(2024, 3, 4);
    f.to = QDate(2024, 3, 10);
    const QString file = Config->ReportsPath + "Time Detail by Project.hvr";
    // The filters are enabled from the bare table name, not from the template's statement.
    f.enabled = EnableFilters("TimeHist", true);
    const auto r = PrepareReport(file, f, {});
    ASSERT_TRUE(r.has_value());
    const ScriptResult s = RenderReport(*r);
    ASSERT_TRUE(s.ok);
    ReportDocument doc(s, r->report.page);
    const int pages = doc.PageCount(96);
    EXPECT_GE(pages, 3);
    const QString text = PdfText(ReportPdfBytes(doc));
    // Matches only the last page's footer, whose two numbers are equal.
    EXPECT_TRUE(text.contains(QString("Page %1 of %1").arg(pages)));
    EXPECT_TRUE(text.contains("Line 149"));
    EXPECT_TRUE(text.contains("Total (153 records)"));
}

TEST_F(ReportWindow, DesignerShowsErrorsWithTheirLineAndSaves)
{
    const QString file = Config->ReportsPath + "Mine.hvr";
    // The body loops over frxDBDataset1, which holds the rows of the SQL variable, and prints each
    // client's name.
    ASSERT_TRUE(AtomicFile::Write(file, "[var SQL]\nSELECT ClientID, Name FROM Clients ORDER BY ClientID\n[body]\n"
                                        "<h1>Clients</h1>\n<% for (var r of frxDBDataset1) { %><p><%= r.Name %></p><% } %>\n"));
    ReportFilters f;
    TfrmReportDesigner d(nullptr, file, f);
    d.show();
    EXPECT_TRUE(d.preview->toPlainText().contains("Acme Ltd")) << d.preview->toPlainText().toStdString();
    // The single [var SQL] section shows as one row of variables.
    EXPECT_EQ(d.sgVariables->rowCount(), 1);
    Shoot(&d, "report_designer.png");

    // The source shows the whole file, page settings first: the added line is its twelfth.
    d.memSource->setPlainText(d.memSource->toPlainText() + "<%= broken( %>\n");
    d.RefreshPreview();
    EXPECT_TRUE(d.lblStatus->text().startsWith("Line 12: SyntaxError")) << d.lblStatus->text().toStdString();
    EXPECT_TRUE(d.preview->toPlainText().contains("Acme Ltd"));  // the last good preview stays

    QString text = d.memSource->toPlainText();
    // The broken line becomes a row count; the two fixture clients give "Count 2".
    text.replace("<%= broken( %>", "<p>Count <%= frxDBDataset1.length %></p>");
    d.memSource->setPlainText(text);
    d.RefreshPreview();
    EXPECT_TRUE(d.preview->toPlainText().contains("Count 2"));
    // Save writes to the file that is open, and reading the file again has to give the new body.
    ASSERT_TRUE(d.Save());
    auto saved = ReadReportTemplate(file, nullptr);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->body.contains("Count <%= frxDBDataset1.length %>"));
    const QString copy = Config->ReportsPath + "Copy";
    // SaveAs is given a name without an extension and the file is expected with .hvr added.
    ASSERT_TRUE(d.SaveAs(copy));
    EXPECT_TRUE(QFile::exists(copy + ".hvr"));
}

TEST_F(ReportWindow, OldReportsAreDeletedWhenTheUserAgrees)
{
    QDir().mkpath(Config->ReportsPath);
    // A file with the .frf extension stands for a report from the earlier format.
    ASSERT_TRUE(AtomicFile::Write(Config->ReportsPath + "rInvoice.frf", "x"));
    // The answer is queued before the window is built, because the question is asked while the
    // window is being constructed.
    m_env.answers.push_back(Btn::Yes);
    TfrmReports w(nullptr);
    EXPECT_TRUE(m_env.sawMessage("There are old reports in the Reports folder that will not run in this version of "
                                 "Hourvane. Delete them now?"));
    EXPECT_FALSE(QFile::exists(Config->ReportsPath + "rInvoice.frf"));
}

TEST_F(ReportWindow, TheBillingWindowsInvoicePreview)
{
    // Opens C1's invoice for the week as a preview straight from the billing side, without the
    // report window; the call must report success.
    EXPECT_TRUE(PrintInvoiceReport(nullptr, "C1", QDate(2024, 3, 4), QDate(2024, 3, 10), "2024-7", TPrintType::ptPreview));
    auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    // The preview is found among the top-level widgets by its object name, pictured, and closed so
    // that it does not outlive the test.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmPreview" && top->isVisible()) {
            Shoot(top, "invoice_preview.png");
            top->close();
        }
    (void)preview;
}

namespace {

QString InvoiceOf(const QString& table, const QString& key, qint64 id)
{
    // The table and key column are put into the statement text and the id is bound. A null invoice
    // reads as an empty string.
    return ScalarSql(DM->Db(), QString("SELECT Invoice FROM %1 WHERE %2 = ?").arg(table, key), {id}).toString();
}

// What the preview window shows, printed to a PDF through its own paint request.
QString PreviewText(QPrintPreviewDialog* preview)
{
    QTemporaryDir dir;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("preview.pdf"));
        // Emitting paintRequested runs the dialog's own drawing handler against this PDF printer.
        emit preview->paintRequested(&printer);
    }  // the file is complete once the printer goes
    return PdfTextOfFile(dir.filePath("preview.pdf"));
}

}  // namespace

TEST_F(ReportWindow, AnInvoicePreviewTakesNothingAndAMailedInvoiceOnlyRowsOnNoInvoice)
{
    // The clock is fixed to the day after the week, so the invoice date does not depend on when
    // the test runs.
    FakeClock clock(QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
    // An invoice already exists and one record in the week is billed on it, so the next number is
    // one higher and that record has to stay off the new invoice.
    AddInvoice("2024000007", {.date = "2024-03-01"});
    const qint64 billed = AddTime("ann", "C1", "P1", "2024-03-05 09:00:00.000", "2024-03-05 11:00:00.000", "Billed before");
    ExecSql(DM->Db(), "UPDATE TimeHist SET Invoice = '2024000007' WHERE ID = ?", {billed});
    // The fixture's expense is the only one, so it has the highest id.
    const qint64 expense = ScalarSql(DM->Db(), "SELECT MAX(ExpenseID) FROM Expenses").toLongLong();
    QString mailed;
    TfrmReports::ShowMail = [&](QWidget*) { mailed = PdfTextOfFile(Config->Mail.Attachment); };
    TfrmReports w(nullptr);
    SetWeek(w);
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Invoice Report"));
    w.rows->SelectClient("C1");
    auto invoices = [] { return ScalarSql(DM->Db(), "SELECT COUNT(*) FROM Invoices").toInt(); };

    // A preview shows the next number and what a print would take, and writes nothing.
    for (int run = 0; run < 2; ++run) {
        // Running the preview twice checks that previews do not use up the number: both runs show
        // the same next number and add no invoice row.
        w.PrintSelected(TPrintType::ptPreview);
        ASSERT_FALSE(w.lastPreview.isNull());
        const QString text = PreviewText(w.lastPreview);
        w.lastPreview->close();
        EXPECT_TRUE(text.contains("Number 2024000008")) << text.toStdString();
        EXPECT_TRUE(text.contains("Design review"));
        EXPECT_TRUE(text.contains("Train ticket"));
        EXPECT_FALSE(text.contains("Billed before"));
        EXPECT_EQ(invoices(), 1);
        EXPECT_EQ(InvoiceOf("TimeHist", "ID", m_monday), "");
        EXPECT_EQ(InvoiceOf("Expenses", "ExpenseID", expense), "");
    }

    // Mailing saves the document: the number is taken with the rows on no invoice; billed rows stay.
    w.PrintSelected(TPrintType::ptEMail);
    EXPECT_TRUE(m_env.messages.empty()) << m_env.messageTexts().join("|").toStdString();
    EXPECT_TRUE(mailed.contains("Number 2024000008")) << mailed.toStdString();
    EXPECT_TRUE(mailed.contains("Design review"));
    EXPECT_FALSE(mailed.contains("Billed before"));
    // Exactly one invoice row is added. C1's unbilled time and expense now carry its number, and
    // the record billed earlier keeps its own.
    EXPECT_EQ(invoices(), 2);
    EXPECT_EQ(InvoiceOf("TimeHist", "ID", m_monday), "2024000008");
    EXPECT_EQ(InvoiceOf("Expenses", "ExpenseID", expense), "2024000008");
    EXPECT_EQ(InvoiceOf("TimeHist", "ID", billed), "2024000007");
    EXPECT_EQ(InvoiceOf("TimeHist", "ID", m_sunday), "");  // the other client's

    // The next preview has the next number and nothing left to bill.
    w.PrintSelected(TPrintType::ptPreview);
    ASSERT_FALSE(w.lastPreview.isNull());
    const QString next = PreviewText(w.lastPreview);
    w.lastPreview->close();
    EXPECT_TRUE(next.contains("Number 2024000009")) << next.toStdString();
    EXPECT_FALSE(next.contains("Design review"));
    // The preview after mailing shows the following number without using it.
    EXPECT_EQ(invoices(), 2);
}

TEST_F(ReportWindow, HoursByClientAreTheDatabaseSumsRoundedOnce)
{
    // Durations in whole seconds spread so that many sums sit near a half hundredth.
    constexpr int kClients = 300, kRows = 3000;
    {
        // The 300 clients and 3000 records, ten per client, are inserted in one transaction that
        // is committed at the end.
        TransactionGuard tx(DM->Db());
        for (int c = 0; c < kClients; ++c)
            AddClient(QString("K%1").arg(c, 4, 10, QChar('0')), QString("Firm%1").arg(c));
        quint32 seed = 12345;
        const QDateTime base(QDate(2024, 3, 4), QTime(0, 0));
        for (int i = 0; i < kRows; ++i) {
            // A linear congruential step from a fixed seed gives the same durations on every run;
            // the bits from the 8th up give 60 to 40059 seconds.
            seed = seed * 1103515245u + 12345u;
            const int seconds = 60 + int((seed >> 8) % 40000);
            // Starts step forward 37 seconds at a time, modulo six days, so every record starts
            // between Monday and Saturday of the week.
            const QDateTime start = base.addSecs(i * 37 % (6 * 86400));
            AddTime("ann", "P1", start, start.addSecs(seconds),
                    {.client = QString("K%1").arg(i % kClients, 4, 10, QChar('0')), .task = "T1", .billingType = 0,
                     .printed = false});
        }
        tx.Commit();
    }
    // The database's own sums, in hundredths of an hour rounded once (halves to even).
    std::map<QString, qint64> expected;
    QSqlQuery q = ExecSql(DM->Db(), QString("SELECT ClientID, SUM(%1) FROM TimeHist WHERE ClientID LIKE 'K%' GROUP BY ClientID")
                                        .arg(Engine::ElapsedSecondsOfRecord()));
    qint64 allSeconds = 0;
    while (q.next()) {
        const qint64 s = q.value(1).toLongLong();
        // A hundredth of an hour is 36 seconds. 3618 s gives 100 with a rest of 18, an exact half
        // on an even count, so it stays 100 (1.00). 3654 s gives 101 with a rest of 18 and rounds
        // up to 102.
        qint64 h = s / 36, rest = s % 36;
        if (rest > 18 || (rest == 18 && h % 2 == 1))
            ++h;
        expected[q.value(0).toString()] = h;
    }
    ASSERT_EQ(expected.size(), size_t(kClients));

    QString text;
    TfrmReports::ShowMail = [&](QWidget*) { text = PdfTextOfFile(Config->Mail.Attachment); };
    TfrmReports w(nullptr);
    SetWeek(w);
    w.tvReports->setCurrentItem(FindItem(w.tvReports, "Summary by Client"));
    w.PrintSelected(TPrintType::ptEMail);
    ASSERT_FALSE(text.isEmpty());
    // A client line: id, name, record count, h:mm, then decimal hours with optional thousands
    // commas and two decimals.
    const QRegularExpression row("^\\s*(K\\d{4})\\s+Firm\\d+\\s+\\d+\\s+\\d+:\\d+\\s+([\\d,]+)\\.(\\d\\d)\\s");
    // The total line has no id or name and ends the line after its decimal hours.
    const QRegularExpression total("^\\s*Total\\s+\\d+\\s+\\d+:\\d+\\s+([\\d,]+)\\.(\\d\\d)\\s*$");
    int seen = 0, wrong = 0;
    QString totalText;
    for (const QString& line : text.split('\n')) {
        if (const auto m = row.match(line); m.hasMatch()) {
            ++seen;
            // "1,234.56" becomes 1234*100+56 = 123456 hundredths.
            const qint64 shown = QString(m.captured(2)).remove(',').toLongLong() * 100 + m.captured(3).toLongLong();
            // Every mismatch is counted, but only the first five are reported.
            if (shown != expected[m.captured(1)] && ++wrong <= 5)
                ADD_FAILURE() << m.captured(1).toStdString() << " shows " << shown << " hundredths, the sum is "
                              << expected[m.captured(1)];
        } else if (const auto t = total.match(line); t.hasMatch()) {
            // Digits with the comma and point removed, so "1,234.56" gives "123456", compared as
            // text with the rounded hundredths.
            totalText = QString(t.captured(1)).remove(',') + t.captured(2);
        }
    }
    EXPECT_EQ(seen, kClients);
    EXPECT_EQ(wrong, 0);
    // The total: every client's seconds, the fixture's own records too, rounded once.
    allSeconds = ScalarSql(DM->Db(), QString("SELECT SUM(%1) FROM TimeHist").arg(Engine::ElapsedSecondsOfRecord())).toLongLong();
    // The same round-half-to-even step as for each client, applied once to the grand total of
    // seconds.
    qint64 hundredths = allSeconds / 36;
    if (allSeconds % 36 > 18 || (allSeconds % 36 == 18 && hundredths % 2 == 1))
        ++hundredths;
    EXPECT_EQ(totalText, QString::number(hundredths)) << text.right(400).toStdString();
}

TEST_F(ReportWindow, AUserLevelTemplateThatWritesIsRefusedAndChangesNothing)
{
    AddLogin("alice");
    AddLogin("bob");
    // Security is on at user level U with the first login current; a report run at this level must
    // not change any level.
    m_secure.Security = true;
    Config->SecurityLevel = QChar('U');
    Config->LoginID = "alice";
    const struct {
        const char* name;
        const char* sql;
        const char* subSql;
        const char* message;
    } cases[] = {
        {"Promote", "UPDATE Security SET Level='A' WHERE LoginID='alice'", nullptr, "A report may only read the database"},
        {"SubReturning", "SELECT LoginID FROM Security", "UPDATE Security SET Level='A' RETURNING Level",
         "A report may only read the database"},
        {"SubDelete", "SELECT ClientID FROM Clients", "DELETE FROM Security WHERE LoginID='bob'",
         "A report may only read the database"},
        {"SubInsert", "SELECT ClientID FROM Clients", "INSERT INTO Security (LoginID, Password, Level) VALUES ('mallory', 'x', 'A')",
         "A report may only read the database"},
        {"Chained", "SELECT 1; UPDATE Security SET Level='A' WHERE LoginID='alice'", nullptr,
         "Only one statement may run here"},
    };
    // Every login with its level, as one text.
    auto securityRows = [] {
        QStringList rows;
        QSqlQuery q = ExecSql(DM->Db(), "SELECT LoginID, Level FROM Security ORDER BY LoginID");
        while (q.next())
            rows << q.value(0).toString() + "=" + q.value(1).toString();
        return rows.join(",");
    };
    // The snapshot every case is checked against after it runs.
    const QString before = securityRows();
    ASSERT_TRUE(before.contains("alice=U,bob=U"));
    TfrmReports w(nullptr);
    SetWeek(w);
    for (const auto& c : cases) {
        const QString file = Config->ReportsPath + c.name + ".hvr";
        // Each case writes its own template: the main statement, a sub statement where one is
        // given, and a body that would show "ran".
        QString text = QString("[var SQL]\n%1\n").arg(c.sql);
        if (c.subSql)
            text += QString("[var SubSQL]\n%1\n").arg(c.subSql);
        ASSERT_TRUE(AtomicFile::Write(file, (text + "[body]\n<p>ran</p>\n").toUtf8()));
        w.FillReportTree();
        w.tvReports->setCurrentItem(FindItem(w.tvReports, c.name));
        // Messages are cleared so that each case is judged by its own message only.
        m_env.messages.clear();
        w.PrintSelected(TPrintType::ptPreview);
        const QString said = m_env.messageTexts().join("|");
        EXPECT_TRUE(said.contains(c.message)) << c.name << ": " << said.toStdString();
        // Refusals of a writing statement must also name the template's file.
        if (QString(c.message).startsWith("A report"))
            EXPECT_TRUE(said.contains(file)) << c.name << ": " << said.toStdString();
        // Any preview a case opened is closed before the next one.
        if (w.lastPreview)
            w.lastPreview->close();
        EXPECT_EQ(securityRows(), before) << c.name;
    }

    // The designer's preview runs the same way.
    Config->SecurityLevel = QChar('A');
    m_env.messages.clear();
    TfrmReportDesigner d(nullptr, Config->ReportsPath + "Promote.hvr", ReportFilters{});
    d.show();
    EXPECT_TRUE(m_env.messageTexts().join("|").contains("A report may only read the database"));
    EXPECT_EQ(securityRows(), before);
    // Reading still works on the same connection kind.
    d.memSource->setPlainText("[var SQL]\nSELECT LoginID FROM Security ORDER BY LoginID\n[body]\n"
                              "<% frxDBDataset1.forEach(function (r) { %><p><%= r.LoginID %></p><% }); %>\n");
    // A statement that only reads the Security table still runs and lists both logins.
    d.RefreshPreview();
    EXPECT_TRUE(d.preview->toPlainText().contains("alice"));
    EXPECT_TRUE(d.preview->toPlainText().contains("bob"));
}
