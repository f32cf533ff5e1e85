#pragma once
// The page context menu: one engine request held at a time, answered by its key once the
// program's own menu has been chosen from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/web_view_events.h"
#include "win/state/events.h"

namespace talvo_browser::win::content {

inline constexpr std::size_t kMaxMenuItems = 64;
// Run in the program's own script world of every tab page: at each right-click it notes the
// picture under the pointer, looking through the layers that cover it.
inline constexpr std::string_view kContextPictureScript = R"JS((function () {
  'use strict';
  window.__talvoCtxImage = '';
  window.addEventListener('contextmenu', function (e) {
    var found = '';
    try {
      var list = document.elementsFromPoint(e.clientX, e.clientY);
      for (var i = 0; i < list.length && !found; i++) {
        var el = list[i];
        if (el.tagName === 'PICTURE') el = el.querySelector('img') || el;
        if (el.tagName === 'IMG') found = el.currentSrc || el.src || '';
      }
    } catch (err) { /* a detached document: no picture */ }
    window.__talvoCtxImage = found;
  }, { capture: true, passive: true });
})();)JS";
// Run in that same world when the menu is shown.
inline constexpr std::string_view kContextProbeScript = "(window.__talvoCtxImage||'')";

// At most 64 of the engine's items per level.
std::vector<app::MenuEntry> context_menu_items(const std::vector<platform::ContextMenuItem>& items);
app::ContextTarget context_target(const platform::ContextTarget& target);

// Holds the request under a new key; an older request still held is closed first.
std::uint64_t hold_context_menu(std::unique_ptr<platform::PendingContextMenu> pending);
// Completes the held request when its key is `key` (running `command` when given); any
// other key does nothing.
void finish_context_menu(std::uint64_t key, std::optional<int> command);
bool context_menu_held(std::uint64_t key);

// The probe's answer: an http, https or data:image/ address becomes the picture of the
// target; ContextMenuProbed is posted either way.
void on_context_probe_done(const Result<std::string>& result, app::AppEvent::ContextMenu menu,
                           const app::AppProxy& proxy);

}  // namespace talvo_browser::win::content
