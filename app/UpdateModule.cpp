/*
 * Publishes one static update entry, both for linking and as an exported C symbol.
 */
#include "app/UpdateModule.h"

#include "app/fDownload.h"

namespace {
const UpdateEntry kEntry{&CheckforNewVersion};
}

const UpdateEntry* LinkedUpdateEntry() { return &kEntry; }

extern "C" __attribute__((visibility("default"))) const UpdateEntry* HourvaneUpdateEntry() { return &kEntry; }
