/*
 * Detects, decodes and encodes small text files so they are written back in the form they were
 * read. DetectTextEncoding takes a byte-order mark's encoding, else UTF-8 when IsValidUtf8 accepts
 * the bytes, else sets the Windows-1252 flag. DecodeText and EncodeText take that result, and in
 * both the flag overrides the encoding field and sends the text through the table-driven
 * converters here. A mark is written back only when the file had one and the caller asks for it.
 */
#include "base/TextFileCodec.h"

namespace {
// 0x80-0x9F differ from Latin-1; the five unused bytes map to themselves as Windows does.
constexpr char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

// The lead byte fixes the sequence length and a narrowed range for the second byte; later bytes
// need only the 10xxxxxx form. E0 80 80 fails because E0 needs a second byte of at least A0, and
// C0, C1, F5–FF and stray continuation bytes fail at the lead. The length check comes first, so no
// byte past the end is read.
bool IsValidUtf8(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;        // overlong
            else if (b == 0xED) hi = 0x9F;   // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;        // overlong
            else if (b == 0xF4) hi = 0x8F;   // past U+10FFFF
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

QString DecodeWindows1252(const QByteArray& raw)
{
    // One output character per input byte, so the result has exactly raw.size() characters.
    QString out(raw.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        *d++ = (b >= 0x80 && b <= 0x9F) ? QChar(k80[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character outside the basic plane becomes two question marks.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        char c = '?';
        for (int i = 0; i < 32; ++i)
            if (k80[i] == u) {
                c = static_cast<char>(0x80 + i);
                break;
            }
        out += c;
    }
    return out;
}

TextFileEncoding DetectTextEncoding(const QByteArray& data)
{
    TextFileEncoding r;
    if (auto e = QStringConverter::encodingForData(data)) {
        r.encoding = *e;
        r.bom = true;
        return r;
    }
    // Qt's decoder does not report every invalid sequence, so the bytes are checked here.
    if (!IsValidUtf8(data)) {
        r.encoding = QStringConverter::Latin1;
        r.windows1252 = true;
    }
    // Valid UTF-8, including empty data, keeps the UTF-8 default with no mark.
    return r;
}

QString DecodeText(const QByteArray& data, const TextFileEncoding& enc)
{
    if (enc.windows1252)
        return DecodeWindows1252(data);
    // With this flag the decoder keeps a leading mark as U+FEFF in the result, and the next lines
    // strip exactly that one character.
    QStringDecoder dec(enc.encoding, QStringConverter::Flag::ConvertInitialBom);
    QString s = dec.decode(data);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

QByteArray EncodeText(const QString& text, const TextFileEncoding& enc, bool withBom)
{
    if (enc.windows1252)
        return EncodeWindows1252(text);
    QStringEncoder encoder(enc.encoding, withBom && enc.bom ? QStringConverter::Flag::WriteBom
                                                            : QStringConverter::Flag::Default);
    return encoder.encode(text);
}
