#pragma once
// The one place where what the keeping did (storage/outcome.h) becomes the box
// the operator sees: one box for one outcome, none when it has nothing to tell.

#include "app_frame/prompt.h"
#include "storage/outcome.h"

// The box an outcome shows: its text, and the title and icon of its tone.
PromptRequest outcome_box(const Outcome& outcome);

// Shows the outcome's box when it tells something; true when it was done.
bool show_outcome(const Outcome& outcome, QWidget* parent = nullptr);

// The wait cursor while the keeping does long work (storage's BusyWhile).
void show_keeping_work();
