#include "clock/CommentHistory.h"

#include <QFile>

#include "base/TextFileCodec.h"
#include "settings/Config.h"

namespace CommentHistory {

QString FileName() { return Config ? Config->DataPath + QStringLiteral("Comments.txt") : QString(); }

QStringList Load(const QString& fileName)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.readAll();
    QString text = DecodeText(raw, DetectTextEncoding(raw));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (lines.size() > MaxLoaded)
        lines = lines.mid(lines.size() - MaxLoaded);
    return lines;
}

void Append(const QString& comment, const QString& fileName)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadWrite))
        return;
    const QByteArray raw = f.readAll();
    const TextFileEncoding enc = DetectTextEncoding(raw);
    QString add;
    if (!raw.isEmpty() && !DecodeText(raw, enc).endsWith(QLatin1Char('\n')))
        add += QLatin1Char('\n');
    // One comment is one line: a pasted line break would split it in two.
    QString one = comment;
    one.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    add += one + QLatin1Char('\n');
    f.seek(f.size());
    f.write(EncodeText(add, enc, false));
}

}  // namespace CommentHistory
