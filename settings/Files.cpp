/*
 * Holds the program's file and process helpers. It appends lines to UTF-16LE logs and quotes log
 * fields, launches programs and picks a file opener, and finds the user guide. It also writes and
 * removes the autostart desktop entry built from the packaged entry, and deletes old dated backup
 * archives. Several helpers read paths and backup options from the global Config, so it must exist
 * before they are called.
 */
#include "settings/Files.h"

#include "DesktopEntry.h"  // generated

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "base/TextFileCodec.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// No byte-order mark is written here, so callers add FF FE themselves where a file starts.
QByteArray Utf16(const QString& text) { return QStringEncoder(QStringEncoder::Utf16LE).encode(text); }

// The whole log read and written anew with the line: a log in another encoding becomes UTF-16 once.
AtomicFile::Result RewriteWithLine(const QString& fileName, const QString& line)
{
    QByteArray raw;
    QString error;
    if (!AtomicFile::Read(fileName, &raw, &error))
        return {false, error};
    // The text is decoded from whatever encoding was detected, so earlier lines survive the switch
    // to UTF-16.
    QString text = DecodeText(raw, DetectTextEncoding(raw));
    // An unterminated last line is closed first, so the new line doesn't join it.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QStringLiteral("\r\n");
    text += line + QStringLiteral("\r\n");
    return AtomicFile::Write(fileName, QByteArray("\xFF\xFE", 2) + Utf16(text));
}
}  // namespace

bool AppendLineToFile(const QString& fileName, const QString& line, bool quiet)
{
    const QByteArray bom("\xFF\xFE", 2);
    const QByteArray bytes = Utf16(line + QStringLiteral("\r\n"));
    bool rewrite = false;
    // The callback sees the file's size and its first and last bytes, and returns the bytes to
    // add. A file without the UTF-16LE mark is declined with nullopt.
    AtomicFile::Result r = AtomicFile::AppendToLog(
        fileName,
        [&](qint64 size, const QByteArray& first, const QByteArray& last) -> std::optional<QByteArray> {
            // An empty file gets the mark before its first line.
            if (size == 0)
                return bom + bytes;
            if (!first.startsWith(bom))
                return std::nullopt;
            QByteArray lead;
            // The end of a line cut short by a crash is made whole, so this line starts on its own.
            if (size % 2)
                lead += '\0';
            // Size greater than 2 skips a file that holds only the mark. Otherwise CRLF is added
            // unless the last bytes are LF in UTF-16LE ("\n\0").
            if (size % 2 || (size > bom.size() && !last.endsWith(QByteArray("\n\0", 2))))
                lead += Utf16(QStringLiteral("\r\n"));
            return lead + bytes;
        },
        &rewrite);
    // When AppendToLog reports rewrite, the line is written by converting the whole file instead.
    if (rewrite)
        r = RewriteWithLine(fileName, line);
    // quiet only suppresses the message box; the failure is still returned.
    if (!r && !quiet)
        ShowCaptionedBox(Translate(QStringLiteral("Access Error")),
                         Translate(QStringLiteral("Could not access ")) + fileName,
                         MsgIcon::Error);
    return r.ok;
}

QString LogField(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'"')
            out += QStringLiteral("\"\"");
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        // Other controls, and the separators some readers break lines at.
        else if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool LaunchProgram(const QString& path, const QStringList& parameters)
{
    // The child is started detached and not waited on; only a failure to start is reported.
    if (!QProcess::startDetached(path, parameters)) {
        ShowCaptionedBox(Translate(QStringLiteral("Launch Error")),
                         Translate(QStringLiteral("Could not launch ")) + path, MsgIcon::Error);
        return false;
    }
    return true;
}

// fileType is ignored. VISUAL wins over EDITOR. A quoted value such as "/my ed" -w yields /my ed,
// and an unquoted one is cut at its first space, so arguments are dropped. With neither set, the
// xdg-open path is returned, or an empty string if it isn't found.
QString FindOpenCommand(const QString& fileType)
{
    Q_UNUSED(fileType);
    // The user's editor when set; otherwise the desktop's opener decides per file.
    for (const char* var : {"VISUAL", "EDITOR"}) {
        const QString v = qEnvironmentVariable(var).trimmed();
        if (!v.isEmpty()) {
            if (v.startsWith(QLatin1Char('"'))) {
                const int end = v.indexOf(QLatin1Char('"'), 1);
                return end > 0 ? v.mid(1, end - 1) : v.mid(1);
            }
            return v.section(QLatin1Char(' '), 0, 0);
        }
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return opener;
}

QString UserGuidePath()
{
    // Looks beside the program first, then in the installed share folder relative to it. If
    // neither exists, the first path is returned anyway.
    for (const QString& p : {Config->AppPath + QStringLiteral("Hourvane.html"),
                             Config->AppPath + QStringLiteral("../share/hourvane/Hourvane.html")}) {
        if (QFileInfo::exists(p))
            return QFileInfo(p).absoluteFilePath();
    }
    return Config->AppPath + QStringLiteral("Hourvane.html");
}

QString StartupEntryPath(const QString& name)
{
    // writableLocation gives no trailing "/", hence IncludeTrailingDelimiter.
    return IncludeTrailingDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("autostart/") + name + QStringLiteral(".desktop");
}

bool CreateStartupShortcut(const QString& name, const QString& target, const QString& arguments)
{
    const QString path = StartupEntryPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Escapes backslashes and quotes, then wraps in quotes, so a target path with spaces stays one
    // word in Exec.
    auto quoted = [](QString s) {
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    QString exec = quoted(target);
    // Arguments are appended unquoted, so the caller must quote them.
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    // The entry the package installs in the application menu, started from this program file.
    QStringList lines;
    bool main = false;
    // main is true while inside the [Desktop Entry] group. When the next group header arrives,
    // Path, the autostart key and a blank line are added before it. Exec and Name are replaced,
    // and blank lines inside the group are dropped so the added keys sit with the rest.
    for (const QString& line : QString::fromUtf8(kDesktopEntry).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            if (main)
                lines << QStringLiteral("Path=") + QFileInfo(target).absolutePath()
                      << QStringLiteral("X-GNOME-Autostart-enabled=true") << QString();
            main = line == QLatin1String("[Desktop Entry]");
        }
        if (main && line.startsWith(QLatin1String("Exec=")))
            lines << QStringLiteral("Exec=") + exec;
        else if (main && line.startsWith(QLatin1String("Name=")))
            lines << QStringLiteral("Name=") + name;
        else if (!(main && line.isEmpty()))
            lines << line;
    }
    // If [Desktop Entry] is the last group, its extra keys go at the end.
    if (main)
        lines << QStringLiteral("Path=") + QFileInfo(target).absolutePath() << QStringLiteral("X-GNOME-Autostart-enabled=true");
    // The actions run the same program file.
    const QString text = lines.join(QLatin1Char('\n')).replace(QStringLiteral("Exec=hourvane "),
                                                                 QStringLiteral("Exec=") + quoted(target) + QLatin1Char(' '));
    // The error text comes from AtomicFile, and this caption isn't passed through Translate.
    if (const auto r = AtomicFile::Write(path, text.toUtf8(), AtomicFile::Access::Private); !r) {
        ShowCaptionedBox(QStringLiteral("Exception"), r.error, MsgIcon::Error);
        return false;
    }
    return true;
}

// A missing entry is not an error; the result of remove is ignored.
void DeleteStartupShortcut(const QString& name) { QFile::remove(StartupEntryPath(name)); }

bool IsBackupArchiveName(const QString& fileName)
{
    // Only names of the form digits-date_digits-time with an optional "_before-restore" and ending
    // in .zip match, so other archives in the folder are never removed.
    static const QRegularExpression name(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}(_before-restore)?\\.zip$"));
    return name.match(fileName).hasMatch();
}

int PurgeBackupsIn(const QString& folder, const QDate& today, int keepDays)
{
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    // A file stamped on the boundary day itself is kept; anything from before that day goes.
    const QDateTime cutoff(today.addDays(-keepDays), QTime(0, 0));
    int removed = 0;
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.zip")}, QDir::Files)) {
        // Only successful removals are counted.
        if (IsBackupArchiveName(fi.fileName()) && fi.lastModified() < cutoff && QFile::remove(fi.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void PurgeOldBackups()
{
    // With no Config, or with AutoBackup off, nothing is deleted.
    if (!Config || !Config->AutoBackup)
        return;
    PurgeBackupsIn(Config->DataBackupPath, Today(), Config->BackupDays);
}

QString UsageLogLine(const QDateTime& start, const QDateTime& end, const QString& login)
{
    const QLocale loc;
    // The locale's own separators in a fixed month/day/year and 12-hour layout.
    const QString dfmt = loc.dateFormat(QLocale::ShortFormat);
    QString dsep = QStringLiteral("/");
    for (QChar c : dfmt)
        if (c.isPunct()) {
            dsep = c;
            break;
        }
    const QString tfmt = loc.timeFormat(QLocale::LongFormat);
    QString tsep = QStringLiteral(":");
    for (QChar c : tfmt)
        if (c.isPunct()) {
            tsep = c;
            break;
        }
    const QString datePattern = QStringLiteral("MM'%1'dd'%1'yyyy").arg(dsep);
    const QString timePattern = QStringLiteral("hh'%1'mm'%1'ss AP").arg(tsep);
    // The C locale keeps digits ASCII and AP as AM/PM whatever the user's locale. The quoted '%1'
    // makes the separator literal, and only the login is quoted, through LogField.
    const QLocale c = QLocale::c();
    return QStringList{c.toString(start, datePattern), c.toString(start, timePattern), c.toString(end, datePattern),
                       c.toString(end, timePattern), LogField(login)}
        .join(QLatin1Char(','));
}
