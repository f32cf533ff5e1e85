#pragma once
// News sources of the new-tab feed, as far as the settings need them.

#include <string>
#include <vector>

namespace talvo_browser::core::news {

// "vnexpress", "tuoitre", "thanhnien", "dantri", in this order.
std::vector<std::string> default_sources();

}  // namespace talvo_browser::core::news
