#include "platform/qt/qt_keys.h"

#include <QKeyEvent>

namespace talvo_browser::platform::qt {
namespace {

// X key codes of the number row (1 … 9, 0) and of the comma key.
constexpr std::uint32_t kFirstRowCode = 10;
constexpr std::uint32_t kLastRowCode = 19;
constexpr std::uint32_t kCommaCode = 59;
constexpr std::uint32_t kVkComma = 188;

// Without a key code the shifted symbols of the US layout tell which key of the row it was.
std::uint32_t shifted_symbol(int key) {
  switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Less: return kVkComma;
    default: return 0;
  }
}

}  // namespace

std::uint32_t virtual_key_of(int key, std::uint32_t scan_code, bool keypad) {
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + static_cast<std::uint32_t>(key - Qt::Key_0);
  // The number row and the comma are known by position, whatever Shift and the layout make
  // of them, as Windows numbers them.
  if (scan_code >= kFirstRowCode && scan_code <= kLastRowCode) {
    return scan_code == kLastRowCode ? '0' : '1' + (scan_code - kFirstRowCode);
  }
  if (scan_code == kCommaCode) return kVkComma;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + static_cast<std::uint32_t>(key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + static_cast<std::uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Left: return 37;
    case Qt::Key_Right: return 39;
    case Qt::Key_Back: return 166;
    case Qt::Key_Forward: return 167;
    case Qt::Key_Refresh: return 168;
    case Qt::Key_Comma: return kVkComma;
    default: break;
  }
  if (scan_code == 0) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + static_cast<std::uint32_t>(key - Qt::Key_0);
    return shifted_symbol(key);
  }
  return 0;
}

KeyPress key_press_of(const QKeyEvent& event) {
  const Qt::KeyboardModifiers m = event.modifiers();
  const bool alt_gr = m.testFlag(Qt::GroupSwitchModifier);
  KeyPress press;
  press.key = virtual_key_of(event.key(), event.nativeScanCode(), m.testFlag(Qt::KeypadModifier));
  press.ctrl = !alt_gr && m.testFlag(Qt::ControlModifier);
  press.shift = m.testFlag(Qt::ShiftModifier);
  press.alt = !alt_gr && m.testFlag(Qt::AltModifier);
  press.repeat = event.isAutoRepeat();
  return press;
}

}  // namespace talvo_browser::platform::qt
