#pragma once
#include <QString>

class QMenu;
class QWidget;

// Translates windows by objectName and messages by their English text from ".lng" files.
// A language file is read again only when its size or modification time changes.
class TLocalizer {
public:
    QString LanguageFile;

    // Window caption, controls (recursively, skipping any widget whose property "tag" is -1
    // with all it contains), then every QAction / QMenu the window owns.
    void TranslateForm(QWidget* frm);
    // The "Messages" value of sText, or sText itself when missing or empty.
    QString TranslateText(const QString& sText);
};

extern TLocalizer* Localizer;

// The one translation call for every message the program shows.
QString Translate(const QString& text);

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

bool IsRightToLeftLanguage(const QString& language);
// AppPath + language + ".lng", or the install's share/hourvane/ copy when AppPath has none.
QString ShippedLanguageFile(const QString& language);
// Copies shipped "*.lng" files into dataPath + "Languages/" where missing. Returns how many.
int InstallShippedLanguages(const QString& dataPath);
