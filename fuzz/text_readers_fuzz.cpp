// libFuzzer target for the readers of typed and stored text: times, lenient numbers,
// language-file item lists and Windows-1252 decoding. Built by
// fuzz/run.sh with clang; every reader must return without crashing, and the time texts it
// produces must read back as the same time.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "base/TextNumbers.h"
#include "base/TimeText.h"
#include "settings/LangFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(raw);

    for (bool twelve : {false, true}) {
        const QString normalized = NormalizeTimeText(text, twelve);
        // What the In and Out fields show must read back as the time they show.
        if (const auto t = ParseClockTime(normalized, twelve)) {
            const QString shown = FormatClockTime(*t, twelve);
            const auto again = ParseClockTime(shown, twelve);
            if (!again || *again != *t)
                abort();
        }
        CompleteOutDesignator(text.left(text.size() / 2), text);
    }
    StrToFloatLenient(text);
    StrToFloatLenient(text, QLocale(QLocale::German));
    StrToIntLenient(text);
    SplitDelimitedItems(text);
    SplitListBoxItems(text);
    DecodeWindows1252(raw);
    return 0;
}
