#pragma once
#include <QString>
#include <functional>

class QAction;
class QWidget;

// Edit → Undo of the windows that change time records: takes back the last such change of
// this session (data/store/UndoJournal.h) and tells why when it cannot. True when rows were put back.
bool UndoLastChange();
// The entry's caption: "&Undo" and the change it would take back, translated.
QString UndoCaption();
// An "&Undo" entry with Ctrl+Z on the window (and in its menu when one is given, named
// "mnuUndo"); its caption and state follow the journal each time the menu opens. after runs
// once rows were put back.
QAction* AddUndoAction(QWidget* window, class QMenu* menu, std::function<void()> after);
