#include "clock/RecentAccounts.h"

#include <QFile>
#include <QSaveFile>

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

QStringList TRecentAccounts::Load()
{
    QFile f(m_fileName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.readAll();
    f.close();
    const TextFileEncoding enc = DetectTextEncoding(raw);
    QString text = DecodeText(raw, enc);
    // Files of older releases joined the IDs with ";".
    if (!text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char(';'), QLatin1Char('\t'));
    QStringList lines = SplitLines(text);
    while (lines.size() > MaxEntries)
        lines.removeFirst();

    QSaveFile out(m_fileName);
    if (out.open(QIODevice::WriteOnly)) {
        QString body;
        for (const QString& l : lines)
            body += l + QLatin1Char('\n');
        out.write(EncodeText(body, enc, true));
        out.commit();
    }
    return lines;
}

bool TRecentAccounts::Add(const QString& client, const QString& project, const QString& task)
{
    if (client.isEmpty() && project.isEmpty() && task.isEmpty())
        return false;
    const QString line = Line(client, project, task);
    TextFileEncoding enc;
    bool needBreak = false;
    {
        QFile f(m_fileName);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            const QByteArray raw = f.readAll();
            enc = DetectTextEncoding(raw);
            const QString text = DecodeText(raw, enc);
            if (SplitLines(text).contains(line))
                return false;
            // A file cut off without its last line break must not glue two accounts together.
            needBreak = !text.isEmpty() && !text.endsWith(QLatin1Char('\n'));
        }
    }
    QFile f(m_fileName);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append);
    if (ok) {
        const QString add = (needBreak ? QStringLiteral("\n") : QString()) + line + QLatin1Char('\n');
        const QByteArray bytes = EncodeText(add, enc, false);
        ok = f.write(bytes) == bytes.size();
        f.close();
    }
    if (!ok) {
        // This message is shown as it stands, untranslated.
        ShowCaptionedBox(QStringLiteral("Access Error"), QStringLiteral("Could not access ") + m_fileName,
                         MsgIcon::Error);
        return false;
    }
    return true;
}
