#pragma once
// The tabs of one window in display order, with its groups, active tab, split pair and
// activation history. Every operation that changes order or membership ends in normalize(),
// which keeps these invariants:
//   1. tabs of one profile key are contiguous, keys in order of first appearance;
//   2. within a key, pinned tabs come first;
//   3. within a key's unpinned tabs, each group's tabs are contiguous;
//   4. every group has at least one tab.
// Refusals (unknown ids, private tabs, other profiles) return false or none and leave the
// list exactly as it was.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/tabs/session.h"
#include "core/tabs/tab.h"
#include "core/tabs/tab_changes.h"

namespace talvo_browser::core::tabs {

// Names are trimmed and cut to this many characters.
inline constexpr std::size_t kGroupNameChars = 32;

struct SplitPair {
  std::uint64_t a = 0;  // left tab
  std::uint64_t b = 0;  // right tab
  double ratio = 0.5;   // share of the width given to a
  friend bool operator==(const SplitPair&, const SplitPair&) = default;
};

// Space of each profile that has a non-private tab, by profile id.
using SpaceMap = std::map<std::string, std::uint32_t, std::less<>>;

namespace testing {
struct TabListAccess;
}  // namespace testing

class TabList {
 public:
  explicit TabList(const Clock& clock) : clock_(&clock) {}
  // An empty list whose counters start at these ids (0 is taken as 1): a further window's
  // ids run in a range of their own.
  TabList(const Clock& clock, std::uint64_t next_tab_id, std::uint64_t next_group_id)
      : next_tab_id_(next_tab_id), next_group_id_(next_group_id), clock_(&clock) {}

  // Read access only: the order and membership change through the operations below, so
  // the invariants cannot be broken from outside.
  const std::vector<Tab>& tabs() const { return tabs_; }
  const std::vector<TabGroup>& groups() const { return groups_; }  // in creation order
  const std::optional<std::uint64_t>& active() const { return active_; }
  const std::optional<SplitPair>& split() const { return split_; }
  // Profile keys, in the order they were collapsed.
  const std::vector<std::string>& collapsed_profiles() const { return collapsed_profiles_; }
  // Oldest first, each id at most once.
  const std::vector<std::uint64_t>& history() const { return history_; }
  std::uint64_t next_tab_id() const { return next_tab_id_; }      // 0 is taken as 1
  std::uint64_t next_group_id() const { return next_group_id_; }  // 0 is taken as 1

  const Clock& clock() const { return *clock_; }

  // What the operations changed since a reader's mark (tab_changes.h).
  ChangeMark change_mark() const { return changes_.mark(); }
  std::optional<ChangesSince> changes_since(ChangeMark mark) const { return changes_.since(mark); }

  const Tab* find(std::uint64_t id) const;
  // Position of the tab in display order.
  std::optional<std::size_t> index_of(std::uint64_t id) const;

  // Writes the page state of one tab (title, loading, counters, ...) as page events arrive;
  // false when no tab has the id. What the order rests on (id, profile, private, pinned,
  // group, space) is put back as it was: only the operations change it.
  template <class Edit>
  bool update_tab(std::uint64_t id, Edit&& edit) {
    Tab* tab = find_tab(id);
    if (tab == nullptr) return false;
    const Placement kept = Placement::of(*tab);
    std::forward<Edit>(edit)(*tab);
    kept.put_back(*tab);
    changes_.tab(id);
    return true;
  }

  // The share of the width the split pair gives its left tab; nothing without a pair.
  void set_split_ratio(double ratio) {
    if (split_) split_->ratio = ratio;
  }

  // Restores the order invariants and drops groups that no tab names. Touches nothing else.
  void normalize();

  // --- operations
  std::uint64_t open(std::string_view profile, bool incognito, std::string_view url,
                     std::optional<std::uint64_t> opener, bool activate);
  // An id that no tab is given from now on but the one opened with it: what is made ahead of
  // its tab (a page view) carries the id the tab will have.
  std::uint64_t reserve_id();
  // Gives up an id from reserve_id that no tab is to have after all (it is never given again).
  void release_id(std::uint64_t id) { std::erase(reserved_, id); }
  // As open, with an id from reserve_id; a fresh id when that one was not reserved (or was
  // used already).
  std::uint64_t open_reserved(std::uint64_t id, std::string_view profile, bool incognito, std::string_view url,
                              std::optional<std::uint64_t> opener, bool activate);
  // Hands the removed record back; picks the next active tab when it was the active one.
  std::optional<Tab> close(std::uint64_t id);
  bool activate(std::uint64_t id);
  // Makes the tab the active one again without touching its last-active time or the activation
  // history, so that a switch that follows sees it as the tab being left.
  bool reselect(std::uint64_t id);
  // Takes in a tab from another window; it keeps its id but loses group, pin and opener.
  std::uint64_t adopt(Tab tab, bool activate);
  bool set_pinned(std::uint64_t id, bool pinned);
  bool move_tab(std::uint64_t id, std::uint64_t target, bool after);
  bool move_group(std::uint64_t group, std::uint64_t target, bool after);
  std::optional<std::uint64_t> create_group(std::span<const std::uint64_t> tab_ids, std::string_view name,
                                            std::optional<std::string_view> color);
  // Changes a group's name, colour or collapsed flag; false when no group has the id.
  bool update_group(std::uint64_t id, std::optional<std::string_view> name, std::optional<std::string_view> color,
                    std::optional<bool> collapsed);
  bool set_tab_group(std::uint64_t id, std::optional<std::uint64_t> group);
  void ungroup(std::uint64_t group);
  void toggle_profile_collapsed(std::string_view profile_key);
  bool set_space(std::uint64_t id, std::uint32_t space);
  // Back to the profile's default space (private tabs included) for a tab whose space is
  // gone: unlike set_space it keeps the tab's group and pair.
  bool clear_space(std::uint64_t id);
  bool split_with(std::uint64_t a, std::uint64_t b);
  void clear_split() { split_.reset(); }

  // --- lookups
  // For each profile with a non-private tab, the space the user last worked in.
  SpaceMap current_spaces() const;
  // Every id once: the given profiles in order, then the private tabs, then the rest.
  std::vector<std::uint64_t> ids_in_profile_order(
      std::optional<std::span<const std::string>> profile_order) const;
  std::optional<std::uint64_t> recent_in_space(std::string_view profile, std::uint32_t space) const;
  std::optional<std::uint64_t> recent_in_profile(std::string_view profile_key) const;
  // By the activation history only: no fall-back to display order.
  std::optional<std::uint64_t> recent_other_in_profile(std::uint64_t id) const;

  // --- the saved form (windows stays empty)
  SavedSession capture() const;
  static TabList restore(const SavedSession& saved, std::span<const std::string> known_profiles,
                         bool pinned_only, std::uint64_t id_base, const Clock& clock);

  friend bool operator==(const TabList& a, const TabList& b) {
    return a.tabs_ == b.tabs_ && a.groups_ == b.groups_ && a.active_ == b.active_ && a.split_ == b.split_ &&
           a.collapsed_profiles_ == b.collapsed_profiles_ && a.history_ == b.history_ &&
           a.next_tab_id_ == b.next_tab_id_ && a.next_group_id_ == b.next_group_id_;
  }

 private:
  friend struct testing::TabListAccess;  // builds states no operation makes, to test normalize()

  // The fields of a tab that its place in the list rests on.
  struct Placement {
    std::uint64_t id;
    std::string profile;
    bool incognito;
    bool pinned;
    std::optional<std::uint64_t> group;
    std::uint32_t space;
    static Placement of(const Tab& t) { return {t.id, t.profile, t.incognito, t.pinned, t.group, t.space}; }
    void put_back(Tab& t) const {
      t.id = id;
      if (t.profile != profile) t.profile = profile;
      t.incognito = incognito;
      t.pinned = pinned;
      t.group = group;
      t.space = space;
    }
  };

  void sort_by_invariants();
  Tab* find_tab(std::uint64_t id);
  std::optional<std::size_t> position_of(std::uint64_t id) const;
  void activate_tab(Tab& tab);
  std::uint64_t take_tab_id();
  std::uint64_t open_as(std::uint64_t id, std::string_view profile, bool incognito, std::string_view url,
                        std::optional<std::uint64_t> opener, bool activate);
  std::size_t take_out(std::uint64_t id, Tab& out);
  // Inserts before the tab now at `index` (at the end when index is the number of tabs).
  void insert_tab_at(std::size_t index, Tab tab);

  std::vector<Tab> tabs_;
  std::vector<TabGroup> groups_;
  std::optional<std::uint64_t> active_;
  std::optional<SplitPair> split_;
  std::vector<std::string> collapsed_profiles_;
  std::vector<std::uint64_t> history_;
  std::uint64_t next_tab_id_ = 0;
  std::uint64_t next_group_id_ = 0;
  std::vector<std::uint64_t> reserved_;  // ids from reserve_id not opened or released yet
  const Clock* clock_;
  TabChanges changes_;  // not part of the list's value: equal lists may have other histories
  // Where tabs stood when last looked up by id (position_of): a list of thousands is not
  // searched from the start for each page report. Not part of the list's value either.
  mutable std::unordered_map<std::uint64_t, std::size_t> places_;
};

// Ids of every tab of the group, in display order, whatever their profile key.
std::vector<std::uint64_t> group_members(const TabList& list, std::uint64_t group);

// A group name as stored: trimmed, at most 32 characters.
std::string clean_group_name(std::string_view name);
// True for the eight palette colours exactly as written.
bool is_palette_color(std::string_view color);

// Copies the tabs' saved fields, in order, to the end of `out`.
void to_saved_tabs(std::span<const Tab> tabs, std::vector<SavedTab>& out);

}  // namespace talvo_browser::core::tabs
