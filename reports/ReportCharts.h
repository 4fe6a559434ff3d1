#pragma once
#include <QImage>

#include "reports/ReportScript.h"

// Draws a template's chart (bar, pie or line) as a picture for the page.
QImage RenderReportChart(const ReportChart& chart, qreal scale = 2.0);
