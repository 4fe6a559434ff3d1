#pragma once
#include <QByteArray>
#include <QString>
#include <QStringConverter>

// Reading and writing small text files in the encoding they already have: a byte-order
// mark decides, otherwise UTF-8 when the bytes are valid UTF-8, else Latin-1.
struct TextFileEncoding {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool bom = false;
};

TextFileEncoding DetectTextEncoding(const QByteArray& data);
QString DecodeText(const QByteArray& data, const TextFileEncoding& enc);
QByteArray EncodeText(const QString& text, const TextFileEncoding& enc, bool withBom);
