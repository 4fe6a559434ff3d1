/*
 * Checks encoding detection, decoding and re-encoding against fixture files, and the UTF-8
 * validator against hand-made byte sequences. Each fixture must decode to the expected text and
 * then encode back to the identical bytes. So the detected byte-order mark and Windows-1252 flags
 * have to survive the round trip.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "base/TextFileCodec.h"

namespace {
QByteArray Fixture(const char* name)
{
    // HOURVANE_TEST_DATA is a string-literal macro naming the data directory. An unreadable file
    // gives an empty array, which the ASSERT in the test turns into a failure that names the file.
    QFile f(QStringLiteral(HOURVANE_TEST_DATA "/encodings/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
const QString kText = QStringLiteral("Zürich\tcafé\tTâche\n");
}  // namespace

TEST(TextFileCodec, EachFixtureReadsInItsOwnEncodingAndWritesBackTheSameBytes)
{
    struct Case {
        const char* file;
        QString text;
        bool bom;
        bool windows1252;
    };
    const Case cases[] = {
        {"utf8-bom.csv", kText, true, false},
        {"utf8.csv", kText, false, false},
        {"utf16le.csv", kText, true, false},
        {"utf16be.csv", kText, true, false},
        {"cp1252.csv", QStringLiteral("€uro ") + kText, false, true},
        {"ascii.csv", QStringLiteral("Zurich\tcafe\tTache\n"), false, false},
    };
    for (const Case& c : cases) {
        const QByteArray raw = Fixture(c.file);
        ASSERT_FALSE(raw.isEmpty()) << c.file;
        // Plain ASCII is expected to report neither a mark nor Windows-1252.
        const TextFileEncoding enc = DetectTextEncoding(raw);
        EXPECT_EQ(enc.bom, c.bom) << c.file;
        EXPECT_EQ(enc.windows1252, c.windows1252) << c.file;
        EXPECT_EQ(DecodeText(raw, enc), c.text) << c.file;
        // Encoding the decoded text with the detected settings must reproduce the fixture byte for
        // byte.
        EXPECT_EQ(EncodeText(c.text, enc, true), raw) << c.file;
    }
}

TEST(TextFileCodec, InvalidUtf8IsCaught)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},          // outside the basic plane
        {"caf\xE9", false},                  // a Windows-1252 letter
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xED\xA0\x80", false},             // a surrogate
        {"\xF4\x90\x80\x80", false},         // past U+10FFFF
        {"\xE2\x82", false},                 // cut off
        {"\x80", false},                     // a lone continuation byte
    };
    // The hex dump in the message shows which sequence was misjudged.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
}
