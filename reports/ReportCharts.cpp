/*
 * Turns a template's chart description into a picture: it builds a QChart inside a scene that
 * lives only for this call, picks a pie, line or bar series from the type text, then draws the
 * scene onto a white image enlarged by the scale factor. Only label and value pairs that both
 * exist are drawn.
 */
#include "reports/ReportCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QValueAxis>
#include <algorithm>

QImage RenderReportChart(const ReportChart& c, qreal scale)
{
    QGraphicsScene scene;
    auto* chart = new QChart;  // the scene owns it
    chart->setTitle(c.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->legend()->setVisible(c.type == QLatin1String("pie"));
    chart->legend()->setAlignment(Qt::AlignRight);
    // Pairs past the shorter list are dropped: four labels and three values draw three points.
    const qsizetype n = std::min(c.labels.size(), c.values.size());
    double top = 0;
    for (qsizetype i = 0; i < n; ++i)
        top = std::max(top, c.values[i]);
    // Slices are made only from positive values, which leaves zero or negative entries out of the
    // pie. The legend, shown only for pies, carries the labels.
    if (c.type == QLatin1String("pie")) {
        auto* series = new QPieSeries;
        for (qsizetype i = 0; i < n; ++i)
            if (c.values[i] > 0)
                series->append(c.labels[i], c.values[i]);
        chart->addSeries(series);
    } else {
        auto* axisX = new QBarCategoryAxis;
        axisX->append(c.labels.mid(0, n));
        auto* axisY = new QValueAxis;
        // This leaves 10% of headroom above the tallest value, so a top of 8 gives a range of 0 to
        // 8.8. With no positive value the range falls back to 0 to 1, so it is never empty.
        axisY->setRange(0, top > 0 ? top * 1.1 : 1);
        axisY->setLabelFormat(QStringLiteral("%.1f"));
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        if (c.type == QLatin1String("line")) {
            auto* series = new QLineSeries;
            for (qsizetype i = 0; i < n; ++i)
                series->append(double(i), c.values[i]);
            chart->addSeries(series);
            auto* hidden = new QValueAxis;  // the points sit on the category slots
            // Point i is centred on category slot i. With n = 3 the range is -0.5 to 2.5, and the
            // points at 0, 1 and 2 sit under the three labels.
            hidden->setRange(-0.5, n - 0.5);
            hidden->setVisible(false);
            chart->addAxis(hidden, Qt::AlignBottom);
            series->attachAxis(hidden);
            series->attachAxis(axisY);
        } else {
            // Any type other than "pie" or "line" draws bars.
            auto* set = new QBarSet(c.title.isEmpty() ? QStringLiteral("Hours") : c.title);
            for (qsizetype i = 0; i < n; ++i)
                *set << c.values[i];
            auto* series = new QBarSeries;
            series->append(set);
            chart->addSeries(series);
            series->attachAxis(axisX);
            series->attachAxis(axisY);
        }
    }
    scene.addItem(chart);
    chart->resize(c.width, c.height);
    // The chart is laid out at the template's size and only the render is scaled. For example,
    // 400×300 at scale 2 gives 800×600 pixels.
    QImage image(QSize(int(c.width * scale), int(c.height * scale)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialized, so the image is filled before drawing.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    scene.render(&p, QRectF(0, 0, image.width(), image.height()), QRectF(0, 0, c.width, c.height));
    return image;
}
