#pragma once
// The process's one Qt application object, made at the first need (a message box before any
// window, or the platform) and shared by whoever needs it; it goes with its last holder.
// Made only on the main thread.

#include <QApplication>

#include <memory>
#include <string>

#include "core/result.h"

namespace talvo_browser::platform::qt {

Result<std::shared_ptr<QApplication>> application(const std::string& name = "talvo-browser");

}  // namespace talvo_browser::platform::qt
