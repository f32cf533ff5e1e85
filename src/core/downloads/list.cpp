/*
 * Keeps download records in step with the transfers they describe. An added record starts at the
 * front as running; set_progress takes in counts and smooths the speed, while set_state changes
 * the state together with the fields tied to it. poll compares one snapshot with its record, goes
 * through those two for counts and states, and reports how much changed. All records sit in one
 * vector, so a pointer from find must not be kept across an add or remove.
 */
#include "core/downloads/list.h"

#include <algorithm>

#include "core/downloads/names.h"

namespace talvo_browser::core::downloads {
namespace {

// Elapsed milliseconds, 0 when the clock stepped back.
std::uint64_t since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

// The state a web-engine state and reason are kept as.
std::string_view stored_state(std::string_view state, std::uint32_t reason) {
  return state == kFailed && reason == kReasonUserPaused ? kPaused : state;
}

// Larger sizes are held at INT64_MAX, as a plain cast would make them negative.
std::int64_t as_signed(std::uint64_t size) {
  return size > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(size);
}

}  // namespace

bool Download::active() const { return state == kProgress || state == kPaused; }

bool Download::looks_complete(std::uint64_t now) const {
  if (state != kProgress || received <= 0) return false;
  if (total > 0) return received >= total;
  // Without a total, silence is the only sign of the end: 2999 ms since the last growth is too
  // short, 3000 ms is enough.
  return since(now, last_progress) > 2999;
}

// Reason 0 falls to the general text; poll passes 0 for its own failures and then writes a more
// exact text.
std::string_view failure_text(std::uint32_t reason) {
  switch (reason) {
    case 2: return "Không có quyền ghi vào thư mục";
    case 3: return "Ổ đĩa đã đầy";
    case 4: return "Tên tệp quá dài";
    case 5: return "Tệp quá lớn";
    case 6: case 9: return "Windows chặn tệp vì có thể nguy hiểm";
    case 8: return "Bị chặn bởi chính sách";
    case 12: case 13: case 14: case 15: case 16: return "Lỗi mạng";
    case 17: case 19: case 23: case 24: return "Máy chủ gặp lỗi";
    case 18: return "Máy chủ không hỗ trợ tải tiếp";
    case 20: case 22: return "Máy chủ từ chối (cần đăng nhập?)";
    case 21: return "Chứng chỉ máy chủ có vấn đề";
    case 26: return "Đã huỷ";
    case 27: return kClosedWhileLoading;
    case 29: return "Trình tải bị dừng đột ngột";
    default: return "Không tải được";
  }
}

Download* DownloadList::find(std::uint64_t id) {
  auto it = std::find_if(records_.begin(), records_.end(), [id](const Download& d) { return d.id == id; });
  return it == records_.end() ? nullptr : &*it;
}

const Download* DownloadList::find(std::uint64_t id) const { return const_cast<DownloadList*>(this)->find(id); }

void DownloadList::add(std::uint64_t id, std::string url, std::string path, std::int64_t total, std::uint64_t now,
                       std::uint64_t tab_id, bool is_private) {
  Download d;
  // Must come before the moves below, which take the contents of both strings.
  d.file = file_name_for(path, url);
  d.url = std::move(url);
  d.path = std::move(path);
  d.state = kProgress;
  d.id = id;
  d.total = total;
  d.started = now;
  d.tab_id = tab_id;
  d.speed_base_time = now;
  d.last_progress = now;
  d.recent = true;
  d.is_private = is_private;
  const bool was_full = records_.size() >= kMaxRecords;
  records_.insert(records_.begin(), std::move(d));
  if (was_full) trim();
}

void DownloadList::trim() {
  while (records_.size() > kMaxRecords) {
    // Searches from the back, where the oldest records are. If all that remain are active, the
    // list stays above the limit.
    auto oldest_finished = std::find_if(records_.rbegin(), records_.rend(), [](const Download& d) { return !d.active(); });
    if (oldest_finished == records_.rend()) return;
    // base() points one past the element a reverse iterator stands for, so the iterator is stepped
    // once more: for index 5, base() is 6 and the next one's is 5.
    records_.erase(std::next(oldest_finished).base());
  }
}

void DownloadList::remove(std::uint64_t id) {
  std::erase_if(records_, [id](const Download& d) { return d.id == id; });
}

bool DownloadList::set_progress(std::uint64_t id, std::int64_t received, std::int64_t total, std::uint64_t now) {
  Download* d = find(id);
  if (d == nullptr) return false;
  if (total > 0) d->total = total;
  // Compared before received is overwritten below, since only growth counts as progress or resumes
  // a pause.
  if (received > d->received) {
    d->last_progress = now;
    if (d->state == kPaused) {
      d->state = kProgress;
      // The baseline restarts here so that the paused time does not drag down the next speed
      // sample.
      d->speed_base_bytes = received;
      d->speed_base_time = now;
    }
  }
  d->received = std::max<std::int64_t>(received, 0);
  // The first comparison of times guards the unsigned subtraction, which would wrap to a huge
  // value after the clock stepped back.
  if (d->state == kProgress && now >= d->speed_base_time && now - d->speed_base_time >= 900) {
    double bytes = static_cast<double>(std::max<std::int64_t>(d->received - d->speed_base_bytes, 0));
    double sample = bytes * 1000.0 / static_cast<double>(now - d->speed_base_time);
    // The first sample is taken whole. Later, 900000 bytes in 900 ms sample as 1000000 per second,
    // and an old speed of 500000 becomes 700000.
    d->speed = d->speed <= 0 ? sample : 0.4 * sample + 0.6 * d->speed;
    d->speed_base_bytes = d->received;
    d->speed_base_time = now;
  }
  return true;
}

void DownloadList::set_state(std::uint64_t id, std::string_view state, std::uint32_t reason, std::string_view path,
                             std::uint64_t now) {
  Download* d = find(id);
  if (d == nullptr) return;
  std::string_view stored = stored_state(state, reason);
  d->state = std::string(stored);
  d->error = stored == kFailed ? std::string(failure_text(reason)) : std::string();
  if (!path.empty()) {
    d->path = std::string(path);
    d->file = file_name_for(d->path, d->url);
  }
  if (stored == kDone) {
    // Both counts end up equal: 500 received of an unknown total becomes 500 of 500, and 900 of
    // 1000 becomes 1000 of 1000.
    if (d->total <= 0) d->total = d->received;
    d->received = std::max(d->received, d->total);
    d->speed = 0;
    d->ended = now;
  } else if (stored == kProgress) {
    d->speed_base_bytes = d->received;
    d->speed_base_time = now;
    d->last_progress = now;
    d->ended = 0;
  } else if (stored == kPaused) {
    d->speed = 0;
    d->ended = 0;
  } else {
    // Failed, cancelled and any other word land here and count as finished.
    d->speed = 0;
    d->ended = now;
  }
  d->complete_seen = 0;
}

PollResult DownloadList::poll(std::uint64_t id, const DownloadSnapshot& snapshot, std::uint64_t now) {
  Download* d = find(id);
  if (d == nullptr || !d->active()) return PollResult::Unchanged;
  // A copy, because set_progress and set_state rewrite the record's own text.
  const std::string state_before = d->state;
  auto state_changed = [&] { return d->state != state_before ? PollResult::State : PollResult::Unchanged; };

  if (snapshot.unreadable) {
    if (d->state != kProgress) return PollResult::Unchanged;
    const std::uint64_t size = snapshot.file_size.value_or(0);
    // With no readable count the file on disk decides: its size must equal a known total, while an
    // unknown total accepts any size but 0.
    if (size != 0 && (d->total <= 0 || static_cast<std::uint64_t>(d->total) == size)) {
      d->received = std::max(d->received, as_signed(size));
      set_state(id, kDone, 0, {}, now);
      return PollResult::State;
    }
    if (since(now, d->last_progress) < 20000) return PollResult::Unchanged;
    set_state(id, kFailed, 0, {}, now);
    // Set after set_state, which has just written the general text for reason 0.
    d->error = kInterrupted;
    return PollResult::State;
  }

  if (snapshot.state != kProgress) {
    // Compared in stored form: a user's pause arrives as "failed" on each tick and would otherwise
    // look like a new state every time.
    if (stored_state(snapshot.state, snapshot.reason) == d->state) return PollResult::Unchanged;
    // Counts go first because set_state settles the final received and total from them. Should
    // they resume a paused record, the state set next still wins.
    set_progress(id, snapshot.received, snapshot.total, now);
    set_state(id, snapshot.state, snapshot.reason, snapshot.path, now);
    return PollResult::State;
  }

  if (!snapshot.path.empty() && snapshot.path != d->path) {
    d->path = snapshot.path;
    d->file = file_name_for(d->path, d->url);
  }
  const std::int64_t received = d->received, total = d->total;
  const double speed = d->speed;
  set_progress(id, snapshot.received, snapshot.total, now);
  if (d->looks_complete(now)) {
    const std::uint64_t expected = static_cast<std::uint64_t>(std::max(d->received, d->total));
    if (snapshot.file_size && *snapshot.file_size != 0 && *snapshot.file_size == expected) {
      // One match is not enough: the first poll raises complete_seen to 1, and the second in a row
      // marks the record done.
      if (++d->complete_seen >= 2) set_state(id, kDone, 0, {}, now);
    } else {
      d->complete_seen = 0;
      // A known total that has arrived in full still waits 120000 ms from the last growth for its
      // file to appear.
      if (d->total > 0 && since(now, d->last_progress) >= 120000) {
        set_state(id, kFailed, 0, {}, now);
        d->error = kFileNotFound;
      }
    }
  }
  // This also catches a paused record that set_progress resumed, which set_state never saw.
  if (state_changed() == PollResult::State) return PollResult::State;
  const bool same = d->received == received && d->total == total && d->speed == speed;
  return same ? PollResult::Unchanged : PollResult::Counts;
}

void clear_recent(DownloadList& list) {
  for (Download& d : list.records())
    if (!d.active()) d.recent = false;
}

std::uint64_t DownloadList::largest_id() const {
  std::uint64_t largest = 0;
  for (const Download& d : records_) largest = std::max(largest, d.id);
  return largest;
}

std::atomic<std::uint64_t>& download_ids() {
  static std::atomic<std::uint64_t> next{1};
  return next;
}

// fetch_add returns the value before the addition, so the first id is 1 and threads calling at
// once get different ones.
std::uint64_t take_download_id() { return download_ids().fetch_add(1); }

}  // namespace talvo_browser::core::downloads
