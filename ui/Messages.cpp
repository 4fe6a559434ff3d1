/*
 * Connects the prompt layer to Qt widgets: messages become modal QMessageBox dialogs and text
 * questions a QInputDialog line edit, both centred over whichever window is active when they are
 * asked.
 */
#include "ui/Messages.h"

#include <QApplication>
#include <QInputDialog>

void InstallMessageBoxes()
{
    SetMessagePresenter([](const MessageRequest& req) -> int {
        QMessageBox::Icon qicon = QMessageBox::NoIcon;
        switch (req.icon) {
        case MsgIcon::Error: qicon = QMessageBox::Critical; break;
        case MsgIcon::Question: qicon = QMessageBox::Question; break;
        case MsgIcon::Warning: qicon = QMessageBox::Warning; break;
        case MsgIcon::Information: qicon = QMessageBox::Information; break;
        case MsgIcon::None: break;
        }
        // The request's button flags are handed over as QMessageBox standard buttons, and exec()
        // returns the standard button clicked, which callers compare against.
        QMessageBox box(qicon, req.caption, req.text, QMessageBox::StandardButtons(req.buttons),
                        QApplication::activeWindow());
        return box.exec();
    });
    SetInputPresenter([](const QString& caption, const QString& prompt, const QString& initial)
                          -> std::optional<QString> {
        bool ok = false;
        QString s = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal,
                                          initial, &ok);
        // Cancel or closing the dialog gives nullopt, so an accepted empty entry stays distinct
        // from a refusal.
        if (!ok)
            return std::nullopt;
        return s;
    });
}
