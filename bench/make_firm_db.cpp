// Makes the benchmarks' firm-sized database in a data folder, for timing commands by hand:
//   make_firm_db FOLDER [RECORDS]
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "support/FirmData.h"

// Takes the target folder and, optionally, a record count; every other FirmSize figure keeps its
// default.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // One or two arguments after the program name are accepted; any other count prints the usage
    // and exits with 2.
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: make_firm_db FOLDER [RECORDS]\n");
        return 2;
    }
    FirmSize size;
    if (args.size() == 3) {
        bool ok = false;
        size.records = args[2].toInt(&ok);
        // A negative number, or text that is not a number, is refused with exit code 2.
        if (!ok || size.records < 0) {
            std::fprintf(stderr, "RECORDS must be a whole number\n");
            return 2;
        }
    }
    const QString folder = QDir(args[1]).absolutePath() + QLatin1Char('/');
    // The database is only made in an empty folder; otherwise the program exits with 1.
    if (!QDir(folder).isEmpty()) {
        std::fprintf(stderr, "%s is not empty\n", qPrintable(folder));
        return 1;
    }
    // Prints whatever MakeFirmDatabase returns for the folder.
    std::printf("%s\n", qPrintable(MakeFirmDatabase(folder, size)));
    return 0;
}
