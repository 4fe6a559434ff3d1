#include "app/Application.h"

#include <QApplication>

int RunHourvane(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
