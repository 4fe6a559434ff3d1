#pragma once

// The new-version check and its download are a module of their own (libhourvane-update.so),
// loaded when the person asks: Qt Network and what it maps (Kerberos, the proxy library) stay
// out of every start.
struct UpdateEntry {
    bool (*checkForNewVersion)(bool quiet);
};

// Programs that link the update code in (tests) hand it over here instead.
void UseLinkedUpdate(const UpdateEntry* entry);
// Loads the module (its window registers its texts then); false after a warning naming it.
bool LoadUpdateModule();
// Help's "Check for New Version" (see CheckforNewVersion); false after a warning naming the
// module when it cannot be loaded.
bool CheckForNewVersionThroughModule(bool quiet);
