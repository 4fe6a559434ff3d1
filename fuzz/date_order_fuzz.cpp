// libFuzzer target for guessing the date order from a value. Built by fuzz/run.sh with clang;
// a value only ever takes candidates away, and the delimiter found is one character.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "datamanager/CsvFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FormatCandidates c;
    const QStringList before = c.dateOrders;
    DetectDateOrder(text, c);
    if (c.dateDelimiter.size() > 1 || c.timeFormats != FormatCandidates().timeFormats)
        abort();
    qsizetype at = 0;  // what remains keeps its order
    for (const QString& order : c.dateOrders) {
        at = before.indexOf(order, at);
        if (at < 0)
            abort();
    }
    // The same value again changes nothing more.
    const QStringList once = c.dateOrders;
    DetectDateOrder(text, c);
    if (c.dateOrders != once)
        abort();
    return 0;
}
