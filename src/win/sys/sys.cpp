/*
 * Thin wrappers turn calls from the rest of the browser into requests to the platform's dialogs,
 * desktop and clock, which callers pass in. Answers come back reduced to plain values such as a
 * bool, an int or a date string. The one piece of state kept between calls is a per-thread table
 * of window flags. Marking a download is the one operation with several steps: it builds the
 * mark's text, then copies its address lines into file attributes.
 */
#include "win/sys/sys.h"

#include <fmt/format.h>

#include <map>

#include "core/downloads/zone.h"
#include "core/log/log.h"

namespace talvo_browser::win {

bool ask_yes_no(platform::Dialogs& dialogs, std::string_view text) {
  return dialogs.message_box({nullptr, "Talvo", std::string(text), platform::MessageButtons::YesNo,
                              platform::MessageIcon::Question, false}) == platform::MessageAnswer::Yes;
}

void show_error(platform::Dialogs& dialogs, std::string_view text) {
  dialogs.message_box(
      {nullptr, "Talvo", std::string(text), platform::MessageButtons::Ok, platform::MessageIcon::Error, false});
}

}  // namespace talvo_browser::win

namespace talvo_browser::win::sys {
namespace {

constexpr std::string_view kTarget = "talvo_browser::win::sys";

}  // namespace

// A negative reading is clamped first, since casting it to unsigned would wrap to a huge time.
std::uint64_t now_unix_ms(const core::Clock& clock) {
  std::int64_t ms = clock.now_ms();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

platform::MessageAnswer message_box(platform::Dialogs& dialogs, std::string_view text, platform::MessageButtons buttons,
                                    platform::MessageIcon icon) {
  return dialogs.message_box({nullptr, "Talvo Browser", std::string(text), buttons, icon, false});
}

bool confirm(platform::Dialogs& dialogs, const platform::Window* owner, std::string_view caption,
             std::string_view text) {
  return dialogs.message_box({owner, std::string(caption), std::string(text), platform::MessageButtons::YesNo,
                              platform::MessageIcon::Warning, true}) == platform::MessageAnswer::Yes;
}

bool swap_window_flag(platform::WindowId window, bool flag) {
  thread_local std::map<platform::WindowId, bool> flags;
  // try_emplace leaves an existing entry alone, so the old flag can still be compared before it is
  // overwritten. For a new window, flags false, false, true return true, false, true.
  auto [it, inserted] = flags.try_emplace(window, flag);
  if (inserted) return true;
  bool changed = it->second != flag;
  it->second = flag;
  return changed;
}

void mark_from_internet(platform::Desktop& desktop, const std::string& path, std::string_view source,
                        std::string_view page) {
  // The attributes carry the address lines of the mark's text.
  std::string text = core::downloads::zone_identifier(source, page);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 2;
    std::string_view name;
    // The number removed is the length of the matched prefix, 8 here and 12 for the referrer, so
    // only the address is stored.
    if (line.starts_with("HostUrl=")) {
      name = "user.xdg.origin.url";
      line.remove_prefix(8);
    } else if (line.starts_with("ReferrerUrl=")) {
      name = "user.xdg.referrer.url";
      line.remove_prefix(12);
    } else {
      continue;
    }
    // The first refusal ends the loop, so one failing file logs a single warning; the caller is
    // not told.
    if (Result<void> done = desktop.set_file_attribute(path, name, line); !done) {
      core::log::warn(kTarget, "không gắn được nhãn tải từ Internet: {}", done.error().chain_form());
      return;
    }
  }
}

void shell_open(platform::Desktop& desktop, const std::string& target) { desktop.open_with_default(target); }

void show_in_folder(platform::Desktop& desktop, const std::string& path) { desktop.show_in_folder(path); }

int foreground_is_ours(platform::Desktop& desktop, std::span<const platform::WindowId> windows) {
  return static_cast<int>(desktop.foreground_among(windows));
}

int foreground_state(platform::Desktop& desktop, platform::WindowId window) {
  return static_cast<int>(desktop.foreground_of(window));
}

// Division drops the remainder: 1999 ms idle gives 1.
std::uint64_t idle_seconds(platform::Desktop& desktop) { return desktop.idle_ms() / 1000; }

std::string local_date(platform::Desktop& desktop, const core::Clock& clock) {
  platform::LocalDate d = desktop.local_date(clock.now_ms());
  // Zero padding makes text order match date order, as in 2025-03-09 before 2025-03-10.
  return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

}  // namespace talvo_browser::win::sys
