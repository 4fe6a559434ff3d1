#pragma once
#include "base/Prompt.h"

// While one lives, every message and question goes to its hook ahead of any test hook or
// presenter, and questions for text get no answer. A command from the terminal uses it to
// collect what the rules say, also inside the running window, which keeps its own boxes for
// everything else. Nested captures stack.
class ScopedPromptCapture {
public:
    explicit ScopedPromptCapture(MessageHook hook);
    ~ScopedPromptCapture();
    ScopedPromptCapture(const ScopedPromptCapture&) = delete;
    ScopedPromptCapture& operator=(const ScopedPromptCapture&) = delete;

private:
    MessageHook m_previous;
};
