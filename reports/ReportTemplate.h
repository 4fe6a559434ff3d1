#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// A report template file (".hvr"): its variables, page settings and an HTML body with embedded
// script. The file is plain text in sections:
//
//   [page]                      size=A4|Letter|Legal, orientation=portrait|landscape,
//   size=A4                     margins=left,top,right,bottom in millimetres,
//   header=<b>Title</b>         header= and footer= HTML lines; {page} and {pages} are replaced
//   [var SQL]
//   SELECT ...                  one section per variable: its value is the text up to the next
//   [var Invoice]               section, without the trailing line break
//   true
//   [body]
//   <h1>...</h1><% for (...) { %> ... <%= expr %> ... <% } %>
//
// Everything after "[body]" is the body; section lines are not read inside it.
inline constexpr const char* kReportExtension = ".hvr";

struct ReportPage {
    QString size = QStringLiteral("A4");
    bool landscape = false;
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;  // mm
    QString header;
    QString footer = QStringLiteral("Page {page} of {pages}");
};

struct ReportTemplate {
    std::vector<std::pair<QString, QString>> variables;  // in file order
    ReportPage page;
    QString body;
    int bodyLine = 1;  // the file line the body starts on, for script error lines

    // The variable's value; nullopt when absent.
    std::optional<QString> Variable(const QString& name) const;
    void SetVariable(const QString& name, const QString& value);
    // "null" (any case) counts as no value, as an empty variable does.
    QString Statement(const QString& name) const;
};

ReportTemplate ParseReportTemplate(const QString& text);
QString ReportTemplateText(const ReportTemplate& t);
// Reads a template file; nullopt with *error naming the file when it cannot be read.
std::optional<ReportTemplate> ReadReportTemplate(const QString& path, QString* error);
// Writes through the atomic writer; false with *error naming the file.
bool WriteReportTemplate(const QString& path, const ReportTemplate& t, QString* error);
