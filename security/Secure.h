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
    // A missing file is made only once the database is open and records that security was never
    // switched on (or was switched off); where it records on, the file is left missing and the
    // start refuses the folder (MissingFileRefusal).
    void CheckSecurityFile();
    // Reads the switch; false when the file could not be read. Security is on when the file or
    // the database says so; only a file that says off, or a missing one, with a database that
    // does not say on, turns it off. Anything unreadable keeps it on. A file that says on teaches
    // a database that does not know it yet.
    bool RefreshSecurity();
    // Records Security in the database, then writes it into the file as a whole current record;
    // false when either could not be written (the file is not written when the record failed).
    bool UpdateSecurity();
    QString FileName() const;
    // The reason this data folder may not be used: the switch file is missing while the database
    // records that security is on. Empty when there is none.
    QString MissingFileRefusal() const;
    // The file is missing while the database records that security is on.
    bool MissingWhileOn() const { return m_missingWhileOn; }
    // Off only for the command that makes the missing file anew: the folder is opened for it.
    bool RefuseMissingFile = true;
    // An administrator's way back: the missing file made anew, saying security is on as the
    // database records. False when it could not be written.
    bool RestoreMissingFile();

private:
    bool CreateFile(bool securityOn = false);
    bool m_missingWhileOn = false;
    // Reads the file's bytes once the lock allows; shows the access or damage message only the
    // first time for this file.
    bool ReadState(SecurityFileState* state);
    QString m_reported;  // the file (and its contents) whose trouble has been said already
};

extern TSecure* Secure;

// Ties the switch to the settings (made, loaded, deleted with them). It happens on its own
// wherever this file is linked; the program calls it so that a static link cannot leave it out.
bool HookSecuritySwitch();
