// The JavaScript side of page_imports.h. Each call goes to a handler that the
// worker script puts on the module object (Module.page).
//
// A dialog waits for the user in one of two ways, one per build: the asyncify
// build suspends the C++ stack and resumes it when the page's answer arrives
// as a message (this works everywhere, also in a page opened from a folder);
// the other blocks the worker on a shared buffer that the page writes the
// answer into (Atomics.wait), which needs a cross-origin isolated page but
// leaves the code without asyncify's instrumentation.
mergeInto(LibraryManager.library, {
#if ASYNCIFY
  page_dialog_event__deps: ['$Asyncify'],
  page_dialog_event: function (state, out, size) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.dialogEvent(UTF8ToString(state), function (action) {
        stringToUTF8(action, out, size);
        wakeUp(0);
      });
    });
  },
#else
  page_dialog_event: function (state, out, size) {
    stringToUTF8(Module.page.dialogEvent(UTF8ToString(state), null), out, size);
  },
#endif
  page_dialog_closed: function (windowNumber) {
    Module.page.dialogClosed(windowNumber);
  },
  page_output: function (data, size) {
    Module.page.output(HEAPU8.subarray(data, data + size));
  },
  page_progress: function (position, size, references) {
    Module.page.progress(position, size, references);
  },
  page_summary: function (summary) {
    Module.page.summary(JSON.parse(UTF8ToString(summary)));
  },
  page_stopped: function (code) {
    Module.page.stopped(code);
  },
});
