/*
 * Turns an outcome into a message-box request and shows it when it has something to tell, and
 * installs the busy sign that holds a wait cursor while the keeping works.
 */
#include "app_frame/outcome_box.h"

#include "app_frame/wait_cursor.h"

#include <memory>

PromptRequest outcome_box(const Outcome& outcome)
{
    PromptRequest request;
    request.kind = PromptKind::Message;
    request.text = outcome.text;
    request.title = outcome.title;
    switch (outcome.tone) {
    case OutcomeTone::Plain: request.icon = PromptIcon::None; break;
    case OutcomeTone::Information: request.icon = PromptIcon::Information; break;
    case OutcomeTone::Warning: request.icon = PromptIcon::Warning; break;
    }
    return request;
}

bool show_outcome(const Outcome& outcome, QWidget* parent)
{
    // An outcome with nothing to tell shows no box, but its done() is still returned.
    if (outcome.tells()) {
        const PromptRequest box = outcome_box(outcome);
        show_message(box.text, box.title, box.icon, parent);
    }
    return outcome.done();
}

void show_keeping_work()
{
    set_busy_sign([](bool busy) {
        // The one cursor is shared by every call; a second busy call keeps it, and any not-busy
        // call drops it.
        static std::unique_ptr<WaitCursor> cursor;
        if (busy && !cursor)
            cursor = std::make_unique<WaitCursor>();
        else if (!busy)
            cursor.reset();
    });
}
