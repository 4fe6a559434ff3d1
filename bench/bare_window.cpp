// A bare Qt window program, started the same way as Hourvane by startup_bench for comparison:
// it ends in the event-loop turn after its window's first paint, as Hourvane does there.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {
struct QuitAfterPaint : QObject {
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QApplication::quit);
        return QObject::eventFilter(o, e);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel w(QStringLiteral("bare window"));
    w.resize(260, 420);
    QuitAfterPaint watch;
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
}
