/*
 * Copies one database into another without a display. RunCopyDatabase takes the two words after
 * --copy-database as FROM and TO and parses each into an engine target. It then hands both to
 * CopyDatabase, with ShowProgress as the progress callback for each table. Each copied table's row
 * count and checksum on the target go to standard output; progress, usage and failures go to
 * standard error. The exit code is 0 on success, 1 when CopyDatabase throws a std::exception, and
 * 2 on a usage mistake.
 */
#include "app/CopyCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "upkeep/CopyDatabase.h"
#include "data/Sql.h"

namespace {
void Print(FILE* f, const QString& s)
{
    std::fputs(s.toLocal8Bit().constData(), f);
    std::fflush(f);
}

// One line per table, redrawn in place on a terminal.
void ShowProgress(const QString& table, qint64 done, qint64 total)
{
    constexpr int kWidth = 30;
    // The product is taken before the division so small fractions are kept: done 50 of total 200
    // gives 30*50/200 = 7 marks. A total of 0 counts as a full bar.
    const int filled = total > 0 ? static_cast<int>(kWidth * done / total) : kWidth;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kWidth - filled, QLatin1Char('.'));
    const bool tty = isatty(fileno(stderr));
    // Without a terminal a carriage return redraws nothing, so only each table's closing line
    // (done == total) is written.
    if (!tty && done != total)
        return;
    // On a terminal the leading "\r" overwrites the table's previous line. The newline comes only
    // at done == total, so the next table starts on a line of its own. A field width of -14 pads
    // the name on the right to 14 characters.
    Print(stderr, QStringLiteral("%1%2 [%3] %4/%5%6")
                      .arg(tty ? QStringLiteral("\r") : QString())
                      .arg(table, -14)
                      .arg(bar)
                      .arg(done)
                      .arg(total)
                      .arg(done == total ? QStringLiteral("\n") : QString()));
}
}  // namespace

bool IsCopyDatabaseCommand(int argc, char** argv)
{
    // Every argument is scanned, so the option may follow other words.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--copy-database") == 0)
            return true;
    return false;
}

int RunCopyDatabase(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--copy-database"));
    // Two words must follow the option. When at + 2 is past the end, TO is missing.
    if (at < 0 || at + 2 >= args.size()) {
        Print(stderr, QStringLiteral("Usage: hourvane --copy-database FROM TO\n"
                                     "  FROM, TO: a data folder or database file, or "
                                     "\"postgresql:host=... port=... dbname=... user=...\" or \"postgresql:service=...\"\n"));
        return 2;
    }
    const Engine::Target from = Engine::ParseTarget(args[at + 1]);
    const Engine::Target to = Engine::ParseTarget(args[at + 2]);
    Print(stderr, QStringLiteral("Copying %1\n     to %2\n").arg(from.Describe(), to.Describe()));
    QElapsedTimer timer;
    timer.start();
    try {
        // Only what CopyDatabase and the printing below throw reaches the catch; ParseTarget above
        // runs outside it.
        const std::vector<CopiedTable> tables = CopyDatabase(from, to, ShowProgress);
        for (const CopiedTable& t : tables)
            Print(stdout, QStringLiteral("%1 %2 rows, checksum %3\n").arg(t.table, -14).arg(t.targetRows).arg(t.targetChecksum));
        // Milliseconds are shown as seconds with one decimal: 12345 ms prints "12.3 s".
        Print(stdout, QStringLiteral("Copied and compared in %1 s.\n").arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        return 0;
    } catch (const std::exception& e) {
        // The leading newline ends a progress line that a "\r" redraw left open.
        Print(stderr, QStringLiteral("\nThe copy failed: %1\n").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
