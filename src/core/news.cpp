/*
 * Returns the default source ids, which leave out vietnamnet from kSources.
 */
#include "core/news.h"

namespace talvo_browser::core::news {

std::vector<std::string> default_sources() { return {"vnexpress", "tuoitre", "thanhnien", "dantri"}; }

}  // namespace talvo_browser::core::news
