// libFuzzer target for the language-file reader: any file's bytes parse or are refused.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "settings/LangFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto file = LangFiles::Parse(raw)) {
        for (const char* section : {"Messages", "Language", "fMain", ""})
            for (const char* key : {"Caption", "Hourvane", "a", ""})
                LangFiles::Value(*file, QString::fromLatin1(section), QString::fromLatin1(key));
    }
    return 0;
}
