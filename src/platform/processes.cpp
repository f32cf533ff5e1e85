/*
 * Asks the system for the online processor count and names the calling thread.
 */
#include "platform/processes.h"

#include <pthread.h>
#include <unistd.h>

#include <string>

namespace talvo_browser::platform {

std::uint32_t processor_count() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::uint32_t>(n) : 1;
}

void set_thread_name(std::string_view name) {
  // Linux refuses a longer name instead of shortening it.
  std::string cut(name.substr(0, 15));
  ::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace talvo_browser::platform
