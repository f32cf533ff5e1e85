/*
 * Passes extension requests to the engine of a view's profile and posts its answers as events. The
 * three calls first get the interface through profile_extensions and give up when it is null. The
 * answers come in callbacks that may run after the caller's string views are gone, so the lambdas
 * own copies of the profile, folder name and id.
 */
#include "win/content/extensions.h"

#include <utility>
#include <vector>

namespace talvo_browser::win::content {

platform::BrowserExtensions* profile_extensions(const ContentView& view) {
  return view.environment != nullptr ? view.environment->extensions() : nullptr;
}

bool add_webview_extension(const ContentView& view, std::string_view profile, std::string_view dir,
                           const std::filesystem::path& folder, app::AppProxy proxy) {
  platform::BrowserExtensions* runtime = profile_extensions(view);
  if (runtime == nullptr) return false;
  auto answer = [proxy, profile = std::string(profile), dir = std::string(dir)](
                    std::expected<std::string, std::string> outcome) mutable {
    proxy.send(app::AppEvent{app::AppEvent::ExtAdded{std::move(outcome), std::move(profile), std::move(dir)}});
  };
  // The callback holds its own copy of answer, so the original is still usable below when the
  // request itself is refused. Each copy moves its strings out when called and is good for one
  // call.
  Result<void> asked = runtime->add(folder, [answer](Result<std::optional<std::string>> added) mutable {
    if (!added) return answer(std::unexpected(added.error().chain_form()));
    if (!*added) return answer(std::unexpected(std::string(kNoExtensionBack)));
    answer(std::move(**added));
  });
  if (!asked) answer(std::unexpected(asked.error().chain_form()));
  // True even when add failed at once: that failure has already been posted as ExtAdded.
  return true;
}

void remove_webview_extension(const ContentView& view, std::string_view id) {
  platform::BrowserExtensions* runtime = profile_extensions(view);
  if (runtime == nullptr) return;
  // The runtime stays alive with its environment, which the engine keeps for the run.
  runtime->list([runtime, id = std::string(id)](Result<std::vector<platform::BrowserExtension>> listed) {
    if (!listed) return;
    for (const platform::BrowserExtension& e : *listed) {
      if (e.id == id) runtime->remove(id, [](Result<void>) {});
    }
  });
}

bool list_webview_extensions(const ContentView& view, std::string_view profile, app::AppProxy proxy) {
  platform::BrowserExtensions* runtime = profile_extensions(view);
  if (runtime == nullptr) return false;
  runtime->list([proxy, profile = std::string(profile)](Result<std::vector<platform::BrowserExtension>> listed) mutable {
    app::AppEvent::ExtListed event{std::move(profile), {}};
    if (listed) {
      for (platform::BrowserExtension& e : *listed) event.extensions.push_back({std::move(e.id), std::move(e.name)});
    }
    proxy.send(app::AppEvent{std::move(event)});
  });
  return true;
}

}  // namespace talvo_browser::win::content
