/*
 * Builds the English language-file template from the program's own windows and message texts.
 * Windows register a factory by name in Registry; LanguageTemplateText creates each registered
 * window in name order and collects its keys with WindowTranslationKeys, which uses the same
 * LangWidgets walk and key names as translation. Every message from TranslatableMessages is then
 * added as a key that maps to itself. Keys are kept only once, compared without letter case, and
 * texts that cannot sit on one INI line are left out. WriteLanguageTemplate encodes the text as
 * UTF-8 with a byte-order mark and writes it through AtomicFile.
 */
#include "ui/LangTemplate.h"

#include "base/AtomicFile.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <memory>

#include "settings/Tips.h"
#include "ui/LangWidgets.h"

// Generated at build time from the sources (cmake/ScanMessages.cmake).
const char* const* HvTranslatableMessageTable(int* count);

using namespace LangWidgets;

namespace {

// A function-local static is built on first use, so registrations made by other files' static
// initialisers find it ready in any order; QMap keeps the names sorted, which fixes the window
// order in the template.
QMap<QString, TranslatableWindowFactory>& Registry()
{
    static QMap<QString, TranslatableWindowFactory> r;
    return r;
}

// One line of an INI file can hold neither line breaks nor a key with "=".
bool StorableValue(const QString& v) { return !v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r')); }

// A key is also refused for a leading or trailing blank, an '=' anywhere, or a first character
// ';', '#' or '[', which an INI reader takes as a comment or section; "# of files" is dropped.
bool StorableKey(const QString& k)
{
    if (k.isEmpty() || !StorableValue(k) || k.contains(QLatin1Char('=')) || k.trimmed() != k)
        return false;
    const QChar c = k.front();
    return c != QLatin1Char(';') && c != QLatin1Char('#') && c != QLatin1Char('[');
}

// Inner quotes are doubled: a"b becomes "a""b".
QString Quoted(const QString& item)
{
    QString q = item;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Two quoting rules. For a list box, one item with ';' or '"' quotes every item. Other kinds quote
// each item alone when it is empty or has a character up to space, ';' or '"'; a drop-down {Red,
// Dark blue, ""} gives Red;"Dark blue";"".
QString ItemsValue(ItemsKind kind, const QStringList& items)
{
    QStringList parts;
    bool quoteAll = false;
    if (kind == ItemsKind::ListBox) {
        for (const QString& i : items)
            quoteAll = quoteAll || i.contains(QLatin1Char(';')) || i.contains(QLatin1Char('"'));
    }
    for (const QString& i : items) {
        bool quote = quoteAll;
        if (kind != ItemsKind::ListBox) {
            quote = i.isEmpty();
            for (QChar c : i)
                quote = quote || c.unicode() <= 32 || c == QLatin1Char(';') || c == QLatin1Char('"');
        }
        parts << (quote ? Quoted(i) : i);
    }
    return parts.join(QLatin1Char(';'));
}

// Mirrors TranslateControl's walk and key names, so the template lists the keys that translation
// looks up; empty values and values with line breaks are left out.
void AddControlKeys(const QString& win, QWidget* w, bool isWindow, QList<QPair<QString, QString>>& out)
{
    auto add = [&out](const QString& key, const QString& value) {
        if (!value.isEmpty() && StorableValue(value))
            out.append({key, value});
    };
    if (isWindow || HasKeyName(w)) {
        const QString prefix = win + QLatin1Char('.') + w->objectName() + QLatin1Char('.');
        if (HasCaption(w, isWindow))
            add(isWindow ? win + QLatin1String(".Caption") : prefix + QLatin1String("Caption"), Caption(w, isWindow));
        add(prefix + QLatin1String("Hint"), w->toolTip());
        const ItemsKind kind = KindOfItems(w);
        if (kind != ItemsKind::None && !Items(w).isEmpty())
            add(prefix + QLatin1String("Items"), ItemsValue(kind, Items(w)));
    }
    for (QWidget* c : ControlChildren(w)) {
        if (!SkippedByTag(c))
            AddControlKeys(win, c, false, out);
    }
}

}  // namespace

// A second registration under the same name replaces the first; returning true lets a static bool
// hold the call.
bool RegisterTranslatableWindow(const QString& name, TranslatableWindowFactory factory)
{
    Registry().insert(name, std::move(factory));
    return true;
}

QStringList RegisteredTranslatableWindows() { return Registry().keys(); }

QWidget* MakeTranslatableWindow(const QString& name)
{
    const auto it = Registry().constFind(name);
    // The caller receives the new widget; LanguageTemplateText deletes its own through a
    // unique_ptr.
    return it == Registry().cend() ? nullptr : it.value()();
}

QStringList TranslatableMessages()
{
    int n = 0;
    // The build-time table reports its length through n, and the loop reads exactly n entries.
    const char* const* table = HvTranslatableMessageTable(&n);
    QStringList all;
    for (int i = 0; i < n; ++i)
        all << QString::fromUtf8(table[i]);
    // The tips window's tips come from a shipped file and are translated as messages.
    all << ShippedTips();
    QStringList out;
    QSet<QString> seen;  // keys compare without letter case
    for (const QString& m : all) {
        // The first spelling wins: "Cancel" followed by "cancel" keeps "Cancel", and only keys
        // that pass StorableKey are recorded.
        const QString folded = m.toCaseFolded();
        if (StorableKey(m) && !seen.contains(folded)) {
            seen.insert(folded);
            out << m;
        }
    }
    return out;
}

// Same key shape as TranslateForm: controls by walk, then menu items as "win.item.Caption".
QList<QPair<QString, QString>> WindowTranslationKeys(QWidget* frm)
{
    QList<QPair<QString, QString>> out;
    if (!frm)
        return out;
    const QString win = frm->objectName();
    AddControlKeys(win, frm, true, out);
    for (QObject* item : MenuItems(frm)) {
        const QString text = MenuCaption(item);
        if (!text.isEmpty() && StorableValue(text))
            out.append({win + QLatin1Char('.') + item->objectName() + QLatin1String(".Caption"), text});
    }
    return out;
}

QString LanguageTemplateText()
{
    QString out = QStringLiteral("[Translations]\n");
    QSet<QString> seen;
    // A factory that throws is reported on stderr with the window's name and skipped; the other
    // windows still go into the template.
    for (auto it = Registry().cbegin(); it != Registry().cend(); ++it) {
        std::unique_ptr<QWidget> w;
        try {
            w.reset(it.value()());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(it.key()), e.what());
        }
        if (!w)
            continue;
        // An unnamed window takes its registered name, so its keys do not begin with ".".
        if (w->objectName().isEmpty())
            w->setObjectName(it.key());
        for (const auto& [key, value] : WindowTranslationKeys(w.get())) {
            // A key already written by an earlier window keeps the earlier window's value.
            if (seen.contains(key.toCaseFolded()))
                continue;
            seen.insert(key.toCaseFolded());
            out += key + QLatin1Char('=') + value + QLatin1Char('\n');
        }
    }
    // Each message's value equals its key, so a translator replaces only the right-hand side.
    out += QStringLiteral("\n[Messages]\n");
    for (const QString& m : TranslatableMessages())
        out += m + QLatin1Char('=') + m + QLatin1Char('\n');
    return out;
}

int WriteLanguageTemplate(const QString& path)
{
    // The three bytes are the UTF-8 byte-order mark, placed before the encoded text.
    const QByteArray data = QByteArray("\xEF\xBB\xBF") + LanguageTemplateText().toUtf8();
    if (const auto r = AtomicFile::Write(path, data); !r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    return 0;
}
