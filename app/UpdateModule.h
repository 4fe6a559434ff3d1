#pragma once
#include "ui/UpdateEntry.h"

// The update module's entry, for programs that link it in.
const UpdateEntry* LinkedUpdateEntry();
