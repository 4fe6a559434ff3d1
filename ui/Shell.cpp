#include "ui/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <limits>

#include "base/Clock.h"
#include "ui/Messages.h"
#include "base/TextFileCodec.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"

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

QRect FitOnScreens(const QRect& frame, const QList<QRect>& areas, int primary)
{
    if (areas.isEmpty())
        return frame;
    // The screen that shows most of the window; one that shows none of it (moved off, or a
    // screen since removed) leaves the window to the primary screen.
    qsizetype best = primary >= 0 && primary < areas.size() ? primary : 0;
    qint64 bestArea = 0;
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const QRect common = areas[i].intersected(frame);
        const qint64 shown = qint64(common.width()) * common.height();
        if (shown > bestArea) {
            bestArea = shown;
            best = i;
        }
    }
    const QRect& area = areas[best];
    QRect placed = frame;
    // The far edges first, then the near ones, so a window larger than the screen keeps its
    // title bar and left edge reachable.
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

namespace {

QRect FitOnCurrentScreens(const QRect& frame)
{
    QList<QRect> areas;
    int primary = 0;
    const QScreen* first = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        if (s == first)
            primary = int(areas.size());
        areas.append(s->availableGeometry());
    }
    return FitOnScreens(frame, areas, primary);
}

}  // namespace

void RestoreFormPosition(QWidget* w, const QString& iniFile)
{
    IniFile ini(iniFile);
    try {
        ini.Load();
    } catch (const std::exception&) {
        return;
    }
    const QString s = w->objectName();
    // Places left of or above the primary screen are negative, so "none stored" is a value
    // no screen has.
    constexpr int none = std::numeric_limits<int>::min();
    const int height = ini.ReadInteger(s, QStringLiteral("Height"), w->height());
    const int left = ini.ReadInteger(s, QStringLiteral("Left"), none);
    const int top = ini.ReadInteger(s, QStringLiteral("Top"), none);
    const int width = ini.ReadInteger(s, QStringLiteral("Width"), w->width());
    const bool maximized = ini.ReadBool(s, QStringLiteral("Maximized"), w->isMaximized());
    if (maximized) {
        w->showMaximized();
        return;
    }
    if (left != none && top != none && height >= 0 && width >= 0) {
        const QRect placed = FitOnCurrentScreens(QRect(left, top, width, height));
        w->resize(placed.size());
        w->move(placed.topLeft());
    }
}

void KeepFormOnScreen(QWidget* w)
{
    // The frame counts: a border or title bar beyond the edge is part of the window off the screen.
    const QRect frame = w->frameGeometry();
    const QRect placed = FitOnCurrentScreens(frame);
    if (placed.topLeft() != frame.topLeft())
        w->move(placed.topLeft());
}


QColor StoredColor(int stored)
{
    if (stored < 0)
        return {};
    return QColor(stored & 0xff, (stored >> 8) & 0xff, (stored >> 16) & 0xff);
}

void ApplyWindowFont()
{
    // The desktop's own font and palette, kept from the first call, to go back to.
    static const QFont desktopFont = QApplication::font();
    static const QPalette desktopPalette = QApplication::palette();
    // The default family is a Windows font; the desktop's own font serves better than a stand-in.
    // Only a family the user chose is looked up (which loads the whole font list).
    if (Config->FontName != QLatin1String("Segoe UI") && QFontDatabase::hasFamily(Config->FontName))
        QApplication::setFont(QFont(Config->FontName, qMax(Config->FontSize, 9)));
    else
        QApplication::setFont(desktopFont);
    QPalette palette = desktopPalette;
    if (const QColor c = StoredColor(Config->FontColor); c.isValid())
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Active, role, c), palette.setColor(QPalette::Inactive, role, c);
    QApplication::setPalette(palette);
}
