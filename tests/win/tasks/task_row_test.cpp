/*
 * Pins the exact compact JSON of a task row: its keys in byte order, text left unescaped and a
 * null icon when the tab has none.
 */
#include "win/tasks/task_row.h"

#include <gtest/gtest.h>

#include "core/json/json.h"

namespace talvo_browser::win::tasks {
namespace {

TEST(TaskRow, EveryKeyInByteOrderAndANullIcon) {
  TaskTab tab{.title = "Cài đặt", .host = "Talvo", .id = 7, .active = true, .internal = true};
  EXPECT_EQ(core::json::to_compact(task_row_json(tab)).value(),
            R"({"active":true,"audible":false,"crashed":false,"favicon":null,"host":"Talvo","id":7,"incognito":false,)"
            R"("internal":true,"sleeping":false,"title":"Cài đặt","unresponsive":false})");
  // Filled by position, so it depends on TaskTab's member order. Each flag is the opposite of the
  // first row's, which exposes a key with a fixed value.
  tab = {"t", "a.vn", "/favicon/9?v=2", 9, false, true, true, true, true, true, false};
  EXPECT_EQ(core::json::to_compact(task_row_json(tab)).value(),
            R"({"active":false,"audible":true,"crashed":true,"favicon":"/favicon/9?v=2","host":"a.vn","id":9,)"
            R"("incognito":true,"internal":false,"sleeping":true,"title":"t","unresponsive":true})");
}

}  // namespace
}  // namespace talvo_browser::win::tasks
