#pragma once
// A page's report of a media file, merged into its tab's offers.

#include <string_view>
#include <vector>

#include "core/ipc/content_msg.h"
#include "core/mediafile/mediafile.h"

namespace talvo_browser::core::mediafile {

// Merges a page's report into the tab's offers (the page address is the tab's current one):
// refused media are dropped, a report joins the first offer of its kind that names the same
// media, else it opens a new one (at most 8). True when an offer was made or an offer's
// variants changed, so that the chrome must be told.
bool merge_media_report(std::vector<MediaOffer>& offers, const ipc::ContentMsg::MediaFound& report,
                        std::string_view page_address);

}  // namespace talvo_browser::core::mediafile
