#include "win/content/page_process.h"

namespace talvo_browser::win::content {

bool kill_page_process(platform::Processes& processes, std::uint32_t pid, std::uint64_t start_time) {
  if (pid == 0 || pid == processes.self_pid()) return false;
  std::unique_ptr<platform::ProcessHandle> process = processes.open(pid);
  if (!process) return false;
  std::optional<platform::ProcessEntry> live = process->entry();
  if (!live || live->image != platform::kPageProcessImage || live->start_time != start_time) return false;
  // Renderers fork from the zygote and keep its arguments: only the program's own child
  // with that type is the zygote itself.
  if (live->type == "gpu-process" || live->type == "utility") return false;
  if (live->type == "zygote" && live->parent == processes.self_pid()) return false;
  if (!process->descends_from_self()) return false;
  return process->terminate().has_value();
}

}  // namespace talvo_browser::win::content
