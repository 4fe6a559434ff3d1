#pragma once
#include "records/AccountManager.h"  // ManagerKind
#include "records/TimeHistory.h"     // TimeHistoryFilter

#include <QString>
#include <functional>

class QWidget;

// A feature's window opens another feature's window through a door here, so no feature's
// windows include another's. The feature that owns the window fills its door when its code is
// linked in; an unfilled door opens nothing.
struct WindowDoors {
    // Opens an account manager modally; true when it was shown.
    std::function<bool(QWidget* parent, ManagerKind kind)> accountManager;
    // The exchanges with accounting and planning programs (the data manager's File menu).
    std::function<void(QWidget* parent)> exportQBXML, exportIIF, importProject;
    std::function<void(QWidget* parent, const QString& projectId)> exportProject;
    // Opens the time history modally with its quick filter set.
    std::function<void(QWidget* parent, const TimeHistoryFilter& filter)> timeHistory;
};
WindowDoors& Doors();
