#include "app/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "app/Clock.h"
#include "app/Messages.h"
#include "app/TextFileCodec.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"


bool AppendLineToFile(const QString& fileName, const QString& line, bool quiet)
{
    QString text;
    QFile f(fileName);
    bool ok = true;
    if (f.exists()) {
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray raw = f.readAll();
            text = DecodeText(raw, DetectTextEncoding(raw));
            f.close();
        } else {
            ok = false;
        }
    }
    if (ok) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QStringLiteral("\r\n");
        text += line + QStringLiteral("\r\n");
        QByteArray out("\xFF\xFE", 2);
        out += QStringEncoder(QStringEncoder::Utf16LE).encode(text);
        QFile w(fileName);
        ok = w.open(QIODevice::WriteOnly | QIODevice::Truncate) && w.write(out) == out.size() && w.flush();
    }
    if (!ok && !quiet)
        ShowCaptionedBox(Translate(QStringLiteral("Access Error")),
                         Translate(QStringLiteral("Could not access ")) + fileName, MsgIcon::Error);
    return ok;
}

bool OpenWebPage(const QString& address, bool askFirst)
{
    if (askFirst && AskConfirmation(Translate(QStringLiteral("Connect to the Internet now?"))) != QMessageBox::Yes)
        return false;
    if (!QDesktopServices::openUrl(QUrl(address))) {
        ShowCaptionedBox(Translate(QStringLiteral("Launch Error")),
                         Translate(QStringLiteral("Could not start your Internet browser")), MsgIcon::Error);
        return false;
    }
    return true;
}

bool LaunchDocument(const QString& path)
{
    const QUrl url = QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl(path);
    if (!QDesktopServices::openUrl(url)) {
        ShowCaptionedBox(Translate(QStringLiteral("Launch Error")),
                         Translate(QStringLiteral("Could not launch ")) + path, MsgIcon::Error);
        return false;
    }
    return true;
}

bool LaunchProgram(const QString& path, const QStringList& parameters)
{
    if (!QProcess::startDetached(path, parameters)) {
        ShowCaptionedBox(Translate(QStringLiteral("Launch Error")),
                         Translate(QStringLiteral("Could not launch ")) + path, MsgIcon::Error);
        return false;
    }
    return true;
}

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
    for (const QString& p : {Config->AppPath + QStringLiteral("Hourvane.html"),
                             Config->AppPath + QStringLiteral("../share/hourvane/Hourvane.html")}) {
        if (QFileInfo::exists(p))
            return QFileInfo(p).absoluteFilePath();
    }
    return Config->AppPath + QStringLiteral("Hourvane.html");
}

void OpenHelpTopic(const QString& anchor)
{
    QUrl url = QUrl::fromLocalFile(UserGuidePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    LaunchDocument(url.toString());
}

void SaveFormPosition(QWidget* w, const QString& iniFile)
{
    IniFile ini(iniFile);
    try {
        ini.Load();
        const QString s = w->objectName();
        const QRect g = w->isMaximized() ? w->normalGeometry() : w->geometry();
        ini.WriteInteger(s, QStringLiteral("Height"), g.height());
        ini.WriteInteger(s, QStringLiteral("Left"), w->x());
        ini.WriteInteger(s, QStringLiteral("Top"), w->y());
        ini.WriteInteger(s, QStringLiteral("Width"), g.width());
        ini.WriteBool(s, QStringLiteral("Maximized"), w->isMaximized());
        ini.Save();
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
    }
}

void RestoreFormPosition(QWidget* w, const QString& iniFile)
{
    IniFile ini(iniFile);
    try {
        ini.Load();
    } catch (const std::exception&) {
        return;
    }
    const QString s = w->objectName();
    const int height = ini.ReadInteger(s, QStringLiteral("Height"), w->height());
    int left = ini.ReadInteger(s, QStringLiteral("Left"), -1);
    int top = ini.ReadInteger(s, QStringLiteral("Top"), -1);
    const int width = ini.ReadInteger(s, QStringLiteral("Width"), w->width());
    const bool maximized = ini.ReadBool(s, QStringLiteral("Maximized"), w->isMaximized());
    const QScreen* scr = QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1920, 1080);
    if (top + height > area.bottom() + 1)
        top = area.bottom() + 1 - height;
    if (left + width > area.right() + 1)
        left = area.right() + 1 - width;
    if (maximized) {
        w->showMaximized();
        return;
    }
    if (height >= 0 && left >= 0 && top >= 0 && width >= 0) {
        w->resize(width, height);
        w->move(left, top);
    }
}

void KeepFormOnScreen(QWidget* w)
{
    const QPoint tl = w->pos();
    for (QScreen* s : QGuiApplication::screens()) {
        QRect g = s->geometry();
        g.adjust(0, 0, 1, 1);  // the right and bottom edges count as on the screen
        if (g.contains(tl))
            return;
    }
    const QScreen* scr = QGuiApplication::primaryScreen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    int top = tl.y(), left = tl.x();
    if (top + w->height() > area.bottom() + 1)
        top = area.bottom() + 1 - w->height();
    if (left + w->width() > area.right() + 1)
        left = area.right() + 1 - w->width();
    w->move(left, top);
}

QString StartupEntryPath(const QString& name)
{
    return IncludeTrailingDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("autostart/") + name + QStringLiteral(".desktop");
}

bool CreateStartupShortcut(const QString& name, const QString& target, const QString& arguments)
{
    const QString path = StartupEntryPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowCaptionedBox(QStringLiteral("Exception"), f.errorString(), MsgIcon::Error);
        return false;
    }
    auto quoted = [](QString s) {
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    QString exec = quoted(target);
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, exec, QFileInfo(target).absolutePath());
    f.write(text.toUtf8());
    return true;
}

void DeleteStartupShortcut(const QString& name) { QFile::remove(StartupEntryPath(name)); }

int PurgeBackupsIn(const QString& folder, const QDate& today, int keepDays)
{
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    // A file stamped on the boundary day itself is kept; anything from before that day goes.
    const QDateTime cutoff(today.addDays(-keepDays), QTime(0, 0));
    int removed = 0;
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.zip")}, QDir::Files)) {
        if (fi.lastModified() < cutoff && QFile::remove(fi.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void PurgeOldBackups()
{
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
    const QLocale c = QLocale::c();
    return QStringList{c.toString(start, datePattern), c.toString(start, timePattern), c.toString(end, datePattern),
                       c.toString(end, timePattern), QLatin1Char('"') + login + QLatin1Char('"')}
        .join(QLatin1Char(','));
}
