/*
 * Turns the raw bytes of a switch file into a SecurityFileState by copying its first 54-byte
 * record. A four-character version "2.00" makes it current with its switch, "1.00" makes it older,
 * and anything else leaves it unrecognised with security on.
 */
#include "security/SecurityRecord.h"

#include <algorithm>
#include <cstring>

QString TSecurityRecord::VersionText() const
{
    // VersionLength comes from the file, so it is capped at the array's 4 bytes.
    const int n = std::min<int>(VersionLength, sizeof Version);
    return QString::fromLatin1(Version, n);
}

SecurityFileState ReadSecurityRecord(const QByteArray& bytes)
{
    SecurityFileState s;
    if (bytes.size() < qsizetype(sizeof(TSecurityRecord)))
        return s;
    TSecurityRecord rec;
    std::memcpy(&rec, bytes.constData(), sizeof rec);
    if (rec.VersionLength != 4)
        return s;
    const QByteArray version(rec.Version, 4);
    if (version == "2.00") {
        s.kind = SecurityFileState::Current;
        s.securityOn = rec.SecurityOn != 0;
    } else if (version == "1.00") {
        s.kind = SecurityFileState::Older;
    }
    return s;
}
