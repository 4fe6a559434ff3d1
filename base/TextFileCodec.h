#pragma once
#include <QByteArray>
#include <QString>
#include <QStringConverter>

// Reading and writing small text files in the encoding they already have: a byte-order
// mark decides, otherwise UTF-8 when the bytes are valid UTF-8, else Windows-1252.
struct TextFileEncoding {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool bom = false;
    bool windows1252 = false;  // Qt has no converter of its own for the Windows code page
};

TextFileEncoding DetectTextEncoding(const QByteArray& data);
QString DecodeText(const QByteArray& data, const TextFileEncoding& enc);
// Characters the encoding cannot hold become "?".
QByteArray EncodeText(const QString& text, const TextFileEncoding& enc, bool withBom);

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(const QByteArray& data);
QString DecodeWindows1252(const QByteArray& raw);
QByteArray EncodeWindows1252(const QString& text);
