// The commands whose handling belongs to parts of the program not built yet. Each row names
// the issue that replaces it; the row goes when that issue hands the command its handler.

#include <array>
#include <mutex>
#include <set>

#include "core/log/log.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::Cmd;

template <class T>
constexpr PendingCommand row(std::uint32_t issue) {
  return {kCmdIndex<T>, issue};
}

constexpr auto kPending = std::to_array<PendingCommand>({
    // Tabs that show real pages.
    row<C::FocusContent>(21), row<C::Back>(21), row<C::Forward>(21), row<C::Reload>(21), row<C::Stop>(21),
    row<C::Home>(21), row<C::MuteTab>(21), row<C::DuplicateTab>(21), row<C::ReloadTab>(21),
    row<C::MoveTabToProfile>(21), row<C::Zoom>(21), row<C::DevTools>(21), row<C::Print>(21), row<C::Find>(21),
    row<C::FindText>(21), row<C::FindClose>(21), row<C::SwitchProfile>(21),
    // Session restore after a crash.
    row<C::RestoreCrashedSession>(25),
    // Filtering, privacy and the profile data.
    row<C::ToggleReader>(28),
    row<C::ZapStart>(28), row<C::ZapReset>(28), row<C::SetBoost>(28), row<C::RemoveBoost>(28),
    row<C::OpenBoost>(28), row<C::DeleteProfile>(28), row<C::ClearBrowsingData>(28),
    // Windows, split view and spaces.
    row<C::Split>(37), row<C::SpaceGo>(37), row<C::SpaceNew>(37), row<C::SpaceEdit>(37), row<C::SpaceUpdate>(37),
    row<C::SpaceDelete>(37), row<C::TabToSpace>(37), row<C::SwitchSpace>(37),
    row<C::DetachTab>(38), row<C::MoveTabToNewWindow>(38), row<C::ToMainWindow>(38),
    row<C::ContextAction>(39),
    // Tab pictures, the overview and sleeping tabs.
    row<C::Overview>(40), row<C::HoverTab>(40), row<C::HoverEnd>(40), row<C::SleepTab>(40),
    // Downloads and media saving.
    row<C::Downloads>(44), row<C::DownloadMedia>(44), row<C::DownloadAction>(44), row<C::DownloadsRequest>(44),
    row<C::DownloadsMenu>(44), row<C::PickDownloadDir>(44),
    // Time limits.
    row<C::LimitAction>(45), row<C::LimitSet>(45), row<C::LimitRemove>(45), row<C::UsageRequest>(45),
    // Side panel, media and the mini player.
    row<C::SidePanel>(46), row<C::SideAppAdd>(46), row<C::SideAppRemove>(46), row<C::SideAppMove>(46),
    row<C::Media>(47), row<C::MiniPlayer>(47),
    // Task manager.
    row<C::TasksRequest>(48), row<C::TaskEndProcess>(48), row<C::StopTab>(48),
    // Extensions.
    row<C::ExtInstallStore>(50), row<C::ExtInstallFile>(50), row<C::ExtInstallFolder>(50),
    row<C::ExtSetEnabled>(50), row<C::ExtRemove>(50), row<C::ExtOpen>(50),
    // The new-tab page's picture.
    row<C::NewtabUpload>(51),
    // The updater's download page.
    row<C::UpdateDownloadPage>(50),
});

}  // namespace

std::optional<std::uint32_t> pending_owner(std::size_t variant) {
  for (const PendingCommand& p : kPending) {
    if (p.variant == variant) return p.owner_issue;
  }
  return std::nullopt;
}

void run_pending(std::size_t variant) {
  static std::mutex lock;
  static std::set<std::size_t> logged;
  std::lock_guard hold(lock);
  if (logged.insert(variant).second) {
    core::log::info(kLogTarget, "lệnh chưa hỗ trợ: {}", core::ipc::cmd_variant_name(variant));
  }
}

}  // namespace talvo_browser::win::commands
