/*
 * Builds the JSON object for one tab; both arms of the favicon choice are wrapped as a Value to
 * share one type, and the key is present even without an icon.
 */
#include "win/tasks/task_row.h"

namespace talvo_browser::win::tasks {

core::json::Value task_row_json(const TaskTab& tab) {
  return core::json::Value{
      {"active", tab.active},
      {"audible", tab.audible},
      {"crashed", tab.crashed},
      {"favicon", tab.favicon ? core::json::Value(*tab.favicon) : core::json::Value(nullptr)},
      {"host", tab.host},
      {"id", tab.id},
      {"incognito", tab.incognito},
      {"internal", tab.internal},
      {"sleeping", tab.sleeping},
      {"title", tab.title},
      {"unresponsive", tab.unresponsive},
  };
}

}  // namespace talvo_browser::win::tasks
