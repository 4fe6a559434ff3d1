#include "ui/UpdateEntry.h"

#include "base/Modules.h"
#include "base/Prompt.h"

namespace {
const UpdateEntry* g_entry = nullptr;
}

void UseLinkedUpdate(const UpdateEntry* entry) { g_entry = entry; }

bool CheckForNewVersionThroughModule(bool quiet)
{
    if (!g_entry) {
        std::string error;
        void* module = LoadProgramModule("libhourvane-update.so", &error);
        using EntryFn = const UpdateEntry* (*)();
        if (auto entry = reinterpret_cast<EntryFn>(ProgramModuleSymbol(module, "HourvaneUpdateEntry", &error)))
            g_entry = entry();
        else
            ShowMessageBox(QString::fromStdString(error), MsgIcon::Warning);
    }
    return g_entry && g_entry->checkForNewVersion(quiet);
}
