/*
 * Routes every message box and text question through replaceable handlers kept in function-local
 * statics. A capture is tried first, then a test hook, then the installed presenter, and last
 * standard error with the safe answer. A handler set to an empty function drops out of that order.
 * ScopedPromptCapture saves the capture in force and restores it when it dies, so captures must
 * end in the reverse order they began.
 */
#include "base/Prompt.h"
#include "base/PromptCapture.h"

#include <cstdio>

namespace {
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
MessageHook& capture()
{
    static MessageHook h;
    return h;
}
MessageHook& presenter()
{
    static MessageHook h;
    return h;
}
std::function<std::optional<QString>(const QString&, const QString&, const QString&)>& inputPresenter()
{
    static std::function<std::optional<QString>(const QString&, const QString&, const QString&)> h;
    return h;
}
std::function<QString(const QString&)>& translator()
{
    static std::function<QString(const QString&)> t;
    return t;
}
// Without a translator the English text is returned unchanged.
QString Tr(const QString& s) { return translator() ? translator()(s) : s; }
}  // namespace

// Scans in a fixed order and returns the first offered button, so Yes|No gives No and Ok|Cancel
// gives Cancel; a mask with none of the five, such as Yes|Retry, gives Ok.
int SafeAnswer(int buttons)
{
    for (int b : {Btn::No, Btn::Cancel, Btn::Abort, Btn::Ignore, Btn::Ok})
        if (buttons & b)
            return b;
    return Btn::Ok;
}

// Moves the capture in force into m_previous before installing the new hook; the destructor moves
// it back, which makes nested captures unwind in order.
ScopedPromptCapture::ScopedPromptCapture(MessageHook hook) : m_previous(std::move(capture()))
{
    capture() = std::move(hook);
}

ScopedPromptCapture::~ScopedPromptCapture() { capture() = std::move(m_previous); }

void SetMessageHook(MessageHook h) { hook() = std::move(h); }
void SetInputHook(InputHook h) { inputHook() = std::move(h); }
void SetMessagePresenter(MessageHook p) { presenter() = std::move(p); }
void SetInputPresenter(std::function<std::optional<QString>(const QString&, const QString&, const QString&)> p)
{
    inputPresenter() = std::move(p);
}
void SetPromptTranslator(std::function<QString(const QString&)> t) { translator() = std::move(t); }

QString CaptionForIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error: return Tr(QStringLiteral("Stop"));
    case MsgIcon::Question: return Tr(QStringLiteral("Question"));
    case MsgIcon::Warning: return Tr(QStringLiteral("Warning"));
    case MsgIcon::Information: return Tr(QStringLiteral("Information"));
    case MsgIcon::None: break;
    }
    return QStringLiteral("Hourvane");
}

int ShowCaptionedBox(const QString& caption, const QString& text, MsgIcon icon, int buttons)
{
    MessageRequest req{caption, text, icon, buttons};
    // A capture wins even over a test hook, so a command collecting messages inside a test still
    // sees them.
    if (capture())
        return capture()(req);
    if (hook())
        return hook()(req);
    if (presenter())
        return presenter()(req);
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    return SafeAnswer(buttons);
}

int ShowMessageBox(const QString& text, MsgIcon icon)
{
    return ShowCaptionedBox(CaptionForIcon(icon), text, icon, Btn::Ok);
}

int AskConfirmation(const QString& text, int buttons)
{
    return ShowCaptionedBox(Tr(QStringLiteral("Confirmation")), text, MsgIcon::Question, buttons);
}

// An active capture answers no text question even when a test hook is set, and the test hook is
// never given the initial text.
std::optional<QString> AskText(const QString& caption, const QString& prompt, const QString& initial)
{
    if (capture())
        return std::nullopt;
    if (inputHook())
        return inputHook()(caption, prompt);
    if (inputPresenter())
        return inputPresenter()(caption, prompt, initial);
    return std::nullopt;
}

void Warn(const QString& text) { ShowMessageBox(Tr(text), MsgIcon::Warning); }

// Newlines become spaces so each message stays on one line; only No, Cancel and Ok are looked for,
// so Abort|Retry|Ignore answers Ok.
int AnswerAtTerminal(const MessageRequest& m)
{
    const QString line = QStringLiteral("hourvane: ") + QString(m.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    for (int b : {Btn::No, Btn::Cancel, Btn::Ok})
        if (m.buttons & b)
            return b;
    return Btn::Ok;
}
