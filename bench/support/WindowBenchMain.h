#pragma once
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "data/DM.h"
#include "settings/Config.h"

// The main() of a window benchmark: offscreen, the registered benchmarks, then the session its
// setup opened (OpenFirmSessionCopy) and its home folder closed.
inline int RunWindowBenchmarks(int argc, char** argv, QTemporaryDir*& home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    delete home;
    home = nullptr;
    return 0;
}
