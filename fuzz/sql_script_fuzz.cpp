// libFuzzer target for the SQL script splitter: statements come out trimmed and never empty.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "data/SqlScriptText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& s : SplitSqlScript(text))
        if (s.isEmpty() || s != s.trimmed())
            abort();
    return 0;
}
