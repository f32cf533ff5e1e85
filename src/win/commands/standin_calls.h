#pragma once
// What the stand-ins of standin_calls.cpp were asked to do, in order, so that the command
// handling can be checked before their owners exist: "relayout", "applyTheme", ...

#include <string>
#include <vector>

#include "win/app/content_views.h"

namespace talvo_browser::win::commands {

std::vector<std::string>& standin_calls();

}  // namespace talvo_browser::win::commands
