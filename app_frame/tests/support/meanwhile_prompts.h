#pragma once
// The scripted answerer that lets "the other computer" act while a question
// is open: what meanwhile holds runs once, at the next question, before the
// answer is given.

#include "app_frame/tests/support/test_support.h"

#include <functional>

class MeanwhilePrompts : public ScriptedPrompts {
public:
    PromptAnswer ask(const PromptRequest& request, QWidget* parent) override
    {
        if (meanwhile && request.kind == PromptKind::Question) {
            const auto other = std::move(meanwhile);
            meanwhile = nullptr;
            other();
        }
        return ScriptedPrompts::ask(request, parent);
    }
    std::function<void()> meanwhile;  // what the other computer does while the question is open
};
