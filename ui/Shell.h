#pragma once
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include "settings/Files.h"

class QWidget;

bool OpenWebPage(const QString& address, bool askFirst);
bool LaunchDocument(const QString& path);

// A topic of the user guide (an anchor) in the browser.
void OpenHelpTopic(const QString& anchor);

void SaveFormPosition(QWidget* window, const QString& iniFile);
void RestoreFormPosition(QWidget* window, const QString& iniFile);
// The windows' font and text colour from the settings, at start and as soon as the options are
// saved. A colour stored as a system colour (negative) is the desktop's own.
void ApplyWindowFont();
// A stored colour (0x00BBGGRR, as the settings files keep it); invalid for a system colour.
QColor StoredColor(int stored);
// Moves a window wholly onto the screen that shows most of it, or onto the primary one.
void KeepFormOnScreen(QWidget* window);
// The rule behind both: a window's rectangle placed within the available areas of the screens.
QRect FitOnScreens(const QRect& frame, const QList<QRect>& areas, int primary);
