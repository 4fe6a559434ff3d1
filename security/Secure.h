#pragma once
#include <QByteArray>
#include <QString>

#include "settings/Access.h"

// First record of "hourvane.sec": version, switch, reserved bytes.
struct TSecurityRecord {
    quint8 VersionLength = 4;
    char Version[4] = {'2', '.', '0', '0'};
    quint8 SecurityOn = 0;
    char Reserved[48] = {};

    QString VersionText() const;
};
static_assert(sizeof(TSecurityRecord) == 54, "the switch file's records are 54 bytes");

// The security switch kept in "hourvane.sec" in the data folder.
class TSecure {
public:
    bool Security = false;

    // Creates the file when missing, resets one of an unknown version (with a message)
    // and silently replaces an older one.
    void CheckSecurityFile();
    // Reads the switch; false (and Security off) when the file could not be read.
    bool RefreshSecurity();
    // Writes Security into the file; false when it could not be written.
    bool UpdateSecurity();
    QString FileName() const;

private:
    bool CreateFile();
};

extern TSecure* Secure;
