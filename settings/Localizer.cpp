/*
 * Connects message translation to the language files. Translate passes text through Localizer's
 * file only once Config and Localizer exist, the language is not English and the registered
 * main-window test reports the window shown. Shipped ".lng" files are looked for in the program
 * folder, then in a share folder beside it. InstallShippedLanguages copies them into the user's
 * data folder.
 */
#include "settings/Localizer.h"

#include "base/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>

#include "base/Prompt.h"
#include "settings/Config.h"
#include "settings/LangFile.h"

TLocalizer* Localizer = nullptr;

namespace {

const QString kMessages = QStringLiteral("Messages");

// Reached through a function: windows register from their own static initialisers.
std::function<bool()>& mainWindowShown()
{
    // A function-local static is built on first use, so a registration from another static
    // initialiser never meets an unconstructed object.
    static std::function<bool()> f;
    return f;
}

bool IsEnglish(const QString& language)
{
    // Compared without case, so "english" also turns translation off.
    return language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList ShippedLanguageFolders()
{
    QStringList dirs;
    const QString app = Config ? Config->AppPath : IncludeTrailingDelimiter(QCoreApplication::applicationDirPath());
    dirs << app;
    // Example: "/usr/bin/" gives "/usr/share/" plus the program's folder, with cleanPath resolving
    // the "..".
    const QString share = QDir::cleanPath(app + QStringLiteral("../share/hourvane")) + QLatin1Char('/');
    // Skipped when both resolve to the same folder, so no folder is searched twice.
    if (share != app)
        dirs << share;
    return dirs;
}

void SetMainWindowTest(std::function<bool()> shown) { mainWindowShown() = std::move(shown); }

// Messages the rules show go through the language file like every other.
static const bool kPromptsTranslated = (SetPromptTranslator(&Translate), true);

QString TLocalizer::TranslateText(const QString& sText)
{
    const auto v = LangFiles::Value(LanguageFile, kMessages, sText);
    // A missing or empty translation returns the English text, which doubles as the key.
    return v && !v->isEmpty() ? *v : sText;
}

QString Translate(const QString& text)
{
    // No test registered counts as the main window not shown yet.
    if (!Config || !Localizer || IsEnglish(Config->Language) || !(mainWindowShown() && mainWindowShown()()))
        return text;
    const QString r = Localizer->TranslateText(text);
    return r.isEmpty() ? text : r;
}

QString ShippedLanguageFile(const QString& language)
{
    const QString name = language + QStringLiteral(".lng");
    const QStringList dirs = ShippedLanguageFolders();
    for (const QString& d : dirs) {
        if (QFileInfo::exists(d + name))
            return d + name;
    }
    // The list always holds AppPath, so first() is valid; the path returned need not exist.
    return dirs.first() + name;
}

bool IsRightToLeftLanguage(const QString& language)
{
    return language.compare(QLatin1String("Arabic"), Qt::CaseInsensitive) == 0 ||
           language.compare(QLatin1String("Hebrew"), Qt::CaseInsensitive) == 0;
}

int InstallShippedLanguages(const QString& dataPath)
{
    const QString target = IncludeTrailingDelimiter(dataPath) + QStringLiteral("Languages/");
    int copied = 0;
    for (const QString& d : ShippedLanguageFolders()) {
        const auto files = QDir(d).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
        for (const QFileInfo& fi : files) {
            // Created only once a file to copy is found, so no empty Languages folder appears; on
            // failure the count so far is returned.
            if (!QDir().mkpath(target))
                return copied;
            // An existing copy is never overwritten, and a name present in both folders is taken
            // from AppPath, which is searched first.
            const QString dest = target + fi.fileName();
            // The copy is the user's to edit, even when the shipped file is read-only.
            if (!QFileInfo::exists(dest) && AtomicFile::Copy(fi.filePath(), dest))
                ++copied;
        }
    }
    return copied;
}
