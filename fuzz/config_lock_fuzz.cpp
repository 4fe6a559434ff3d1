// libFuzzer target for the configuration lock kept in the shared settings ("name;time").
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "settings/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ConfigLock lock = ParseConfigLock(text);
    if (lock.user != lock.user.trimmed())
        abort();
    // A lock the program wrote reads back as the same user and time.
    if (!lock.user.contains(QLatin1Char(';')) && !lock.user.contains(QLatin1Char('"')) && lock.time.isValid()) {
        const ConfigLock again =
            ParseConfigLock(lock.user + QLatin1Char(';') + lock.time.toString(ConfigLockTimePattern()));
        if (again.user != lock.user || again.time != lock.time)
            abort();
    }
    return 0;
}
