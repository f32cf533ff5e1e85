/*
 * Gives a started program settings and engine flags that keep it on loopback, then looks for signs
 * that it left. Before the start, keep_in() merges settings() into the data directory and
 * engine_flags() adds the resolver rule. Afterwards lookups() reads what the lookup record gained
 * since construction, and reaching_out() searches the program's log. The object has to outlive the
 * program, since the update feed address points at a server it owns.
 */
#include "local_services.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "test_support.h"

namespace talvo_browser::testing {

namespace fs = std::filesystem;

namespace {

// The rules see addresses too (a page on 127.0.0.1, a proxy on it), so loopback is left out.
// Quoted: the engine splits its flags at spaces outside quotes.
constexpr std::string_view kNoEngineLookups =
    R"(--host-resolver-rules="MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE *.localhost, EXCLUDE 127.*, EXCLUDE ::1")";

bool is_loopback(std::string address) {
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
  if (address == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The record of lookups that talvo-loopback-only keeps, when the suites run under it.
const char* lookup_record() { return std::getenv("TALVO_LOOKUPS"); }

}  // namespace

LocalServices::LocalServices() : update_feed_({}, LoopbackServer::Config{.tls = true}) {
  std::error_code ec;
  if (const char* record = lookup_record()) lookups_before_ = fs::file_size(record, ec);
  // On an error file_size returns the largest value, which would place the later seek past every
  // line.
  if (ec) lookups_before_ = 0;
}

nlohmann::json LocalServices::settings() const {
  return {{"filterLists", nlohmann::json::array()},
          {"newsSources", nlohmann::json::array()},
          {"updateFeed", update_feed_.url("/latest.json")}};
}

void LocalServices::keep_in(const fs::path& data_dir) const {
  const fs::path file = data_dir / "settings.json";
  nlohmann::json kept = nlohmann::json::object();
  std::error_code ec;
  if (fs::exists(file, ec)) {
    // With exceptions off, broken JSON gives a discarded value, which is no object, so the file is
    // left alone.
    kept = nlohmann::json::parse(read_file(file), nullptr, false);
    if (!kept.is_object()) return;
  }
  bool added = false;
  // Kept in a variable because items() only refers to the object it walks.
  const nlohmann::json local = settings();
  for (const auto& [key, value] : local.items()) {
    if (!kept.contains(key)) {
      kept[key] = value;
      added = true;
    }
  }
  if (!added) return;
  fs::create_directories(data_dir);
  write_file(file, kept.dump());
}

std::string LocalServices::engine_flags(std::string_view given) {
  std::string flags(given);
  if (flags.find("--host-resolver-rules") != std::string::npos) return flags;
  if (!flags.empty()) flags += ' ';
  flags += kNoEngineLookups;
  return flags;
}

std::vector<std::string> LocalServices::lookups() const {
  std::vector<std::string> found;
  const char* record = lookup_record();
  if (record == nullptr) return found;
  std::ifstream lines(record, std::ios::binary);
  // Skips what was recorded before this object was made.
  lines.seekg(static_cast<std::streamoff>(lookups_before_));
  const std::string self = std::to_string(::getpid());
  // The name, its type, then the ids of the asking process and its parents.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, type, chain;
    if (!std::getline(fields, name, '\t') || !std::getline(fields, type, '\t')) continue;
    std::getline(fields, chain);
    std::istringstream ids(chain);
    // Compares whole ids, so process 12 does not match 123. One hit anywhere in the chain is
    // enough.
    for (std::string id; ids >> id;) {
      if (id == self) {
        found.push_back(name + " (" + type + ")");
        break;
      }
    }
  }
  return found;
}

std::vector<std::string> reaching_out(std::string_view program_log) {
  // libcurl's words, in the log lines of the fetches that failed.
  static const std::regex kLookup("Could not resolve (host|proxy): ");
  // Captures the host, so that refused connections to loopback can be left out.
  static const std::regex kConnect("Failed to connect to (\\S+) port ");
  std::vector<std::string> found;
  std::istringstream lines{std::string(program_log)};
  for (std::string line; std::getline(lines, line);) {
    std::smatch connect;
    if (std::regex_search(line, kLookup) ||
        (std::regex_search(line, connect, kConnect) && !is_loopback(connect[1].str()))) {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace talvo_browser::testing
