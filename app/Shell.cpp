/*
 * Desktop helpers for the shell. Web pages, documents and help topics are opened through the
 * desktop URL handler, with an error box when that fails. Window geometry is saved to and restored
 * from an INI file under the widget's object name, and a window is pulled back onto the primary
 * screen when its position is off every screen.
 */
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

#include "base/Clock.h"
#include "app/Messages.h"
#include "base/TextFileCodec.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"

bool OpenWebPage(const QString& address, bool askFirst)
{
    // With askFirst, only an explicit Yes goes on.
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
    // An existing path opens as a local file; anything else is parsed as a URL.
    const QUrl url = QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl(path);
    if (!QDesktopServices::openUrl(url)) {
        ShowCaptionedBox(Translate(QStringLiteral("Launch Error")),
                         Translate(QStringLiteral("Could not launch ")) + path, MsgIcon::Error);
        return false;
    }
    return true;
}

void OpenHelpTopic(const QString& anchor)
{
    QUrl url = QUrl::fromLocalFile(UserGuidePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // Passed on as URL text, so LaunchDocument opens it as a URL and the anchor survives as the
    // fragment.
    LaunchDocument(url.toString());
}

void SaveFormPosition(QWidget* w, const QString& iniFile)
{
    IniFile ini(iniFile);
    try {
        ini.Load();
        const QString s = w->objectName();
        // A maximized window stores its normal size, so restoring it unmaximized gives a usable
        // size.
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
    // Missing Left/Top read as -1, which skips the move below.
    int left = ini.ReadInteger(s, QStringLiteral("Left"), -1);
    int top = ini.ReadInteger(s, QStringLiteral("Top"), -1);
    const int width = ini.ReadInteger(s, QStringLiteral("Width"), w->width());
    const bool maximized = ini.ReadBool(s, QStringLiteral("Maximized"), w->isMaximized());
    const QScreen* scr = QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1920, 1080);
    // Pulled back only from the bottom and right. With a 1080-pixel-high area, a height of 600 and
    // a stored top of 700, top becomes 480.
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
        // A top-left corner on any screen leaves the window alone.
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

