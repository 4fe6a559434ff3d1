/*
 * Closes the gap left by a hidden account row: the lower controls move up one AccountRowHeight and
 * the framing box shrinks by the same amount.
 */
#include "clock/MoveControls.h"

#include <QWidget>

#include "app/Messages.h"
#include "settings/Localizer.h"

void MoveControlsUp(int iBelowHeight, QWidget* sp, QWidget* frm)
{
    if (!frm) {
        ShowMessageBox(Translate(QStringLiteral("Form reference not valid.")), MsgIcon::Warning);
        return;
    }
    const auto children = frm->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children)
        if (w != sp && w->y() > iBelowHeight)
            w->move(w->x(), w->y() - AccountRowHeight);
    if (sp) {
        const int h = qMax(0, sp->height() - AccountRowHeight);
        // A fixed-height box ignores resize, so it gets a new fixed height; 100 becomes 60, and
        // anything under 40 becomes 0.
        if (sp->minimumHeight() == sp->maximumHeight())
            sp->setFixedHeight(h);
        else
            sp->resize(sp->width(), h);
    }
}
