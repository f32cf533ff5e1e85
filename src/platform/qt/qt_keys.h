#pragma once
// What a key event of the toolkit is in the browser's terms: the Windows virtual-key number
// and the modifiers, as the key reports of web views carry them.

#include <cstdint>

#include "platform/web_view_events.h"

class QKeyEvent;

namespace talvo_browser::platform::qt {

// 0 for a key the browser has no number for.
std::uint32_t virtual_key_of(int qt_key, std::uint32_t native_scan_code, bool keypad);

// Ctrl, Shift and Alt as held (AltGr is neither Ctrl nor Alt; Meta is ignored).
KeyPress key_press_of(const QKeyEvent& event);

}  // namespace talvo_browser::platform::qt
