#pragma once
// The small system services the rest of the browser calls, over the platform's desktop and
// dialogs, and the two message boxes titled "Talvo".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/window_event.h"

namespace talvo_browser::win {

// The question box titled "Talvo" (Yes/No, question icon): true only for Yes.
bool ask_yes_no(platform::Dialogs& dialogs, std::string_view text);
// The error box titled "Talvo" (OK, error icon).
void show_error(platform::Dialogs& dialogs, std::string_view text);

}  // namespace talvo_browser::win

namespace talvo_browser::win::sys {

// Unix milliseconds; 0 when the clock reads before 1970.
std::uint64_t now_unix_ms(const core::Clock& clock = core::system_clock());

// A box titled "Talvo Browser" with no owner.
platform::MessageAnswer message_box(platform::Dialogs& dialogs, std::string_view text, platform::MessageButtons buttons,
                                    platform::MessageIcon icon);

// A Yes/No warning box owned by the window, No the default: true only for Yes.
bool confirm(platform::Dialogs& dialogs, const platform::Window* owner, std::string_view caption,
             std::string_view text);

// Stores the flag for the window in the calling thread's table; true when it differs from the
// one stored before (a window seen for the first time counts as a change).
bool swap_window_flag(platform::WindowId window, bool flag);

// Records where a saved file came from, as the file manager and other programs read it: the
// file's address in user.xdg.origin.url and its page's in user.xdg.referrer.url, for those
// that are http or https addresses. A filesystem that refuses is logged.
void mark_from_internet(platform::Desktop& desktop, const std::string& path, std::string_view source,
                        std::string_view page);

void shell_open(platform::Desktop& desktop, const std::string& target);
void show_in_folder(platform::Desktop& desktop, const std::string& path);

// 2 when no window has the foreground; 1 when it is ours; else 0.
int foreground_is_ours(platform::Desktop& desktop, std::span<const platform::WindowId> windows);
int foreground_state(platform::Desktop& desktop, platform::WindowId window);

std::uint64_t idle_seconds(platform::Desktop& desktop);

// "{year:04}-{month:02}-{day:02}" of the local date.
std::string local_date(platform::Desktop& desktop, const core::Clock& clock = core::system_clock());

}  // namespace talvo_browser::win::sys
