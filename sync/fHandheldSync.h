#pragma once
#include <functional>

#include "sync/HandheldSync.h"

class QWidget;

// The clock's "Sync with app": brings the time recorded on the handheld device in. Without a
// device folder set yet it asks for one first.
void SyncWithHandheldClick(QWidget* parent);

// The folder dialog for the device; empty when cancelled. Tests answer in its place.
extern std::function<QString(QWidget* parent, const QString& start)> ChooseHandheldFolder;
// The wait between looks at the device; the window keeps its events going.
extern SyncWait HandheldSyncWait;
