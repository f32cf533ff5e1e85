#pragma once
// talvo-probe: each domain is a thin wrapper around one real function. A domain file
// registers itself with TALVO_PROBE_DOMAIN and is picked up by the build.

#include <string>
#include <vector>

namespace talvo_browser::probe {

struct Outcome {
  std::string text;   // written to standard output, followed by one newline
  int exit_code = 0;  // 2 only for a missing argument
};

// input: the whole of standard input; args: the arguments after the domain name.
using DomainFn = Outcome (*)(const std::string& input, const std::vector<std::string>& args);

struct Registrar {
  Registrar(const char* name, DomainFn fn);
};

inline Outcome refused(const std::string& error_text) { return {"error: " + error_text, 0}; }
inline Outcome missing_argument(const std::string& what) { return {"missing argument: " + what, 2}; }

}  // namespace talvo_browser::probe

#define TALVO_PROBE_CONCAT_(a, b) a##b
#define TALVO_PROBE_NAME_(n) TALVO_PROBE_CONCAT_(probe_registrar_, n)
#define TALVO_PROBE_DOMAIN(name, fn) \
  static const ::talvo_browser::probe::Registrar TALVO_PROBE_NAME_(__LINE__)(name, fn)
