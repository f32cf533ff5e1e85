#include "url/url.h"

#include "url/host_parser.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace talvo_browser::url {
namespace {

using nlohmann::json;

unsigned escape_value(const std::string& text, std::size_t i) {
  return static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
}

// The suite feeds lone surrogates to the URL API, which reads them as U+FFFD (a URL is
// given as scalar values); a JSON reader refuses them, so they are replaced first.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    if (text[i + 1] != 'u') {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    unsigned v = escape_value(text, i);
    bool high = v >= 0xD800 && v <= 0xDBFF, low = v >= 0xDC00 && v <= 0xDFFF;
    if (high && text.compare(i + 6, 2, "\\u") == 0) {
      unsigned next = escape_value(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    out.append(high || low ? "\\uFFFD" : text.substr(i, 6));
    i += 5;
  }
  return out;
}

std::optional<json> load_suite(const std::string& file) {
  auto dir = testing::testdata_dir("url");
  if (!dir || !std::filesystem::exists(*dir / file)) return std::nullopt;
  return json::parse(replace_lone_surrogates(testing::read_file(*dir / file)));
}

// The component getters of the URL API, by the names the conformance suite uses.
std::string component(const Url& u, const std::string& name) {
  if (name == "href") return u.href();
  if (name == "origin") return u.origin();
  if (name == "protocol") return std::string(u.protocol());
  if (name == "username") return std::string(u.username());
  if (name == "password") return std::string(u.password());
  if (name == "host") return std::string(u.host());
  if (name == "hostname") return std::string(u.hostname());
  if (name == "port") return std::string(u.port());
  if (name == "pathname") return std::string(u.pathname());
  if (name == "search") return std::string(u.search());
  if (name == "hash") return std::string(u.hash());
  return "?";
}

constexpr const char* kComponents[] = {"href", "origin", "protocol", "username", "password", "host",
                                       "hostname", "port", "pathname", "search", "hash"};

TEST(UrlConformance, EveryCaseOfTheParsingSuite) {
  auto suite = load_suite("urltestdata.json");
  if (!suite) GTEST_SKIP() << "urltestdata.json not found (TALVO_TESTDATA_DIR)";
  int cases = 0, passed = 0;
  for (const auto& t : *suite) {
    if (!t.is_object()) continue;
    ++cases;
    const std::string input = t["input"];
    std::optional<Url> base;
    if (t["base"].is_string()) {
      base = Url::parse(t["base"].get<std::string>());
      ASSERT_TRUE(base) << "base " << t["base"];
    }
    auto parsed = Url::parse(input, base ? &*base : nullptr);
    std::string problems;
    if (t.value("failure", false)) {
      if (parsed) problems = " parsed as " + parsed->href() + " but must fail";
    } else if (!parsed) {
      problems = " failed";
    } else {
      for (const char* name : kComponents) {
        if (!t.contains(name)) continue;
        std::string got = component(*parsed, name);
        if (got != t[name].get<std::string>()) {
          problems += std::string(" ") + name + "=" + json(got).dump() + " (want " + t[name].dump() + ")";
        }
      }
    }
    if (problems.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << json(input).dump() << " base " << t["base"].dump() << ":" << problems;
    }
  }
  EXPECT_EQ(passed, cases);
  EXPECT_GT(cases, 500);
}

// Domain to ASCII, as a step and, where the input holds nothing that ends a host or is
// percent-decoded, as the host of "https://<input>/x".
TEST(UrlConformance, EveryIdnaCase) {
  auto suite = load_suite("IdnaTestV2.json");
  if (!suite) GTEST_SKIP() << "IdnaTestV2.json not found (TALVO_TESTDATA_DIR)";
  int cases = 0, passed = 0;
  for (const auto& t : *suite) {
    if (!t.is_object()) continue;
    const std::string input = t["input"];
    // The empty input cannot be told apart from a missing host through a URL.
    if (input.empty()) continue;
    ++cases;
    std::optional<std::string> want;
    if (t["output"].is_string()) want = t["output"].get<std::string>();
    std::string step;
    bool ok = detail::domain_to_ascii(input, step);
    std::string problem;
    if (ok != want.has_value() || (ok && step != *want)) problem = "step gave " + (ok ? step : "failure");
    if (input.find_first_of("/\\?#%@:[") == std::string::npos) {
      auto parsed = Url::parse("https://" + input + "/x");
      if (parsed.has_value() != want.has_value() || (parsed && parsed->href() != "https://" + *want + "/x")) {
        problem += " URL gave " + (parsed ? parsed->href() : "failure");
      }
    }
    if (problem.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << json(input).dump() << " want " << t["output"].dump() << ": " << problem;
    }
  }
  EXPECT_EQ(passed, cases);
}

}  // namespace
}  // namespace talvo_browser::url
