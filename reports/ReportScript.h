#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <vector>

#include "reports/ReportTemplate.h"

// One dataset handed to a template: column names and rows of values.
struct ReportDataset {
    QStringList columns;
    std::vector<QVariantList> rows;
};

// A chart a template asked for; the page shows it where <img src="chart:N"> stands.
struct ReportChart {
    QString type;  // "bar", "pie" or "line"
    QString title;
    QStringList labels;
    QList<double> values;
    int width = 640, height = 320;
};

struct ScriptResult {
    bool ok = false;
    QString html;
    QString error;  // the script's message
    int errorLine = 0;  // the template file's line, 0 when unknown
    std::vector<ReportChart> charts;
};

// Runs the template's body: "<% code %>" is JavaScript, "<%= expr %>" writes the value HTML-escaped,
// "<%- expr %>" writes it as it is. The datasets are "frxDBDataset1" and "frxDBDataset2" (arrays of
// row objects), the variables are globals, and the seven report functions are callable. The script
// reaches no file, process or network; a script running longer than timeoutMs is stopped.
ScriptResult RunReportScript(const ReportTemplate& t, const ReportDataset& main, const ReportDataset& sub,
                             const QVariantMap& variables, int timeoutMs = 300000);

// The JavaScript the body compiles to; its lines are the body's lines.
QString CompileReportBody(const QString& body);
