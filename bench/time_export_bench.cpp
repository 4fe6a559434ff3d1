// The firm's 1,000,000 time records exported as XLSX, JSON and iCalendar, each timed, with the
// growth of the process's peak memory while it runs. The writers stream: exits 1 when an export
// makes the peak grow by more than 64 MB, or fails.
//   time_export_bench [RECORDS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "base/Prompt.h"
#include "records/TimeExport.h"
#include "support/FirmData.h"

namespace {
constexpr long kAllowedGrowthKb = 64 * 1024;

long StatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Lets the peak (VmHWM) start again from the memory in use now.
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FirmSize size;
    if (app.arguments().size() > 1)
        size.records = app.arguments()[1].toInt();
    CachedFirmDataFolder(QStringLiteral("v1"), size);
    QTemporaryDir home;
    SetMessageHook([](const MessageRequest&) { return int(Btn::No); });
    OpenFirmSessionCopy(home.path());
    int failed = 0;
    for (const auto& [format, ending] : {std::pair{TimeExportFormat::Spreadsheet, "xlsx"},
                                         std::pair{TimeExportFormat::Json, "json"},
                                         std::pair{TimeExportFormat::Calendar, "ics"}}) {
        const QString file = home.filePath(QStringLiteral("all.") + QLatin1String(ending));
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        const TimeExportResult r = ExportTimeRecords(TimeExportRequest{}, format, file);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        const long growth = StatusKb("VmHWM:") - before;
        if (!r) {
            std::fprintf(stderr, "%s: %s\n", ending, qPrintable(r.error));
            return 1;
        }
        std::printf("%-5s %lld records in %.1f s, %.1f MB file, peak memory grew %.1f MB\n", ending,
                    static_cast<long long>(r.records), seconds, double(QFileInfo(file).size()) / 1e6, growth / 1024.0);
        if (growth > kAllowedGrowthKb) {
            std::fprintf(stderr, "%s: the export's memory grew past %ld MB: it does not stream\n", ending,
                         kAllowedGrowthKb / 1024);
            failed = 1;
        }
        QFile::remove(file);
    }
    return failed;
}
