#pragma once
#include <string>

// The program's own parts that are loaded when first needed (the windows, the report runner):
// a shared object beside the program (a build folder) or in ../lib/hourvane (an installed one).
// Returns the handle, or nullptr with *error naming the file and the loader's reason.
void* LoadProgramModule(const char* fileName, std::string* error);
// A symbol of a loaded module; nullptr with *error naming it when missing (a module that
// failed to load keeps its loader's error).
void* ProgramModuleSymbol(void* module, const char* name, std::string* error);
