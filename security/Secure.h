#pragma once
#include <QByteArray>
#include <QString>

#include "security/SecurityRecord.h"
#include "settings/Access.h"

// The security switch kept in "hourvane.sec" in the data folder.
class TSecure {
public:
    bool Security = false;

    // Creates the file when missing and silently replaces an older version. A file that cannot
    // be read or is not a switch file is left for an administrator, with one message naming it.
    void CheckSecurityFile();
    // Reads the switch; false when the file could not be read. Only a missing file or one that
    // says so turns security off: anything unreadable keeps it on.
    bool RefreshSecurity();
    // Writes Security into the file as a whole current record; false when it could not be written.
    bool UpdateSecurity();
    QString FileName() const;

private:
    bool CreateFile();
    // Reads the file's bytes once the lock allows; shows the access or damage message only the
    // first time for this file.
    bool ReadState(SecurityFileState* state);
    QString m_reported;  // the file (and its contents) whose trouble has been said already
};

extern TSecure* Secure;

// Ties the switch to the settings (made, loaded, deleted with them). It happens on its own
// wherever this file is linked; the program calls it so that a static link cannot leave it out.
bool HookSecuritySwitch();
