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
    QString error;
    bool ok = AtomicFile::Read(m_fileName, &raw, &error);
    if (ok) {
        TextFileEncoding enc;
        QStringList lines = Parse(raw, &enc);
        if (lines.contains(line))
            return false;
        lines.append(line);
        while (lines.size() > MaxEntries)
            lines.removeFirst();
        // The whole file in the encoding it had, so that a failure leaves the old file whole.
        const QString body = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const auto r = AtomicFile::Write(m_fileName, EncodeText(body, enc, true));
        ok = r.ok;
        error = r.error;
    }
    if (!ok) {
        // This message is shown as it stands, untranslated.
        ShowCaptionedBox(QStringLiteral("Access Error"),
                         QStringLiteral("Could not access ") + m_fileName + QStringLiteral("\n\n") + error,
                         MsgIcon::Error);
        return false;
    }
    return true;
}
