/*
 * Carries out a handheld sync against any HandheldDevice. It checks that the device connects and
 * holds the time-entry program and its runtime. It then writes the client, project and task lists
 * as CSV files in the data folder, copies them to the device's exchange folder, removes the old
 * time file there and starts the program. Through the caller's wait it polls for the time file on
 * the device, then for its copy in the data folder, and imports the lines as handheld records.
 * FolderDevice maps device paths onto a local folder and runs a local command in place of the
 * device program.
 */
#include "sync/HandheldSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/DelimitedText.h"
#include "base/TextFileCodec.h"
#include "data/CsvWriter.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "data/store/HandheldRecords.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {

QString Tr(const char* text) { return Translate(QString::fromUtf8(text)); }

// The lists go into this device folder and the time file comes back from it. The trailing
// backslash lets a file name be appended directly.
const QString kExchangeFolder = QStringLiteral("\\My Documents\\");
// With 13 looks, 12 waits of 5 seconds fall between them and one more follows the last miss, so a
// search that finds nothing takes 65 seconds of waiting.
constexpr int kLooks = 13;
constexpr int kLookSeconds = 5;

// Looks at once and then every five seconds, 13 times in all; five more seconds pass before a
// last miss is told.
bool LookRepeatedly(const std::function<bool()>& found, const SyncWait& wait)
{
    for (int look = 0; look < kLooks; ++look) {
        if (look > 0)
            wait(kLookSeconds);
        if (found())
            return true;
    }
    wait(kLookSeconds);
    return false;
}

// Carries a message meant for the user. SyncWithHandheld catches it as std::exception and shows
// what() above the line about the attached device.
class SyncFailure : public std::runtime_error {
public:
    explicit SyncFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Writes one CSV per list into the data folder. When the options restrict a list to the login's
// assignments, only those rows with two columns are written; otherwise the whole table with all
// its columns is written. A failed save throws and ends the sync before anything reaches the
// device.
void WriteLists(const QString& loginID)
{
    const QSqlDatabase db = DM->Db();
    const struct {
        const char* file;
        bool assigned;
        const char* assignedSql;
        const char* allSql;
    } lists[] = {
        {kHandheldLists[0], UserClientsAssigned(),
         "SELECT DISTINCT C.ClientID, C.Name FROM Clients C JOIN UserClients U ON (C.ClientID=U.ClientID) "
         "WHERE U.LoginID=? ORDER BY C.ClientID",
         "SELECT * FROM Clients ORDER BY ClientID"},
        {kHandheldLists[1], UserProjectsAssigned(),
         "SELECT DISTINCT P.ProjectID, P.Description FROM Projects P JOIN UserProjects U ON (P.ProjectID=U.ProjectID) "
         "WHERE U.LoginID=? ORDER BY P.ProjectID",
         "SELECT * FROM Projects ORDER BY ProjectID"},
        {kHandheldLists[2], UserTasksAssigned(),
         "SELECT DISTINCT T.TaskID, T.Description FROM Tasks T JOIN UserTasks U ON (T.TaskID=U.TaskID) "
         "WHERE U.LoginID=? ORDER BY T.TaskID",
         "SELECT * FROM Tasks ORDER BY TaskID"},
    };
    for (const auto& l : lists) {
        QSqlQuery q = l.assigned ? ExecSql(db, QString::fromLatin1(l.assignedSql), {loginID})
                                 : ExecSql(db, QString::fromLatin1(l.allSql));
        const AtomicFile::Result r = SaveDataSetAsCSV(Config->DataPath + QString::fromLatin1(l.file), q, false);
        if (!r)
            throw SyncFailure(r.error);
    }
}

// "yyyy-M-d h:mm", seconds and milliseconds optional, as the device writes its times.
QDateTime ReadDeviceTime(const QString& text)
{
    // The pattern is static so it is compiled once. The fraction group sits inside the optional
    // seconds group, so "h:mm.5" with a fraction but no seconds does not match.
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.,](\d{1,3}))?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    QDateTime t;
    if (m.hasMatch())
        t = QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                      QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                            m.captured(7).leftJustified(3, QLatin1Char('0')).toInt()));
    // Text that does not match leaves t null. A match with impossible numbers, such as month 13,
    // builds an invalid date. Both cases throw.
    if (!t.isValid())
        throw SyncFailure(Tr("'%1' is not a valid date and time.").arg(text));
    return t;
}

// Every line of the text, blank ones too; a last line break ends the last line.
QStringList FileLines(const QString& text)
{
    QString t = text;
    // Turning CRLF into LF first keeps a carriage return off each line's end. Dropping only the
    // one empty piece after a final break means "a\nb\n" gives two lines while "a\n\nb" keeps its
    // blank middle line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads the device's time file, decodes it by its detected encoding and builds one record per
// non-blank line. All records go to HandheldRecords::Insert together. The count returned is every
// line, so two records and a blank line return 3. An empty file returns 0 and inserts nothing.
int ImportTimeFile(const QString& path)
{
    QByteArray data;
    QString error;
    if (!AtomicFile::Read(path, &data, &error))
        throw SyncFailure(error);
    const QStringList lines = FileLines(DecodeText(data, DetectTextEncoding(data)));
    if (lines.isEmpty())
        return 0;
    std::vector<HandheldRecord> records;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = SplitDelimitedLine(line, QLatin1Char(','));
        const auto field = [&f](int n) { return n < f.size() ? f[n] : QString(); };
        // Columns 1 to 4 and 7 fill the record's texts in that order; 5 and 6 are its start and
        // end times, and column 0 is not read. A short line gives empty texts, and an empty time
        // throws. One bad line therefore stops the import before Insert is reached.
        records.push_back({field(1), field(2), field(3), field(4), field(7), ReadDeviceTime(field(5)), ReadDeviceTime(field(6))});
    }
    HandheldRecords::Insert(records);
    return int(lines.size());
}

}  // namespace

// A device counts as connected when its root names an existing folder. An empty root is refused
// without asking the file system.
bool FolderDevice::Connect() { return !m_root.isEmpty() && QFileInfo(m_root).isDir(); }

QString FolderDevice::ProgramFolder()
{
    // Goes through LocalPath, so a "program files" folder in any letter case counts. An empty
    // answer sends the sync on to RegistryText and then to its fixed default.
    return QFileInfo(LocalPath(QStringLiteral("\\Program Files"))).isDir() ? QStringLiteral("\\Program Files") : QString();
}

QString FolderDevice::RegistryText(const QString&, const QString&) { return {}; }

// Walks the device path one backslash-separated part at a time from the root. A part that exists
// as written is kept. Otherwise the first directory entry equal to it ignoring case replaces it. A
// part with no match stays as written, so the path can name a file not yet made. Example: "\my
// documents\x.csv" with a folder "My Documents" gives <root>/My Documents/x.csv.
QString FolderDevice::LocalPath(const QString& devicePath) const
{
    // The device's names do not heed letter case; a folder's may.
    QString path = m_root;
    for (const QString& part : devicePath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        QString name = part;
        const QDir dir(path);
        if (!dir.exists(name))
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    name = entry;
                    break;
                }
        path = dir.filePath(name);
    }
    return path;
}

// The name is matched whole, with no wildcards, and ignoring case. The result lists the names as
// the folder spells them.
QStringList FolderDevice::FindFiles(const QString& folder, const QString& name)
{
    QStringList out;
    for (const QString& entry : QDir(LocalPath(folder)).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            out << entry;
    return out;
}

bool FolderDevice::CopyToDevice(const QString& localFile, const QString& deviceFolder)
{
    const QString folder = LocalPath(deviceFolder);
    // Keeps the local file's name, and fails without copying when the device folder does not
    // already exist.
    return QFileInfo(folder).isDir() && AtomicFile::Copy(localFile, QDir(folder).filePath(QFileInfo(localFile).fileName()));
}

bool FolderDevice::CopyFromDevice(const QString& deviceFile, const QString& localFolder)
{
    const QString from = LocalPath(deviceFile);
    return QFileInfo(from).isFile() && AtomicFile::Copy(from, QDir(localFolder).filePath(QFileInfo(from).fileName()));
}

// Returns false also when the file was not there. The sync ignores this result, so a missing old
// time file does not stop it.
bool FolderDevice::DeleteFile(const QString& deviceFile) { return QFile::remove(LocalPath(deviceFile)); }

bool FolderDevice::Run(const QString& commandLine)
{
    // The configured command may carry its own arguments. Its first word becomes the program, and
    // its remaining words come before the device command line's words. Example: command "sh
    // run.sh" with line "\Program Files\Hourvane\Hourvane.nsb" /S LOGIN runs sh with run.sh,
    // <root>/Program Files/Hourvane/Hourvane.nsb, /S and LOGIN.
    QStringList command = QProcess::splitCommand(m_command);
    QStringList args = QProcess::splitCommand(commandLine);
    if (command.isEmpty() || args.isEmpty())
        return false;
    // Only the first argument, the program's device path, is turned into a local path; the rest
    // pass as they are.
    args[0] = LocalPath(args[0]);
    QProcess p;
    p.setProgram(command.takeFirst());
    p.setArguments(command + args);
    p.setWorkingDirectory(m_root);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOURVANE_DEVICE_ROOT"), m_root);
    p.setProcessEnvironment(env);
    // startDetached returns once the process is launched without waiting for it, as Run promises.
    // The sync then learns of the program's work only by polling for the time file.
    return p.startDetached();
}

SyncOutcome SyncWithHandheld(HandheldDevice& device, const QString& loginID, const SyncWait& wait)
{
    const auto warning = [](const QString& text) { return SyncOutcome{SyncOutcome::Warning, text, 0}; };
    if (!device.Connect())
        return warning(Tr("No CE device found. Make sure your Windows Mobile device is connected."));
    QString programs = device.ProgramFolder();
    // The program folder comes from the device, else from the registry value, else from the fixed
    // default. A leading backslash is added when missing, so "Program Files" and "\Program Files"
    // lead to the same folders.
    if (programs.isEmpty())
        programs = device.RegistryText(QStringLiteral("\\PMail\\Attachments"), QStringLiteral("TopDir"));
    if (programs.isEmpty())
        programs = QStringLiteral("\\Program Files");
    if (!programs.startsWith(QLatin1Char('\\')))
        programs.prepend(QLatin1Char('\\'));
    const QString programFolder = programs + QStringLiteral("\\Hourvane\\");
    if (device.FindFiles(programFolder, QStringLiteral("Hourvane.nsb")).isEmpty())
        return warning(Tr("Error: could not find Hourvane.nsb in") + QLatin1Char(' ') + programFolder);
    const QString runtimeFolder = programs + QStringLiteral("\\nsbasic\\");
    if (device.FindFiles(runtimeFolder, QStringLiteral("basic.exe")).isEmpty())
        return warning(Tr("Error: could not find NSBasic run-time (basic.exe) in") + QLatin1Char(' ') + runtimeFolder);

    const QString timeFile = QString::fromLatin1(kHandheldTimeFile);
    const QString localTimeFile = Config->DataPath + timeFile;
    try {
        WriteLists(loginID);
        for (const char* list : kHandheldLists) {
            const QString local = Config->DataPath + QString::fromLatin1(list);
            // A list file missing from the data folder is skipped. One that exists but cannot be
            // copied throws and ends the sync.
            if (QFile::exists(local) && !device.CopyToDevice(local, kExchangeFolder))
                throw SyncFailure(Tr("%1 could not be copied to the device.").arg(QString::fromLatin1(list)));
        }
        // The old time file on the device is removed before the program starts, and the local copy
        // right after. Each round of looks below can then only find the file this run produces.
        device.DeleteFile(kExchangeFolder + timeFile);
        // One quoted command line, for example "\Program Files\Hourvane\Hourvane.nsb" "/S"
        // "LOGIN", which Run splits again into words.
        const QString command = QLatin1Char('"') + programFolder + QStringLiteral("Hourvane.nsb\" \"/S\" \"") + loginID +
                                QLatin1Char('"');
        if (!device.Run(command))
            throw SyncFailure(Tr("The handheld program could not be started."));
        QFile::remove(localTimeFile);
        if (!LookRepeatedly([&] { return !device.FindFiles(kExchangeFolder, timeFile).isEmpty(); }, wait))
            return warning(Tr("Error: could not create Pocket PC time history."));
        // The copy's result is not checked; the second round of looks decides whether the file
        // arrived.
        device.CopyFromDevice(kExchangeFolder + timeFile, Config->DataPath);
        if (!LookRepeatedly([&] { return QFile::exists(localTimeFile); }, wait))
            return warning(Tr("Error: could not copy Pocket PC time history."));
        const int lines = ImportTimeFile(localTimeFile);
        if (lines == 0)
            return {};
        return {SyncOutcome::Done, QString::number(lines) + QLatin1Char(' ') + Tr("time records imported."), lines};
    } catch (const std::exception& e) {
        const QString attached = Tr("You must have a PocketPC device attached to this machine to use this function.");
        const auto* db = dynamic_cast<const DbError*>(&e);
        // A key violation from inserting the records shows only the attached-device line. Any
        // other exception shows its own message on the line above it.
        if (db && HandheldRecords::IsKeyViolation(*db))
            return {SyncOutcome::Error, attached, 0};
        return {SyncOutcome::Error, QString::fromUtf8(e.what()) + QLatin1Char('\n') + attached, 0};
    }
}
