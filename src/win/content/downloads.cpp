/*
 * Keeps two maps on the calling thread: running downloads, and requests still waiting for a chosen
 * path. A request enters the first directly through register_download_handlers, or goes through
 * hold_download_ask and moves over when finish_download_ask accepts it. Both routes attach a
 * Reporter, which turns the engine's callbacks into application events under the download's id.
 * Because both maps are thread_local, holding, finishing and acting on a download must happen on
 * one thread.
 */
#include "win/content/downloads.h"

#include "core/downloads/list.h"

namespace talvo_browser::win::content {
namespace {

using platform::DownloadInterruptReason;
using platform::DownloadState;

class Reporter final : public platform::DownloadObserver {
 public:
  Reporter(std::uint64_t id, app::AppProxy proxy) : id_(id), proxy_(std::move(proxy)) {}

  void on_progress(std::int64_t received, std::int64_t total) override {
    (void)proxy_.send(app::AppEvent{app::AppEvent::DownloadProgress{id_, received, total}});
  }

  void on_state_changed(DownloadState state, DownloadInterruptReason reason, const std::string& path) override {
    (void)proxy_.send(app::AppEvent{app::AppEvent::DownloadState{std::string(download_state_word(state, reason)), path,
                                                                 id_, static_cast<std::uint32_t>(reason)}});
  }

 private:
  std::uint64_t id_;
  app::AppProxy proxy_;
};

std::map<std::uint64_t, HeldDownload>& held_asks() {
  thread_local std::map<std::uint64_t, HeldDownload> held;
  return held;
}

}  // namespace

KeptDownloadOps& kept_download_ops() {
  thread_local KeptDownloadOps kept;
  return kept;
}

std::uint64_t next_download_id() { return core::downloads::take_download_id(); }

std::string_view download_state_word(DownloadState state, DownloadInterruptReason reason) {
  switch (state) {
    case DownloadState::InProgress:
      return "progress";
    case DownloadState::Completed:
      return "done";
    case DownloadState::Interrupted:
      break;
  }
  // InProgress and Completed have returned already, whatever reason came with them. A user's
  // cancel and pause are interruptions too, so they are picked out before the general failure.
  if (reason == DownloadInterruptReason::UserCanceled) return "cancelled";
  if (reason == DownloadInterruptReason::UserPaused) return "paused";
  return "failed";
}

DownloadStateName download_state_name(const platform::Download& download) {
  const auto reason = download.interrupt_reason();
  return {std::string(download_state_word(download.state(), reason)), static_cast<std::uint32_t>(reason),
          download.path()};
}

std::shared_ptr<platform::DownloadObserver> download_observer(std::uint64_t id, app::AppProxy proxy) {
  return std::make_shared<Reporter>(id, std::move(proxy));
}

bool register_download_handlers(platform::DownloadStarting& request, std::uint64_t id, std::string path,
                                app::AppProxy proxy) {
  auto handle = request.accept(std::move(path), download_observer(id, std::move(proxy)));
  if (!handle) return false;
  // Kept only after the engine gave a handle, so the registry gets no null entry from here.
  kept_download_ops()[id] = std::move(handle);
  return true;
}

void hold_download_ask(std::uint64_t id, HeldDownload held) { held_asks()[id] = std::move(held); }

bool download_ask_held(std::uint64_t id) { return held_asks().contains(id); }

std::optional<app::AppEvent::DownloadStarted> finish_download_ask(std::uint64_t id,
                                                                  std::optional<std::string> chosen,
                                                                  app::AppProxy proxy) {
  auto it = held_asks().find(id);
  if (it == held_asks().end()) return std::nullopt;
  // Taken out of the map before anything else is decided, so refusing, a failed accept and success
  // all leave the id free, and a second answer under it gets none.
  HeldDownload held = std::move(it->second);
  held_asks().erase(it);
  // Dropping the held request without accepting it refuses the download.
  if (!chosen || !held.accept) return std::nullopt;
  auto handle = held.accept(*chosen, download_observer(id, std::move(proxy)));
  if (!handle) return std::nullopt;
  kept_download_ops()[id] = std::move(handle);
  return app::AppEvent::DownloadStarted{held.url, *chosen, held.view, id, held.total};
}

bool download_path_in_use(const std::filesystem::path& path) {
  // Compared as normalized text, without touching the disk: dir/x/../a.txt and dir/a.txt count as
  // the same path.
  const std::filesystem::path wanted = path.lexically_normal();
  const auto same = [&](const std::string& other) { return std::filesystem::path(other).lexically_normal() == wanted; };
  for (const auto& [id, download] : kept_download_ops()) {
    if (download && same(download->path())) return true;
  }
  for (const auto& [id, held] : held_asks()) {
    if (same(held.path)) return true;
  }
  return false;
}

bool download_action(std::uint64_t id, std::string_view action) {
  auto it = kept_download_ops().find(id);
  if (it == kept_download_ops().end() || !it->second) return false;
  platform::Download& d = *it->second;
  if (action == "pause") {
    d.pause();
  } else if (action == "resume") {
    // A download that failed for another reason is also Interrupted, so the state alone is not
    // enough: only a pause by the user is resumed, and the rest return false.
    if (d.state() != DownloadState::Interrupted || d.interrupt_reason() != DownloadInterruptReason::UserPaused) {
      return false;
    }
    d.resume();
  } else if (action == "cancel") {
    d.cancel();
  } else {
    return false;
  }
  return true;
}

void forget_download(std::uint64_t id) { kept_download_ops().erase(id); }

std::shared_ptr<platform::Download> take_download_op(std::uint64_t id) {
  auto it = kept_download_ops().find(id);
  if (it == kept_download_ops().end()) return nullptr;
  // Moved out before the erase, so the caller gets the registry's share of the download;
  // forget_download drops that share instead.
  auto out = std::move(it->second);
  kept_download_ops().erase(it);
  return out;
}

}  // namespace talvo_browser::win::content
