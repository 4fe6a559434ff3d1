#pragma once
#include <QString>
#include <memory>

#include "reports/ReportScript.h"
#include "reports/ReportTemplate.h"

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

// A report laid out for pages: the script's HTML with its charts, and the page settings.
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
    QTextDocument* Body() const { return m_body.get(); }

private:
    ReportPage m_page;
    std::unique_ptr<QTextDocument> m_body;
};

// The look the shipped templates' classes (th, tr.total, .sub ...) have on paper and on screen.
QString ReportStyleSheet();

// Writes the report as a PDF through the atomic writer; false with *error naming the file.
bool WriteReportPdf(const ReportDocument& doc, const QString& path, QString* error);
// The PDF as bytes.
QByteArray ReportPdfBytes(const ReportDocument& doc);
