/*
 * Builds named, translated menu entries and the shared record-window frame, which translates and
 * places itself on its first show and lets a window close only after the unsaved-changes question.
 */
#include "ui/RecordWindow.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>

#include "settings/Config.h"
#include "settings/Localizer.h"
#include "ui/LangForms.h"
#include "ui/SaveQuestion.h"
#include "ui/Shell.h"

QString AccessibleCaption(const QString& caption)
{
    // Doubled ampersands are parked as a placeholder character so that removing single ones keeps
    // them; "&Print && Export..." reads "Print & Export".
    QString text = caption;
    // "&&" is a literal ampersand; a single one marks the accelerator.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text;
}

namespace {
// Wraps the UTF-8 literal and sends it through the translation table.
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

template <class M>
M* Named(M* m, const char* name)
{
    m->setObjectName(QString::fromLatin1(name));
    return m;
}
}  // namespace

QMenu* AddNamedMenu(QMenuBar* bar, const char* name, const char* text)
{
    QMenu* m = Named(bar->addMenu(Tr(text)), name);
    // The menu's action gets the same name, since a menu bar or parent menu holds that action, not
    // the QMenu itself.
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

QMenu* AddNamedMenu(QMenu* menu, const char* name, const char* text)
{
    QMenu* m = Named(menu->addMenu(Tr(text)), name);
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

QAction* AddNamedAction(QMenu* menu, const char* name, const char* text)
{
    QAction* a = Named(menu->addAction(Tr(text)), name);
    // Menu entries read their text; the accessible name is for the tool buttons that show them.
    a->setData(AccessibleCaption(a->text()));
    return a;
}

TRecordWindow::TRecordWindow(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TRecordWindow::TranslateNow()
{
    m_translated = true;
    TranslateOnShow(this);
}

void TRecordWindow::RestorePlace()
{
    m_placed = true;
    RestoreFormPosition(this, Config->DefaultIniFile);
}

void TRecordWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Shows the window system starts itself (spontaneous ones) fill nothing; a window filled on
    // every show repeats FormShow, while translation and placing stay first-show work.
    if (!e->spontaneous() && (!m_shown || m_fillEveryShow)) {
        if (!m_shown) {
            m_shown = true;
            if (!m_translated)
                TranslateNow();
            // Skipped when RestorePlace already ran before the first show.
            if (m_placeKept && !m_placed)
                RestorePlace();
        }
        raise();
        activateWindow();
        FormShow();
    }
    // Runs on every show, spontaneous ones included, so a window coming back always lands on a
    // screen.
    KeepFormOnScreen(this);
}

void TRecordWindow::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Activating the window checks the screens again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        KeepFormOnScreen(this);
}

bool TRecordWindow::MayClose()
{
    // With nothing unsaved this returns true without asking; otherwise Yes returns whatever Save()
    // returns.
    return MayLeaveUnsaved(HasUnsaved(), [this] { return Save(); });
}

void TRecordWindow::done(int r)
{
    // Every way out comes here: OK, Escape and the title bar's close.
    if (!MayClose())
        return;
    // Closing runs before the place is saved and only after closing has been allowed.
    Closing();
    // Only a window that is visible has its geometry stored.
    if (m_placeKept && isVisible())
        SaveFormPosition(this, Config->DefaultIniFile);
    QDialog::done(r);
}

void TRecordWindow::SetEditing(bool editing)
{
    // Edit fields and browse controls are always enabled in opposite states, and read-only boxes
    // follow the edit fields.
    m_editing = editing;
    for (QWidget* w : std::as_const(m_editFields))
        w->setEnabled(editing);
    for (QWidget* w : std::as_const(m_browseControls))
        w->setEnabled(!editing);
    for (QLineEdit* e : std::as_const(m_readOnlyFields))
        e->setReadOnly(!editing);
}
