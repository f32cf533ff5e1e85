#pragma once
// The log a tab list keeps of what its operations changed, so that a reader holding a copy of
// the list (the shell's state) takes in only what changed instead of comparing every tab.
//
// A reader keeps the mark it was given when it last looked; changes_since(mark) then names the
// tabs added or edited since, and whether order or membership changed. It answers none when
// it cannot tell: the mark is of another list (a copy starts a history of its own, as does a
// list made anew), or the log was dropped because no reader kept up. A reader that gets none
// compares the whole list, so dropping the log costs time, never a change.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace talvo_browser::core::tabs {

struct ChangeMark {
  std::uint64_t list = 0;  // which history; 0 is none
  std::uint64_t at = 0;    // how many changes it had seen
};

struct ChangesSince {
  // Ids, a tab possibly more than once, gone ones too; a 0 among them stands for a change of
  // order and names no tab.
  std::span<const std::uint64_t> tabs;
  bool order = false;                   // tabs came, went or moved
};

class TabChanges {
 public:
  TabChanges() : list_(fresh_list()) {}
  TabChanges(const TabChanges&) : list_(fresh_list()) {}
  TabChanges& operator=(const TabChanges& other) {
    if (this != &other) *this = TabChanges();
    return *this;
  }
  // A moved list keeps its history; what it was moved from starts a new one.
  TabChanges(TabChanges&& other) noexcept
      : list_(other.list_), base_(other.base_), ids_(std::move(other.ids_)), order_at_(other.order_at_) {
    other.restart();
  }
  TabChanges& operator=(TabChanges&& other) noexcept {
    if (this == &other) return *this;
    list_ = other.list_;
    base_ = other.base_;
    ids_ = std::move(other.ids_);
    order_at_ = other.order_at_;
    other.restart();
    return *this;
  }

  // Every edit is a new entry, even of the tab named last: a reader may have looked between.
  void tab(std::uint64_t id) {
    ids_.push_back(id);
    trim();
  }
  void order() {
    ids_.push_back(0);  // ids start at 1: 0 stands for no tab, so the change has a place
    order_at_ = end();
    trim();
  }

  ChangeMark mark() const { return {list_, end()}; }
  std::optional<ChangesSince> since(ChangeMark mark) const {
    if (mark.list != list_ || mark.at < base_ || mark.at > end()) return std::nullopt;
    return ChangesSince{std::span(ids_).subspan(static_cast<std::size_t>(mark.at - base_)), order_at_ > mark.at};
  }

 private:
  // Past this many entries nobody is reading: they are dropped and a late reader compares all.
  static constexpr std::size_t kKept = 8192;

  static std::uint64_t fresh_list();
  std::uint64_t end() const { return base_ + ids_.size(); }
  void trim() {
    if (ids_.size() <= kKept) return;
    base_ = end();
    ids_.clear();
  }
  void restart() {
    list_ = fresh_list();
    base_ = 0;
    ids_.clear();
    order_at_ = 0;
  }

  std::uint64_t list_;
  std::uint64_t base_ = 0;  // the count of changes before ids_[0]
  std::vector<std::uint64_t> ids_;
  std::uint64_t order_at_ = 0;  // the count of changes up to the last change of order
};

}  // namespace talvo_browser::core::tabs
