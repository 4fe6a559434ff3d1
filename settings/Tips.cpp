/*
 * Finds the shipped tips file among the language folders, reads its tips, and maps any tip number
 * onto the list so the tips window can step past either end.
 */
#include "settings/Tips.h"

#include <QFile>
#include <QFileInfo>

#include "settings/Localizer.h"

QString ShippedTipsFile()
{
    const QString name = QStringLiteral("Tips.txt");
    const QStringList dirs = ShippedLanguageFolders();
    for (const QString& d : dirs) {
        if (QFileInfo::exists(d + name))
            return d + name;
    }
    return dirs.first() + name;
}

QStringList ShippedTips()
{
    QFile f(ShippedTipsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            out << line;
    }
    return out;
}

int WrapTipNumber(int number, int count)
{
    if (count <= 0)
        return 1;
    // Worked example with count 5: number 0 gives r = -1, because C++ keeps the remainder's sign,
    // so the result is -1+5+1 = 5. Number 7 gives 6%5 = 1, so the result is 2.
    const int r = (number - 1) % count;
    return (r < 0 ? r + count : r) + 1;
}
