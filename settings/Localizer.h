#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Translates messages by their English text from ".lng" files. A language file is read again
// only when its size or modification time changes. Windows are translated by LangForms.
class TLocalizer {
public:
    QString LanguageFile;

    // The "Messages" value of sText, or sText itself when missing or empty.
    QString TranslateText(const QString& sText);
};

extern TLocalizer* Localizer;

// The one translation call for every message the program shows.
QString Translate(const QString& text);
// Messages are translated only once the main window exists; the windows say how to tell.
void SetMainWindowTest(std::function<bool()> shown);

bool IsRightToLeftLanguage(const QString& language);
// The folders shipped language files are looked for in: AppPath, then the install's share/hourvane/.
QStringList ShippedLanguageFolders();
// AppPath + language + ".lng", or the install's share/hourvane/ copy when AppPath has none.
QString ShippedLanguageFile(const QString& language);
// Copies shipped "*.lng" files into dataPath + "Languages/" where missing. Returns how many.
int InstallShippedLanguages(const QString& dataPath);
