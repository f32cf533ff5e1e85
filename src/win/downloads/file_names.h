#pragma once
// The names of the files downloads create: every download (of the engine, a picture, a media
// file, one started again after a restart) is named by these two, whose rules live with the
// download names.

#include "core/downloads/names.h"

namespace talvo_browser::win::downloads {

using core::downloads::kEngineDefaultName;
using core::downloads::safe_file_name;
using core::downloads::unique_path;

}  // namespace talvo_browser::win::downloads
