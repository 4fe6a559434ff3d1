#pragma once
#include <QString>
#include <functional>
#include <optional>

// What the rules say to a person and ask of a person. The rules never show a window themselves:
// the windows install message boxes here, the command line installs its terminal, tests answer
// through the hook.

enum class MsgIcon { Error, Question, Warning, Information, None };

// Button values are the same numbers as Qt's standard buttons, so windows pass them straight on.
namespace Btn {
constexpr int NoButton = 0x00000000;
constexpr int Ok = 0x00000400;
constexpr int Yes = 0x00004000;
constexpr int No = 0x00010000;
constexpr int Abort = 0x00040000;
constexpr int Retry = 0x00080000;
constexpr int Ignore = 0x00100000;
constexpr int Cancel = 0x00400000;
}  // namespace Btn

// What a message box was asked to show.
struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    int buttons = Btn::Ok;
};

// Returns the button "pressed".
using MessageHook = std::function<int(const MessageRequest&)>;
using InputHook = std::function<std::optional<QString>(const QString& caption, const QString& prompt)>;

// Tests answer every question through these; they win over the presenter.
void SetMessageHook(MessageHook hook);
void SetInputHook(InputHook hook);
// The one who really shows the messages: the windows' message boxes or the terminal. Without
// one, messages go to standard error and questions get their safe answer (No, Cancel or Ok).
void SetMessagePresenter(MessageHook presenter);
void SetInputPresenter(std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                                            const QString& initial)> presenter);
// How a terminal command answers: the text on standard error, one line after "hourvane: ", and a
// question its safe answer (No, Cancel or Ok).
int AnswerAtTerminal(const MessageRequest& m);
// Message texts pass through the language file once it is loaded.
void SetPromptTranslator(std::function<QString(const QString&)> translate);

QString CaptionForIcon(MsgIcon icon);
int ShowCaptionedBox(const QString& caption, const QString& text, MsgIcon icon, int buttons = Btn::Ok);
int ShowMessageBox(const QString& text, MsgIcon icon);
int AskConfirmation(const QString& text, int buttons = Btn::Yes | Btn::No);
std::optional<QString> AskText(const QString& caption, const QString& prompt, const QString& initial = {});

// The program's one warning: text in English, translated here.
void Warn(const QString& text);
