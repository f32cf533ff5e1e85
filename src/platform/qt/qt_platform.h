#pragma once
// The real platform: Qt 6 Widgets, Qt WebEngine and Qt WebChannel. This header is free of Qt
// so the program's entry can include it.

#include <memory>
#include <string>

#include "core/clock.h"
#include "core/result.h"
#include "platform/platform.h"

namespace talvo_browser::platform::qt {

struct QtPlatformOptions {
  std::string application_name = "talvo-browser";
  // Deadlines of LoopControl::wait_until are read on this clock; the system clock if null.
  const core::Clock* clock = nullptr;
};

// Makes the application object (one per process, on the main thread), after registering the
// `talvo` scheme, which the engine needs before it. Headless runs need QT_QPA_PLATFORM=offscreen.
Result<std::unique_ptr<Platform>> create_qt_platform(const QtPlatformOptions& options = {});

// Whether the web engine can run here: its helper process is found (and, as root, its
// sandbox is switched off), with the versions. Usable before create_qt_platform.
Result<RuntimeInfo> find_web_runtime();

}  // namespace talvo_browser::platform::qt
