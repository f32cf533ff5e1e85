/*
 * Builds a page's context menu from the engine's items and the program's own entries.
 * build_context_menu flattens the engine's items, fills twelve groups according to what lies under
 * the pointer, and joins the non-empty ones with separators. Builder holds the state of that pass:
 * each engine item it hands out is noted in used, so the later sweep over what is left does not
 * offer it again. That makes the order matter: the sweep has to follow the groups that claim
 * engine items by name, apart from the last one, whose names the sweep skips through kHandled.
 */
#include "win/menu/context.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_set>

#include "core/omnibox.h"
#include "core/text.h"
#include "core/unicode.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::menu {
namespace {

using Names = std::initializer_list<std::string_view>;
using Group = std::vector<ContextMenuEntry>;

// The engine's commands that the program's own entries replace.
constexpr std::array<std::string_view, 17> kHandled = {
    "back",    "forward",   "reload", "refresh",        "saveAs", "savePageAs", "print", "inspectElement", "inspect",
    "viewSource", "viewPageSource", "copy", "cut", "paste", "selectAll", "undo", "redo"};
// The engine's items that are never shown.
constexpr std::array<std::string_view, 34> kDropped = {
    "openLinkInNewWindow", "openLinkInInPrivateWindow", "openLinkInNewTab", "openInSidebar", "openLinkInSplitWindow",
    "share", "webCapture", "screenshot", "createQrCode", "createQrCodeForThisPage", "createQrCodeForThisImage",
    "sendTabToSelf", "readAloud", "readAloudFromHere", "readAloudSelection", "translate", "translateSelection",
    "addToCollections", "collections", "moreTools", "visualSearch", "searchTheWebForImage", "searchWeb",
    "searchTheWeb", "searchInSidebar", "copilot", "askCopilot", "rewriteWithCopilot", "editImage", "magnifyImage",
    "emoji", "showWritingDirection", "writingDirection", "other"};

constexpr std::size_t kSnippetChars = 28;

bool ascii_iequals(std::string_view a, std::string_view b) { return core::text::equals_ignoring_ascii_case(a, b); }

bool listed(std::string_view name, std::span<const std::string_view> list) {
  return std::ranges::any_of(list, [&](std::string_view n) { return ascii_iequals(n, name); });
}

bool is_web(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

bool blank(std::string_view text) { return core::unicode::trim_white_space(text).empty(); }

// One level deep: an item with children is replaced by them, so copy and more{a, b} give copy, a,
// b; a child's own children are left out. The result points into items, which therefore must
// outlive it.
std::vector<const EngineMenuItem*> flatten(const std::vector<EngineMenuItem>& items) {
  std::vector<const EngineMenuItem*> flat;
  for (const EngineMenuItem& item : items) {
    if (item.children.empty()) {
      flat.push_back(&item);
    } else {
      for (const EngineMenuItem& child : item.children) flat.push_back(&child);
    }
  }
  return flat;
}

struct Builder {
  const std::vector<const EngineMenuItem*>& flat;
  std::unordered_set<std::int32_t> used;  // command ids of engine entries so far

  // The names go by priority, not by place in the menu: with "saveimageas" before "saveimage", the
  // first wins even if the engine lists the second earlier.
  const EngineMenuItem* find(Names names) const {
    for (std::string_view name : names) {
      for (const EngineMenuItem* item : flat) {
        if (!item->separator && ascii_iequals(item->name, name)) return item;
      }
    }
    return nullptr;
  }

  // Label, icon and hint come from the caller, while the enabled and checked states and the
  // command id stay the engine's. Noting the command is what keeps the sweep in build_context_menu
  // from adding the item twice.
  ContextMenuEntry engine(const EngineMenuItem& item, std::string label, std::string_view icon, std::string_view hint) {
    used.insert(item.command);
    return ContextMenuEntry{.label = std::move(label),
                            .icon = std::string(icon),
                            .hint = std::string(hint),
                            .enabled = item.enabled,
                            .checked = item.checked,
                            .action = act::Engine{item.command}};
  }
  // The engine's item when it has one, else the entry (if any) of the program's own.
  void add(Group& group, Names names, std::string label, std::string_view icon, std::string_view hint,
           std::optional<ContextAction> fallback = std::nullopt) {
    // With neither an item nor a fallback, nothing is added, which is how an entry that only the
    // engine can carry out disappears when the engine does not offer it.
    if (const EngineMenuItem* item = find(names)) {
      group.push_back(engine(*item, std::move(label), icon, hint));
    } else if (fallback) {
      group.push_back(own(std::move(label), icon, hint, std::move(*fallback)));
    }
  }
  static ContextMenuEntry own(std::string label, std::string_view icon, std::string_view hint, ContextAction action,
                              bool enabled = true) {
    return ContextMenuEntry{.label = std::move(label),
                            .icon = std::string(icon),
                            .hint = std::string(hint),
                            .enabled = enabled,
                            .action = std::move(action)};
  }
};

// The words of the text joined by single spaces, cut to 28 characters and "…".
std::string snippet(std::string_view text) {
  std::string joined;
  for (std::string_view word : core::unicode::split_white_space(text)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  if (core::unicode::char_count(joined) <= kSnippetChars) return joined;
  std::size_t at = 0;
  // Adds up the byte lengths of whole characters so that the cut does not split one: 28 times "ế",
  // 3 bytes each in UTF-8, puts it at byte 84.
  for (std::size_t n = 0; n < kSnippetChars; ++n) at += core::unicode::code_point_at(joined, at).len;
  return joined.substr(0, at) + "…";
}

}  // namespace

std::string_view search_engine_name(std::string_view id) {
  for (const auto& engine : core::omnibox::kSearchEngines) {
    if (engine.id == id) return engine.name;
  }
  // An unknown id falls back to the first engine, so the table must not be empty.
  return core::omnibox::kSearchEngines.front().name;
}

std::vector<ContextMenuEntry> build_context_menu(const ContextTarget& target, const std::vector<EngineMenuItem>& items,
                                                 const MenuContext& context) {
  const std::vector<const EngineMenuItem*> flat = flatten(items);
  Builder b{flat, {}};
  // The index is the place in the menu, so the order of the code below does not decide the order
  // shown.
  std::vector<Group> groups(12);
  const auto& link = target.link;
  // A page cannot plant a privileged address under the pointer for an entry to open.
  const auto openable = [&](std::string_view url) {
    // Internal pages are spared the second test but not the first: their addresses still need http
    // or https here.
    return is_web(url) && (context.internal_page || !content::targets_internal(url));
  };
  // Selected white space counts as no selection, so it can still lead to the plain page menu; the
  // trimmed text is what Copy and Search receive.
  const std::optional<std::string> selection =
      target.selection && !blank(*target.selection)
          ? std::optional<std::string>(std::string(core::unicode::trim_white_space(*target.selection)))
          : std::nullopt;
  const bool plain = !link && !target.image && !target.video && !target.audio && !target.editable && !selection;

  // A file: link may be opened in a tab, but the quick view below asks for openable again and so
  // leaves it out. Other schemes, such as mailto:, skip this group and keep the next one.
  if (link && (openable(*link) || link->starts_with("file:"))) {
    Group& g = groups[0];
    g.push_back(Builder::own("Mở liên kết trong tab mới", "external", "",
                             act::OpenTab{*link, context.incognito, context.side_app}));
    if (!context.side_app && openable(*link)) g.push_back(Builder::own("Xem nhanh", "eye", "Shift+bấm", act::Peek{*link}));
    if (!context.side_app && context.split_offered) {
      g.push_back(Builder::own("Mở liên kết ở chế độ chia màn hình", "split", "", act::Split{*link}));
    }
    // From a private page neither a new window nor a second private entry is offered; the first
    // entry already passes the incognito flag on.
    if (!context.incognito) {
      g.push_back(Builder::own("Mở liên kết trong cửa sổ mới", "duplicate", "", act::NewWindow{*link}));
      g.push_back(Builder::own("Mở liên kết trong tab ẩn danh", "incognito", "", act::OpenTab{*link, true, true}));
    }
  }
  if (link) {
    Group& g = groups[1];
    b.add(g, {"savelinkas"}, "Lưu liên kết thành…", "download", "");
    b.add(g, {"copyLinkLocation", "copylink", "copylinkaddress"}, "Sao chép địa chỉ liên kết", "copy", "",
          act::Copy{*link});
  }
  if (const auto& image = target.image) {
    Group& g = groups[2];
    if (openable(*image)) {
      g.push_back(Builder::own("Mở ảnh trong tab mới", "external", "", act::OpenTab{*image, context.incognito, true}));
    }
    // A data:image address can be saved but gets no fallback for copying its address, which asks
    // for is_web below.
    const bool savable = is_web(*image) || image->starts_with("data:image/");
    b.add(g, {"saveimageas", "saveimage"}, "Lưu hình ảnh…", "download", "",
          savable ? std::optional<ContextAction>(act::SaveImage{*image}) : std::nullopt);
    b.add(g, {"copyimage"}, "Sao chép ảnh", "copy", "");
    b.add(g, {"copyImageLocation", "copyimagelink", "copyImageAddress"}, "Sao chép địa chỉ ảnh", "copy", "",
          is_web(*image) ? std::optional<ContextAction>(act::Copy{*image}) : std::nullopt);
  }
  if (target.video || target.audio) {
    Group& g = groups[3];
    const std::string_view noun = target.video ? "video" : "âm thanh";
    if (target.media && openable(*target.media)) {
      g.push_back(Builder::own(fmt::format("Mở {} trong tab mới", noun), "external", "",
                               act::OpenTab{*target.media, context.incognito, true}));
    }
    b.add(g, {"savemediaas", "savevideoas", "saveaudioas"}, fmt::format("Lưu {} thành…", noun), "download", "");
    b.add(g, {"copyMediaLocation", "copyVideoLocation", "copyAudioLocation", "copyvideolink", "copyaudiolink"},
          fmt::format("Sao chép địa chỉ {}", noun), "copy", "");
    b.add(g, {"copyvideoframe"}, "Sao chép khung hình", "copy", "");
    b.add(g, {"pictureInPicture"}, "Hình trong hình", "pip", "");
    b.add(g, {"loop"}, "Lặp lại", "reload", "");
    b.add(g, {"showallcontrols", "showcontrols", "controls"}, "Hiện bộ điều khiển", "play", "");
  }
  if (target.editable) {
    for (const EngineMenuItem* item : flat) {
      // Spelling entries are recognised by the first ten letters of the name, in either case; a
      // shorter name cannot match, and one without a label would give an empty row.
      if (item->separator || item->name.size() < 10 || !ascii_iequals(std::string_view(item->name).substr(0, 10), "spellcheck") ||
          blank(item->label)) {
        continue;
      }
      groups[4].push_back(b.engine(*item, item->label, "", ""));
    }
    b.add(groups[5], {"undo"}, "Hoàn tác", "back", "Ctrl+Z");
    b.add(groups[5], {"redo"}, "Làm lại", "forward", "Ctrl+Y");
    Group& g = groups[6];
    b.add(g, {"cut"}, "Cắt", "", "Ctrl+X");
    b.add(g, {"copy"}, "Sao chép", "copy", "Ctrl+C");
    b.add(g, {"paste"}, "Dán", "", "Ctrl+V");
    b.add(g, {"pasteAndMatchStyle", "pasteAsPlainText"}, "Dán dạng văn bản thuần", "", "Ctrl+Shift+V");
    b.add(g, {"selectAll"}, "Chọn tất cả", "", "Ctrl+A");
  }
  if (selection) {
    Group& g = groups[7];
    // Skipped for an editable target, whose group above already asks for the engine's copy item.
    if (!target.editable) b.add(g, {"copy"}, "Sao chép", "copy", "Ctrl+C", act::Copy{*selection});
    if (!context.internal_page) {
      const std::string engine = context.search_engine.empty() ? std::string("web") : context.search_engine;
      g.push_back(Builder::own(fmt::format("Tìm “{}” bằng {}", snippet(*selection), engine), "search", "",
                               act::Search{*selection}));
    }
    b.add(g, {"print"}, "In phần đã chọn…", "print", "");
  }
  if (plain) {
    Group& g = groups[8];
    // A side app gets no forward entry and no key hints. Moves that are not possible are shown
    // disabled through the last argument instead of being left out, so the entries keep their
    // places.
    if (context.side_app) {
      g.push_back(Builder::own("Quay lại", "back", "", act::Back{}, context.can_go_back));
      g.push_back(Builder::own("Tải lại", "reload", "", act::Reload{}));
    } else {
      g.push_back(Builder::own("Quay lại", "back", "Alt+←", act::Back{}, context.can_go_back));
      g.push_back(Builder::own("Tiến", "forward", "Alt+→", act::Forward{}, context.can_go_forward));
      g.push_back(Builder::own("Tải lại", "reload", "Ctrl+R", act::Reload{}));
    }
  }
  if (plain && !context.internal_page) {
    Group& g = groups[9];
    b.add(g, {"saveAs", "savePageAs"}, "Lưu trang thành…", "download", "Ctrl+S");
    g.push_back(Builder::own("In…", "print", "Ctrl+P", act::Print{}));
    if (!context.side_app && is_web(target.page_url)) g.push_back(Builder::own("Ẩn phần tử gây phiền…", "eraser", "", act::Zap{}));
  }
  {
    const bool media = target.video || target.audio;
    for (const EngineMenuItem* item : flat) {
      if (item->separator || b.used.contains(item->command) || blank(item->label)) continue;
      const bool own_kind = ascii_iequals(item->name, "custom") || ascii_iequals(item->name, "extension");
      // Custom and extension items pass in any context. The rest pass for video and audio alone
      // and must be in neither list: inspectElement, for one, is not in used yet, but kHandled
      // holds it back because the last group decides on it.
      if (!own_kind && (!media || listed(item->name, kDropped) || listed(item->name, kHandled))) continue;
      std::string label = item->label;
      // The ampersand marks the access key in a menu label; "Save &as" becomes "Save as".
      std::erase(label, '&');
      groups[10].push_back(ContextMenuEntry{.label = std::move(label),
                                            .icon = own_kind ? "puzzle" : "",
                                            .enabled = item->enabled,
                                            .checked = item->checked,
                                            .action = act::Engine{item->command}});
    }
  }
  if (!context.internal_page) {
    Group& g = groups[11];
    if (plain && !context.side_app && is_web(target.page_url)) {
      g.push_back(Builder::own("Xem nguồn trang", "file", "Ctrl+U", act::ViewSource{}));
    }
    // The fallback makes this entry appear on each page that is not internal, even when the
    // engine's own item is missing.
    b.add(g, {"inspectElement", "inspect"}, "Kiểm tra", "find", "Ctrl+Shift+I", act::DevTools{});
  }

  std::vector<ContextMenuEntry> out;
  for (Group& g : groups) {
    if (g.empty()) continue;
    // A separator goes in before a group only when something precedes it, so the menu neither
    // starts nor ends with one: with just groups 1 and 11 filled there is exactly one.
    if (!out.empty()) out.push_back(ContextMenuEntry{.separator = true});
    std::ranges::move(g, std::back_inserter(out));
  }
  return out;
}

}  // namespace talvo_browser::win::menu
