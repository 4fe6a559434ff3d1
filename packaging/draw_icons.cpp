// Writes the program's icon as PNG files for the icon theme: OUTDIR/<n>x<n>/hourvane.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ui/Icons.h"

// Each SIZE makes one square PNG; several sizes may be given.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // OUTDIR and at least one SIZE are required; otherwise the run exits with status 2 before
    // anything is written.
    if (argc < 3) {
        std::fprintf(stderr, "usage: hourvane_draw_icons OUTDIR SIZE...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // A SIZE that is not a number reads as 0, giving a folder named 0x0.
        const int size = QByteArray(argv[i]).toInt();
        const QString dir = QStringLiteral("%1/%2x%2").arg(out).arg(size);
        const QString file = dir + QStringLiteral("/hourvane.png");
        // The first folder or file that cannot be written stops the run with status 1; sizes
        // written before it stay.
        if (!QDir().mkpath(dir) || !AppIconPicture(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
