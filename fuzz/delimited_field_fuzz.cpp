// libFuzzer target for the quote-aware field split. Built by fuzz/run.sh with clang; the first
// byte picks the delimiter. Every field read alone must be the field the whole-line split gives.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "base/DelimitedText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QChar delimiter = QChar(data[0]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    for (const QString& line : DelimitedTextLines(text)) {
        if (TrimBlanks(line).isEmpty())
            abort();  // blank lines are dropped
        for (bool doubled : {true, false}) {
            const QStringList all = SplitDelimitedLine(line, delimiter, doubled);
            if (all.size() != CountDelimitedFields(line, delimiter))
                abort();
            for (int n = 0; n <= all.size(); ++n)
                if (GetDelimitedField(line, delimiter, n, doubled) != all.value(n))
                    abort();
        }
    }
    return 0;
}
