#pragma once
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "reports/ReportScript.h"
#include "reports/ReportTemplate.h"

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

// A report laid out for pages: the script's HTML cut into bands (blocks, table rows), each band
// measured once and placed on pages, a table's header row repeated on each page it runs onto.
// The cost grows with the number of rows, not with rows times pages.
class ReportDocument {
public:
    ReportDocument(const ScriptResult& result, const ReportPage& page);
    ~ReportDocument();
    // Sets the device's page size, orientation and margins from the template.
    void ApplyPageLayout(QPagedPaintDevice* device) const;
    // Paints every page with its header and footer; the device's page layout must be set.
    // Returns the number of pages.
    int Paint(QPagedPaintDevice* device, int dpi) const;
    int PageCount(int dpi) const;

    struct Plan;

private:
    const Plan& Layout() const;

    ReportPage m_page;
    QString m_html;
    std::vector<QImage> m_charts;
    mutable std::unique_ptr<Plan> m_plan;  // made on first use
};

// The look the shipped templates' classes (th, tr.total, .sub ...) have on paper and on screen.
QString ReportStyleSheet();

// Writes the report as a PDF through the atomic writer; false with *error naming the file.
bool WriteReportPdf(const ReportDocument& doc, const QString& path, QString* error);
// The PDF as bytes.
QByteArray ReportPdfBytes(const ReportDocument& doc);
