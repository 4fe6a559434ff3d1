// A bare Qt window program, started the same way as Hourvane by startup_bench for comparison.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel w(QStringLiteral("bare window"));
    w.resize(260, 420);
    w.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
