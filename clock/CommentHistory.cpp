/*
 * Keeps the clock's typed comments in a text file, one per line: Load reads the file and Parse
 * turns its bytes into the newest lines, while Append adds one line in the encoding the file
 * already uses.
 */
#include "clock/CommentHistory.h"

#include "base/AtomicFile.h"
#include "base/TextFileCodec.h"
#include "settings/Config.h"

namespace CommentHistory {

QString FileName() { return Config ? Config->DataPath + QStringLiteral("Comments.txt") : QString(); }

QStringList Parse(const QByteArray& raw)
{
    QString text = DecodeText(raw, DetectTextEncoding(raw));
    // The file's final line break is dropped once, so it yields no empty last entry.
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

QStringList Load(const QString& fileName)
{
    QByteArray raw;
    if (fileName.isEmpty() || !AtomicFile::Read(fileName, &raw, nullptr))
        return {};
    return Parse(raw);
}

bool Append(const QString& comment, const QString& fileName, QString* error)
{
    QByteArray raw;
    if (fileName.isEmpty() || !AtomicFile::Read(fileName, &raw, error))
        return false;
    const TextFileEncoding enc = DetectTextEncoding(raw);
    QString add;
    // A file cut off without its last line break gets one first, so the new comment does not join
    // the old last line.
    if (!raw.isEmpty() && !DecodeText(raw, enc).endsWith(QLatin1Char('\n')))
        add += QLatin1Char('\n');
    // One comment is one line: a pasted line break would split it in two.
    QString one = comment;
    // "\r\n" is replaced before "\n", so a Windows line break becomes one space, not two.
    one.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    add += one + QLatin1Char('\n');
    // A new file starts as UTF-8; an old one goes on in its own encoding.
    const auto r = AtomicFile::Append(fileName, EncodeText(add, enc, false));
    if (!r && error)
        *error = r.error;
    return r.ok;
}

}  // namespace CommentHistory
