#pragma once
// The observer of one content web view: every report of the page becomes an application
// event carrying the view's id; requests are answered at once or held by number.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/web_view_events.h"
#include "win/state/events.h"
#include "win/content/content_view.h"

namespace talvo_browser::win::content {

struct ObserverSetup {
  std::uint64_t view = 0;
  app::AppProxy proxy;
  std::shared_ptr<ContentViewState> state;
  std::shared_ptr<ContentShared> shared;
  bool is_private = false;
  std::string download_folder;
  // Where the place of a download is asked when the engine cannot wait for the answer.
  platform::Dialogs* dialogs = nullptr;
};

std::shared_ptr<platform::WebViewObserver> content_observer(ObserverSetup setup);

// The origin of an address, "scheme://host[:port]" as it is written; empty without "://".
std::string origin_of(std::string_view url);

}  // namespace talvo_browser::win::content
