// What the C++ side of the page calls in JavaScript (library.js): the worker
// script passes each call on to the page's main thread.
#pragma once
#include <cstddef>

extern "C" {
// Shows the dialog described by the JSON text (or redraws it) and waits until
// the user acts; writes the action into out: a key name as keys.h reads it, or
// "Click:N" for a click on the N-th control. The C++ stack is suspended
// meanwhile (asyncify), so the worker keeps serving the page's messages.
void page_dialog_event(const char* stateJson, char* out, std::size_t size);
// The window is gone (its dialog ended).
void page_dialog_closed(int window);
// Bytes of the output, in order.
void page_output(const char* data, std::size_t size);
// Position and size of the input in bytes, references delivered so far.
void page_progress(double position, double size, int references);
// One input's outcome, as JSON.
void page_summary(const char* summaryJson);
// The filter stopped the run: the process would end here with the code.
void page_stopped(int code);
}
