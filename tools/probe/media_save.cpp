// media-save: a media file saved as the shell's save button saves it, its events counted.

#include <mutex>

#include "args.h"
#include "core/downloads/names.h"
#include "core/mediafile/mediafile.h"
#include "platform/event_loop.h"
#include "win/mediasave/mediasave.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;

// Keeps what the thread posts, in place of the event loop.
struct Recorder final : platform::ProxySink {
  // Answers true for every payload, including the kinds it drops, so the saving code never sees a
  // failed post.
  bool post(platform::Payload payload) override {
    std::lock_guard lock(mutex);
    if (auto* event = payload.get<win::app::AppEvent>()) {
      if (auto* saving = std::get_if<win::app::AppEvent::MediaSaving>(&event->kind)) events.push_back(*saving);
    }
    return true;
  }
  // Guards events while posts arrive; media_save reads the list without it, once save_thread has
  // returned.
  std::mutex mutex;
  std::vector<win::app::AppEvent::MediaSaving> events;
};

Outcome media_save(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("FOLDER");
  auto job = json_input(input);
  if (!job) return refused(job.error().text());
  if (!job->is_object()) return refused("không phải một đối tượng");
  // Missing and non-string fields read as empty, so a job without "kind" still reaches
  // media_file_name, with an empty kind.
  const auto text = [&](const char* key) {
    auto it = job->find(key);
    return it != job->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string url = text("url");
  // The target is settled before the save starts: the file name comes from the address and the
  // kind, and unique_path places it in the folder given as the first argument. A failure here is
  // refused with no event posted.
  auto target = core::downloads::unique_path(args[0], core::mediafile::media_file_name(url, text("kind")));
  if (!target) return refused(target.error().message());
  auto recorder = std::make_shared<Recorder>();
  // Called directly and not on a new thread, so the events are read after it returns. The shared
  // flag starts false and no handle to it is kept here, so this function cannot change it during
  // the save.
  win::mediasave::save_thread(win::mediasave::MediaJob{win::app::AppProxy(platform::Proxy(recorder)), nullptr, url,
                                                       text("page"), *target,
                                                       std::make_shared<std::atomic<bool>>(false), 1, false});
  // The last event must carry a state other than progress. The empty check comes first because
  // back() needs an element.
  if (recorder->events.empty() || recorder->events.back().state == win::mediasave::kProgress) {
    return refused("không có kết quả cuối");
  }
  const auto& last = recorder->events.back();
  // "progress" is the number of events before the final one: four events give 3, and a lone final
  // event gives 0.
  return compact(Value{{"final", Value{{"path", last.text}, {"received", last.received}, {"status", last.state},
                                       {"total", last.total}}},
                       {"progress", recorder->events.size() - 1}});
}

}  // namespace

TALVO_PROBE_DOMAIN("media-save", media_save);

}  // namespace talvo_browser::probe
