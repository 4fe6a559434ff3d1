// The program's backup of a data folder holding the firm-sized database, beside the same work
// done by hand with the stock tools: `sqlite3 HV.db ".backup copy"` followed by `zip` of the copy
// and the folder's other files. Both run in turn in one process, twice each; the better time of
// each counts. Exits 1 when the program takes more than 1.2 times the tools.
//   backup_bench [RECORDS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "base/AtomicFile.h"
#include "upkeep/Backup.h"
#include "data/DM.h"
#include "support/FirmData.h"

namespace {

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FirmSize size;
    if (app.arguments().size() > 1)
        size.records = app.arguments()[1].toInt();
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (sqlite3.isEmpty() || zip.isEmpty()) {
        std::fprintf(stderr, "needs the sqlite3 and zip commands (scripts/deps.sh installs them)\n");
        return 2;
    }
    // The shared firm database stays as it is: this folder links to it and holds its own side files.
    const QString firm = CachedFirmDataFolder(QStringLiteral("v1"), size);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/backup_bench-XXXXXX"));
    const QString data = work.filePath(QStringLiteral("Data/"));
    if (!QDir().mkpath(data) || !QFile::link(DatabaseFile(firm), DatabaseFile(data))) {
        std::fprintf(stderr, "cannot make the data folder %s\n", qPrintable(data));
        return 1;
    }
    // The side files a real folder holds: settings, the audit and usage logs, the security file.
    const QByteArray logLine("01/02/2026,09:00:00 AM,01/02/2026,05:00:00 PM,\"user01\"\r\n");
    for (const auto& [name, bytes] : {std::pair{"Hourvane.ini", QByteArray("[Options]\nAutoBackup=1\n")},
                                      std::pair{"Hourvane.log", logLine.repeated(20000)},
                                      std::pair{"TimeHist.log", logLine.repeated(50000)},
                                      std::pair{"hourvane.sec", QByteArray(4096, 's')}})
        if (const auto r = AtomicFile::Write(data + QLatin1String(name), bytes); !r) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
    const QStringList side = BackupSideFiles(data);

    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/backup_bench-XXXXXX"));
    double ours = 1e9, tools = 1e9;
    qint64 oursBytes = 0, toolsBytes = 0;
    for (int round = 0; round < 2; ++round) {
        const QString folder = out.filePath(QStringLiteral("round%1/").arg(round));
        QDir().mkpath(folder + QStringLiteral("tools"));
        QElapsedTimer t;
        t.start();
        const BackupOutcome o = WriteBackup(data, folder, QDateTime::currentDateTime());
        const double a = Seconds(t);
        if (!o.ok) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(o.error));
            return 1;
        }
        ours = std::min(ours, a);
        oursBytes = QFileInfo(o.zipFile).size();

        const QString copy = folder + QStringLiteral("tools/HV.db");
        const QString archive = folder + QStringLiteral("tools/backup.zip");
        QStringList zipArgs{QStringLiteral("-q"), QStringLiteral("-j"), archive, copy};
        for (const QString& n : side)
            zipArgs << data + n;
        t.restart();
        if (!Run(sqlite3, {DatabaseFile(data), QStringLiteral(".backup '%1'").arg(copy)}) || !Run(zip, zipArgs)) {
            std::fprintf(stderr, "the stock tools failed\n");
            return 1;
        }
        const double b = Seconds(t);
        tools = std::min(tools, b);
        toolsBytes = QFileInfo(archive).size();
        std::printf("round %d: program %.2f s, sqlite3 .backup + zip %.2f s\n", round + 1, a, b);
        QDir(folder).removeRecursively();
    }
    const double ratio = ours / tools;
    std::printf("database %.1f MB; archives: program %.1f MB, tools %.1f MB\n",
                double(QFileInfo(DatabaseFile(data)).size()) / 1e6, double(oursBytes) / 1e6, double(toolsBytes) / 1e6);
    std::printf("best: program %.2f s, tools %.2f s, ratio %.2f (limit 1.20)\n", ours, tools, ratio);
    return ratio <= 1.2 ? 0 : 1;
}
