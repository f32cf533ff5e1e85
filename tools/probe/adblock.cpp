// adblock-match LISTFILE...: lines "URL<TAB>SOURCEURL<TAB>TYPE" in, one verdict a line out.

#include <fstream>
#include <iterator>

#include "adblock/engine.h"
#include "probe.h"

namespace talvo_browser::probe {
namespace {

// Reads all the lists into one engine, then matches the input against it line by line. One
// unreadable list refuses the whole run before any verdict is made.
Outcome adblock_match(const std::string& input, const std::vector<std::string>& args) {
  if (args.empty()) return missing_argument("LISTFILE");
  std::vector<std::string> texts;
  for (const std::string& path : args) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return refused("không đọc được " + path);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The views point into `texts`, so they are taken only once it has stopped growing: a
  // reallocation would move the strings.
  std::vector<std::string_view> lists(texts.begin(), texts.end());
  adblock::Engine engine = adblock::Engine::build(lists);
  std::string out;
  std::string_view rest = input;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    size_t t1 = line.find('\t');
    // Source and type may be left out; without a first tab there is no search for a second, and
    // the request keeps its defaults.
    size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    adblock::Request request;
    request.url = line.substr(0, t1);
    // In "u<TAB>s<TAB>image" the tabs are at 1 and 3, so the source is one character from 2.
    // Without a second tab it runs to the end.
    if (t1 != std::string_view::npos) request.source_url = line.substr(t1 + 1, t2 == std::string_view::npos ? t2 : t2 - t1 - 1);
    if (t2 != std::string_view::npos) request.type = adblock::request_type_from_text(line.substr(t2 + 1));
    adblock::Verdict verdict = engine.match(request);
    // Newlines go between verdicts, with none after the last.
    if (!out.empty()) out.push_back('\n');
    out += verdict.decision == adblock::Decision::Block   ? "block\t"
           : verdict.decision == adblock::Decision::Allow ? "allow\t"
                                                          : "none\t";
    out += engine.filter_text(verdict.filter);
  }
  return {out, 0};
}

}  // namespace

TALVO_PROBE_DOMAIN("adblock-match", adblock_match);

}  // namespace talvo_browser::probe
