/*
 * Pins the event variant to a table: for each index it fixes the name and whether the event
 * reports a web view id. One event of each kind is built by index through templates and compared
 * row by row, so the table must follow the order of the variant exactly. Two further tests cover
 * the shortcut, whose routing depends on its content, and the moving of large payloads.
 */
#include "win/state/events.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace talvo_browser::win::app {
namespace {

struct Variant {
  std::string_view name;
  bool routed_by_view;  // carries the id of the web view it concerns
};

// In index order: the position is the variant's index.
constexpr std::array<Variant, 57> kVariants{{
    {"ShellIpc", false},         {"PopupIpc", false},        {"SideIpc", false},
    {"MiniIpc", false},          {"ContentIpc", true},       {"NavStarting", true},
    {"HttpsUpgrade", true},      {"HttpsBlocked", true},     {"NavCompleted", true},
    {"SourceChanged", true},     {"TitleChanged", true},     {"HistoryChanged", true},
    {"Favicon", true},           {"Thumbnail", true},        {"LinkCard", true},
    {"Audio", true},             {"ContentRules", false},    {"FindResult", true},
    {"Security", true},          {"CertError", true},        {"Fullscreen", true},
    {"Zoom", true},              {"OpenInNewTab", true},     {"News", false},
    {"IconsFetched", false},     {"ExtListed", false},       {"ExtAdded", false},
    {"ExtPackage", false},       {"Update", false},          {"DownloadStarted", true},
    {"DownloadProgress", false}, {"DownloadAsk", false},     {"DownloadState", false},
    {"NewWindow", true},         {"SignInWindow", true},     {"SignInClosed", false},
    {"CloseRequested", true},    {"Crashed", true},          {"ContentFocused", true},
    {"Shortcut", true},          {"ExternalOpen", false},    {"MenuCommand", false},
    {"Memory", false},           {"Unresponsive", true},     {"ContextMenu", true},
    {"ContextMenuProbed", true}, {"ImageSaved", true},       {"MediaSaving", false},
    {"Responsive", true},        {"WatchdogActed", false},   {"FilterEngine", false},
    {"FilterStatus", false},     {"ImportFinished", false},  {"Ping", false},
    {"Quit", false},             {"ExtStaged", false},       {"AddressDropped", true},
}};

template <std::size_t I>
AppEvent event_at(std::uint64_t view) {
  AppEvent e{AppEvent::Kind(std::in_place_index<I>)};
  // The kind is known here: a visit would instantiate every kind once more for each kind.
  auto& k = std::get<I>(e.kind);
  // The condition depends on I, so for a kind without a view field the assignment is dropped and
  // still compiles.
  if constexpr (requires { k.view = view; }) k.view = view;
  return e;
}

// Each built by its own small function, looked up by its place: building them all in one
// expression made this one of the costliest units of the project to compile.
template <std::size_t... I>
std::vector<AppEvent> every_variant(std::index_sequence<I...>, std::uint64_t view) {
  // The indices expand to one function pointer each, so entry i builds the kind at index i and the
  // events come out in table order.
  static constexpr std::array<AppEvent (*)(std::uint64_t), sizeof...(I)> kMake{&event_at<I>...};
  std::vector<AppEvent> events;
  events.reserve(kMake.size());
  for (auto make : kMake) events.push_back(make(view));
  return events;
}

TEST(AppEvents, NamesAndViewIdsInIndexOrder) {
  // An assertion that ends the test: with differing sizes the rows below would be compared with
  // the wrong kinds.
  ASSERT_EQ(std::variant_size_v<AppEvent::Kind>, kVariants.size());
  // The id lies above 2147483647, so passing it through a signed 32-bit number on the way would
  // change it and fail the test.
  auto events = every_variant(std::make_index_sequence<kVariants.size()>(), 4000000001);
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(kVariants[i].name);
    EXPECT_EQ(events[i].name(), kVariants[i].name);
    EXPECT_EQ(app_event_name(i), kVariants[i].name);
    if (kVariants[i].routed_by_view) {
      EXPECT_EQ(events[i].view_id(), std::optional<std::uint64_t>(4000000001));
    } else {
      EXPECT_EQ(events[i].view_id(), std::nullopt);
    }
  }
  // Written as a plain number so that it does not lean on the table: moving Update in both the
  // variant and the table would still fail here.
  EXPECT_EQ(app_event_name(28), "Update");
  // One past the last index gives an empty name instead of reading beyond the end.
  EXPECT_EQ(app_event_name(kVariants.size()), "");
}

// The table lists Shortcut as routed only because event_at fills in its view. With view left at
// its default, the event must report no id at all.
TEST(AppEvents, AShortcutIsRoutedByItsViewOnlyWhenAPageSentIt) {
  AppEvent from_shell{AppEvent::Shortcut{.window = 2, .action = 0}};
  EXPECT_EQ(from_shell.view_id(), std::nullopt);
  AppEvent from_page{AppEvent::Shortcut{.view = 9, .action = 3}};
  EXPECT_EQ(from_page.view_id(), std::optional<std::uint64_t>(9));
}

TEST(AppEvents, PayloadsMoveWithoutCopying) {
  std::vector<std::uint8_t> bytes(1 << 20, 7);
  // The address is taken before the two moves, into the payload and then from event to event.
  // Finding it again at the end shows that the 1 MiB buffer changed hands and was not duplicated.
  const std::uint8_t* data = bytes.data();
  AppEvent e{AppEvent::Thumbnail{std::move(bytes), 3}};
  AppEvent moved = std::move(e);
  EXPECT_EQ(std::get<AppEvent::Thumbnail>(moved.kind).bytes.data(), data);
  // Turns an accidental copy of an event into a compile error.
  static_assert(!std::is_copy_constructible_v<AppEvent>);
}

}  // namespace
}  // namespace talvo_browser::win::app
