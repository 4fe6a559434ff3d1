/*
 * Keeps one process-wide pointer to the update entry table. Either UseLinkedUpdate sets it, or
 * loading the update module and calling its exported entry function once does; every later call
 * reuses it.
 */
#include "ui/UpdateEntry.h"

#include "base/Modules.h"
#include "base/Prompt.h"

namespace {
const UpdateEntry* g_entry = nullptr;
}

void UseLinkedUpdate(const UpdateEntry* entry) { g_entry = entry; }

bool LoadUpdateModule()
{
    if (g_entry)
        return true;
    std::string error;
    void* module = LoadProgramModule("libhourvane-update.so", &error);
    using EntryFn = const UpdateEntry* (*)();
    if (auto entry = reinterpret_cast<EntryFn>(ProgramModuleSymbol(module, "HourvaneUpdateEntry", &error)))
        g_entry = entry();
    else
        ShowMessageBox(QString::fromStdString(error), MsgIcon::Warning);
    return g_entry != nullptr;
}

bool CheckForNewVersionThroughModule(bool quiet) { return LoadUpdateModule() && g_entry->checkForNewVersion(quiet); }
