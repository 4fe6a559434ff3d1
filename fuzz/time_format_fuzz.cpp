// libFuzzer target for guessing the time format from a value. Built by fuzz/run.sh with clang;
// a value only ever takes candidates away and never touches the date orders.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "datamanager/CsvFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FormatCandidates c;
    const QStringList before = c.timeFormats;
    DetectTimeFormat(text, c);
    if (c.dateOrders != FormatCandidates().dateOrders || !c.dateDelimiter.isEmpty())
        abort();
    qsizetype at = 0;
    for (const QString& format : c.timeFormats) {
        at = before.indexOf(format, at);
        if (at < 0)
            abort();
    }
    const QStringList once = c.timeFormats;
    DetectTimeFormat(text, c);
    if (c.timeFormats != once)
        abort();
    // Whole runs of detection over lines made of the value.
    DetectFormats({text, text + QStringLiteral(",") + text}, u',');
    return 0;
}
