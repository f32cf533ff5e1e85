#pragma once
// The UI error hook: script text that the start script of every chrome web view carries
// right after its `data-os` statement, run at the start of each document before the page's
// own scripts. It defines `window.__talvoReport(text)`, which posts
// {"cmd":"uiError","message":text} through `window.ipc.postMessage` at most 8 times per
// document, the text cut to its first 900 UTF-16 code units (one fewer when the cut would
// split a surrogate pair), and reports every uncaught error as
// "<message or 'error'> @ <last path segment of the script>:<line>:<column>" and every
// unhandled rejection as "promise: " and the reason's stack, message or the reason itself.
// A report that cannot be posted is dropped; the hook never throws into the page.

#include <string_view>

namespace talvo_browser::core::ipc {

// Begins with ";window.__talvoReport=".
std::string_view ui_error_hook_script();

}  // namespace talvo_browser::core::ipc
