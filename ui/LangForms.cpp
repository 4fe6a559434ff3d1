/*
 * Translates a window's texts from the current language file and switches the program's language.
 * TranslateForm opens the file named by Localizer->LanguageFile, walks the window's controls and
 * menu items, and passes each text through Apply. Apply stores the English original and the last
 * translated value as dynamic properties on each object, so a later language that lacks a key can
 * put English back. TranslateOnShow, TranslateMainWindow and LangExec each set
 * Localizer->LanguageFile before they call TranslateForm, and the entries made by
 * BuildLanguageMenu call LangExec. The main window is kept in g_mainWindow, which the public
 * functions set or which is found by objectName, and MainWindowExists reports it to the test
 * registered at static initialisation.
 */
#include "ui/LangForms.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "settings/Config.h"
#include "settings/LangFile.h"
#include "ui/LangWidgets.h"
#include "settings/Localizer.h"

using namespace LangWidgets;

namespace {

// Section of the language file that holds the window keys; every control and menu lookup reads
// only this section.
const QString kTranslations = QStringLiteral("Translations");

// A QPointer reads as null once the window is destroyed, so MainWindowExists searches again
// instead of trusting a dangling pointer.
QPointer<QWidget> g_mainWindow;

// Compared without letter case, so "english" also leaves the windows untranslated at start-up and
// on show.
bool IsEnglish(const QString& language)
{
    return language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0;
}

// Test given to SetMainWindowTest: true once a main window is known, either stored earlier or
// found among the top-level widgets by objectName "frmMain", which is then cached.
bool MainWindowExists()
{
    if (g_mainWindow)
        return true;
    // Widgets may only be listed from the GUI thread.
    if (!qApp || !qobject_cast<QApplication*>(qApp) || QThread::currentThread() != qApp->thread())
        return false;
    // Only top-level widgets are searched; a "frmMain" placed inside another widget is not found
    // here.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmMain")) {
            g_mainWindow = w;
            return true;
        }
    }
    return false;
}

// A text the language changed keeps its English original beside it, so a language without
// that key (or English itself) shows English again instead of the previous language.
// The original comes back only while the widget still shows what the translation set.
void Apply(QObject* o, const char* kind, const std::optional<QString>& value, const QVariant& current,
           const std::function<void(const QVariant&)>& set, const std::function<QVariant(const QString&)>& convert)
{
    // Property names are built per kind, e.g. "hvEnglishCaption" and "hvShownCaption", so a
    // widget's caption, hint and items keep separate originals.
    const QByteArray enProp = QByteArray("hvEnglish") + kind, shownProp = QByteArray("hvShown") + kind;
    // An empty translation counts as missing, so a line "key=" restores English instead of
    // blanking the text.
    if (value && !value->isEmpty()) {
        const QVariant v = convert(*value);
        // Only the first translation saves the original; switching from French to German must not
        // record the French text as the English one.
        if (!o->property(enProp.constData()).isValid())
            o->setProperty(enProp.constData(), current);
        set(v);
        // Remembering what the translation set lets the restore branch tell whether the program
        // has since put its own text there.
        o->setProperty(shownProp.constData(), v);
        return;
    }
    // Restore path: without a saved original the object was never translated and nothing changes.
    const QVariant en = o->property(enProp.constData());
    // Example: "Open" translated to "Ouvrir" stores English "Open" and shown "Ouvrir"; if the
    // program later set "Loading", shown differs from current and the program's text stays; if
    // "Ouvrir" is still there, "Open" comes back.
    if (en.isValid() && o->property(shownProp.constData()) == current && current != en) {
        set(en);
        o->setProperty(shownProp.constData(), en);
    }
}

// No file gives no value for every key, which Apply treats as a request to restore English.
std::optional<QString> Lookup(const LangFileData* file, const QString& key)
{
    return file ? LangFiles::Value(*file, kTranslations, key) : std::nullopt;
}

// Identity converter for plain texts; items use a splitting converter instead.
QVariant AsText(const QString& s) { return s; }

// Recursive walk: the window and each named control get keys such as "win.control.Hint"; an
// unnamed control gets no keys itself, but its children are still visited.
void TranslateControl(const LangFileData* file, const QString& win, QWidget* w, bool isWindow)
{
    if (isWindow || HasKeyName(w)) {
        const QString prefix = win + QLatin1Char('.') + w->objectName() + QLatin1Char('.');
        if (HasCaption(w, isWindow)) {
            // The window's own caption key is "win.Caption", without repeating the window's name.
            const QString key = isWindow ? win + QLatin1String(".Caption") : prefix + QLatin1String("Caption");
            Apply(w, "Caption", Lookup(file, key), Caption(w, isWindow),
                  [&](const QVariant& v) { SetCaption(w, isWindow, v.toString()); }, AsText);
        }
        // Every named control is looked up for a hint, even one whose tool tip is empty.
        Apply(w, "Hint", Lookup(file, prefix + QLatin1String("Hint")), w->toolTip(),
              [&](const QVariant& v) { SetHint(w, v.toString()); }, AsText);
        const ItemsKind kind = KindOfItems(w);
        if (kind != ItemsKind::None) {
            // Here current is a QStringList, so the shown-value test in Apply compares whole item
            // lists.
            Apply(w, "Items", Lookup(file, prefix + QLatin1String("Items")), Items(w),
                  [&](const QVariant& v) { SetItems(w, v.toStringList()); },
                  [kind](const QString& s) -> QVariant {
                      // List boxes are split by SplitListBoxItems and every other item kind by
                      // SplitDelimitedItems, just as ItemsValue in the template writer quotes list
                      // boxes by their own rule.
                      return kind == ItemsKind::ListBox ? SplitListBoxItems(s) : SplitDelimitedItems(s);
                  });
        }
    }
    // A tag of -1 prunes the whole subtree, because the recursion never enters that child.
    for (QWidget* c : ControlChildren(w)) {
        if (!SkippedByTag(c))
            TranslateControl(file, win, c, false);
    }
}

}  // namespace

// Wherever windows exist, messages wait for the main window before they are translated.
static const bool kMainWindowTest = (SetMainWindowTest(&MainWindowExists), true);

void SetLocalizerMainWindow(QWidget* mainWindow) { g_mainWindow = mainWindow; }

// Reads whatever Localizer->LanguageFile holds, so every caller sets it first.
void TranslateForm(QWidget* frm)
{
    if (!frm)
        return;
    // A missing file is a language with no keys: nothing new, earlier translations undone.
    const auto file = LangFiles::Open(Localizer->LanguageFile);
    // The window's objectName starts every key, so an unnamed window looks up keys beginning with
    // ".".
    const QString win = frm->objectName();
    TranslateControl(file.get(), win, frm, true);
    // Menu captions are keyed flat as "win.item.Caption", not by the menu they sit in.
    for (QObject* item : MenuItems(frm)) {
        Apply(item, "Caption", Lookup(file.get(), win + QLatin1Char('.') + item->objectName() + QLatin1String(".Caption")),
              MenuCaption(item), [&](const QVariant& v) { SetMenuCaption(item, v.toString()); }, AsText);
    }
}

// Other windows stay as designed in English, or when the shipped file for the saved language is
// absent.
void TranslateOnShow(QWidget* frm)
{
    if (!frm || !Config || !Localizer || IsEnglish(Config->Language))
        return;
    // Found through ShippedLanguageFile, a different lookup from Config->LanguageFilePath used by
    // TranslateMainWindow.
    const QString file = ShippedLanguageFile(Config->Language);
    if (!QFileInfo::exists(file))
        return;
    // Set only after the file is known to exist, so a missing file leaves the previous language
    // file in Localizer.
    Localizer->LanguageFile = file;
    TranslateForm(frm);
}

// The main window is registered before the early returns, so MainWindowExists is true in English
// too.
void TranslateMainWindow(QWidget* mainWindow)
{
    SetLocalizerMainWindow(mainWindow);
    if (!mainWindow || !Config || !Localizer || IsEnglish(Config->Language))
        return;
    // A saved right-to-left language must lay out right to left from the start, too.
    if (IsRightToLeftLanguage(Config->Language))
        QApplication::setLayoutDirection(Qt::RightToLeft);
    // LanguageFile changes even when the saved path does not exist; the window then keeps its
    // designed texts.
    Localizer->LanguageFile = Config->LanguageFilePath();
    if (QFileInfo::exists(Localizer->LanguageFile))
        TranslateForm(mainWindow);
}

// Removing every '&' turns a menu text such as "&Deutsch" into the file name "Deutsch.lng" under
// DataPath + "Languages/"; the file is not checked for existence before TranslateForm.
void LangExec(QWidget* mainWindow, const QString& entryText)
{
    if (!Config || !Localizer)
        return;
    SetLocalizerMainWindow(mainWindow);
    QString name = entryText;
    name.remove(QLatin1Char('&'));
    Localizer->LanguageFile = Config->DataPath + QStringLiteral("Languages/") + name + QStringLiteral(".lng");
    TranslateForm(mainWindow);
    // Set after translating; a left-to-right language resets the direction, undoing an earlier
    // right-to-left choice.
    QApplication::setLayoutDirection(IsRightToLeftLanguage(name) ? Qt::RightToLeft : Qt::LeftToRight);
    Config->Language = name;
    Config->SaveMachineSettings();
}

// Folders are scanned in the order ShippedLanguageFolders gives; within a folder names sort
// without letter case, and a name already seen, in any case, is skipped, so "German.lng" in two
// folders makes one entry.
int BuildLanguageMenu(QMenu* menu, QWidget* mainWindow)
{
    if (!menu)
        return 0;
    SetLocalizerMainWindow(mainWindow);
    QStringList names;
    for (const QString& d : ShippedLanguageFolders()) {
        const auto files = QDir(d).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& fi : files) {
            const QString n = fi.completeBaseName();
            if (!names.contains(n, Qt::CaseInsensitive))
                names << n;
        }
    }
    // A QPointer, so an entry triggered after the main window is gone passes null instead of a
    // dangling pointer.
    QPointer<QWidget> target = mainWindow;
    for (const QString& n : names) {
        QAction* a = menu->addAction(n);
        // The actions get no objectName, so MenuItems never collects them and no translation can
        // change the text that names the file.
        QObject::connect(a, &QAction::triggered, menu, [a, target] { LangExec(target, a->text()); });
    }
    return static_cast<int>(names.size());
}
