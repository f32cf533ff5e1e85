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
    // The reader and the zapper.
    row<C::ToggleReader>(22),
    row<C::ZapStart>(22),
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
