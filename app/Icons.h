#pragma once
#include <QIcon>

// The program's icons are drawn, not decoded from files: no image plugins load at start-up.
QIcon AppIcon();
QIcon ClockIcon(bool running);
// Pause and resume pictures of the clock's pause button.
QIcon PauseIcon(bool paused);
