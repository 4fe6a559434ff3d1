#pragma once
#include <QString>

// The security switch kept in "hourvane.sec" in the data folder.
class TSecure {
public:
    bool Security = false;

    void CheckSecurityFile();
    void RefreshSecurity();
    void UpdateSecurity();
    QString FileName() const;
};

extern TSecure* Secure;

// Security is on: the level gates of the other windows apply.
bool SecurityOn();
