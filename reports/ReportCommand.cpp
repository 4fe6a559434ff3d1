/*
 * Runs the command-line "report" verb. It parses the words after the verb into a request, then,
 * inside the login session the caller supplies, finds the template and checks each requested
 * filter against those the template's SQL enables. It then prepares the data and writes it as CSV,
 * HTML or PDF, to a file or to standard output. The exit code is 0 on success, 2 for a bad command
 * line or a refused filter, and 1 when a lookup, read, render or write fails. Only PDF output goes
 * through the invoice-taking step and the end-of-document step.
 */
#include "reports/ReportCommand.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QApplication>
#include <cstdio>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/PromptCapture.h"
#include "data/DataFns.h"
#include "reports/ReportFilters.h"
#include "reports/ReportPrint.h"
#include "reports/ReportRunner.h"
#include "reports/fReports.h"  // InstallShippedReports
#include "security/Secure.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "settings/ReportDates.h"

namespace {
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

void PrintError(const QString& text)
{
    std::fprintf(stderr, "hourvane: %s\n", text.toLocal8Bit().constData());
}

int Usage(const QString& text)
{
    PrintError(text + QStringLiteral(" (see hourvane --help)"));
    return kUsage;
}

struct ReportRequest {
    QString templateName;
    QString from, to, client, project, task, user;
    QString format = QStringLiteral("pdf");
    QString output;  // empty: the template's name and the format's ending, "-": standard output
    // Login options are collected as given and handed to the session runner; they are not
    // interpreted here.
    QStringList loginWords;
};

// The words after "report"; an empty error when they make a request.
ReportRequest Parse(const QStringList& words, QString* error)
{
    ReportRequest r;
    // Each option that takes a value points at the field it fills. Repeating an option overwrites
    // the earlier value, and "-o" and "--output" share one field, so the later one wins.
    const QList<std::pair<QString, QString*>> valued = {
        {QStringLiteral("--from"), &r.from},       {QStringLiteral("--to"), &r.to},
        {QStringLiteral("--client"), &r.client},   {QStringLiteral("--project"), &r.project},
        {QStringLiteral("--task"), &r.task},       {QStringLiteral("--user"), &r.user},
        {QStringLiteral("--format"), &r.format},   {QStringLiteral("-o"), &r.output},
        {QStringLiteral("--output"), &r.output}};
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        // --password-stdin takes no value. --login takes the next word whatever it is, even one
        // starting with "-".
        if (w == QLatin1String("--password-stdin")) {
            r.loginWords << w;
            continue;
        }
        if (w == QLatin1String("--login")) {
            if (i + 1 >= words.size()) {
                *error = QStringLiteral("--login needs a value");
                return r;
            }
            r.loginWords << w << words.at(++i);
            continue;
        }
        // A word not in the table that starts with "-" is refused, but a lone "-" counts as a
        // plain word. The first plain word is the template name and a second one is an error, so
        // "report week extra" fails with "one template at a time: extra".
        const auto it = std::find_if(valued.begin(), valued.end(), [&](const auto& v) { return v.first == w; });
        if (it != valued.end()) {
            if (i + 1 >= words.size()) {
                *error = QStringLiteral("%1 needs a value").arg(w);
                return r;
            }
            *it->second = words.at(++i);
        } else if (w.startsWith(QLatin1Char('-')) && w != QLatin1String("-")) {
            *error = QStringLiteral("%1 is not an option of report").arg(w);
            return r;
        } else if (r.templateName.isEmpty()) {
            r.templateName = w;
        } else {
            *error = QStringLiteral("one template at a time: %1").arg(w);
            return r;
        }
    }
    // The format is checked after the loop and compared exactly, so "PDF" is refused.
    if (r.templateName.isEmpty())
        *error = QStringLiteral("report needs the name of a template");
    else if (!QStringList{QStringLiteral("pdf"), QStringLiteral("html"), QStringLiteral("csv")}.contains(r.format))
        *error = QStringLiteral("--format is pdf, html or csv, not %1").arg(r.format);
    return r;
}

// A file path as given, else a template of that name (without its ending, any case) anywhere
// under the reports folder.
QString FindTemplate(const QString& name)
{
    // A path to an existing file wins over the name search, even when it lies outside the reports
    // folder.
    if (QFileInfo(name).isFile())
        return QFileInfo(name).absoluteFilePath();
    // "weekly" and "weekly" with the ending look for the same file name, compared without case.
    // The first match the iterator yields is returned, and files ReportFileListed rejects are
    // skipped.
    const QString wanted = name.endsWith(QLatin1String(kReportExtension), Qt::CaseInsensitive)
                               ? name
                               : name + QLatin1String(kReportExtension);
    QDirIterator it(Config->ReportsPath, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().compare(wanted, Qt::CaseInsensitive) == 0 && ReportFileListed(it.fileName()))
            return path;
    }
    return {};
}

QString CsvField(const QVariant& v)
{
    QString text;
    switch (v.typeId()) {
    case QMetaType::QDateTime: text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); break;
    case QMetaType::QDate: text = v.toDate().toString(Qt::ISODate); break;
    default: text = v.isNull() ? QString() : v.toString();
    }
    // Only fields holding a comma, quote or newline are quoted, with inner quotes doubled: he said
    // "hi" becomes "he said ""hi""". Dates use fixed ISO forms whatever the locale, and a null
    // value gives an empty field.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

QByteArray DatasetCsv(const ReportDataset& d)
{
    QStringList lines;
    QStringList names;
    for (const QString& c : d.columns)
        names << CsvField(c);
    lines << names.join(QLatin1Char(','));
    for (const QVariantList& row : d.rows) {
        QStringList fields;
        for (const QVariant& v : row)
            fields << CsvField(v);
        lines << fields.join(QLatin1Char(','));
    }
    // The header comes first, then one line per row. Every line, the last one included, ends in
    // CRLF, and the text is encoded as UTF-8.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool Emit(const QString& output, const QByteArray& bytes)
{
    // "-" means standard output; a failed flush is reported as a failed write.
    if (output == QLatin1String("-")) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return std::fflush(stdout) == 0;
    }
    if (const AtomicFile::Result r = AtomicFile::Write(output, bytes); !r) {
        PrintError(r.error);
        return false;
    }
    return true;
}

int Run(const ReportRequest& r)
{
    // The shipped templates are put in place before the search, so their names can be found.
    InstallShippedReports(Config->ReportsPath);
    const QString file = FindTemplate(r.templateName);
    if (file.isEmpty()) {
        PrintError(QStringLiteral("no template \"%1\" in %2").arg(r.templateName, Config->ReportsPath));
        return kFailed;
    }
    QString error;
    const std::optional<ReportTemplate> t = ReadReportTemplate(file, &error);
    if (!t) {
        PrintError(error);
        return kFailed;
    }
    ReportFilters f;
    // The SQL statement decides which filters the template accepts. The second argument is true
    // only with security off or for an administrator login, and the --user refusal below depends
    // on that.
    f.enabled = EnableFilters(t->Statement(QStringLiteral("SQL")), !SecurityOn() || Config->IsAdmin());
    const QString name = QFileInfo(file).completeBaseName();
    const auto refuse = [&](const QString& what) {
        return Usage(QStringLiteral("the template \"%1\" does not filter by %2").arg(name, what));
    };
    // Dates start from today's default period, and each of --from and --to replaces only its own
    // end. Giving only --to keeps the default start, and if that start falls after the given end
    // the run is refused with exit 2.
    DefaultReportDates(Now().date(), &f.from, &f.to);
    if (!r.from.isEmpty() || !r.to.isEmpty()) {
        if (!f.enabled.dates)
            return refuse(QStringLiteral("dates"));
        for (auto [text, date] : {std::pair{r.from, &f.from}, std::pair{r.to, &f.to}}) {
            if (text.isEmpty())
                continue;
            *date = QDate::fromString(text, Qt::ISODate);
            if (!date->isValid())
                return Usage(QStringLiteral("%1 is not a date (YYYY-MM-DD)").arg(text));
        }
        if (f.from > f.to)
            return Usage(QStringLiteral("--from is after --to"));
    }
    // Filter refusals come before the existence checks, so they exit with 2, while an unknown
    // client or project ID exits with 1. Task and user IDs are not looked up here.
    if (!r.client.isEmpty() && !f.enabled.client)
        return refuse(Config->ClientTerm);
    if (!r.project.isEmpty() && !f.enabled.project)
        return refuse(Config->ProjectTerm);
    if (!r.task.isEmpty() && !f.enabled.task)
        return refuse(Config->TaskTerm);
    if (!r.user.isEmpty() && !f.enabled.user)
        return Usage(QStringLiteral("only administrators choose another login's report (--user)"));
    if (!r.client.isEmpty() && !ListedClient(r.client, ListFor::Manager)) {
        PrintError(QStringLiteral("No %1 has the ID \"%2\".").arg(Config->ClientTerm, r.client));
        return kFailed;
    }
    if (!r.project.isEmpty() && !ListedProject(r.project, {}, false, ListFor::Manager)) {
        PrintError(QStringLiteral("No %1 has the ID \"%2\".").arg(Config->ProjectTerm, r.project));
        return kFailed;
    }
    f.client = r.client;
    f.project = r.project;
    f.task = r.task;
    f.user = r.user;

    // A PDF is a document: it marks what it shows as printed and an invoice takes its number,
    // as printing does. HTML and CSV are looks at the data, as the preview is.
    const bool document = r.format == QLatin1String("pdf");
    // A failed preparation exits with 1 without a message from this function.
    const std::optional<PreparedReport> prepared =
        PrepareReport(file, f, {}, document ? InvoiceSteps::Take : InvoiceSteps::Preview);
    if (!prepared)
        return kFailed;
    // With no -o, the file lands in the current directory, named after the template: "weekly" as
    // csv writes weekly.csv.
    const QString output = r.output.isEmpty() ? name + QLatin1Char('.') + r.format : r.output;
    // CSV holds only the main dataset and never runs the report script.
    if (r.format == QLatin1String("csv"))
        return Emit(output, DatasetCsv(prepared->main)) ? kOk : kFailed;

    const ScriptResult result = RenderReport(*prepared);
    if (!result.ok) {
        PrintError(Translate(QStringLiteral("The report script stopped at line")) + QLatin1Char(' ') +
                   QString::number(result.errorLine) + QStringLiteral(": ") + result.error);
        return kFailed;
    }
    if (r.format == QLatin1String("html")) {
        // The script's output is wrapped into a whole page with the report style sheet and the
        // escaped template name as title.
        const QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                            "<style>%2</style></head><body>\n%3\n</body></html>\n")
                                 .arg(name.toHtmlEscaped(), ReportStyleSheet(), result.html);
        return Emit(output, html.toUtf8()) ? kOk : kFailed;
    }
    ReportDocument doc(result, prepared->report.page);
    if (output == QLatin1String("-")) {
        if (!Emit(output, ReportPdfBytes(doc)))
            return kFailed;
    } else if (!WriteReportPdf(doc, output, &error)) {
        PrintError(error);
        return kFailed;
    }
    // This step runs only after the PDF was written; any failed write has returned before it.
    ReportDocumentEnded(*prepared);
    return kOk;
}
}  // namespace

extern "C" int HourvaneReportCommand(int argc, char** argv, const ReportSessionRunner* runInSession)
{
    // No window is ever shown: the pages are laid out and drawn off screen, display or none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The charts are drawn by Qt Charts, which needs the widgets application object.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hourvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zandrel"));
    QStringList words = QCoreApplication::arguments().mid(1);
    // Only the first "report" word is removed, so a template that is itself named "report"
    // survives.
    words.removeOne(QStringLiteral("report"));
    QString error;
    const ReportRequest request = Parse(words, &error);
    // Command-line errors exit with 2 before any login is tried.
    if (!error.isEmpty())
        return Usage(error);
    // What the rules say goes to standard error, a line each; questions get their safe answer.
    ScopedPromptCapture capture(&AnswerAtTerminal);
    // The session runner gets the login words and the run as a callback, and the callback's result
    // becomes the exit code.
    return (*runInSession)(request.loginWords, [&] { return Run(request); });
}
