#pragma once
// The background tabs of one window whose content views are still to be built. Building a
// view holds the UI thread for milliseconds, and the engine's work for its first load, on the
// same thread, for much more: a burst of hundreds of tabs gets its views a few at a time, the
// tab the user is most likely to show next first. The queue knows which tabs wait, how much of
// the current turn's share is spent and which views it built are still on their first load.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/tabs/tab_list.h"

namespace talvo_browser::win::app {

class ViewQueue {
 public:
  void push(std::uint64_t tab) { waiting_.insert(tab); }
  // False when the tab was not waiting.
  bool drop(std::uint64_t tab) { return waiting_.erase(tab) > 0; }
  bool contains(std::uint64_t tab) const { return waiting_.contains(tab); }
  bool empty() const { return waiting_.empty(); }
  std::size_t size() const { return waiting_.size(); }

  // Takes the waiting tab nearest the active one in the strip, the one to its right first at
  // equal distance (tabs open to the right of the tab they come from); from the left end when
  // no tab is active. Ids the list no longer has are let go. None when nothing waits.
  std::optional<std::uint64_t> take_next(const core::tabs::TabList& tabs);

  // One view's worth of the share of `per_turn` views that every `turn` of time allows;
  // false when it is spent until the next turn.
  bool take_share(core::Instant now, std::size_t per_turn, core::Monotonic::duration turn);
  // When the next turn's share is there: now when there is some left.
  core::Instant share_at(core::Instant now, std::size_t per_turn, core::Monotonic::duration turn) const;

  // A view this queue let be built, at `now`: it counts as loading until `settle` lets it go.
  void note_built(std::uint64_t tab, core::Instant now) { loading_.emplace_back(tab, now); }
  // Lets go of the views whose first load is over (`done` says which) or began `limit` ago or
  // more; how many are still loading.
  template <class Done>
  std::size_t settle(core::Instant now, core::Monotonic::duration limit, Done&& done) {
    std::erase_if(loading_, [&](const std::pair<std::uint64_t, core::Instant>& v) {
      return now - v.second >= limit || done(v.first);
    });
    return loading_.size();
  }

 private:
  std::unordered_set<std::uint64_t> waiting_;
  std::vector<std::pair<std::uint64_t, core::Instant>> loading_;  // tab, when its view was built
  core::Instant turn_started_{};
  std::size_t built_ = 0;  // in the turn that began at turn_started_
};

}  // namespace talvo_browser::win::app
