#include <QString>
#include <QStringList>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/CopyCommand.h"
#include "app/Verbs.h"
#include "base/HeapPages.h"
#include "base/Modules.h"
#include "data/Engine.h"
#include "security/Secure.h"

// The terminal commands run on Qt Core alone; the windows (Qt Widgets and everything they
// draw with) are a module loaded only when a window is wanted, so a command from a script
// does not pay for mapping them.
int main(int argc, char** argv)
{
    UseLargeHeapPages(16u << 20);
    Engine::PrepareEmbeddedEngine();
    HookSecuritySwitch();
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    // A mistaken option ends here, before a window could start with it (and a password stay visible).
    if (const QString mistake = CommandLineMistake(words); !mistake.isEmpty())
        return UsageMistake(mistake);
    if (IsCopyDatabaseCommand(argc, argv))
        return RunCopyDatabase(argc, argv);
    if (IsReportCommand(words))
        return RunReportCommand(argc, argv);
    if (IsTerminalCommand(words))
        return RunTerminalCommand(argc, argv);

    std::string error;
    void* windows = LoadProgramModule("libhourvane-windows.so", &error);
    using WindowMain = int (*)(int, char**);
    auto run = reinterpret_cast<WindowMain>(ProgramModuleSymbol(windows, "HourvaneWindowMain", &error));
    if (!run) {
        std::fprintf(stderr, "hourvane: %s\n", error.c_str());
        return ExitFailed;
    }
    return run(argc, argv);
}
