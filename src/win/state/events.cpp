/*
 * Gives an application event its name and its view for routing, and lets another thread test
 * whether the UI thread still handles events. Names are looked up by the variant's index, so the
 * table and the variant must keep one order. A probe posts a Ping that shares a reply object with
 * the waiting thread, which then blocks until the answer or the timeout.
 */
#include "win/state/events.h"

#include <array>
#include <chrono>

namespace talvo_browser::win::app {
namespace {

// Position is meaning here: index 28 must read "Update" because that is the variant's alternative
// 28. A new event needs its name at the same place in both lists.
constexpr std::array<std::string_view, AppEvent::kVariants + 4> kNames{
    "ShellIpc",        "PopupIpc",         "SideIpc",        "MiniIpc",         "ContentIpc",
    "NavStarting",     "HttpsUpgrade",     "HttpsBlocked",   "NavCompleted",    "SourceChanged",
    "TitleChanged",    "HistoryChanged",   "Favicon",        "Thumbnail",       "LinkCard",
    "Audio",           "ContentRules",     "FindResult",     "Security",        "CertError",
    "Fullscreen",      "Zoom",             "OpenInNewTab",   "News",            "IconsFetched",
    "ExtListed",       "ExtAdded",         "ExtPackage",     "Update",          "DownloadStarted",
    "DownloadProgress", "DownloadAsk",     "DownloadState",  "NewWindow",       "SignInWindow",
    "SignInClosed",    "CloseRequested",   "Crashed",        "ContentFocused",  "Shortcut",
    "ExternalOpen",    "MenuCommand",      "Memory",         "Unresponsive",    "ContextMenu",
    "ContextMenuProbed", "ImageSaved",     "MediaSaving",    "Responsive",      "WatchdogActed",
    "FilterEngine",    "FilterStatus",     "ImportFinished", "Ping",            "Quit",
    "ExtStaged",       "AddressDropped",
};
static_assert(std::variant_size_v<AppEvent::Kind> == kNames.size());
static_assert(std::is_same_v<std::variant_alternative_t<28, AppEvent::Kind>, AppEvent::Update>);
static_assert(std::is_same_v<std::variant_alternative_t<52, AppEvent::Kind>, AppEvent::ImportFinished>);

// Matches on a member called view, so ImportFinished, which has reply_to instead, yields no view.
template <class T>
concept CarriesView = requires(const T& e) { e.view; };

}  // namespace

std::string_view app_event_name(std::size_t index) { return index < kNames.size() ? kNames[index] : std::string_view(); }

std::string_view AppEvent::name() const { return kNames[kind.index()]; }

// Every variant whose payload names a web view is routed by it; a shortcut's view is
// optional of itself.
std::optional<std::uint64_t> AppEvent::view_id() const {
  return std::visit(
      [](const auto& e) -> std::optional<std::uint64_t> {
        if constexpr (CarriesView<std::decay_t<decltype(e)>>) {
          // An empty optional view, as in a shortcut from the shell, passes through as no view.
          return e.view;
        } else {
          return std::nullopt;
        }
      },
      kind);
}

bool PingReply::wait(std::int64_t timeout_ms) {
  std::unique_lock lock(mutex_);
  // The predicate covers an answer given before the wait began and spurious wake-ups; the lock is
  // released while waiting, so answer() can take it.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return answered_; });
}

bool LoopProbe::ping(std::int64_t timeout_ms) {
  // Shared ownership keeps the reply alive for a Ping still queued after this call has timed out.
  // Calling this on the UI thread would block the very thread that must answer.
  auto reply = std::make_shared<PingReply>();
  if (!proxy_.send(AppEvent{AppEvent::Ping{reply}})) return false;
  return reply->wait(timeout_ms);
}

}  // namespace talvo_browser::win::app
