#pragma once
#include <QString>
#include <QTimeZone>

#include "records/TimeHistory.h"

// Time records for other programs: JSON for scripts, an iCalendar file for calendar programs and
// an XLSX workbook for spreadsheets. The records are the ones the time history's filter selects
// (login, accounts, days), of the held login only when one is held, oldest start first. Every
// writer streams: a firm's whole history costs the memory of one record.

enum class TimeExportFormat { Json, Calendar, Spreadsheet };

struct TimeExportRequest {
    QString table = QStringLiteral("TimeHist");  // or "Archive"
    TimeHistoryFilter filter;
    // The zone the stored wall-clock times were taken in: the computer's, unless told.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

struct TimeExportResult {
    bool ok = false;
    QString error;  // names the file and says why
    qint64 records = 0;
    explicit operator bool() const { return ok; }
};

// Writes the records straight into path (created or truncated); a failure may leave part of a file.
TimeExportResult WriteTimeRecords(const TimeExportRequest& request, TimeExportFormat format, const QString& path);
// The same as one replacement of the file: on failure the file stays as it was.
TimeExportResult ExportTimeRecords(const TimeExportRequest& request, TimeExportFormat format, const QString& file);

// The spreadsheet's column titles as it shows them (translated, with the configured terms).
QStringList TimeExportTitles();
