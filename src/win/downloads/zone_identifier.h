#pragma once
// The "from the Internet" mark of a saved file: the rules live with the download names.

#include "core/downloads/zone.h"

namespace talvo_browser::win::downloads {

using core::downloads::zone_identifier;

}  // namespace talvo_browser::win::downloads
