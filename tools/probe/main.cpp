// The decoders and rules of the core, driven from the command line (a development tool).

#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "core/log/log.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

// The registrars in the domain files run during static initialization, in no fixed order between
// files. A function-local static is built on first use, so the table exists whichever one comes
// first. The map also keeps the usage list sorted by name.
std::map<std::string, DomainFn>& domains() {
  static std::map<std::string, DomainFn> table;
  return table;
}

// Logging goes to standard error in the log file's line format.
void stderr_sink(core::log::Level level, std::string_view target, std::string_view message) {
  std::string line = fmt::format("0 {:<5} [{}] {}\n", core::log::level_name(level), target, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

// Registering a name again replaces the earlier function without notice.
Registrar::Registrar(const char* name, DomainFn fn) { domains()[name] = fn; }

}  // namespace talvo_browser::probe

int main(int argc, char** argv) {
  using namespace talvo_browser;
  if (argc < 2) {
    std::fputs("usage: talvo-probe DOMAIN [ARG...]\ndomains:", stderr);
    for (const auto& [name, fn] : probe::domains()) std::fprintf(stderr, " %s", name.c_str());
    std::fputs("\n", stderr);
    return 2;
  }
  auto it = probe::domains().find(argv[1]);
  if (it == probe::domains().end()) {
    std::fprintf(stderr, "talvo-probe: unknown domain %s\n", argv[1]);
    return 2;
  }
  core::log::set_sink(&probe::stderr_sink);
  std::ios::sync_with_stdio(false);
  // Reads to the end of input with white space kept, even for domains that ignore it, so a
  // terminal run waits for end of file.
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<std::string> args(argv + 2, argv + argc);
  probe::Outcome out = it->second(input, args);
  // Exit code 2 sends the text to standard error and leaves standard output empty. A refused input
  // has code 0 and is printed below like a result.
  if (out.exit_code == 2) {
    std::fprintf(stderr, "talvo-probe: %s\n", out.text.c_str());
    return 2;
  }
  // Written by length, so a zero byte inside the text does not cut it short.
  std::fwrite(out.text.data(), 1, out.text.size(), stdout);
  std::fputc('\n', stdout);
  return out.exit_code;
}
