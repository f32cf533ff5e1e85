#include "win/content/page_process.h"

namespace talvo_browser::win::content {

bool kill_page_process(platform::Processes& processes, std::uint32_t pid) {
  if (pid == 0 || pid == processes.self_pid()) return false;
  std::unique_ptr<platform::ProcessHandle> process = processes.open(pid);
  if (!process) return false;
  std::optional<std::string> image = process->image_name();
  if (!image || *image != platform::kPageProcessImage || !process->descends_from_self()) return false;
  return process->terminate().has_value();
}

}  // namespace talvo_browser::win::content
