// Who may send which command. Web pages never reach the dispatcher; what is checked here is
// which of the program's own pages may ask for what.

#include <array>

#include "core/ipc/cmd.h"
#include "win/state/state.h"
#include "win/commands/commands.h"

namespace talvo_browser::win::commands {
namespace {

using C = core::ipc::Cmd;

template <class T>
constexpr std::size_t index_of() {
  return core::ipc::kCmdIndex<T>;
}

// What a window's chrome alone sends: an internal page in a tab asking for one of these is
// dropped without a word.
constexpr std::array<std::size_t, 12> kChromeOnly = {
    index_of<C::Ready>(),     index_of<C::ContentInsets>(), index_of<C::Window>(),      index_of<C::DetachTab>(),
    index_of<C::Popup>(),     index_of<C::PopupUpdate>(),   index_of<C::PopupKey>(),    index_of<C::PopupReady>(),
    index_of<C::PopupSize>(), index_of<C::PopupAction>(),   index_of<C::HoverTab>(),    index_of<C::HoverEnd>(),
};

constexpr std::array<std::size_t, 4> kPageOnly = {
    index_of<C::ImportScan>(), index_of<C::LimitSet>(), index_of<C::LimitRemove>(), index_of<C::UsageRequest>(),
};

// The popup layer's own commands and the answers to its menus.
constexpr std::array<std::size_t, 6> kPopupOnly = {
    index_of<C::ContextAction>(), index_of<C::LimitAction>(), index_of<C::PopupSize>(),
    index_of<C::PopupAction>(),   index_of<C::PopupReady>(),  index_of<C::ToShell>(),
};

template <std::size_t N>
constexpr bool holds(const std::array<std::size_t, N>& set, std::size_t index) {
  for (std::size_t i : set) {
    if (i == index) return true;
  }
  return false;
}

}  // namespace

std::string CmdSource::label() const {
  switch (kind) {
    case Shell:
      return "Shell";
    case Popup:
      return "Popup";
    case Page:
      return "Page(" + std::to_string(view) + ")";
  }
  return "Shell";
}

Admission admit(const app::AppState& app, const core::ipc::Cmd& cmd, CmdSource source) {
  const std::size_t index = cmd.index();
  if (source.kind == CmdSource::Page && holds(kChromeOnly, index)) return Admission::Drop;
  if (source.kind != CmdSource::Page && holds(kPageOnly, index)) return Admission::Drop;
  if (source.kind != CmdSource::Popup && holds(kPopupOnly, index)) return Admission::Drop;
  if (index == index_of<C::PopupKey>() && !app.window.popup.open) return Admission::Drop;
  // A page may start an import only of a browser and path that its last scan answered.
  if (const auto* run = cmd.get_if<C::ImportRun>(); run != nullptr && source.kind == CmdSource::Page &&
                                                               !import_offered(app, source.view, run->browser, run->path)) {
    return Admission::Drop;
  }
  return Admission::Run;
}

}  // namespace talvo_browser::win::commands
