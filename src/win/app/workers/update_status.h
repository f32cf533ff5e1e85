#pragma once
// The update status the program shows, and the JSON forms in which the pages receive the
// records of other subsystems: the update status, a news item and a history row. Every one
// is a JSON map, so its text lists the keys in ascending byte order.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/history/operations.h"
#include "core/json/value.h"
#include "win/state/fwd.h"
#include "win/state/records.h"

namespace talvo_browser::win::app {

// "idle", "checking", "available", "downloading", "ready", "upToDate", "error", "unsupported".
std::string_view update_phase_word(UpdatePhase phase);

// checkedAt, current, manual, message, notes, phase, received, total, version.
core::json::Value update_status_json(const UpdateStatus& status);
// image, link, published, source, summary, title.
core::json::Value news_item_json(const NewsItem& item);
// The items as an array, in list order.
core::json::Value news_items_json(std::span<const NewsItem> items);
// lastVisit, title, url, visitCount.
core::json::Value history_item_json(const core::history::HistoryItem& item);
core::json::Value history_items_json(std::span<const core::history::HistoryItem> items);

// The download progress in 25 steps of 4 %: received × 25 ÷ total, rounded down; 0 when total
// is 0, and a product beyond 64 bits counts as the largest value.
std::uint64_t update_progress_step(std::uint64_t received, std::uint64_t total);

// How long the automatic check waits after the failures in a row: 120 s after the first,
// 600 s after the second, an hour from the third on.
std::chrono::seconds update_retry_delay(std::uint32_t failures);

// Takes one report of the updater: paces the next automatic check, keeps an offered or
// installed update on screen against a background check that fails or runs (the hold rule),
// marks the shells for a push when the change is visible, and sends {"type":"update"} to
// every internal page.
void send_update_status(AppState& app, UpdateStatus status, std::optional<std::string> restart_program);

}  // namespace talvo_browser::win::app
