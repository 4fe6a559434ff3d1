/*
 * Routes every message box and text prompt through an optional process-wide hook, and shows a Qt
 * dialog parented to the active window only when no hook is set.
 */
#include "app/Messages.h"

#include <QApplication>
#include <QInputDialog>

#include "settings/Localizer.h"

namespace {
// A function-local static exists on first use, whatever order other statics start in.
MessageHook& hook()
{
    static MessageHook h;
    return h;
}
InputHook& inputHook()
{
    static InputHook h;
    return h;
}
}  // namespace

// An empty function removes the hook, so dialogs show again.
void SetMessageHook(MessageHook h) { hook() = std::move(h); }
void SetInputHook(InputHook h) { inputHook() = std::move(h); }

QString CaptionForIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error: return Translate(QStringLiteral("Stop"));
    case MsgIcon::Question: return Translate(QStringLiteral("Question"));
    case MsgIcon::Warning: return Translate(QStringLiteral("Warning"));
    case MsgIcon::Information: return Translate(QStringLiteral("Information"));
    case MsgIcon::None: break;
    }
    // Boxes without an icon are captioned with the program's name.
    return QStringLiteral("Hourvane");
}

QMessageBox::StandardButton ShowCaptionedBox(const QString& caption, const QString& text, MsgIcon icon,
                                             QMessageBox::StandardButtons buttons)
{
    MessageRequest req{caption, text, icon, buttons};
    // The hook gets the whole request, its answer is returned as given, and no dialog is built.
    if (hook())
        return hook()(req);
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::Error: qicon = QMessageBox::Critical; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    case MsgIcon::None: break;
    }
    QMessageBox box(qicon, caption, text, buttons, QApplication::activeWindow());
    // exec returns the standard button that was clicked.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton ShowMessageBox(const QString& text, MsgIcon icon)
{
    return ShowCaptionedBox(CaptionForIcon(icon), text, icon, QMessageBox::Ok);
}

QMessageBox::StandardButton AskConfirmation(const QString& text, QMessageBox::StandardButtons buttons)
{
    return ShowCaptionedBox(Translate(QStringLiteral("Confirmation")), text, MsgIcon::Question, buttons);
}

std::optional<QString> AskText(const QString& caption, const QString& prompt, const QString& initial)
{
    // The input hook gets only the caption and prompt, not the initial text.
    if (inputHook())
        return inputHook()(caption, prompt);
    bool ok = false;
    QString s = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, initial, &ok);
    // Cancel gives nullopt, which keeps it apart from accepted empty text.
    if (!ok)
        return std::nullopt;
    return s;
}
