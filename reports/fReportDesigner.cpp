/*
 * Builds the report designer window: a fixed-width template editor with its highlighter and a
 * read-only table of the template's variables on the left, a rendered preview and a status line on
 * the right, and Save, Save As and Close below. Each edit marks the window modified, updates the
 * caption and restarts a 400 ms single-shot timer, so the preview is rebuilt once typing pauses
 * rather than on every keystroke. RefreshPreview parses the text, refills the variables table,
 * reruns the data statements only when they differ from the last run, renders the script and shows
 * either the HTML or the error line. Save goes through SaveAs, which writes the parsed template
 * and clears the modified mark.
 */
#include "reports/fReportDesigner.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Prompt.h"
#include "reports/ReportCharts.h"
#include "reports/ReportPrint.h"
#include "reports/ScriptHighlighter.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Replaceable hook used by the Save As button and by Save on a report that has no file yet; an
// empty answer means the user cancelled, and neither caller writes anything then.
std::function<QString(QWidget*, const QString&)> TfrmReportDesigner::AskSaveName = [](QWidget* owner, const QString& folder) {
    return QFileDialog::getSaveFileName(owner, Translate(QStringLiteral("Save As")), folder,
                                        QStringLiteral("Custom Report (*.hvr);;Any File (*)"));
};

// Registered during static initialisation so the translation tooling can build a throwaway
// designer with no file and empty filters; with an empty file name the constructor loads the
// built-in starting text instead of reading a file.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmReportDesigner"),
                                                              [] { return new TfrmReportDesigner(nullptr, {}, {}); });

namespace {

// Starting text of a new report: a page section, a SQL variable over the time records ordered by
// start time, and a body that loops over the rows of frxDBDataset1 to print one table row each.
// The hours cell stays empty for a row without an end time, and otherwise divides the difference
// of the two times by 3600000.
const char* const kNewReport =
    "[page]\nsize=A4\norientation=portrait\nmargins=15,15,15,15\nheader=<span class=\"sub\">New report</span>\n"
    "footer=<p align=\"right\">Page {page} of {pages}</p>\n"
    "[var SQL]\nSELECT * FROM TimeHist ORDER BY StartTime\n[body]\n"
    "<h1>New report</h1>\n<p class=\"sub\"><%= varDateFrom %> - <%= varDateTo %></p>\n"
    "<table width=\"100%\">\n<tr><th>Start</th><th>Login</th><th>Project</th><th class=\"right\">Hours</th></tr>\n"
    "<% for (var r of frxDBDataset1) { %>\n"
    "<tr><td><%= FormatDate(r.StartTime) %> <%= FormatTime(r.StartTime) %></td><td><%= r.LoginID %></td>"
    "<td><%= r.ProjectID %></td><td class=\"right\"><%= r.EndTime ? HoursToTime((r.EndTime - r.StartTime) / 3600000) : '' %></td></tr>\n"
    "<% } %>\n</table>\n";

}  // namespace

TfrmReportDesigner::TfrmReportDesigner(QWidget* parent, const QString& fileName, const ReportFilters& filters)
    : TRecordWindow(parent), m_file(fileName), m_filters(filters)
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    auto* outer = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblSource = new QLabel(QStringLiteral("&Template:"), left);
    lblSource->setObjectName(QStringLiteral("lblSource"));
    memSource = new QPlainTextEdit(left);
    memSource->setObjectName(QStringLiteral("memSource"));
    memSource->setAccessibleName(QStringLiteral("Template"));
    memSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblSource->setBuddy(memSource);
    new TScriptHighlighter(memSource->document());
    auto* lblVars = new QLabel(QStringLiteral("&Variables:"), left);
    lblVars->setObjectName(QStringLiteral("lblVars"));
    sgVariables = new QTableWidget(0, 2, left);
    sgVariables->setObjectName(QStringLiteral("sgVariables"));
    sgVariables->setAccessibleName(QStringLiteral("Variables"));
    sgVariables->setHorizontalHeaderLabels({Translate(QStringLiteral("Name")), Translate(QStringLiteral("Value"))});
    sgVariables->horizontalHeader()->setStretchLastSection(true);
    sgVariables->verticalHeader()->hide();
    sgVariables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgVariables->setMaximumHeight(180);
    lblVars->setBuddy(sgVariables);
    leftLayout->addWidget(lblSource);
    leftLayout->addWidget(memSource, 1);
    leftLayout->addWidget(lblVars);
    leftLayout->addWidget(sgVariables);

    auto* rightW = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(rightW);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblPreview = new QLabel(QStringLiteral("Pre&view:"), rightW);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    preview = new QTextBrowser(rightW);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAccessibleName(QStringLiteral("Preview"));
    preview->document()->setDefaultStyleSheet(ReportStyleSheet());
    lblPreview->setBuddy(preview);
    lblStatus = new QLabel(rightW);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setProperty("tag", -1);  // the run's outcome, not a text of the window
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rightLayout->addWidget(lblPreview);
    rightLayout->addWidget(preview, 1);
    rightLayout->addWidget(lblStatus);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSaveAs = new QPushButton(QStringLiteral("Save &As..."), this);
    btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // No button becomes the dialog's default, so Enter in the variables table or the preview does
    // not trigger Save or Close.
    for (QPushButton* b : {btnSave, btnSaveAs, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] {
        const QString f = AskSaveName(this, Config->ReportsPath);
        if (!f.isEmpty())
            SaveAs(f);
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // The platform's Save key does what the Save button does, including asking for a name when the
    // report has none.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { Save(); });

    // A file that cannot be read still opens the designer, with a warning and the new-report text;
    // m_file keeps the name, so a later Save targets that file.
    QString text = QString::fromLatin1(kNewReport);
    if (!m_file.isEmpty()) {
        QString error;
        if (auto t = ReadReportTemplate(m_file, &error))
            text = ReportTemplateText(*t);
        else
            ShowMessageBox(error, MsgIcon::Warning);
    }
    memSource->setPlainText(text);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, [this] { RefreshPreview(); });
    // Connected after the initial setPlainText, so loading the text neither marks the report
    // modified nor schedules a refresh; each later edit restarts the timer, pushing the preview
    // back until 400 ms pass without typing.
    connect(memSource, &QPlainTextEdit::textChanged, this, [this] {
        m_modified = true;
        UpdateCaption();
        m_timer->start();
    });
    m_modified = false;
    UpdateCaption();
    resize(1100, 720);
    RestorePlace();
    // The first preview runs at once rather than waiting for the timer.
    RefreshPreview();
}

// The caption names the file, which the translation's fixed caption does not.
void TfrmReportDesigner::FormShow() { UpdateCaption(); }

void TfrmReportDesigner::UpdateCaption()
{
    // For a modified file named Weekly.2.hvr the caption reads "Report Designer - Weekly.2 *":
    // completeBaseName drops only the last suffix.
    const QString name = m_file.isEmpty() ? Translate(QStringLiteral("New report")) : QFileInfo(m_file).completeBaseName();
    setWindowTitle(Translate(QStringLiteral("Report Designer")) + QStringLiteral(" - ") + name +
                   (m_modified ? QStringLiteral(" *") : QString()));
}

void TfrmReportDesigner::RefreshPreview()
{
    const ReportTemplate t = ParseReportTemplate(memSource->toPlainText());
    sgVariables->setRowCount(int(t.variables.size()));
    for (int i = 0; i < int(t.variables.size()); ++i) {
        sgVariables->setItem(i, 0, new QTableWidgetItem(t.variables[i].first));
        sgVariables->setItem(i, 1, new QTableWidgetItem(t.variables[i].second.simplified()));
    }
    // The statements run again only when they changed; the designer never allocates invoices.
    const QString statements = t.Statement(QStringLiteral("SQL")) + QChar(0) + t.Statement(QStringLiteral("SubSQL"));
    // The key joins SQL and SubSQL with a NUL between them, so moving text from one statement to
    // the other still counts as a change and reruns the data.
    if (statements != m_dataStatements) {
        m_data = PrepareReportTemplate(t, m_file, m_filters, {}, InvoiceSteps::None);
        m_dataStatements = statements;
    }
    // The freshly parsed template replaces the prepared one on every refresh, so edits to the body
    // and page show even when the cached data is reused.
    m_data.report = t;
    const ScriptResult r = RenderReport(m_data);
    // On a script error the previous preview stays on screen; only the status line turns red with
    // the line number and message.
    if (!r.ok) {
        lblStatus->setStyleSheet(QStringLiteral("color: #b00020;"));
        lblStatus->setText(Translate(QStringLiteral("Line")) + QLatin1Char(' ') + QString::number(r.errorLine) +
                           QStringLiteral(": ") + r.error);
        return;
    }
    // Each chart the script produced is registered as chart:0, chart:1 and so on before setHtml,
    // so the HTML can refer to them by those names; a later refresh replaces images of the same
    // name.
    for (size_t i = 0; i < r.charts.size(); ++i)
        preview->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart:%1").arg(i)),
                                         RenderReportChart(r.charts[i], 1.0));
    // setHtml resets the scroll position, so it is saved here and restored after, keeping the
    // reader's place in a long preview while typing.
    const int scroll = preview->verticalScrollBar() ? preview->verticalScrollBar()->value() : 0;
    preview->setHtml(r.html);
    if (preview->verticalScrollBar())
        preview->verticalScrollBar()->setValue(scroll);
    lblStatus->setStyleSheet({});
    // A successful run shows the row count of the main data set, not of any sub data.
    lblStatus->setText(QString::number(m_data.main.rows.size()) + QLatin1Char(' ') + Translate(QStringLiteral("rows")));
}

bool TfrmReportDesigner::Save()
{
    // A report without a file asks for a name first; a cancelled dialog returns false and leaves
    // the report marked modified.
    if (m_file.isEmpty()) {
        const QString f = AskSaveName(this, Config->ReportsPath);
        return !f.isEmpty() && SaveAs(f);
    }
    return SaveAs(m_file);
}

bool TfrmReportDesigner::SaveAs(const QString& fileName)
{
    QString f = fileName;
    // A name with no suffix gets kReportExtension appended, while a name such as Weekly.txt keeps
    // its own suffix.
    if (QFileInfo(f).suffix().isEmpty())
        f += QLatin1String(kReportExtension);
    QString error;
    // The text is parsed and written back through WriteReportTemplate rather than saved as typed;
    // on failure the file name and the modified mark stay as they were.
    if (!WriteReportTemplate(f, ParseReportTemplate(memSource->toPlainText()), &error)) {
        ShowMessageBox(error, MsgIcon::Warning);
        return false;
    }
    // Only after a successful write does the window adopt the new name, so later plain Saves go to
    // it.
    m_file = f;
    m_modified = false;
    UpdateCaption();
    return true;
}
