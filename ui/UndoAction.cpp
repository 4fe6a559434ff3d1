/*
 * Wires an Undo menu entry to the undo journal. Each time the entry's menu is about to show, the
 * journal sets the entry's caption and enabled state. Triggering the entry runs UndoLastChange,
 * which calls the journal's Undo inside Guarded and turns each outcome into a warning or a true
 * result. The after callback runs only on that true result.
 */
#include "ui/UndoAction.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "base/Prompt.h"
#include "data/store/UndoJournal.h"
#include "settings/Localizer.h"
#include "ui/RecordWindow.h"

bool UndoLastChange()
{
    UndoJournal::Outcome outcome = UndoJournal::Outcome::Nothing;
    // A false from Guarded returns at once, so none of the outcome messages below is shown.
    if (!Guarded([&] { outcome = UndoJournal::Undo(); }))
        return false;
    switch (outcome) {
    case UndoJournal::Outcome::Undone: return true;
    case UndoJournal::Outcome::ChangedElsewhere: ShowMessageBox(UndoJournal::ChangedElsewhereText(), MsgIcon::Warning); break;
    case UndoJournal::Outcome::Nothing: Warn(QStringLiteral("There is no change to a time record to undo.")); break;
    }
    return false;
}

QString UndoCaption()
{
    const QString name = UndoJournal::NextName();
    const QString undo = Translate(QStringLiteral("&Undo"));
    // An empty name from the journal gives the bare translated text; otherwise the name follows
    // after a colon and a space.
    return name.isEmpty() ? undo : undo + QStringLiteral(": ") + name;
}

QAction* AddUndoAction(QWidget* window, QMenu* menu, std::function<void()> after)
{
    auto* a = new QAction(UndoCaption(), window);
    a->setObjectName(QStringLiteral("mnuUndo"));
    a->setShortcut(QKeySequence::Undo);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setData(AccessibleCaption(Translate(QStringLiteral("&Undo"))));
    window->addAction(a);
    if (menu) {
        menu->addAction(a);
        QObject::connect(menu, &QMenu::aboutToShow, a, [a] {
            a->setText(UndoCaption());
            // Caption and enabled state are read fresh on every opening, so changes made since the
            // last opening show up.
            a->setEnabled(UndoJournal::CanUndo());
        });
    }
    QObject::connect(a, &QAction::triggered, window, [after = std::move(after)] {
        if (UndoLastChange() && after)
            after();
    });
    return a;
}
