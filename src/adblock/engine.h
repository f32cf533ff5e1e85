#pragma once
// The filter-list engine: compiles lists in the Adblock Plus filter syntax (with the
// common extensions of today's lists) into one flat image, answers for each network
// request whether it is blocked, and gives a page its cosmetic rules and scriptlets.
//
// The image is the saved form: `bytes()` is what `save_file` writes and `load` uses in
// place, so loading costs a read and a check, never a parse. An Engine is immutable
// once made and may be shared between threads.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvo_browser::adblock {

enum class RequestType : uint8_t {
  Other,
  Script,
  Image,
  Stylesheet,
  Object,
  XmlHttpRequest,
  Subdocument,
  Ping,
  Media,
  Font,
  WebSocket,
  Popup,
  Document,
};
inline constexpr unsigned kRequestTypeCount = 13;

// "script", "image", "xhr", "sub_frame", "main_frame", ... (the browser's resource type
// names and the filter option names); anything unknown is Other.
RequestType request_type_from_text(std::string_view text);

struct Request {
  std::string_view url;
  std::string_view source_url;  // address of the page that made the request; empty when none
  RequestType type = RequestType::Other;
  std::string_view method = "get";
};

enum class Decision : uint8_t { None, Block, Allow };

// Names the filter that decided a request, without holding on to the request. The
// engine gives its text back with `filter_text`.
struct FilterRef {
  enum class Kind : uint8_t { None, Filter, Host };
  Kind kind = Kind::None;
  uint32_t index = 0;     // Filter: the filter's number; Host: its option set
  uint8_t host_len = 0;   // Host: the host of a "||host^" filter, which is the part of
  char host[255] = {};    // the request's host it matched
};

struct Verdict {
  Decision decision = Decision::None;
  bool important = false;        // a blocking filter marked important won over exceptions
  FilterRef filter;              // the blocking filter, or the exception that allowed
  std::string_view redirect;     // blocked: the resource to answer with instead (empty: none)
  std::string csp;               // documents: policies to add to the response, joined by ", "
  std::vector<std::string_view> removeparam;  // parameters to strip; an empty one means all
  bool blocked() const { return decision == Decision::Block; }
};

struct Scriptlet {
  std::string name;
  std::vector<std::string> args;
  friend bool operator==(const Scriptlet&, const Scriptlet&) = default;
};

// What a page gets when it asks for its cosmetic rules. The views point into the
// engine and stay valid while it lives.
struct CosmeticRules {
  std::vector<std::string_view> hide;        // selectors to hide: the page's own, then the
                                             // generic ones that no class or id name keys
  std::vector<std::string_view> procedural;  // selectors with procedural operators, as written
  std::vector<Scriptlet> scriptlets;
  bool generichide = false;                  // generic hiding is off for this page
};

struct BuildStats {
  uint64_t rules = 0;     // filters compiled in (network and cosmetic, repeats counted once)
  uint64_t skipped = 0;   // lines that are neither comments nor usable filters
  uint64_t network = 0;
  uint64_t cosmetic = 0;
  // Regular-expression filters that reached the match limits while matching (each counted
  // once); they do not match where they did.
  uint64_t regex_over_limit = 0;
  friend bool operator==(const BuildStats&, const BuildStats&) = default;
};

// The names that "!#if" blocks of the lists may test. Every other name is false.
std::vector<std::string> default_environment();

struct BuildOptions {
  std::vector<std::string> environment = default_environment();
  // Public suffix list text (the format of publicsuffix.org). Empty: the list that
  // libpsl itself reads; when that file is missing, libpsl is asked host by host.
  std::string_view public_suffix_list;
};

class Image;

class Engine {
 public:
  Engine();  // matches nothing
  ~Engine();
  Engine(Engine&&) noexcept;
  Engine& operator=(Engine&&) noexcept;

  static Engine build(std::span<const std::string_view> lists, const BuildOptions& options = {});
  static Engine build(std::string_view list, const BuildOptions& options = {});

  // The saved form, and the way back; a file of another version or with any damage is
  // refused with a message (Vietnamese, for the log).
  std::span<const std::byte> bytes() const;
  static std::expected<Engine, std::string> load(std::span<const std::byte> bytes);
  static std::expected<Engine, std::string> load_file(const std::filesystem::path& path);
  // Written to a temporary file beside the target, then renamed over it.
  std::expected<void, std::string> save_file(const std::filesystem::path& path) const;

  Verdict match(const Request& request) const;
  CosmeticRules cosmetic(std::string_view page_url) const;
  // The generic selectors keyed by these class names and element ids, for the page.
  std::vector<std::string_view> generic_selectors(std::string_view page_url,
                                                  std::span<const std::string_view> classes,
                                                  std::span<const std::string_view> ids) const;
  std::string filter_text(const FilterRef& filter) const;
  BuildStats stats() const;

 private:
  explicit Engine(std::unique_ptr<Image> image);
  std::unique_ptr<Image> image_;
};

}  // namespace talvo_browser::adblock
