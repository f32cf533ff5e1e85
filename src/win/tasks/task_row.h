#pragma once
// The rows of the task manager page's tab list.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/value.h"

namespace talvo_browser::win::tasks {

// One open tab as the task report lists it; the report builder fills it from the tab.
struct TaskTab {
  std::string title;
  std::string host;                    // "Talvo" for an internal page, "" when none
  std::optional<std::string> favicon;  // the icon path, none while the tab has no icon
  std::uint64_t id = 0;
  bool active = false;
  bool sleeping = false;
  bool unresponsive = false;
  bool crashed = false;
  bool audible = false;
  bool incognito = false;
  bool internal = false;
  std::uint32_t frame_id = 0;  // the main frame of its content view, 0 without one; never sent
  friend bool operator==(const TaskTab&, const TaskTab&) = default;
};

// Every field under its name but the frame, "favicon" null when none.
core::json::Value task_row_json(const TaskTab& tab);

}  // namespace talvo_browser::win::tasks
