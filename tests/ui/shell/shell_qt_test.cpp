// The shell page in the real engine: what it reports and sends for the frame and the strip.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "page_harness.h"

namespace talvo_browser::testing::ui {
namespace {

namespace json = core::json;

json::Value tab(std::uint64_t id, std::string title, std::string url = "https://example.com/") {
  return json::Value{{"id", id}, {"profile", "default"}, {"incognito", false}, {"url", url}, {"title", title},
                     {"pinned", false}, {"group", nullptr}, {"loading", false}, {"audible", false}, {"muted", false},
                     {"favicon", 0}, {"thumb", 0}, {"sleeping", false}, {"crashed", false}, {"unresponsive", false},
                     {"theme", ""}};
}

json::Value state(json::Value tabs, json::Value active) {
  return json::Value{
      {"type", "state"},
      {"tabs", std::move(tabs)},
      {"groups", json::Value::array()},
      {"active", std::move(active)},
      {"collapsedProfiles", json::Value::array()},
      {"spaceShown", json::Value::object()},
      {"profiles", json::Value::array({json::Value{{"id", "default"}, {"name", "Cá nhân"}, {"color", "#5291DE"}}})},
      {"settings", json::Value{{"tabLayout", "horizontal"}, {"profileSpaces", false}, {"groupByProfile", false},
                               {"motion", true}, {"tabPreviews", true}, {"tabTint", true}, {"accent", "#3A7BD5"},
                               {"sidebarWidth", 264}}},
      {"window", json::Value{{"maximized", false}, {"fullscreen", false}, {"glass", "blur"}, {"dark", false},
                             {"win11", false}, {"float", false}, {"kind", "normal"}}},
      {"split", json::Value{{"enabled", true}, {"pair", nullptr}, {"shown", false}, {"preview", nullptr}}},
      {"side", json::Value::object()},
  };
}

TEST(ShellPageQt, Look) {
  PageHarness page;
  page.deliver(state(json::Value::array({tab(1, "Trang chủ — Báo Tuổi Trẻ"), tab(2, "(3) Facebook"),
                                         tab(3, "Một tiêu đề rất dài bằng tiếng Việt có dấu đầy đủ")}),
                     2));
  page.screenshot("shell-horizontal-light");
}

}  // namespace
}  // namespace talvo_browser::testing::ui
