#pragma once
// The tab model of a window: tabs, groups, the split pair, the activation history, the
// saved session and its file.

#include "core/tabs/session.h"   // IWYU pragma: export
#include "core/tabs/tab.h"       // IWYU pragma: export
#include "core/tabs/tab_list.h"  // IWYU pragma: export
