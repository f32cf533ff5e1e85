/*
 * Pings the window's thread at intervals and, when it stays silent, stops page processes that may
 * be holding it up. check counts consecutive misses and missed acts on them. The shared state is
 * read through atomics, while misses_ and stopped_ belong to the watchdog's own thread.
 */
#include "win/watchdog.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "core/log/recent_actions.h"
#include "core/log/log.h"
#include "win/content/page_process.h"

namespace talvo_browser::win::watchdog {
namespace {

constexpr std::string_view kTarget = "talvo_browser::win::watchdog";

bool contains(std::span<const std::uint32_t> ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::optional<std::uint32_t> pick_process_to_stop(std::uint32_t misses, std::uint32_t candidate1,
                                                  std::uint32_t candidate2, std::span<const std::uint32_t> stopped) {
  // An id of 0 means no candidate. With candidates 10 and 20, the third miss picks 10, the fourth
  // and fifth pick nothing because 10 was already tried, and the sixth picks 20. Without a first
  // candidate, the second still waits for the sixth miss.
  if (misses < 3) return std::nullopt;
  if (candidate1 != 0 && !contains(stopped, candidate1)) return candidate1;
  if (misses < 6 || candidate2 == 0) return std::nullopt;
  if (contains(stopped, candidate2)) return std::nullopt;
  return candidate2;
}

void Watchdog::check() {
  if (state_->window.load(std::memory_order_relaxed) == 0) {
    misses_ = 0;
    return;
  }
  std::int64_t now = std::max<std::int64_t>(s_.clock.now_ms(), 0);
  if (static_cast<std::uint64_t>(now) < state_->paused_until.load(std::memory_order_relaxed)) {
    misses_ = 0;
    return;
  }
  std::int64_t started = s_.clock.monotonic_ms();
  bool answered = s_.probe.ping(kPingLimitMs);
  std::int64_t took = s_.clock.monotonic_ms() - started;
  if (!answered) {
    missed();
    return;
  }
  if (misses_ > 0) {
    core::log::warn(kTarget, "cửa sổ Talvo đã phản hồi trở lại sau {} lần kiểm tra không trả lời", misses_);
  } else if (took >= kSlowAnswerMs) {
    core::log::warn(kTarget, "cửa sổ Talvo trả lời chậm {} ms; việc gần nhất: {}", took,
                    core::ipc::recent_actions_text(4));
  }
  misses_ = 0;
  // An answer ends the freeze, so a later one may try the same processes again.
  stopped_.clear();
}

void Watchdog::missed() {
  ++misses_;
  // Logged at the first and third miss only, so a long freeze does not fill the log.
  if (misses_ == 1) {
    core::log::warn(kTarget, "cửa sổ Talvo không trả lời trong 3 giây; việc gần nhất: {}",
                    core::ipc::recent_actions_text(6));
  } else if (misses_ == 3) {
    core::log::error(kTarget, "cửa sổ Talvo không phản hồi (đã {} lần kiểm tra liên tiếp)", misses_);
  }
  const std::uint32_t first = state_->candidate1.load(std::memory_order_relaxed);
  const std::uint32_t second = state_->candidate2.load(std::memory_order_relaxed);
  std::optional<std::uint32_t> pid = pick_process_to_stop(misses_, first, second, stopped_);
  if (!pid) return;
  const std::uint64_t start = (*pid == first ? state_->start1 : state_->start2).load(std::memory_order_relaxed);
  bool done = content::kill_page_process(s_.processes, *pid, start);
  core::log::error(kTarget, "cửa sổ Talvo bị đứng: dừng tiến trình trang {} ({})", *pid, done ? "xong" : "không được");
  // Recorded even when the stop failed, so the next miss moves on instead of retrying the same
  // process.
  stopped_.push_back(*pid);
  if (done) s_.proxy.send(app::AppEvent{app::AppEvent::WatchdogActed{*pid}});
}

void Watchdog::run() {
  for (;;) {
    s_.sleeper.sleep_ms(kPeriodMs);
    check();
  }
}

void start(std::shared_ptr<const WatchdogState> state, app::AppProxy proxy, platform::Processes& processes,
           platform::Sleeper& sleeper, const core::Clock& clock) {
  // A thread that cannot be created is logged and the program goes on without a watchdog. The
  // thread never ends, so the objects passed by reference must last as long as the process.
  try {
    std::thread([state = std::move(state), proxy = std::move(proxy), &processes, &sleeper, &clock]() mutable {
      platform::set_thread_name("talvo-watchdog");
      app::LoopProbe probe(proxy);
      Watchdog dog(std::move(state), Services{probe, processes, sleeper, clock, proxy});
      dog.run();
    }).detach();
  } catch (const std::system_error& e) {
    core::log::warn(kTarget, "không khởi động được bộ canh chừng: {}", e.what());
  }
}

}  // namespace talvo_browser::win::watchdog
