// The labelled requests: for each, the filters of the lists it was made from that match
// it. The engine is built from all those filters together and must give each request
// the verdict its own filters give: blocked when one of them blocks and no exception
// among them lifts it (an important one is not lifted). Every disagreement is printed.

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "adblock/engine.h"
#include "test_support.h"

namespace talvo_browser::adblock {
namespace {

// What the engine does differently from the labels, and why (each one is listed by
// the test when it runs):
//  - two requests whose address is "https://" are labelled as matched by "|ws://..."
//    filters, which cannot match that address;
//  - one "fetch" request is labelled as not excluded by "$~xmlhttprequest": the browser
//    engine reports fetch() as an XMLHttpRequest-type request, so the engine reads the
//    type that way;
//  - three requests without a page address are labelled as blocked although an exception
//    in the same labelled set matches them ("@@||4shared.com^$script" on a 4shared.com
//    script, and the like); the engine that made the labels did not apply those
//    exceptions there, this one does.
constexpr size_t kKnownDisagreements = 6;

bool expected_block(const std::vector<std::string>& filters) {
  bool block = false, allow = false, important = false;
  for (const std::string& f : filters) {
    if (f.starts_with("@@")) {
      allow = true;
    } else {
      block = true;
      if (f.find("important") != std::string::npos) important = true;
    }
  }
  return block && (important || !allow);
}

TEST(Differential, LabelledRequests) {
  auto dir = testing::testdata_dir("adblock");
  if (!dir) TALVO_MISSING_SUITE("the adblock test data is not there (TALVO_TESTDATA_DIR)");
  auto requests = nlohmann::json::parse(testing::read_file(*dir / "matching-test-requests.json"));
  std::set<std::string> all;
  for (const auto& r : requests) {
    for (const auto& f : r["filters"]) all.insert(f.get<std::string>());
  }
  std::string list;
  for (const std::string& f : all) list += f + "\n";
  Engine engine = Engine::build(list);
  EXPECT_EQ(engine.stats().skipped, 0u);

  size_t disagreements = 0;
  for (const auto& r : requests) {
    std::string url = r["url"], source = r["sourceUrl"], type = r["type"];
    std::vector<std::string> filters = r["filters"];
    Verdict v = engine.match(Request{url, source, request_type_from_text(type)});
    bool want = expected_block(filters);
    if (v.blocked() == want) continue;
    ++disagreements;
    std::cout << "disagreement " << disagreements << ": " << url << " from " << source << " (" << type << ")\n"
              << "  labelled " << (want ? "blocked" : "not blocked") << " by:";
    for (const std::string& f : filters) std::cout << "\n    " << f;
    std::cout << "\n  engine: " << (v.decision == Decision::Block ? "block" : v.decision == Decision::Allow ? "allow" : "none")
              << (v.decision == Decision::None ? "" : " by " + engine.filter_text(v.filter)) << "\n";
  }
  std::cout << disagreements << " disagreements in " << requests.size() << " requests\n";
  EXPECT_LE(disagreements, kKnownDisagreements);
}

}  // namespace
}  // namespace talvo_browser::adblock
