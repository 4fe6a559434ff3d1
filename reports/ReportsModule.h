#pragma once
#include "ui/ReportsEntry.h"

// The report runner's entry points, for the module's loader and for programs that link it in.
const ReportsEntry* LinkedReportsEntry();
