/*
 * Turns the engine's context menu into the program's own entries and keeps the engine's request
 * open until it is answered. hold_context_menu gives out a key, and finish_context_menu answers
 * only for that key. The one slot belongs to the calling thread, so holding, asking and finishing
 * must happen on the same thread.
 */
#include "win/content/context_menu.h"

#include <atomic>

#include "core/json/value.h"

namespace talvo_browser::win::content {
namespace {

struct Held {
  std::uint64_t key = 0;
  std::unique_ptr<platform::PendingContextMenu> pending;
};

std::optional<Held>& held() {
  thread_local std::optional<Held> h;
  return h;
}

std::string_view kind_word(platform::ContextKind kind) {
  switch (kind) {
    case platform::ContextKind::Page:
      return "page";
    case platform::ContextKind::Image:
      return "image";
    case platform::ContextKind::Selection:
      return "selection";
    case platform::ContextKind::Audio:
      return "audio";
    case platform::ContextKind::Video:
      return "video";
  }
  // Reached for a kind outside the list. With no default case, a compiler can warn when a new kind
  // is added.
  return "other";
}

}  // namespace

std::vector<app::MenuEntry> context_menu_items(const std::vector<platform::ContextMenuItem>& items) {
  std::vector<app::MenuEntry> out;
  for (const auto& item : items) {
    if (out.size() == kMaxMenuItems) break;
    app::MenuEntry entry{item.command, item.name, item.label, item.enabled, item.checked, item.separator, {}};
    // One level of submenus, as many items per level.
    for (const auto& child : item.children) {
      if (entry.children.size() == kMaxMenuItems) break;
      // The last field stays empty, so anything nested deeper is dropped.
      entry.children.push_back({child.command, child.name, child.label, child.enabled, child.checked, child.separator, {}});
    }
    out.push_back(std::move(entry));
  }
  return out;
}

app::ContextTarget context_target(const platform::ContextTarget& t) {
  return {std::string(kind_word(t.kind)), t.page_url, t.link_url, t.link_text, t.source_url, t.selection_text,
          t.editable};
}

std::uint64_t hold_context_menu(std::unique_ptr<platform::PendingContextMenu> pending) {
  static std::atomic<std::uint64_t> counter{0};
  // The older request is answered with no command before its slot is overwritten; otherwise it
  // would be destroyed unanswered.
  if (auto& h = held(); h && h->pending) h->pending->complete(std::nullopt);
  // Keys start at 1, so 0 can stand for no menu.
  const std::uint64_t key = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  held() = Held{key, std::move(pending)};
  return key;
}

void finish_context_menu(std::uint64_t key, std::optional<int> command) {
  auto& h = held();
  // A late answer is ignored: once menu 6 is held, choosing from menu 5 does nothing.
  if (!h || h->key != key) return;
  // The slot is emptied before completing, so a call back into this code finds nothing held and
  // the request is answered once.
  Held taken = std::move(*h);
  h.reset();
  if (taken.pending) taken.pending->complete(command);
}

bool context_menu_held(std::uint64_t key) { return held() && held()->key == key; }

void on_context_probe_done(const Result<std::string>& result, app::AppEvent::ContextMenu menu,
                           const app::AppProxy& proxy) {
  if (result && menu.target) {
    auto parsed = core::json::parse(*result);
    if (parsed && parsed->is_string()) {
      const std::string src = parsed->get<std::string>();
      // An empty answer, meaning no picture was noted, fails these tests too, and the target keeps
      // the engine's own address.
      if (src.starts_with("http://") || src.starts_with("https://") || src.starts_with("data:image/")) {
        menu.target->source_url = src;
      }
    }
  }
  app::AppEvent::ContextMenuProbed probed;
  // Only the shared request part is moved over. This happens even when the probe failed, so the
  // menu does not wait for an answer that never comes.
  static_cast<app::AppEvent::ContextMenuRequest&>(probed) = std::move(menu);
  (void)proxy.send(app::AppEvent{std::move(probed)});
}

}  // namespace talvo_browser::win::content
