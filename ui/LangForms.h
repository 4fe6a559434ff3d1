#pragma once

class QMenu;
class QString;
class QWidget;

// Windows in the chosen language: captions, hints and items by objectName.

// Window caption, controls (recursively, skipping any widget whose property "tag" is -1
// with all it contains), then every QAction / QMenu the window owns.
void TranslateForm(QWidget* frm);
// Every window other than the main window calls this when it is shown.
void TranslateOnShow(QWidget* frm);

// The main window: tells Translate that it exists (also found by the objectName "frmMain").
void SetLocalizerMainWindow(QWidget* mainWindow);
// Start-up translation of the main window from DataPath + "Languages/".
void TranslateMainWindow(QWidget* mainWindow);
// Adds one entry per shipped "*.lng" file to menu; each entry runs LangExec. Returns the count.
int BuildLanguageMenu(QMenu* menu, QWidget* mainWindow);
// Handler of a Language menu entry: retranslates the main window, sets the layout direction,
// stores the language in the machine settings.
void LangExec(QWidget* mainWindow, const QString& entryText);
