#pragma once
#include <QAction>
#include <QDialog>
#include <QList>
#include <QString>
#include <exception>
#include <utility>

#include "base/Prompt.h"

class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;
class QWidget;

// Runs f; an error it throws is shown to the user and gives false.
template <class F>
bool Guarded(F&& f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& ex) {
        ShowMessageBox(QString::fromUtf8(ex.what()), MsgIcon::Warning);
        return false;
    }
}

// Menu entries and menus with the object name tests and the language file use, and the
// accessible name screen readers read (the caption without its accelerator).
QMenu* AddNamedMenu(QMenuBar* bar, const char* name, const char* text);
QMenu* AddNamedMenu(QMenu* menu, const char* name, const char* text);
QAction* AddNamedAction(QMenu* menu, const char* name, const char* text);
// The same entry, running f (a slot of context, or a function living as long as context) when chosen.
template <class R, class F>
QAction* AddNamedAction(QMenu* menu, const char* name, const char* text, const R* context, F&& f)
{
    QAction* a = AddNamedAction(menu, name, text);
    QObject::connect(a, &QAction::triggered, context, std::forward<F>(f));
    return a;
}
// The accessible name for a caption: "&Save" reads "Save".
QString AccessibleCaption(const QString& caption);

// The frame every record and entry window shares. On its first show it is translated, put where
// the user left it and kept on a screen, then FormShow() fills it; every way out (OK, Escape,
// the title bar) asks about unsaved changes and saves the window's place. A window supplies
// what is its own: its fields, HasUnsaved() and Save().
class TRecordWindow : public QDialog {
    Q_OBJECT
public:
    explicit TRecordWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // False keeps the window open: the save question was cancelled or the save failed. A window
    // with a question of its own asks it here instead.
    virtual bool MayClose();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

    // Filled once, on the first show, after translation and placing.
    virtual void FormShow() {}
    virtual bool HasUnsaved() const { return false; }
    // True when saved; false after the window has told the user why not.
    virtual bool Save() { return true; }
    // The window closes: what else of the user's it keeps (column widths), before its place.
    virtual void Closing() {}

    // A window that opens where the desktop puts it (a login, a message) keeps no place.
    void SetPlaceKept(bool kept) { m_placeKept = kept; }
    // A window shown again and again (a login asked until it is right) fills on every show;
    // translation and place stay a first show's work.
    void SetFilledOnEveryShow(bool every) { m_fillEveryShow = every; }
    // Translates at once, for a window that composes texts from translated ones before it shows.
    void TranslateNow();
    // Puts the window where the user left it at once, not on its first show: for a window whose
    // place counts before it shows (placed over its owner first, or asked for it unshown).
    void RestorePlace();

    // Field locking: the edit fields are open while a record is edited, the browse controls
    // (the list, New, Edit, Delete) while none is.
    void SetEditFields(QList<QWidget*> fields) { m_editFields = std::move(fields); }
    void SetBrowseControls(QList<QWidget*> controls) { m_browseControls = std::move(controls); }
    // Boxes that stay readable while browsing (their text can be selected and copied): read-only
    // instead of disabled.
    void SetReadOnlyFields(QList<QLineEdit*> fields) { m_readOnlyFields = std::move(fields); }
    void SetEditing(bool editing);
    bool Editing() const { return m_editing; }

    bool FirstShown() const { return m_shown; }

private:
    bool m_shown = false;
    bool m_translated = false;
    bool m_placed = false;
    bool m_placeKept = true;
    bool m_fillEveryShow = false;
    bool m_editing = false;
    QList<QWidget*> m_editFields;
    QList<QWidget*> m_browseControls;
    QList<QLineEdit*> m_readOnlyFields;
};
