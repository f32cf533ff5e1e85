#pragma once
// A tab's content view kept alive after its tab closed, while its downloads run.

#include "win/state/content_view.h"
#include "win/state/window.h"

namespace talvo_browser::win::downloads {

struct ParkedView {
  content::ContentView view;
  app::WindowId window = 0;  // the window it belongs to
};

}  // namespace talvo_browser::win::downloads
