#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// What the language files can change on a widget, shared by translation and the template writer.
namespace LangWidgets {

enum class ItemsKind { None, DropDown, ListBox, RadioGroup };

// The window is skipped by nobody; any other widget whose property "tag" is -1 is left alone
// together with everything it contains.
bool SkippedByTag(const QObject* o);
// A name a language file can use: set, and not one of Qt's internal "qt_" children.
bool HasKeyName(const QObject* o);
// Child widgets translated with w: not separate windows (dialogs and pop-up menus).
QList<QWidget*> ControlChildren(const QWidget* w);

bool HasCaption(const QWidget* w, bool isWindow);
QString Caption(const QWidget* w, bool isWindow);
void SetCaption(QWidget* w, bool isWindow, const QString& text);
void SetHint(QWidget* w, const QString& text);

ItemsKind KindOfItems(const QWidget* w);
QStringList Items(const QWidget* w);
void SetItems(QWidget* w, const QStringList& items);

// QActions and QMenus owned by the window, depth first.
QList<QObject*> MenuItems(const QWidget* frm);
QString MenuCaption(const QObject* o);
void SetMenuCaption(QObject* o, const QString& text);

}  // namespace LangWidgets
