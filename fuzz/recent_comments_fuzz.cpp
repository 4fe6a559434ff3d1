// libFuzzer target for the recent-accounts and comment files and the encoding they are kept in:
// every file reads, and a file read in its own encoding writes back as the same bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "base/TextFileCodec.h"
#include "clock/CommentHistory.h"
#include "clock/RecentAccounts.h"

class TConfig;
TConfig* Config = nullptr;  // the comment file's default name is not used here

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (TRecentAccounts::Parse(raw).size() > TRecentAccounts::MaxEntries)
        abort();
    if (CommentHistory::Parse(raw).size() > CommentHistory::MaxLoaded)
        abort();

    const TextFileEncoding enc = DetectTextEncoding(raw);
    if (IsValidUtf8(raw) != (QString::fromUtf8(raw).toUtf8() == raw))
        abort();
    if (!enc.bom && DecodeText(raw, enc) != QString() && EncodeText(DecodeText(raw, enc), enc, false) != raw)
        abort();
    return 0;
}
