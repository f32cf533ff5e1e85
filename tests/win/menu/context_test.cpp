/*
 * Checks which entries a right-click menu gets, using plain values and no window or app. A target
 * describes what was clicked, the engine's items say what the engine offers, and a MenuContext
 * says what the tab or page allows; build_context_menu turns the three into an ordered list. The
 * tests compare labels and separators first, then the action and flags behind single entries, the
 * shortened search text, and the addresses a page may not offer to open.
 */
#include "win/menu/context.h"

#include <gtest/gtest.h>

namespace talvo_browser::win::menu {
namespace {

// The empty braces are the item's children. The default label "x" serves items whose own label
// plays no part in the expected menu.
EngineMenuItem item(std::string name, std::int32_t command, std::string label = "x", bool enabled = true) {
  return EngineMenuItem{std::move(name), std::move(label), {}, command, enabled, false, false};
}

// The labels in order, "|" for a separator.
std::vector<std::string> labels(const std::vector<ContextMenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.separator ? "|" : e.label);
  return out;
}

// Returns the first match, or null if there is none. The pointer goes into the given vector, so
// with a temporary menu it may only be used within the same expression.
const ContextMenuEntry* find(const std::vector<ContextMenuEntry>& entries, std::string_view label) {
  for (const auto& e : entries) {
    if (!e.separator && e.label == label) return &e;
  }
  return nullptr;
}

ContextTarget page(std::string url = "https://a.example/") { return ContextTarget{.page_url = std::move(url)}; }
ContextTarget with_link(std::string link) {
  ContextTarget t = page();
  t.link = std::move(link);
  return t;
}

// An ordinary tab: it can go back but not forward, split view is offered, and it is neither
// incognito nor internal.
const MenuContext kTab{.search_engine = "Google", .can_go_back = true, .split_offered = true};

// Each row gives the whole menu, so a missing, extra or misplaced entry or separator fails it. The
// rows also show that groups left empty bring no stray separator.
TEST(ContextMenu, MenusByTarget) {
  struct Case {
    std::string name;
    ContextTarget target;
    std::vector<EngineMenuItem> items;
    MenuContext context;
    std::vector<std::string> want;
  };
  ContextTarget editable = page();
  editable.editable = true;
  editable.selection = "chữ";
  ContextTarget data_image = page();
  data_image.image = "data:image/png;base64,AA";
  // A selection of only white space counts as no selection, so this target must get the same menu
  // as a plain page.
  ContextTarget blank_selection = page();
  blank_selection.selection = " \n\t ";
  // Both flags are set on purpose: the menu then speaks of a video, not of audio.
  ContextTarget video = page();
  video.video = true;
  video.audio = true;
  video.media = "https://a.example/v.mp4";
  // Known engine names get the program's label, so "&Loop" becomes "Lặp lại". Unknown ones keep
  // their own without the "&" marks, so "&Lạ&" becomes "Lạ", and those with a blank label are left
  // out. A side app gets neither the quick view nor the split entry, even with split_offered set.
  // A mailto link can only be copied, and the parent of a submenu gets no entry of its own.
  const Case cases[] = {
      {"plain page", page(), {}, kTab,
       {"Quay lại", "Tiến", "Tải lại", "|", "In…", "Ẩn phần tử gây phiền…", "|", "Xem nguồn trang", "Kiểm tra"}},
      {"white-space selection is none", blank_selection, {}, kTab,
       {"Quay lại", "Tiến", "Tải lại", "|", "In…", "Ẩn phần tử gây phiền…", "|", "Xem nguồn trang", "Kiểm tra"}},
      {"internal page", page("https://talvo.localhost/settings"), {item("emoji", 3)},
       MenuContext{.internal_page = true}, {"Quay lại", "Tiến", "Tải lại"}},
      {"web link", with_link("https://b.example/"), {item("savelinkas", 5)}, kTab,
       {"Mở liên kết trong tab mới", "Xem nhanh", "Mở liên kết ở chế độ chia màn hình", "Mở liên kết trong cửa sổ mới",
        "Mở liên kết trong tab ẩn danh", "|", "Lưu liên kết thành…", "Sao chép địa chỉ liên kết", "|", "Kiểm tra"}},
      {"incognito link", with_link("https://b.example/"), {}, MenuContext{.incognito = true},
       {"Mở liên kết trong tab mới", "Xem nhanh", "|", "Sao chép địa chỉ liên kết", "|", "Kiểm tra"}},
      {"file link", with_link("file:///tmp/a.txt"), {}, MenuContext{.incognito = true},
       {"Mở liên kết trong tab mới", "|", "Sao chép địa chỉ liên kết", "|", "Kiểm tra"}},
      {"mailto link", with_link("mailto:a@b.example"), {}, kTab, {"Sao chép địa chỉ liên kết", "|", "Kiểm tra"}},
      {"side-app link", with_link("https://b.example/"), {}, MenuContext{.side_app = true, .split_offered = true},
       {"Mở liên kết trong tab mới", "Mở liên kết trong cửa sổ mới", "Mở liên kết trong tab ẩn danh", "|",
        "Sao chép địa chỉ liên kết", "|", "Kiểm tra"}},
      {"data picture", data_image, {}, kTab, {"Lưu hình ảnh…", "|", "Kiểm tra"}},
      {"editable", editable,
       {item("undo", 1), item("redo", 2), item("cut", 3), item("copy", 4), item("paste", 5), item("selectAll", 6),
        item("spellcheckSuggestion", 7, "chữ"), item("spellcheckOther", 8, "  "), item("print", 9)},
       kTab,
       {"chữ", "|", "Hoàn tác", "Làm lại", "|", "Cắt", "Sao chép", "Dán", "Chọn tất cả", "|",
        "Tìm “chữ” bằng Google", "In phần đã chọn…", "|", "Kiểm tra"}},
      {"video with audio", video, {item("loop", 1, "&Loop"), item("translate", 2), item("weird", 3, "&Lạ&"), item("back", 4)},
       kTab, {"Mở video trong tab mới", "Lặp lại", "|", "Lạ", "|", "Kiểm tra"}},
      {"custom items on a page", page(), {item("emoji", 1), item("custom", 2, "&Ghi &chú"), item("extension", 3, " ")},
       MenuContext{.internal_page = true}, {"Quay lại", "Tiến", "Tải lại", "|", "Ghi chú"}},
      {"submenu children fill the tables", data_image,
       {EngineMenuItem{"more", "Thêm", {item("saveimage", 9)}, 50, true, false, false}}, MenuContext{.internal_page = true},
       {"Lưu hình ảnh…"}},
      {"nothing", editable, {}, MenuContext{.internal_page = true}, {}},
  };
  for (const Case& c : cases) {
    // A copy, because the cases are const and one of them has to change its target.
    ContextTarget t = c.target;
    // This case shares the editable target but must have no selection, since a selection alone
    // would bring entries.
    if (c.name == "nothing") t.selection.reset();
    EXPECT_EQ(labels(build_context_menu(t, c.items, c.context)), c.want) << c.name;
  }
}

// Looks behind the labels at what an entry does when chosen, whether it is enabled or checked, and
// which shortcut it shows.
TEST(ContextMenu, ActionsAndFlags) {
  // A link in a tab opens in the background, in a side app in the foreground.
  auto tab_menu = build_context_menu(with_link("https://b.example/"), {}, kTab);
  // The last flag opens the tab in the foreground: false here, true for the side app below. The
  // incognito entry sets the middle flag as well.
  EXPECT_EQ(tab_menu[0].action, ContextAction(act::OpenTab{"https://b.example/", false, false}));
  EXPECT_EQ(tab_menu[0].icon, "external");
  EXPECT_EQ(find(tab_menu, "Xem nhanh")->hint, "Shift+bấm");
  EXPECT_EQ(find(tab_menu, "Mở liên kết trong tab ẩn danh")->action, ContextAction(act::OpenTab{"https://b.example/", true, true}));
  EXPECT_EQ(find(tab_menu, "Sao chép địa chỉ liên kết")->action, ContextAction(act::Copy{"https://b.example/"}));
  EXPECT_EQ(find(tab_menu, "Kiểm tra")->action, ContextAction(act::DevTools{}));
  auto side = build_context_menu(with_link("https://b.example/"), {}, MenuContext{.side_app = true});
  EXPECT_EQ(side[0].action, ContextAction(act::OpenTab{"https://b.example/", false, true}));

  // Engine entries carry the command, enabled and checked; one command is never shown twice.
  ContextTarget v = page();
  v.video = true;
  // Disabled and checked together, so both flags must be carried over from the engine's item
  // rather than take their defaults.
  EngineMenuItem loop = item("loop", 7, "Loop", false);
  loop.checked = true;
  auto media = build_context_menu(v, {loop, item("other-loop", 7, "Again"), item("inspect", 9)}, kTab);
  const ContextMenuEntry* looped = find(media, "Lặp lại");
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(looped->action, ContextAction(act::Engine{7}));
  EXPECT_FALSE(looped->enabled);
  EXPECT_TRUE(looped->checked);
  // Command 7 already belongs to the loop entry, so the second item with that command is dropped
  // although its name and label differ.
  EXPECT_EQ(find(media, "Again"), nullptr);
  // With an "inspect" item from the engine the entry sends the engine's command 9; without one, as
  // in tab_menu above, it is the program's own DevTools action. The label is the same either way.
  EXPECT_EQ(find(media, "Kiểm tra")->action, ContextAction(act::Engine{9}));
  EXPECT_EQ(find(media, "Kiểm tra")->hint, "Ctrl+Shift+I");

  // Navigation follows the tab.
  auto plain = build_context_menu(page(), {}, MenuContext{.can_go_forward = true});
  // Entries that cannot be used now stay in the menu disabled and keep their hint, so their
  // positions do not shift.
  EXPECT_FALSE(find(plain, "Quay lại")->enabled);
  EXPECT_TRUE(find(plain, "Tiến")->enabled);
  EXPECT_EQ(find(plain, "Quay lại")->hint, "Alt+←");
}

// std::string(n, c) repeats a single byte, which cannot build a run of "ệ" because that letter
// takes several bytes in UTF-8. A count of 0 or less gives an empty string.
std::string repeat(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The label and the action use different text. The label folds runs of white space into one space
// and is cut after 28 characters, while the action keeps the full selection, trimmed only at its
// ends.
TEST(ContextMenu, SearchSnippet) {
  struct Case {
    std::string selection, engine, label, text;
  };
  // Characters are counted, not bytes: 28 of "ệ" stay whole and 29 become 28 and an ellipsis. An
  // empty engine name is shown as "web".
  const Case cases[] = {
      {"  Hà   Nội\nmùa thu  ", "Google", "Tìm “Hà Nội mùa thu” bằng Google", "Hà   Nội\nmùa thu"},
      {std::string(40, 'a'), "Cốc Cốc", "Tìm “" + std::string(28, 'a') + "…” bằng Cốc Cốc", std::string(40, 'a')},
      {repeat("ệ", 29), "", "Tìm “" + repeat("ệ", 28) + "…” bằng web", repeat("ệ", 29)},
      {repeat("ệ", 28), "", "Tìm “" + repeat("ệ", 28) + "” bằng web", repeat("ệ", 28)},
  };
  for (const Case& c : cases) {
    ContextTarget t = page();
    t.selection = c.selection;
    auto entries = build_context_menu(t, {}, MenuContext{.search_engine = c.engine});
    // Stops this test before entries[1] is read from a menu that is too short.
    ASSERT_GE(entries.size(), 2u) << c.selection;
    EXPECT_EQ(entries[0].label, "Sao chép");
    EXPECT_EQ(entries[0].action, ContextAction(act::Copy{c.text}));
    EXPECT_EQ(entries[1].label, c.label);
    EXPECT_EQ(entries[1].action, ContextAction(act::Search{c.text}));
  }
  EXPECT_EQ(search_engine_name("coccoc"), "Cốc Cốc");
  // An unknown engine id falls back to "Google" rather than to an empty name.
  EXPECT_EQ(search_engine_name("nope"), "Google");
}

// A web page may link to the program's own pages, but its menu must not open them. The spellings
// cover an upper-case host, an explicit port and the talvo scheme, so a plain text comparison of
// the address would not pass.
TEST(ContextMenu, APageCannotOfferToOpenAPrivilegedAddress) {
  for (const std::string& address :
       {std::string("https://talvo.localhost/settings"), std::string("https://TALVO.localhost:443/"),
        std::string("talvo://settings")}) {
    ContextTarget t = with_link(address);
    // The same address is set as a picture too, so the entries for pictures are held to the rule
    // as well as those for links.
    t.image = address;
    auto entries = build_context_menu(t, {}, kTab);
    // These four actions would load the address: a tab, a quick view, a split and a new window.
    // Copying it stays allowed, as the check after the loop shows.
    for (const auto& e : entries) {
      EXPECT_FALSE(std::holds_alternative<act::OpenTab>(e.action) || std::holds_alternative<act::Peek>(e.action) ||
                   std::holds_alternative<act::Split>(e.action) || std::holds_alternative<act::NewWindow>(e.action))
          << address << ": " << e.label;
    }
    EXPECT_NE(find(entries, "Sao chép địa chỉ liên kết"), nullptr) << address;
    // From an internal page itself the program's own links open.
    MenuContext internal = kTab;
    internal.internal_page = true;
    // The comparison is case-sensitive, so only the first address gets here; the upper-case
    // spelling and the talvo scheme are skipped.
    if (address.starts_with("https://talvo.localhost")) {
      EXPECT_NE(find(build_context_menu(t, {}, internal), "Mở liên kết trong tab mới"), nullptr);
    }
  }
}

}  // namespace
}  // namespace talvo_browser::win::menu
