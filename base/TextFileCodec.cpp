#include "base/TextFileCodec.h"

TextFileEncoding DetectTextEncoding(const QByteArray& data)
{
    TextFileEncoding r;
    if (auto e = QStringConverter::encodingForData(data)) {
        r.encoding = *e;
        r.bom = true;
        return r;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)utf8.decode(data);
    r.encoding = utf8.hasError() ? QStringConverter::Latin1 : QStringConverter::Utf8;
    return r;
}

QString DecodeText(const QByteArray& data, const TextFileEncoding& enc)
{
    QStringDecoder dec(enc.encoding, QStringConverter::Flag::ConvertInitialBom);
    QString s = dec.decode(data);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

QByteArray EncodeText(const QString& text, const TextFileEncoding& enc, bool withBom)
{
    QStringEncoder encoder(enc.encoding, withBom && enc.bom ? QStringConverter::Flag::WriteBom
                                                            : QStringConverter::Flag::Default);
    return encoder.encode(text);
}
