#pragma once
// The browser engine's own codes, read into the numbers the core works with: the engine's
// network error list and download interrupt reasons. Plain numbers, so the tests check them
// without starting an engine.

#include "platform/web_view_events.h"

namespace talvo_browser::platform {

// A network error of the engine (0 for none, negative otherwise) as a web error status.
WebErrorStatus web_error_status_from_net_error(int net_error);

// A download interrupt reason of the engine.
DownloadInterruptReason download_reason_from_engine(int reason);

}  // namespace talvo_browser::platform
