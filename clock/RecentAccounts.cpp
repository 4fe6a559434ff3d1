#include "clock/RecentAccounts.h"

#include "base/AtomicFile.h"
#include "base/Prompt.h"
#include "base/TextFileCodec.h"

namespace {
QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Blank lines would only give empty menu entries.
    lines.removeAll(QString());
    return lines;
}
}  // namespace

QString TRecentAccounts::Line(const QString& client, const QString& project, const QString& task)
{
    return client + QLatin1Char('\t') + project + QLatin1Char('\t') + task;
}

TRecentAccounts::Account TRecentAccounts::Split(const QString& line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    Account a;
    a.client = f.value(0);
    a.project = f.value(1);
    a.task = f.value(2);
    return a;
}

QStringList TRecentAccounts::Parse(const QByteArray& raw, TextFileEncoding* encoding)
{
    const TextFileEncoding enc = DetectTextEncoding(raw);
    if (encoding)
        *encoding = enc;
    QString text = DecodeText(raw, enc);
    // Files of older releases joined the IDs with ";".
    if (!text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char(';'), QLatin1Char('\t'));
    QStringList lines = SplitLines(text);
    while (lines.size() > MaxEntries)
        lines.removeFirst();
    return lines;
}

QStringList TRecentAccounts::Load()
{
    // Reading never writes: the file is brought up to date by the next punch that adds to it.
    QByteArray raw;
    if (!AtomicFile::Read(m_fileName, &raw, nullptr))
        return {};
    return Parse(raw);
}

bool TRecentAccounts::Add(const QString& client, const QString& project, const QString& task)
{
    if (client.isEmpty() && project.isEmpty() && task.isEmpty())
        return false;
    const QString line = Line(client, project, task);
    QByteArray raw;
    bool ok = AtomicFile::Read(m_fileName, &raw, nullptr);
    if (ok) {
        const TextFileEncoding enc = DetectTextEncoding(raw);
        const QString text = DecodeText(raw, enc);
        if (SplitLines(text).contains(line))
            return false;
        // A file cut off without its last line break must not glue two accounts together.
        const bool needBreak = !text.isEmpty() && !text.endsWith(QLatin1Char('\n'));
        const QString add = (needBreak ? QStringLiteral("\n") : QString()) + line + QLatin1Char('\n');
        // Old bytes and new line replace the file at once, in the encoding it has. A file
        // past its ten is cut back to the newest ten here, since reading it never writes.
        if (SplitLines(text).size() > MaxEntries)
            ok = AtomicFile::Write(m_fileName, EncodeText(Parse(raw).join(QLatin1Char('\n')) + QLatin1Char('\n') +
                                                              line + QLatin1Char('\n'),
                                                          enc, true))
                     .ok;
        else
            ok = AtomicFile::Append(m_fileName, EncodeText(add, enc, raw.isEmpty())).ok;
    }
    if (!ok) {
        // This message is shown as it stands, untranslated.
        ShowCaptionedBox(QStringLiteral("Access Error"), QStringLiteral("Could not access ") + m_fileName,
                         MsgIcon::Error);
        return false;
    }
    return true;
}
