// image-save: the picture-saving thread, its one report written out.

#include <mutex>

#include "args.h"
#include "platform/event_loop.h"
#include "platform/fake/fake_system.h"
#include "win/downloads/image_save.h"

namespace talvo_browser::probe {
namespace {

using core::json::Value;

// Keeps what the thread posts, in place of the event loop.
struct Recorder final : platform::ProxySink {
  // Only ImageSaved events are kept. Any other payload is dropped but still answered with true, so
  // the poster sees a successful post either way.
  bool post(platform::Payload payload) override {
    std::lock_guard lock(mutex);
    if (auto* event = payload.get<win::app::AppEvent>()) {
      if (auto* saved = std::get_if<win::app::AppEvent::ImageSaved>(&event->kind)) reports.push_back(*saved);
    }
    return true;
  }
  // Guards reports while posts arrive; image_save reads the list without it, after image_thread
  // has returned.
  std::mutex mutex;
  std::vector<win::app::AppEvent::ImageSaved> reports;
};

Outcome image_save(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("FOLDER");
  auto job = json_input(input);
  if (!job) return refused(job.error().text());
  if (!job->is_object()) return refused("không phải một đối tượng");
  // A missing or non-string field becomes an empty string, so it is handed to the job as such and
  // not refused here.
  const auto text = [&](const char* key) {
    auto it = job->find(key);
    return it != job->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // Stays empty unless the input holds a string, so "no choice made" remains distinct from an
  // empty path.
  std::optional<std::filesystem::path> chosen;
  if (auto it = job->find("chosen"); it != job->end() && it->is_string()) chosen = it->get<std::string>();
  auto recorder = std::make_shared<Recorder>();
  platform::fake::FakeDesktop desktop;
  win::downloads::image_thread(win::downloads::ImageJob{win::app::AppProxy(platform::Proxy(recorder)), &desktop,
                                                        text("url"), text("page"), args[0], chosen, 0});
  // Zero reports and two reports are both refused, which also keeps the reports[0] below within
  // the list.
  if (recorder->reports.size() != 1) return refused("không có đúng một kết quả");
  const auto& r = recorder->reports[0];
  return compact(Value{{"bytes", r.size}, {"ok", r.ok}, {"path", r.path}, {"tab", r.view}, {"url", r.url}});
}

}  // namespace

TALVO_PROBE_DOMAIN("image-save", image_save);

}  // namespace talvo_browser::probe
