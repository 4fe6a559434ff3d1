/*
 * Maps the few widget kinds that a language file can change onto read and write functions, so
 * translation and the template writer see the same texts. A caption is a window title, a button,
 * label or group-box text, a dock title, or the tab text of a page inside a QTabWidget. Items are
 * combo-box entries, list-widget entries or the radio buttons placed directly inside a group box.
 * The walk helpers decide which child widgets belong to a window, which are skipped by tag, and
 * which QAction and QMenu objects count as its menu items.
 */
#include "ui/LangWidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace LangWidgets {

namespace {

// A tab page's parent is the tab widget's internal QStackedWidget, so the owner sits two levels
// up; indexOf confirms that the page really is a tab, which rules out stacked widgets inside other
// containers.
QTabWidget* TabOwner(const QWidget* page, int* index)
{
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return nullptr;
    *index = tabs->indexOf(const_cast<QWidget*>(page));
    return *index >= 0 ? tabs : nullptr;
}

QList<QRadioButton*> RadioButtons(const QWidget* group)
{
    // Only direct children count, in child order; radio buttons inside a further child widget of
    // the group are not its items.
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// Recurses through every child object, named or not, so an unnamed QMenu is not collected itself
// but its named actions still are.
void Collect(const QObject* o, QList<QObject*>& out)
{
    for (QObject* c : o->children()) {
        if ((qobject_cast<QAction*>(c) || qobject_cast<QMenu*>(c)) && HasKeyName(c))
            out << c;
        Collect(c, out);
    }
}

}  // namespace

// An unset property is not a skip; any value that converts to -1, including the text "-1", is.
bool SkippedByTag(const QObject* o)
{
    const QVariant tag = o->property("tag");
    return tag.isValid() && tag.toInt() == -1;
}

// Names starting with "qt_" belong to widgets that Qt makes for itself inside its own controls.
bool HasKeyName(const QObject* o)
{
    const QString n = o->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

// Only one level: non-widget objects and widgets that are windows are left out, and deeper levels
// come from the caller's recursion.
QList<QWidget*> ControlChildren(const QWidget* w)
{
    QList<QWidget*> out;
    for (QObject* c : w->children()) {
        auto* cw = qobject_cast<QWidget*>(c);
        if (cw && !cw->isWindow())
            out << cw;
    }
    return out;
}

// isWindow wins first, so a window is always captioned; for other widgets the tab index found by
// TabOwner is not needed here.
bool HasCaption(const QWidget* w, bool isWindow)
{
    int tab = -1;
    return isWindow || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QGroupBox*>(w) || qobject_cast<const QDockWidget*>(w) || TabOwner(w, &tab);
}

// For a tool button with a default action the text is read from the button itself, while
// SetCaption writes it through the action's icon text.
QString Caption(const QWidget* w, bool isWindow)
{
    if (isWindow)
        return w->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (qobject_cast<const QDockWidget*>(w))
        return w->windowTitle();
    int tab = -1;
    if (QTabWidget* t = TabOwner(w, &tab))
        return t->tabText(tab);
    return {};
}

// A tool bar's button takes its words from its action again whenever the action changes (enabled,
// checked), so a translation goes to the action.
static QAction* ButtonAction(QWidget* w)
{
    auto* b = qobject_cast<QToolButton*>(w);
    return b ? b->defaultAction() : nullptr;
}

// A hint on a tool bar button goes to its action, for the same reason as its caption.
void SetHint(QWidget* w, const QString& text)
{
    if (QAction* a = ButtonAction(w))
        a->setToolTip(text);
    else
        w->setToolTip(text);
}

// The action test comes before QAbstractButton because QToolButton is itself a QAbstractButton.
void SetCaption(QWidget* w, bool isWindow, const QString& text)
{
    int tab = -1;
    if (isWindow || qobject_cast<QDockWidget*>(w))
        w->setWindowTitle(text);
    else if (QAction* a = ButtonAction(w))
        a->setIconText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (QTabWidget* t = TabOwner(w, &tab))
        t->setTabText(tab, text);
}

// A group box counts only while it directly holds at least one radio button; otherwise it has a
// caption but no items.
ItemsKind KindOfItems(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w))
        return ItemsKind::DropDown;
    if (qobject_cast<const QListWidget*>(w))
        return ItemsKind::ListBox;
    if (qobject_cast<const QGroupBox*>(w) && !RadioButtons(w).isEmpty())
        return ItemsKind::RadioGroup;
    return ItemsKind::None;
}

QStringList Items(const QWidget* w)
{
    QStringList out;
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    } else if (auto* l = qobject_cast<const QListWidget*>(w)) {
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
    } else if (KindOfItems(w) == ItemsKind::RadioGroup) {
        for (auto* r : RadioButtons(w))
            out << r->text();
    }
    return out;
}

// With three entries and two texts, the third entry is removed; with four texts, one entry is
// added.
void SetItems(QWidget* w, const QStringList& items)
{
    // Item data and the selection survive; only the texts change. No change signals: the
    // program's handlers must not run for a translation.
    const QSignalBlocker block(w);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < items.size(); ++i) {
            if (i < c->count())
                c->setItemText(i, items[i]);
            else
                c->addItem(items[i]);
        }
        while (c->count() > items.size())
            c->removeItem(c->count() - 1);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < items.size(); ++i) {
            if (i < l->count())
                l->item(i)->setText(items[i]);
            else
                l->addItem(items[i]);
        }
        // takeItem hands the item back to the caller, so it is deleted here.
        while (l->count() > items.size())
            delete l->takeItem(l->count() - 1);
    } else if (KindOfItems(w) == ItemsKind::RadioGroup) {
        // The buttons are the group's items; extra texts have no button to go to.
        const auto buttons = RadioButtons(w);
        // Surplus buttons keep their texts when the list is shorter than the group.
        for (int i = 0; i < buttons.size() && i < items.size(); ++i)
            buttons[i]->setText(items[i]);
    }
}

QList<QObject*> MenuItems(const QWidget* frm)
{
    QList<QObject*> out;
    Collect(frm, out);
    return out;
}

QString MenuCaption(const QObject* o)
{
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->text();
    if (auto* m = qobject_cast<const QMenu*>(o))
        return m->title();
    return {};
}

void SetMenuCaption(QObject* o, const QString& text)
{
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
}

}  // namespace LangWidgets
