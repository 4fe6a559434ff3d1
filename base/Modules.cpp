#include "base/Modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {
std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    std::string p(path, static_cast<size_t>(n));
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}
}  // namespace

void* LoadProgramModule(const char* fileName, std::string* error)
{
    const std::string folder = ProgramFolder();
    std::string reasons;
    for (const std::string& candidate : {folder + "/" + fileName, folder + "/../lib/hourvane/" + fileName}) {
        if (::access(candidate.c_str(), F_OK) != 0)
            continue;
        // Global, so that a module loaded later binds to the windows' symbols. Calls bind when first
        // made, as at a program's own start: binding all of the window libraries' calls up front
        // costs thousands of look-ups the start never needs.
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_GLOBAL))
            return handle;
        const char* why = ::dlerror();
        reasons = why ? why : candidate;
    }
    if (error)
        *error = reasons.empty() ? std::string("The program part ") + fileName + " was not found beside " + folder
                                 : std::string("The program part ") + fileName + " could not be loaded: " + reasons;
    return nullptr;
}

void* ProgramModuleSymbol(void* module, const char* name, std::string* error)
{
    if (!module)  // the loader's error already says why
        return nullptr;
    void* symbol = ::dlsym(module, name);
    if (!symbol && error)
        *error = std::string("The program part has no entry ") + name;
    return symbol;
}
