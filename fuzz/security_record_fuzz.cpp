// libFuzzer target for the reader of the security switch file: whatever the bytes, only a
// current record may say security is off.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "security/SecurityRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SecurityFileState s = ReadSecurityRecord(raw);
    if (!s.securityOn && s.kind != SecurityFileState::Current)
        abort();
    return 0;
}
