#pragma once
#include <QIcon>
#include <QImage>

// The program's icons are drawn, not decoded from files: no image plugins load at start-up.
QIcon AppIcon();
// The program icon's picture at one size (for the desktop's icon theme).
QImage AppIconPicture(int size);
QIcon ClockIcon(bool running);
// Pause and resume pictures of the clock's pause button.
QIcon PauseIcon(bool paused);

class QStyle;
// The desktop style with the few standard pictures the windows use drawn in place, so that
// no picture files (and no image plugins) are read while the program starts.
QStyle* CreateAppStyle();
