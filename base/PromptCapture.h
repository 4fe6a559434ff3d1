#pragma once
#include "base/Prompt.h"

// The answer of a question nobody is there to answer: No, Cancel, Abort, Ignore or Ok, the first
// the question offers. Nothing is deleted, replaced or restored on it.
int SafeAnswer(int buttons);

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
