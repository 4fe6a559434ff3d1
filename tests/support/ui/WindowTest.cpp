/*
 * Shoot saves a picture of a widget only when a shot folder is set, and OpenedBy reports which
 * modal window an action opens.
 */
#include "WindowTest.h"

#include <QAction>
#include <QDir>
#include <QWidget>

void Shoot(QWidget* w, const QString& file)
{
    const QString dir = qEnvironmentVariable("HOURVANE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->show();
    // Layout requests travel up one parent per round.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + file);
}

QString OpenedBy(QAction* action)
{
    QString caption;
    // The zero timer fires inside the modal's own event loop, so closing the window lets trigger
    // return.
    IfModal([&caption](QWidget* w) {
        caption = w->windowTitle();
        w->close();
    });
    action->trigger();
    QApplication::processEvents();
    return caption;
}
