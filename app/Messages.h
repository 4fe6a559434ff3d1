#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;
class QSettings;

enum class MsgIcon { Error, Question, Warning, Information, None };

// What a message box was asked to show; handed to the test hook instead of a real box.
struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// Tests answer message boxes through this hook; it returns the button "pressed".
using MessageHook = std::function<QMessageBox::StandardButton(const MessageRequest&)>;
void SetMessageHook(MessageHook hook);

QString CaptionForIcon(MsgIcon icon);
QMessageBox::StandardButton ShowMessageBox(const QString& text, MsgIcon icon);
QMessageBox::StandardButton ShowCaptionedBox(const QString& caption, const QString& text, MsgIcon icon,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
QMessageBox::StandardButton AskConfirmation(const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);

// Text input box ("Enter Message" and the like); tests answer it through their own hook.
using InputHook = std::function<std::optional<QString>(const QString& caption, const QString& prompt)>;
void SetInputHook(InputHook hook);
std::optional<QString> AskText(const QString& caption, const QString& prompt, const QString& initial = {});
