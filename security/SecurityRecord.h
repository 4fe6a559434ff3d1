#pragma once
#include <QByteArray>
#include <QString>

// First record of "hourvane.sec": version, switch, reserved bytes.
struct TSecurityRecord {
    quint8 VersionLength = 4;
    char Version[4] = {'2', '.', '0', '0'};
    quint8 SecurityOn = 0;
    char Reserved[48] = {};

    QString VersionText() const;
};
static_assert(sizeof(TSecurityRecord) == 54, "the switch file's records are 54 bytes");

// What the bytes of a switch file are. Only a file that is recognisably ours counts: anything
// else is left alone with security on, because resetting it would switch security off.
struct SecurityFileState {
    enum Kind { Current, Older, Unrecognised } kind = Unrecognised;
    bool securityOn = true;  // the switch of a current file; on for anything unrecognised
};
SecurityFileState ReadSecurityRecord(const QByteArray& bytes);
